#pragma once
// Ed25519 signatures (libsodium): the content server's catalogue is signed by the content
// builder with a secret key and checked by the game with the public key from its settings.
// Keys and signatures travel as lower-case hexadecimal text: a public key is 64 digits, a secret
// key 128, a signature 128.
#include <string>
#include <string_view>

namespace platform {

// Whether `signatureHex` is the signature of `message` by the holder of `publicKeyHex`; false for
// any text that is not a key or a signature of the right length.
bool VerifySignature(std::string_view message, std::string_view signatureHex, std::string_view publicKeyHex);

// The signature of `message`; empty when `secretKeyHex` is not a secret key.
std::string SignMessage(std::string_view message, std::string_view secretKeyHex);

struct SigningKeyPair {
  std::string publicKeyHex;
  std::string secretKeyHex;
};
// A new random key pair.
SigningKeyPair MakeSigningKeyPair();
// The public key of a secret key; empty when it is not one.
std::string PublicKeyOf(std::string_view secretKeyHex);

}  // namespace platform
