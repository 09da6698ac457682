/*
 * Wraps libsodium's hashing, MAC and text encodings in standard types, each call that enters the
 * library first making sure it is initialised. Digests are raw bytes; DigestBytes turns one into a
 * view, so it can be the key of the next HMAC or the input of Hex.
 */
#include "Crypto.h"

#include <sodium.h>

#include <cstdlib>

namespace pellumo::api {

void EnsureSodium() {
  // sodium_init is itself idempotent and thread-safe; a failure leaves no safe randomness or MAC.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

Digest Sha256(std::string_view data) {
  EnsureSodium();
  Digest out{};
  crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return out;
}

Digest HmacSha256(std::string_view key, std::string_view data) {
  EnsureSodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  Digest out{};
  crypto_auth_hmacsha256_final(&state, out.data());
  // The state is derived from the key, so it is wiped before its stack space is reused.
  sodium_memzero(&state, sizeof state);
  return out;
}

std::string_view DigestBytes(const Digest& digest) {
  // Nothing is copied: the view dangles once `digest` is gone, so a temporary serves only within
  // the same full expression.
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string Hex(std::string_view bytes) {
  EnsureSodium();
  // One byte extra for the terminating zero sodium_bin2hex writes, dropped again below.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.pop_back();
  return out;
}

std::string Base64Url(std::string_view bytes) {
  EnsureSodium();
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    kVariant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> FromBase64Url(std::string_view text) {
  EnsureSodium();
  // Four characters carry three bytes; the extra byte covers rounding and keeps the buffer
  // non-empty for empty text.
  std::string out(text.size() * 3 / 4 + 1, '\0');
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  // Given an end pointer, libsodium stops at a stray character and still succeeds, so leftover
  // text has to be caught here.
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace pellumo::api
