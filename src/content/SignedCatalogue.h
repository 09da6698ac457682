#pragma once
// The catalogue travels signed, and stays a catalogue any reader of the format can read: its JSON
// object gets one more member, last, "signature": the Ed25519 signature (hex) of the document
// as it was before the member was added, that is the same text with "}" right after the last
// member before it. The content builder writes it; the game checks it with the public key of its
// settings before it reads anything of the document, and reads exactly the text that was signed.
//
// Its `version` is the content version, a whole number that rises with each change of content:
// the game refuses a catalogue older than the one it holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SignedCatalogue {

inline constexpr std::string_view kSignatureMember = "signature";

// `body` (a JSON object's text) with its signature as the last member.
std::string Attach(std::string_view body, std::string_view signatureHex);
// Signs `body` with the secret key and attaches it; empty when the key is not one.
std::string Sign(std::string_view body, std::string_view secretKeyHex);

struct Parts {
  std::string body;       // the text that was signed
  std::string signature;  // hex
};
// The signed text and its signature; none when the text does not end with a signature member
// (trailing white space aside).
std::optional<Parts> Split(std::string_view text);

// The signed text when the signature holds for `publicKeyHex`; none, with the reason, when there
// is none or it does not hold.
std::optional<std::string> Verify(std::string_view text, std::string_view publicKeyHex, std::string* why);

// The content version as a number; none when `version` is not a whole number.
std::optional<std::uint64_t> ContentVersion(std::string_view version);

}  // namespace SignedCatalogue
