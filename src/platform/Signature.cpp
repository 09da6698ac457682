/*
 * Signs and verifies messages with libsodium's detached signatures, with keys and signatures
 * passed as hex text. Each public function first makes sure the library is initialised, then
 * decodes its hex input, if it has some, to the exact size required. A failure gives false, an
 * empty string or an empty pair, without a reason.
 */
#include "platform/Signature.h"

#include <sodium.h>

#include <vector>

namespace platform {

namespace {

bool Ready() {
  // sodium_init returns 1 when it had already run, so only a negative result is a failure. The
  // static runs it once and keeps the answer.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Exactly `size` bytes from lower- or upper-case hex of exactly twice that length.
bool FromHex(std::string_view hex, std::size_t size, std::vector<unsigned char>* out) {
  if (hex.size() != 2 * size) return false;
  out->assign(size, 0);
  std::size_t written = 0;
  const char* end = nullptr;
  // Decoding stops at the first character that is not hex and can still return 0, so the byte
  // count and the end position must match too.
  return sodium_hex2bin(out->data(), size, hex.data(), hex.size(), nullptr, &written, &end) == 0 && written == size &&
         end == hex.data() + hex.size();
}

std::string ToHex(const unsigned char* bytes, std::size_t size) {
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

}  // namespace

bool VerifySignature(std::string_view message, std::string_view signatureHex, std::string_view publicKeyHex) {
  std::vector<unsigned char> sig, key;
  if (!Ready() || !FromHex(signatureHex, crypto_sign_BYTES, &sig) ||
      !FromHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES, &key))
    return false;
  // The length checks in FromHex matter here, as the call takes no sizes for the signature and the
  // key.
  return crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.data()) == 0;
}

std::string SignMessage(std::string_view message, std::string_view secretKeyHex) {
  std::vector<unsigned char> key;
  if (!Ready() || !FromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES, &key)) return {};
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       key.data());
  // Wiped by hand, because the vector frees its memory without clearing it.
  sodium_memzero(key.data(), key.size());
  return ToHex(sig, sizeof sig);
}

SigningKeyPair MakeSigningKeyPair() {
  SigningKeyPair pair;
  if (!Ready()) return pair;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  pair.publicKeyHex = ToHex(pk, sizeof pk);
  pair.secretKeyHex = ToHex(sk, sizeof sk);
  sodium_memzero(sk, sizeof sk);
  return pair;
}

std::string PublicKeyOf(std::string_view secretKeyHex) {
  std::vector<unsigned char> key;
  if (!Ready() || !FromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES, &key)) return {};
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  // The secret key already contains the public one, so this only extracts it.
  crypto_sign_ed25519_sk_to_pk(pk, key.data());
  sodium_memzero(key.data(), key.size());
  return ToHex(pk, sizeof pk);
}

}  // namespace platform
