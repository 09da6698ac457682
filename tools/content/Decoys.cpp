#include "Decoys.h"

#include <algorithm>

namespace pellumo::content {

namespace {

// SplitMix64: tiny, and fully specified by its arithmetic, unlike the standard library's
// distributions, whose results may differ between implementations.
struct SplitMix64 {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

}  // namespace

std::string GenerateDecoys(int64_t packId, int questionNumber, const std::string& answer) {
  SplitMix64 rng{static_cast<uint64_t>(packId) * 0x100000001B3ULL ^ static_cast<uint64_t>(questionNumber)};
  rng.Next();  // neighbouring seeds start far apart
  const int count = 4 + rng.Below(3);
  std::string decoys;
  for (int i = 0; i < count; ++i) decoys += static_cast<char>('A' + rng.Below(26));

  std::string outside;  // letters the answer does not have
  for (char c = 'A'; c <= 'Z'; ++c)
    if (answer.find(c) == std::string::npos) outside += c;
  const bool allInAnswer =
      std::all_of(decoys.begin(), decoys.end(), [&](char c) { return answer.find(c) != std::string::npos; });
  // Decoys that all appear in the answer would decoy nothing.
  if (allInAnswer && !outside.empty())
    decoys[static_cast<size_t>(rng.Below(count))] =
        outside[static_cast<size_t>(rng.Below(static_cast<int>(outside.size())))];
  return decoys;
}

}  // namespace pellumo::content
