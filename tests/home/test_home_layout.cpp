// The home screen's sizing on nodes of its own: the browse grid's columns for the screen's
// width, the heights of the grid and the column, the bottom room, and the footer banner's slot.
#include <gtest/gtest.h>

#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/HorizontalLayoutGroup.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Text.h"
#include "home/HomeLayoutSetting.h"

using namespace ADVFramework;

namespace {

// A screen of the given size with the nodes the layout sizes.
struct Screen {
  // Builds the tree that HomeLayoutSetting sizes, under a canvas of the given size. Vertical
  // offsets run downwards: the viewport starts 128 below the top and is 128 shorter than the
  // canvas, so until the layout runs it reaches the bottom edge.
  explicit Screen(Vec2 size) {
    root.SetCanvasSize(size);
    Node* background = root.CreateChild("Background");
    background->rect = RectTransform::Fill();
    Node* viewport = root.CreateChild("ViewPortScroll");
    viewport->rect = {{0, 0}, {1, 1}, {0, 0}, {0, 128}, {0, -128}, {1, 1}};
    Node* content = viewport->CreateChild("Content");
    column = content->AddBehaviour<VerticalLayoutGroup>();
    // The last two paddings are top and bottom: 20 + 30 are added to the column's height, and the
    // spacing of 10 goes once between Row and the grid.
    column->padding = {0, 0, 20, 30};
    column->spacing = 10;
    Node* row = content->CreateChild("Row");
    row->rect.sizeDelta = {750, 300};
    browse = content->CreateChild("BrowseMoreObj");
    grid = browse->AddBehaviour<GridLayoutGroup>();
    grid->cellSize = {200, 268};
    grid->spacing = {30, 36};
    grid->padding = {30, 30, 10, 10};
    // This row and the popular one hang from the root, not from Content, so they add nothing to
    // the column's height in the expectations below.
    newRow = root.CreateChild("NewParents")->AddBehaviour<HorizontalLayoutGroup>();
    popularRow = root.CreateChild("PopularParents")->AddBehaviour<HorizontalLayoutGroup>();
    lower = root.CreateChild("LowerPanel");
    // Anchored and pivoted at the bottom edge: the panel is 248 tall and grows upwards from there,
    // as does the 90 tall banner.
    lower->rect = {{0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 248}, {1, 1}};
    banner = root.CreateChild("AdsBanner");
    banner->rect = {{0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 90}, {1, 1}};
    banner->SetActive(false);

    layout = root.AddBehaviour<HomeLayoutSetting>();
    layout->Background = background;
    layout->ViewPortScroll = viewport;
    layout->Content = content;
    layout->BrowseMoreObj = browse;
    layout->ScrollContentBrowse = grid;
    layout->ScrollNewContent = newRow;
    layout->ScrollPopularContent = popularRow;
    layout->LowerPanel = lower;
    layout->AdsBanner = banner;
    layout->Init(main, main.userData, main.timeManager);
  }
  // Bare nodes are enough here, because the row count comes from the number of the grid's
  // children.
  void Tiles(int n) {
    for (int i = 0; i < n; ++i) browse->CreateChild("Tile" + std::to_string(i));
  }

