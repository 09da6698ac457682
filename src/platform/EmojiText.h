#pragma once
// Which characters of a text are drawn from the colour emoji font. One rule for every renderer
// and for the readable-screens audit, which must agree on what is drawn in the text's own
// colour. Unicode's default presentation decides: pictographs from U+1F000 on are emoji; the
// older symbols (U+2600..27BF, a few arrows, clocks and shapes) are emoji only when they are
// emoji by default (⭐, ✨, ⚽) or followed by U+FE0F (⚙️), so a ✔ or a ✕ is a glyph of the text
// font in the text's colour. U+FE0E after such a symbol asks for the text font explicitly.
namespace platform::emoji {

inline constexpr char32_t kTextPresentation = 0xFE0E;
inline constexpr char32_t kEmojiPresentation = 0xFE0F;

// Code points that only modify the emoji (or text) before them, so they stay in its run.
constexpr bool IsJoiner(char32_t c) {
  return c == 0x200D || c == kEmojiPresentation || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// The symbols below U+1F000 that the emoji font draws when asked to.
constexpr bool IsSymbol(char32_t c) {
  return (c >= 0x2600 && c <= 0x27BF) || c == 0x231A || c == 0x231B || (c >= 0x23E9 && c <= 0x23FA) ||
         (c >= 0x2B05 && c <= 0x2B55) || (c >= 0x25FD && c <= 0x25FE) || c == 0x00A9 || c == 0x00AE;
}

// Emoji_Presentation=Yes below U+1F000 (Unicode's emoji-data).
constexpr bool IsEmojiByDefault(char32_t c) {
  constexpr char32_t ranges[][2] = {
      {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
      {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
      {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
      {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
      {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
      {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
  for (const auto& r : ranges)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

// Whether `c`, followed by `next` (0 at the end of the text), is drawn as an emoji.
constexpr bool DrawnAsEmoji(char32_t c, char32_t next) {
  if (c >= 0x1F000 && c <= 0x1FAFF) return true;
  if (!IsSymbol(c) || next == kTextPresentation) return false;
  return next == kEmojiPresentation || IsEmojiByDefault(c);
}

}  // namespace platform::emoji
