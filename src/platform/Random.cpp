/*
 * Draws random bytes through libsodium and returns them as hex, wiping the raw buffer first.
 */
#include "platform/Random.h"

#include <sodium.h>

#include <vector>

namespace platform {

std::string RandomHex(std::size_t bytes) {
  static const bool ready = sodium_init() >= 0;
  if (!ready || bytes == 0) return {};
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a closing NUL: 16 bytes need 33 characters, and pop_back leaves 32.
  std::string hex(2 * bytes + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  sodium_memzero(raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

}  // namespace platform
