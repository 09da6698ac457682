#pragma once
// Secrets made on the device (a credential the device signs in with): bytes from the system's
// cryptographic random source (libsodium's), as lower-case hex.
#include <cstddef>
#include <string>

namespace platform {

// 2 × `bytes` hex digits; empty when the random source cannot be used.
std::string RandomHex(std::size_t bytes);

}  // namespace platform
