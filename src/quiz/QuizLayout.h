#pragma once
// The question screen's sizing rules, apart from the views so they can be checked on their own:
// how an answer's words fall into rows of slots and what box size the board takes, and how
// many columns and what cell the keyboard takes for its keys. Answers are handled as UTF-16
// units, as the slots and keys hold them.
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// 'A'-'Z' and '0'-'9': the characters that get a key and a slot to fill.
constexpr bool IsFillable(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// UTF-8 to UTF-16 units (invalid bytes become U+FFFD) and back (a lone surrogate becomes U+FFFD).
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(char16_t unit);

struct BoardPlan {
  // Each row's slots, left to right: the answer's characters, with a ' ' slot added between
  // two words that share a row. A row may be empty (a first word that fills a row alone).
  std::vector<std::u16string> rows;
  float maxperRow = 0;  // the widest row, counting an added space as half a letter
};

// The words (split at ' ') go into rows of at most max(10, longest word) letters.
BoardPlan PlanBoard(std::u16string_view answer);
// One box size for the whole board, from the row count and the widest row.
int BoxSize(int rows, float maxperRow);
// A slot's letter size: the box, or 10 less on a screen narrower than half its height.
float LetterSize(int box, float screenAspect);

struct KeyGrid {
  int cell = 90;     // square
  int spacing = 12;  // both axes
  int columns = 7;
};
// The keyboard's cells for `keys` keys; on a screen narrower than half its height the cell
// shrinks by 15.
KeyGrid PlanKeyboard(int keys, float screenAspect);

}  // namespace quiz
