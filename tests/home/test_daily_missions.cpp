// Daily missions: a tile's states, and the schedule on the running game: one mission a day in
// the order of their days, cleared by finishing its pack that day (paid once), missed when the
// day ends first, and the timers announced.
#include <gtest/gtest.h>

#include <vector>

#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Text.h"
#include "home/DailyMissionItem.h"
#include "home/DailyMissionSystem.h"
#include "platform/headless/ManualWallClock.h"
#include "support/HomeFixture.h"

using namespace ADVFramework;
using namespace hometest;

namespace {

constexpr int64_t kDay = DailyMissionSystem::SECONDS_PER_DAY;

DailyMissionData Mission(int day, int64_t packId, int coins) {
  DailyMissionData m;
  m.dailyMissionId = day;
  m.day = day;
  m.packId = packId;
  m.rewardedCoin = coins;
  return m;
}

// A tile built from the shipped template, outside any game.
struct Tile {
  Tile() {
    std::string error;
    node = library.Instantiate("daily_mission_item", root, &error);
    EXPECT_NE(node, nullptr) << error;
    item = node->AddBehaviour<DailyMissionItem>();
  }
  bool Shown(const char* group) { return node->Find(group)->ActiveSelf(); }
  std::string Number(const char* group) {
    return node->Find(std::string(group) + "/Level")->GetBehaviour<Text>()->text;
  }

  TemplateLibrary library{std::string(PELLUMO_ASSETS_DIR) + "/ui"};
  Node root{"Canvas"};
  Node* node = nullptr;
  DailyMissionItem* item = nullptr;
};

}  // namespace

TEST(DailyMissionTile, EachStateShowsItsOwnGroupWithTheDayNumber) {
  struct Case {
    DailyState state;
    const char* group;
  } cases[] = {{DailyState::DISABLED, "DisableState"},
               {DailyState::CURRENT, "CurrentState"},
               {DailyState::CLEARED, "ClearState"},
               {DailyState::FAILED, "FailedState"}};
  Tile t;
  Pack pack;
  pack.packId = 4;
  t.item->Initialize(DailyState::DISABLED, 3, &pack, false, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    // A later Initialize keeps the day the first one gave.
    t.item->Initialize(c.state, 9, &pack, false, false);
    for (const char* g : {"DisableState", "CurrentState", "ClearState", "FailedState"})
      EXPECT_EQ(t.Shown(g), std::string(g) == c.group) << g;
    EXPECT_EQ(t.Number(c.group), "3");
  }
  EXPECT_EQ(t.item->levelSet, 3);
  EXPECT_EQ(t.item->packId, 4);
}

TEST(DailyMissionTile, RenderingTheSameStateAgainChangesNothingAndTheBadgeNeedsAnOwnedPack) {
  Tile t;
  Pack pack;
  pack.packId = 4;
  pack.currentLevel = 3;
  pack.questions.data.resize(20);
  t.item->Initialize(DailyState::CURRENT, 1, &pack, false, true);
  const int shows = t.item->showCount;
  EXPECT_FALSE(t.Shown("Indicator"));  // not owned: no progress badge
  EXPECT_TRUE(t.Shown("ParticleSparkle"));

  t.item->Render(DailyState::CURRENT, true, false);
  EXPECT_EQ(t.item->showCount, shows);  // not hidden and shown again
  EXPECT_TRUE(t.Shown("CurrentState"));
  EXPECT_TRUE(t.Shown("Indicator"));
  EXPECT_EQ(t.node->Find("Indicator/Label")->GetBehaviour<Text>()->text, "3/20");
  EXPECT_FALSE(t.Shown("ParticleSparkle"));

  t.item->Render(DailyState::CLEARED, true, false);
  EXPECT_EQ(t.item->showCount, shows + 1);
  EXPECT_FALSE(t.Shown("Indicator"));
}

class DailySchedule : public ::testing::Test {
 protected:
  DailySchedule()
      : h(Catalogue({{1}, {2}, {3}}, {}, {Mission(2, 2, 25), Mission(1, 1, 20), Mission(3, 3, 30)}), {1, 2, 3}) {
    GameEvents::add_onDailyMissionTimedOutEvent(
        GameEvents::onDailyMissionTimedOutEventHandler::FromCallable(this, [this] { ++timedOut; }));
    GameEvents::add_onNextDailyMissionStartedEvent(
        GameEvents::onNextDailyMissionStartedEventHandler::FromCallable(this, [this] { ++started; }));
    GameEvents::add_onTimeRemainingUpdatedEvent(
        GameEvents::onTimeRemainingUpdatedEventHandler::FromCallable(this, [this](int s) { left = s; }));
    GameEvents::add_onUpdatedNextMissionTimeEvent(
        GameEvents::onUpdatedNextMissionTimeEventHandler::FromCallable(this, [this](int s) { next = s; }));
  }
  DailyMissionSystem& missions() { return h.main().dailyMissionSystem; }
  platform::headless::ManualWallClock& wall() { return *h.g.host->WallClock(); }
  void Finish(int64_t packId) {
    Pack& p = *h.main().packSystem.GetPack(packId);
    p.isFinished = true;
    p.completedDate = h.main().timeManager.GetRealDateText();
  }
  std::vector<DailyState> States() {
    std::vector<DailyState> s;
    for (int i = 0; i < 3; ++i) s.push_back(missions().StateOf(i));
    return s;
  }

