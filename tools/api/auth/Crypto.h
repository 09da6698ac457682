#pragma once
// The few primitives the server's signatures are made of, all libsodium's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::api {

using Digest = std::array<uint8_t, 32>;

// Called by everything below; safe to call from any thread, any number of times.
void EnsureSodium();

Digest Sha256(std::string_view data);
// HMAC-SHA256 with a key of any length (an object store's derived keys are chained through it).
Digest HmacSha256(std::string_view key, std::string_view data);
std::string_view DigestBytes(const Digest& digest);  // the 32 bytes as a string view of `digest`

std::string Hex(std::string_view bytes);        // lower case
std::string Base64Url(std::string_view bytes);  // URL-safe alphabet, no padding
// Nothing when `text` is not exactly base64url without padding (no spaces, no stray characters,
// the spare bits of the last character zero, which libsodium checks: one value, one text).
std::optional<std::string> FromBase64Url(std::string_view text);

}  // namespace pellumo::api
