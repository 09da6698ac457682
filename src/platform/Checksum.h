#pragma once
// CRC-32 (the zip/PNG polynomial) of downloaded content, as the catalogue writes it: eight
// lower-case hex digits, most significant byte first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

uint32_t Crc32(std::span<const uint8_t> bytes);
std::string Crc32Hex(std::span<const uint8_t> bytes);
// The same of a whole file, read in pieces; none when it cannot be read.
std::optional<std::string> FileCrc32Hex(const std::string& path);

}  // namespace platform
