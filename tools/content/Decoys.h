#pragma once
// Decoy letters for a question's keyboard, when the source gives none.
#include <cstdint>
#include <string>

namespace pellumo::content {

// 4 to 6 upper-case letters, not all of them in the answer, chosen by a small PRNG seeded
// from the pack id and the 1-based question number: the same question always gets the same
// decoys, on every machine.
std::string GenerateDecoys(int64_t packId, int questionNumber, const std::string& answer);

}  // namespace pellumo::content
