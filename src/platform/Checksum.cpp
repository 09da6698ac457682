/*
 * Computes zlib CRC-32 checksums of memory or files and a libsodium hash of text; both CRC paths
 * share one hex formatter, so equal bytes give equal text.
 */
#include "platform/Checksum.h"

#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace platform {

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large buffers in pieces.
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // At most 1 GiB goes in per call, so 2.5 GiB takes three; empty input skips the loop and gives
    // 0.
    const uInt n = static_cast<uInt>(left > (1u << 30) ? (1u << 30) : left);
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<uint32_t>(crc);
}

namespace {

std::string Hex(uint32_t crc) {
  // Eight digits and the terminator: 0x1a2b becomes 00001a2b.
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", crc);
  return buf;
}

}  // namespace

std::string Crc32Hex(std::span<const uint8_t> bytes) { return Hex(Crc32(bytes)); }

std::optional<std::string> FileCrc32Hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> buf(1 << 16);
  uLong crc = crc32(0L, Z_NULL, 0);
  while (in) {
    // The last read may be short, yet gcount still counts its bytes: 100000 bytes arrive as 65536,
    // then 34464.
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const std::streamsize n = in.gcount();
    if (n > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
  }
  if (in.bad()) return std::nullopt;
  return Hex(static_cast<uint32_t>(crc));
}

}  // namespace platform

std::string platform::DigestHex(std::string_view text) {
  // Runs once; a failed initialisation is remembered, so every later call returns empty text too.
  static const bool ready = sodium_init() >= 0;
  if (!ready) return {};
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}
