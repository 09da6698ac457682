#include "platform/Checksum.h"

#include <zlib.h>

#include <cstdio>

namespace platform {

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large buffers in pieces.
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const uInt n = static_cast<uInt>(left > (1u << 30) ? (1u << 30) : left);
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<uint32_t>(crc);
}

std::string Crc32Hex(std::span<const uint8_t> bytes) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", Crc32(bytes));
  return buf;
}

}  // namespace platform
