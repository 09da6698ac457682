/*
 * Converts answer text between UTF-8 and UTF-16 and works out the sizes of the slots and keys.
 * PlanBoard splits an answer into rows, and its row count and widest row are what BoxSize takes;
 * PlanKeyboard needs just the key count and the screen's shape. The functions share no state, so
 * the same input gives the same layout.
 */
#include "quiz/QuizLayout.h"

#include <algorithm>

#include "core/GameParameter.h"

namespace quiz {

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Assumes a bad byte until a whole sequence proves valid. A failed sequence advances by one
    // byte, so decoding picks up again at the next: E2 82 at the end of the text gives two U+FFFD.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b >> 5) == 0x6 || (b >> 4) == 0xE || (b >> 3) == 0x1E) {
      len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
      // The lead byte's low bits start the value and each following byte adds six. For C3 A9, v
      // starts at 3 and becomes 0xE9.
      char32_t v = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      bool ok = i + len <= s.size();
      for (size_t k = 1; ok && k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        ok = (c >> 6) == 0x2;
        v = (v << 6) | (c & 0x3F);
      }
      // The smallest value that needs this length, which turns away overlong forms: C0 80 would
      // decode to 0, below 0x80.
      const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      if (ok && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) cp = v;
      else len = 1;
    }
    i += len;
    if (cp >= 0x10000) {
      // Values above 16 bits become a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

namespace {

// Expects a code point of at most 0x10FFFF that is no surrogate; ToUtf8 replaces lone halves
// before calling.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (IsHigh(u) && i + 1 < s.size() && IsLow(s[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      // The low half was used with the high one, so it is skipped.
      ++i;
    } else {
      AppendUtf8(out, IsHigh(u) || IsLow(u) ? 0xFFFD : u);
    }
  }
  return out;
}

std::string ToUtf8(char16_t unit) { return ToUtf8(std::u16string_view(&unit, 1)); }

// Fills rows greedily. With a limit of 10, "THE BIG HOUSE" gives 3, then 6.5 with the added space;
// HOUSE would make 11.5, so it starts a second row at 5. The rows are "THE BIG" and "HOUSE", and
// maxperRow is 6.5.
BoardPlan PlanBoard(std::u16string_view answer) {
  std::vector<std::u16string_view> words;
  for (size_t start = 0;;) {
    const size_t space = answer.find(u' ', start);
    // Two spaces in a row give an empty word, and an empty answer gives a single empty one, so
    // there is at least one word.
    words.push_back(
        answer.substr(start, space == std::u16string_view::npos ? std::u16string_view::npos : space - start));
    if (space == std::u16string_view::npos) break;
    start = space + 1;
  }
  size_t longest = 0;
  for (auto w : words) longest = std::max(longest, w.size());
  // Raised to the longest word, because words are never broken across rows.
  const float limit = static_cast<float>(std::max<size_t>(GameParameter::MAXLETTERSPERWORD, longest));

  BoardPlan plan;
  plan.rows.emplace_back();
  float width = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    width += static_cast<float>(words[i].size());
    if (width < limit) {
      if (i > 0) {
        plan.rows.back() += u' ';
        width += 0.5f;
      }
    } else {
      // Also for the first word: one that reaches the limit alone leaves the first row empty.
      plan.rows.emplace_back();
      width = static_cast<float>(words[i].size());
    }
    plan.rows.back() += words[i];
    plan.maxperRow = std::max(plan.maxperRow, width);
  }
  return plan;
}

// The empty first row that PlanBoard may leave counts here: a lone word that reaches the limit is
// sized as two rows.
int BoxSize(int rows, float maxperRow) {
  using P = GameParameter;
  if (rows <= 1) {
    if (maxperRow <= P::BoxFlagSuperLarge) return P::BoxSizeSuperLarge;
    if (maxperRow <= P::BoxFlagLarge) return P::BoxSizeLarge;
    if (maxperRow <= P::BoxFlagMed) return P::BoxSizeMed;
    return P::BoxSizeSmall;
  }
  if (rows == 2) {
    if (maxperRow <= P::BoxFlagLarge) return P::BoxSizeLarge;
    if (maxperRow <= P::BoxFlagMed) return P::BoxSizeMed;
    return P::BoxSizeSmall;
  }
  if (rows == 3) return maxperRow <= P::BoxFlagMed ? P::BoxSizeMed : P::BoxSizeSmall;
  return P::BoxSizeSmall;
}

float LetterSize(int box, float screenAspect) { return static_cast<float>(screenAspect < 0.5f ? box - 10 : box); }

KeyGrid PlanKeyboard(int keys, float screenAspect) {
  using P = GameParameter;
  auto ceilDiv = [](int n, int d) { return (n + d - 1) / d; };
  KeyGrid grid;
  const bool small = keys > P::KeyFlagSize;
  grid.cell = small ? P::KeySizeSmall : P::KeySizeLarge;
  grid.spacing = small ? P::KeySpaceSmall : P::KeySpaceLarge;
  // Up to 7 keys the width stays at 7 columns; above that the keys are spread over two, three or
  // four rows, rounding up. 20 keys take 7 columns, in rows of 7, 7 and 6.
  if (keys <= 7) grid.columns = 7;
  else if (keys <= 14) grid.columns = ceilDiv(keys, 2);
  else if (keys <= 27) grid.columns = ceilDiv(keys, 3);
  else grid.columns = ceilDiv(keys, 4);
  // Only the cell shrinks; spacing and columns stay as planned.
  if (screenAspect < 0.5f) grid.cell -= 15;
  return grid;
}

}  // namespace quiz
