#pragma once
// The home screen's sizing: the browse grid's columns and spacing for the screen's width, the
// heights of the grid and of the scrolling column, the room kept at the bottom for the own-pack
// panel and the footer banner, and the daily-mission timers.
#include <cstdint>
#include <optional>

#include "framework/scene/Behaviour.h"

class Main;
class UserData;
class TimeManager;
namespace ADVFramework {
class GridLayoutGroup;
class HorizontalLayoutGroup;
class Node;
class ScrollView;
class Text;
class VerticalLayoutGroup;
}  // namespace ADVFramework

class HomeLayoutSetting : public ADVFramework::Behaviour {
 public:
  // Set by the home screen from its template.
  ADVFramework::Node* BrowseMoreObj = nullptr;   // the browse grid's rectangle (holds its tiles)
  ADVFramework::Node* Content = nullptr;         // the vertical content column
  ADVFramework::Node* LowerPanel = nullptr;      // the own-pack panel at the bottom
  ADVFramework::Node* ViewPortScroll = nullptr;  // the scrolling viewport
  ADVFramework::Node* Background = nullptr;
  ADVFramework::GridLayoutGroup* ScrollContentBrowse = nullptr;
  ADVFramework::HorizontalLayoutGroup* ScrollNewContent = nullptr;
  ADVFramework::HorizontalLayoutGroup* ScrollPopularContent = nullptr;
  ADVFramework::ScrollView* scrollRectContent = nullptr;
  ADVFramework::Node* AdsBanner = nullptr;
  // Daily missions.
  ADVFramework::Text* dailyMissionTimer = nullptr;
  ADVFramework::Node* nextDaily = nullptr;
  ADVFramework::Text* nextTimerText = nullptr;
  bool isInDailyMission = false;
  bool dailyMissionFinished = false;
  bool isDailyTimeOut = false;
  int64_t dailyPack = 0;  // the mission's pack id

  void Init(Main& main, UserData& userData, TimeManager& clock);

  // Columns that fit the background's width, and the spacing that spreads them (once, at start).
  void RenderScrollSize();
  // Rows of the browse grid.
  int GetRow() const;
  // The grid's and the column's heights, and the bottom room of the viewport; scrolls to the top.
  void RenderSizeContent(bool adsRemoved, bool inTutorial);
  void SetSizeContent(bool adsRemoved, bool inTutorial) { RenderSizeContent(adsRemoved, inTutorial); }
  // The footer banner's slot: shown when ads are not removed, `footer` is set and the device is
  // online; the own-pack panel moves up to make room for it.
  void OnToggleAds(bool adsRemoved, bool fakeFooter, bool footer);
  bool BannerShown() const;
  // The room the footer banner takes.
  static constexpr float kBannerHeight = 90;

  void TimeUpdated(int seconds);
  void TimeOutRender();
  void UpdateNextMissionTime(int seconds);
  void EnableNextDailyMission();
  void SetDailyMission(int64_t packId) { dailyPack = packId; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float BottomInset(bool adsRemoved, bool inTutorial) const;

  Main* main_ = nullptr;
  UserData* userData_ = nullptr;
  TimeManager* clock_ = nullptr;
  bool listening_ = false;
  bool lastAdsRemoved_ = false;
  bool lastInTutorial_ = true;
  float viewportTop_ = -1;  // the viewport's top inset, from its template
  struct TemplateGrid {
    float spacing, gridLeft, newLeft, popularLeft;
  };
  std::optional<TemplateGrid> templateGrid_;
};