  // Declared before root so that it is destroyed after the node tree, whose layout was initialised
  // with it.
  Main main;
  Node root{"Canvas"};
  VerticalLayoutGroup* column = nullptr;
  Node* browse = nullptr;
  GridLayoutGroup* grid = nullptr;
  HorizontalLayoutGroup* newRow = nullptr;
  HorizontalLayoutGroup* popularRow = nullptr;
  Node* lower = nullptr;
  Node* banner = nullptr;
  HomeLayoutSetting* layout = nullptr;
};

struct WidthCase {
  float width;
  int columns;
  float spacing;
  float padding;  // left padding of the grid and the rows afterwards
};

class BrowseGridColumns : public ::testing::TestWithParam<WidthCase> {};

// The number of columns counts the template's gap of 30: at 1100 five cells need 1000 + 4 * 30 =
// 1120, more than the 1040 inside the padding, so four are made. At 220 only 160 is left, less
// than one cell, yet one column remains.
TEST_P(BrowseGridColumns, FitTheWidthAndSpreadTheGap) {
  const WidthCase& c = GetParam();
  Screen s({c.width, 1334});
  s.layout->RenderScrollSize();
  EXPECT_EQ(s.grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(s.grid->constraintCount, c.columns);
  EXPECT_FLOAT_EQ(s.grid->spacing.x, c.spacing);
  EXPECT_FLOAT_EQ(s.grid->spacing.y, 36);  // the rows' gap is the template's
  EXPECT_FLOAT_EQ(s.grid->padding.left, c.padding);
  // The rows start with no padding and change only on a narrow screen, while the grid has 30 on a
  // wide one; hence the expectation is 60 or 0, not c.padding itself.
  EXPECT_FLOAT_EQ(s.newRow->padding.left, c.padding == 60 ? 60 : 0);
  EXPECT_FLOAT_EQ(s.popularRow->padding.left, c.padding == 60 ? 60 : 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, BrowseGridColumns,
                         ::testing::Values(WidthCase{750, 3, 45, 30},  // (750 - 600 - 60) / 2
                                           WidthCase{1100, 4, 50,
                                                     30},  // (1100 - 800 - 60) / 3 is 80, but the gap is at most 50
                                           WidthCase{615, 2, 50, 60},   // narrower than 1:2: the rows start further in
                                           WidthCase{220, 1, 0, 60}));  // one column has no gap to spread

TEST(HomeLayout, TheGridAndTheColumnAreAsTallAsTheirRowsAndTheViewportEndsOnThePanel) {
  Screen s({750, 1334});
  // Comes first because it fixes the three columns by which four tiles make two rows.
  s.layout->RenderScrollSize();
  s.Tiles(4);  // two rows of three columns
  EXPECT_EQ(s.layout->GetRow(), 2);
  s.layout->RenderSizeContent(false, false);
  // 592: two rows of 268, one gap of 36 between them and the padding of 10 above and below.
  EXPECT_FLOAT_EQ(s.browse->rect.sizeDelta.y, 2 * (268 + 36) - 36 + 20);
  // The column's padding, the row, the gap, the grid.
  EXPECT_FLOAT_EQ(s.layout->Content->rect.sizeDelta.y, 20 + 30 + 300 + 10 + (2 * (268 + 36) - 36 + 20));
  EXPECT_FLOAT_EQ(s.layout->ViewPortScroll->LocalRect().h, 1334 - 128 - 248);

  // In the tutorial's first step the panel is not there; an empty grid takes no room.
  for (size_t i = 0; i < s.browse->ChildCount(); ++i) s.browse->Child(i)->Destroy();
  // No frame runs after the Destroy calls, so tiles on their way out must already count as gone.
  s.layout->RenderSizeContent(false, true);
  // Zero rows is a case of its own: the formula above would give 0 - 36 + 20 = -16.
  EXPECT_FLOAT_EQ(s.browse->rect.sizeDelta.y, 0);
  EXPECT_FLOAT_EQ(s.layout->ViewPortScroll->LocalRect().h, 1334 - 128);
}

TEST(HomeLayout, TheBannerSlotShowsOnlyOnlineWithTheBannerOnAndLiftsThePanel) {
  struct Case {
    bool removed, footer, online, shown;
  } cases[] = {
      {false, true, true, true}, {false, true, false, false}, {false, false, true, false}, {true, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.removed) + std::to_string(c.footer) + std::to_string(c.online));
    Screen s({750, 1334});
    s.main.internetAvailable = c.online;
    // Sizes the viewport without a banner first, ending at 1334 - 248 = 1086. OnToggleAds must
    // then move both panel and viewport by itself; with the banner shown they meet at 1334 - 90 -
    // 248 = 996.
    s.layout->RenderSizeContent(false, false);
    s.layout->OnToggleAds(c.removed, false, c.footer);
    EXPECT_EQ(s.layout->BannerShown(), c.shown);
    EXPECT_FLOAT_EQ(s.lower->WorldRect().Max().y, c.shown ? 1334 - 90 : 1334);
    // The viewport ends where the panel begins.
    EXPECT_FLOAT_EQ(s.layout->ViewPortScroll->WorldRect().Max().y, s.lower->WorldRect().y);
  }
}

TEST(DailyTimers, TheTimeLeftIsWrittenWhileAboveZeroAndTheFlagsFollow) {
  Screen s({750, 1334});
  Node* timer = s.root.CreateChild("Timer");
  s.layout->dailyMissionTimer = timer->AddBehaviour<Text>();
  Node* next = s.root.CreateChild("NextDaily");
  s.layout->nextDaily = next;
  s.layout->nextTimerText = next->AddBehaviour<Text>();
  // A text no time can produce, so the first expectation proves that the event wrote it.
  s.layout->dailyMissionTimer->text = "--";

  GameEvents::OnTimeRemainingUpdated(3 * 3600 + 4 * 60 + 5);
  EXPECT_EQ(s.layout->dailyMissionTimer->text, "03:04:05");
  EXPECT_TRUE(s.layout->isInDailyMission);
  // Zero clears the flag but writes nothing, so the last time above zero stays on screen.
  GameEvents::OnTimeRemainingUpdated(0);
  EXPECT_EQ(s.layout->dailyMissionTimer->text, "03:04:05");  // unchanged
  EXPECT_FALSE(s.layout->isInDailyMission);

  GameEvents::OnUpdatedNextMissionTime(59);
  EXPECT_EQ(s.layout->nextTimerText->text, "00:00:59");
  GameEvents::OnDailyMissionTimedOut();
  EXPECT_TRUE(s.layout->isDailyTimeOut);
  s.layout->EnableNextDailyMission();
  EXPECT_FALSE(next->ActiveSelf());

  // Only while enabled.
  s.layout->SetEnabled(false);
  // Had the disabled layout heard this, the text would be 00:00:07.
  GameEvents::OnTimeRemainingUpdated(7);
  EXPECT_EQ(s.layout->dailyMissionTimer->text, "03:04:05");
  // The events are shared by the whole test program, so they are emptied before the next test.
  GameEvents::ClearAll();
}

TEST(DailyTimers, TimesAreHoursMinutesAndSecondsOfTwoDigits) {
  EXPECT_EQ(GameParameter::ParseTimeToString(0), "00:00:00");
  EXPECT_EQ(GameParameter::ParseTimeToString(86399), "23:59:59");
  // Hours are not wrapped into days and take a third digit when they need it.
  EXPECT_EQ(GameParameter::ParseTimeToString(100 * 3600 + 1), "100:00:01");
  // A negative time is written as zero.
  EXPECT_EQ(GameParameter::ParseTimeToString(-5), "00:00:00");
}

}  // namespace