  HomeGame h;
  int timedOut = 0, started = 0, left = -1, next = -1;
};

using D = DailyState;

TEST_F(DailySchedule, OneMissionADayInTheOrderOfTheirDaysClearedByFinishingItsPackOncePaid) {
  wall().Set(20000.5 * kDay);  // midday
  missions().Start();
  ASSERT_EQ(missions().Missions().size(), 3u);
  EXPECT_EQ(missions().Current()->packId, 1);  // day 1 comes first whatever the catalogue's order
  EXPECT_EQ(States(), (std::vector<D>{D::CURRENT, D::DISABLED, D::DISABLED}));
  EXPECT_EQ(left, kDay / 2);

  const int coins = h.main().userData.coin;
  Finish(1);
  missions().Refresh();
  EXPECT_EQ(States(), (std::vector<D>{D::CLEARED, D::DISABLED, D::DISABLED}));
  EXPECT_EQ(h.main().userData.coin, coins + 20);
  EXPECT_EQ(next, kDay / 2);
  missions().Refresh();
  EXPECT_EQ(h.main().userData.coin, coins + 20);  // paid once
  EXPECT_EQ(started, 0);

  // The next day: the next mission starts; its pack is not finished when that day ends.
  wall().Advance(kDay);
  missions().Refresh();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(timedOut, 0);
  EXPECT_EQ(missions().Current()->packId, 2);
  EXPECT_EQ(States(), (std::vector<D>{D::CLEARED, D::CURRENT, D::DISABLED}));
  wall().Advance(kDay);
  missions().Refresh();
  EXPECT_EQ(timedOut, 1);
  EXPECT_EQ(States(), (std::vector<D>{D::CLEARED, D::FAILED, D::CURRENT}));
  EXPECT_EQ(h.main().userData.coin, coins + 20);

  // The schedule is in the save: a new run carries on where it was.
  const double now = wall().UnixSeconds();
  h.Reboot();
  wall().Set(now);
  missions().Refresh();
  EXPECT_EQ(States(), (std::vector<D>{D::CLEARED, D::FAILED, D::CURRENT}));

  // After the last mission the sequence begins again, fresh.
  wall().Advance(kDay);
  missions().Refresh();
  EXPECT_EQ(States(), (std::vector<D>{D::CURRENT, D::DISABLED, D::DISABLED}));
}

TEST_F(DailySchedule, APackFinishedLateInItsDayStillCountsWhenTheNextDayIsAlreadyHere) {
  wall().Set(20000.5 * kDay);
  missions().Start();
  const int coins = h.main().userData.coin;
  Finish(1);  // on its day, but the mission was not looked at again before midnight
  wall().Advance(kDay);
  missions().Refresh();
  EXPECT_EQ(States(), (std::vector<D>{D::CLEARED, D::CURRENT, D::DISABLED}));
  EXPECT_EQ(h.main().userData.coin, coins + 20);
  EXPECT_EQ(timedOut, 0);

  // A pack finished a day late does not save its mission.
  wall().Advance(kDay);
  Finish(2);
  missions().Refresh();
  EXPECT_EQ(States(), (std::vector<D>{D::CLEARED, D::FAILED, D::CURRENT}));
  EXPECT_EQ(h.main().userData.coin, coins + 20);
}

TEST_F(DailySchedule, TheHomeScreenShowsTheStripOnceTheFirstPackIsTaken) {
  h.main().userData.tutorialState = TutorialState::InitialState;
  h.states().ChangeState(GameState::StickerBook);
  h.g.host->Frames(30);
  h.states().ChangeState(GameState::Home);
  const std::string daily = std::string(HomeGame::kHome) + "ViewPortScroll/Content/Daily";
  EXPECT_FALSE(h.Active(daily));
  EXPECT_FALSE(missions().Started());

  h.main().userData.tutorialState = TutorialState::PurchaseOnePack;
  h.states().ChangeState(GameState::StickerBook);
  h.g.host->Frames(30);
  h.states().ChangeState(GameState::Home);
  ASSERT_TRUE(h.Active(daily));
  EXPECT_TRUE(missions().Started());
  ASSERT_EQ(h.home().dailyItems.size(), 3u);
  EXPECT_EQ(h.home().dailyItems[0]->currentState, DailyState::CURRENT);
  EXPECT_EQ(h.TextAt(daily + "/Card/Strip/Day2/DisableState/Level"), "2");
  // Today's tile opens its pack.
  h.g.host->Frame();  // laid out
  ASSERT_TRUE(h.Tap(daily + "/Card/Strip/Day1"));
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadFailed);  // owned, no bundle here
  EXPECT_EQ(h.main().packSystem.currentPack()->packId, 1);
}
