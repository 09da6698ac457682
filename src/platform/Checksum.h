#pragma once
// CRC-32 (the zip/PNG polynomial) of downloaded content, as the catalogue writes it: eight
// lower-case hex digits, most significant byte first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

uint32_t Crc32(std::span<const uint8_t> bytes);
std::string Crc32Hex(std::span<const uint8_t> bytes);
// The same of a whole file, read in pieces; none when it cannot be read.
std::optional<std::string> FileCrc32Hex(const std::string& path);
// A 128-bit BLAKE2b digest of the text as hex, where two texts must not pass for one (whether a
// document changed since it was sent); empty when the hash cannot be used.
std::string DigestHex(std::string_view text);

}  // namespace platform
