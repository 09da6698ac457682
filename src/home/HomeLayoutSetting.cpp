#include "home/HomeLayoutSetting.h"

#include <algorithm>
#include <cmath>

#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/HorizontalLayoutGroup.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/scene/Node.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

namespace {
// Narrower than 1:2 (tall phones): the rows and the grid start further in.
constexpr float kTallScreenAspect = 0.5f;
constexpr float kTallScreenLeftPadding = 60;
constexpr float kMaxColumnSpacing = 50;

float HeightOf(const Node& n) { return n.LocalRect().h; }
}  // namespace

void HomeLayoutSetting::Init(Main& main, UserData& userData, TimeManager& clock) {
  main_ = &main;
  userData_ = &userData;
  clock_ = &clock;
  if (ViewPortScroll && viewportTop_ < 0) viewportTop_ = ViewPortScroll->rect.anchoredPosition.y;
}

void HomeLayoutSetting::RenderScrollSize() {
  if (!ScrollContentBrowse || !Background) return;
  GridLayoutGroup& grid = *ScrollContentBrowse;
  // It runs again when the screen changes shape: always from the template's values.
  if (!templateGrid_) {
    templateGrid_ =
        TemplateGrid{grid.spacing.x, grid.padding.left, ScrollNewContent ? ScrollNewContent->padding.left : 0,
                     ScrollPopularContent ? ScrollPopularContent->padding.left : 0};
  }
  const TemplateGrid& t = *templateGrid_;
  // The background's width; on a wide screen, whose column holds two panes, one pane's.
  float width = Background->LocalRect().w;
  if (auto* column = Content ? Content->GetBehaviour<VerticalLayoutGroup>() : nullptr;
      column && column->ColumnCount() > 1)
    width = column->ColumnWidth(Content->LocalRect().w);
  const float cell = grid.cellSize.x;
  const int columns = std::max(1, static_cast<int>(std::floor(width / (cell + t.spacing))));
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = columns;
  // One column has no gap to spread.
  grid.spacing.x = columns > 1
                       ? std::clamp((width - columns * cell - 2 * t.gridLeft) / (columns - 1), 0.0f, kMaxColumnSpacing)
                       : 0.0f;
  // The background covers the screen, so its sides are the screen's.
  const Rect screen = Background->LocalRect();
  const bool tall = screen.h > 0 && screen.w / screen.h < kTallScreenAspect;
  grid.padding.left = tall ? kTallScreenLeftPadding : t.gridLeft;
  if (ScrollNewContent) ScrollNewContent->padding.left = tall ? kTallScreenLeftPadding : t.newLeft;
  if (ScrollPopularContent) ScrollPopularContent->padding.left = tall ? kTallScreenLeftPadding : t.popularLeft;
}

int HomeLayoutSetting::GetRow() const {
  if (!BrowseMoreObj || !ScrollContentBrowse) return 0;
  size_t children = 0;
  for (const auto& c : BrowseMoreObj->Children())
    if (c->ActiveSelf() && !c->PendingDestroy()) ++children;
  // The grid's tiles are made for the rows on screen only: its rows are the whole list's.
  if (ScrollContentBrowse->itemCount >= 0) children = static_cast<size_t>(ScrollContentBrowse->itemCount);
  const int columns = std::max(1, ScrollContentBrowse->constraintCount);
  return static_cast<int>((children + columns - 1) / columns);
}

float HomeLayoutSetting::BottomInset(bool adsRemoved, bool inTutorial) const {
  float inset = 0;
  // The banner's room only while its slot is shown: offline, the panel sits at the bottom.
  if (!adsRemoved && AdsBanner && AdsBanner->ActiveSelf()) inset += HeightOf(*AdsBanner);
  if (!inTutorial && LowerPanel) inset += HeightOf(*LowerPanel);
  return inset;
}

