#pragma once
// The builder's inputs are the author's files, but a source folder (or OUT, or a cache) can hold
// anything: a FIFO would hang the build for good, a device or a huge file would be read without
// end. Every input is looked at (a link followed to what it names) before it is opened, opened so
// that it cannot block, looked at again on its descriptor, and read only up to a bound.
#include <cstdint>
#include <filesystem>
#include <string>

namespace pellumo::content {

// A source file (catalogue.json, a pack's questions, the missions, the promotions): far above
// any real one, low enough that reading one is never the build's trouble.
inline constexpr std::uint64_t kMaxSourceFileBytes = 64u << 20;

enum class InputStatus { Ok, Missing, Refused };

// The whole regular file at `path` into `bytes` when it holds at most `maxBytes`. Missing: there
// is nothing at `path` (or a link to nothing); Refused: anything else, `why` saying what ("a FIFO,
// not a regular file", "70000000 bytes; at most 67108864", the system's error).
InputStatus ReadInputFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string* bytes,
                          std::string* why);

// Whether `path` is a regular file that can be opened, for inputs that a library opens by name
// (the font): empty, or why not.
std::string CheckInputFile(const std::filesystem::path& path);

}  // namespace pellumo::content
