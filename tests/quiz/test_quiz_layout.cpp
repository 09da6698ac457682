// The question screen's sizing rules on their own: answers into rows and one box size, the
// keyboard's cells and columns, the tall-screen shrink, and the answer text's UTF-16 form.
#include <gtest/gtest.h>

#include <vector>

#include "quiz/QuizLayout.h"

using namespace quiz;

namespace {

struct BoardCase {
  const char* name;
  std::u16string answer;
  std::vector<std::u16string> rows;
  float maxperRow;
  int box;
};

class AnswerRows : public ::testing::TestWithParam<BoardCase> {};

TEST_P(AnswerRows, WordsFallIntoRowsAndTheWidestRowPicksTheBox) {
  const BoardCase& c = GetParam();
  const BoardPlan plan = PlanBoard(c.answer);
  EXPECT_EQ(plan.rows, c.rows);
  EXPECT_FLOAT_EQ(plan.maxperRow, c.maxperRow);
  EXPECT_EQ(BoxSize(static_cast<int>(plan.rows.size()), plan.maxperRow), c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Board, AnswerRows,
    ::testing::Values(
        // Two short words share a row, a half-width space between them.
        BoardCase{"ThreeAndFourLetters", u"CAT DOGS", {u"CAT DOGS"}, 7.5f, 75},
        BoardCase{"ShortWord", u"OWL", {u"OWL"}, 3, 120},
        // A word that reaches the limit alone starts a new row: the first row stays empty.
        BoardCase{"ExactlyTenLetters", u"WATERMELON", {u"", u"WATERMELON"}, 10, 60},
        // The limit grows with a longer word.
        BoardCase{"ElevenLetterWord", u"TRAMPOLINES", {u"", u"TRAMPOLINES"}, 11, 50},
        BoardCase{"ThirdWordWraps", u"ICE CREAM CONE", {u"ICE CREAM", u"CONE"}, 8.5f, 75},
        BoardCase{"ThreeRows", u"ABCDEFGH IJKLMNOP QRSTUVW YZ", {u"ABCDEFGH", u"IJKLMNOP", u"QRSTUVW YZ"}, 9.5f, 60},
        BoardCase{"FourRows", u"ABCDEFGH IJKLMNOP QRSTUVWX YZ", {u"ABCDEFGH", u"IJKLMNOP", u"QRSTUVWX", u"YZ"}, 8, 50},
        // Punctuation belongs to its word and counts as a letter.
        BoardCase{"Punctuation", u"ICE CREAM!", {u"ICE CREAM!"}, 9.5f, 60}),
    [](const auto& tp) { return tp.param.name; });

TEST(BoardBox, ThresholdsAreInclusiveAndMoreRowsMeanSmallerBoxes) {
  struct Case {
    int rows;
    float maxperRow;
    int box;
  };
  for (const Case& c : std::vector<Case>{{1, 5.5f, 120},
                                         {1, 6, 75},
                                         {1, 8.5f, 75},
                                         {1, 9, 60},
                                         {1, 10.5f, 60},
                                         {1, 11, 50},
                                         {2, 5.5f, 75},
                                         {2, 8.5f, 75},
                                         {2, 10.5f, 60},
                                         {2, 11, 50},
                                         {3, 5, 60},
                                         {3, 10.5f, 60},
                                         {3, 11, 50},
                                         {4, 3, 50},
                                         {6, 3, 50}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.maxperRow));
    EXPECT_EQ(BoxSize(c.rows, c.maxperRow), c.box);
  }
}

TEST(BoardBox, LettersAreTenSmallerOnAScreenNarrowerThanHalfItsHeight) {
  EXPECT_EQ(LetterSize(75, 750.0f / 1334.0f), 75);
  EXPECT_EQ(LetterSize(75, 0.5f), 75);
  EXPECT_EQ(LetterSize(75, 1080.0f / 2340.0f), 65);
  EXPECT_EQ(LetterSize(120, 0.45f), 110);
}

TEST(KeyboardGrid, CellsAndColumnsFollowTheKeyCount) {
  struct Case {
    int keys, cell, columns;
  };
  for (const Case& c : std::vector<Case>{{3, 90, 7},
                                         {7, 90, 7},
                                         {8, 90, 4},
                                         {11, 90, 6},
                                         {14, 90, 7},
                                         {15, 90, 5},
                                         {21, 90, 7},
                                         {22, 70, 8},
                                         {27, 70, 9},
                                         {28, 70, 7},
                                         {30, 70, 8}}) {
    SCOPED_TRACE(std::to_string(c.keys) + " keys");
    const KeyGrid grid = PlanKeyboard(c.keys, 750.0f / 1334.0f);
    EXPECT_EQ(grid.cell, c.cell);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.spacing, 12);
  }
  // A tall screen: both sides of the cell shrink by 15, the columns stay.
  EXPECT_EQ(PlanKeyboard(21, 0.46f).cell, 75);
  EXPECT_EQ(PlanKeyboard(22, 0.46f).cell, 55);
  EXPECT_EQ(PlanKeyboard(22, 0.46f).columns, 8);
}

TEST(AnswerText, Utf16RoundTripsAndBadBytesBecomeReplacementCharacters) {
  EXPECT_EQ(ToUtf16("CAFÉ 7"), u"CAF\u00C9 7");
  EXPECT_EQ(ToUtf8(ToUtf16("CAFÉ \U0001F600")), "CAFÉ \U0001F600");
  EXPECT_EQ(ToUtf16("A\xC3"), u"A\uFFFD");          // cut short
  EXPECT_EQ(ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(ToUtf8(u'\xD800'), "\uFFFD");           // a lone surrogate
  EXPECT_TRUE(IsFillable(u'Q') && IsFillable(u'0') && IsFillable(u'9'));
  EXPECT_FALSE(IsFillable(u'q') || IsFillable(u' ') || IsFillable(u'!') || IsFillable(u'\u00C9'));
}

}  // namespace