void HomeLayoutSetting::RenderSizeContent(bool adsRemoved, bool inTutorial) {
  lastAdsRemoved_ = adsRemoved;
  lastInTutorial_ = inTutorial;
  if (BrowseMoreObj && ScrollContentBrowse) {
    const int rows = GetRow();
    const GridLayoutGroup& grid = *ScrollContentBrowse;
    // Every row with the gap below it but the last, inside the grid's padding.
    const float browse =
        rows == 0 ? 0
                  : rows * (grid.cellSize.y + grid.spacing.y) - grid.spacing.y + grid.padding.top + grid.padding.bottom;
    BrowseMoreObj->rect.sizeDelta.y = browse;
  }
  if (Content) {
    // The column's children with their spacing and padding (the taller pane's, side by side).
    if (auto* column = Content->GetBehaviour<VerticalLayoutGroup>())
      Content->rect.sizeDelta.y = column->PreferredSize().y;
  }
  if (ViewPortScroll) {
    const float top = viewportTop_ >= 0 ? viewportTop_ : ViewPortScroll->rect.anchoredPosition.y;
    ViewPortScroll->rect.sizeDelta.y = -(top + BottomInset(adsRemoved, inTutorial));
  }
  if (scrollRectContent) scrollRectContent->SetNormalizedPosition({0, 0});
}

void HomeLayoutSetting::OnToggleAds(bool adsRemoved, bool fakeFooter, bool footer) {
  (void)fakeFooter;  // the home screen keeps no room for a fake banner
  const bool online = main_ && main_->internetAvailable;
  const bool shown = !adsRemoved && footer && online;
  if (AdsBanner) AdsBanner->SetActive(shown);
  if (LowerPanel) LowerPanel->rect.anchoredPosition.y = shown ? -kBannerHeight : 0;
  // The viewport ends on the panel, wherever the panel now is.
  if (ViewPortScroll) {
    const float top = viewportTop_ >= 0 ? viewportTop_ : ViewPortScroll->rect.anchoredPosition.y;
    ViewPortScroll->rect.sizeDelta.y = -(top + BottomInset(lastAdsRemoved_, lastInTutorial_));
  }
}

bool HomeLayoutSetting::BannerShown() const { return AdsBanner && AdsBanner->ActiveSelf(); }

void HomeLayoutSetting::TimeUpdated(int seconds) {
  if (seconds > 0 && dailyMissionTimer) dailyMissionTimer->text = GameParameter::ParseTimeToString(seconds);
  isInDailyMission = seconds > 0;
}

void HomeLayoutSetting::TimeOutRender() {
  isDailyTimeOut = true;
  isInDailyMission = false;
}

void HomeLayoutSetting::UpdateNextMissionTime(int seconds) {
  if (nextTimerText) nextTimerText->text = GameParameter::ParseTimeToString(seconds);
}

void HomeLayoutSetting::EnableNextDailyMission() {
  if (nextDaily) nextDaily->SetActive(false);
}

void HomeLayoutSetting::OnEnable() {
  if (listening_) return;
  listening_ = true;
  GameEvents::add_onTimeRemainingUpdatedEvent(
      GameEvents::onTimeRemainingUpdatedEventHandler::Bind<&HomeLayoutSetting::TimeUpdated>(this));
  GameEvents::add_onDailyMissionTimedOutEvent(
      GameEvents::onDailyMissionTimedOutEventHandler::Bind<&HomeLayoutSetting::TimeOutRender>(this));
  GameEvents::add_onUpdatedNextMissionTimeEvent(
      GameEvents::onUpdatedNextMissionTimeEventHandler::Bind<&HomeLayoutSetting::UpdateNextMissionTime>(this));
}

void HomeLayoutSetting::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  GameEvents::remove_onTimeRemainingUpdatedEvent(
      GameEvents::onTimeRemainingUpdatedEventHandler::Bind<&HomeLayoutSetting::TimeUpdated>(this));
  GameEvents::remove_onDailyMissionTimedOutEvent(
      GameEvents::onDailyMissionTimedOutEventHandler::Bind<&HomeLayoutSetting::TimeOutRender>(this));
  GameEvents::remove_onUpdatedNextMissionTimeEvent(
      GameEvents::onUpdatedNextMissionTimeEventHandler::Bind<&HomeLayoutSetting::UpdateNextMissionTime>(this));
}
