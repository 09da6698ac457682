// Local reminders on suspend and resume, pushes shown as the notification popup, gifts paid once
// across runs, and the links of pushes and in-app messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DevServer.h"
#include "analytics/SwrveHandler.h"
#include "config/AppConfig.h"
#include "config/CopyManager.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "data/UserData.h"
#include "framework/log/Logger.h"
#include "framework/widgets/Text.h"
#include "notifications/NotificationHandler.h"
#include "notifications/NotificationManager.h"
#include "platform/headless/ManualClock.h"
#include "popups/PopUpNotificationView.h"
#include "support/QuizFixture.h"

namespace {

using ADVFramework::Notification::NotificationManager;
using platform::PushPayload;
using quiztest::MakePack;
using quiztest::QuizGame;

// Path prefix of the popup's nodes, ending in a slash so that a test appends "Title", "Message" or
// "Action/Label". The same prefix serves the host's node lookup in Text() and the driver's tap
// command in Press().
constexpr const char* kPopup = "UI/PopUpCanvas/PopUpNotificationView/Panel/";

// Pack 1 is played in some tests; 1024 is the one pushes link to.
std::vector<quiztest::TestPack> Packs() { return {MakePack(1, {"CAT", "DOG"}), MakePack(1024, {"SUN", "SEA"})}; }

// Each test builds its own game and drives it through these static helpers: Deliver() injects a
// push, PopupShown() runs frames until it is offered, Press() taps the action button, and the test
// then compares coins, popups, current pack and saved strings. The fixture itself holds only the
// log sink. The manager is a singleton, so a test that restarts the game asks Manager() again
// instead of keeping a reference from the earlier run.
class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink in place is remembered and put back in TearDown, because log_ dies with the fixture
    // and the logger would otherwise keep pointing at a destroyed object.
    previous_ = &ADVFramework::Logger::Sink();
    ADVFramework::Logger::SetSink(&log_);
  }
  void TearDown() override { ADVFramework::Logger::SetSink(previous_); }

  static NotificationManager& Manager() { return NotificationManager::Instance(); }
  static NotificationHandler& Handler(QuizGame& game) { return *game.main().gameSupport->notificationHandler; }
  static void Deliver(QuizGame& game, PushPayload payload) {
    game.g->host->Engagement()->InjectPush(std::move(payload));
  }
  // Frames until the notification popup is on top; false after two seconds.
  static bool PopupShown(QuizGame& game) {
    // The wait ends at the first frame that matches, so a shown popup costs few frames while a
    // refusal costs all 120. At sixty frames a second that spans more than one of the
    // once-a-second offers, which is what lets a false result mean that nothing is coming.
    return game.g->RunUntil(
        [&] { return game.main().gameStateManager.GetCurrentPopUpState() == GameState::PopUpNotification; }, 120);
  }
  static std::string Text(QuizGame& game, const std::string& path) {
    auto* n = game.g->host->FindNode(path);
    auto* t = n ? n->GetBehaviour<ADVFramework::Text>() : nullptr;
    // A missing node or one without a text behaviour gives a marker holding the path, so the
    // comparison fails with a readable message instead of dereferencing null.
    return t ? t->text : "<missing " + path + ">";
  }
  static void Press(QuizGame& game) {
    const std::string answer = game.Do(std::string("tap ") + kPopup + "Action");
    // ASSERT leaves only this helper, not the calling test: after a tap that misses, the test runs
    // on and its later checks may fail too.
    ASSERT_NE(answer.find("\"hit\":true"), std::string::npos) << answer;
  }
  static std::optional<int64_t> CurrentPackId(QuizGame& game) {
    Pack* p = game.main().packSystem.currentPack();
    // Having no current pack is a value of its own, so before and after can be compared even when
    // no pack has been chosen yet.
    return p ? std::optional<int64_t>(p->packId) : std::nullopt;
  }

  ADVFramework::MemoryLogSink log_{5000};
  ADVFramework::ILogSink* previous_ = nullptr;
};

// ---- local reminders ----

TEST_F(Notifications, ASuspensionSchedulesTheSixRemindersWithTheirIdsDelaysAndTexts) {
  QuizGame game(Packs());
  game.g->host->Pause();
  struct Row {
    int id;
    const char* key;
    double delay;
  };
  // Delays are whole days in seconds: 3 * 86400 = 259200, 14 * 86400 = 1209600, 30 * 86400 =
  // 2592000.
  const Row rows[] = {{1, "STR_PN_1DAY(S)", 86400},  {2, "STR_PN_3DAY(S)", 259200},   {3, "STR_PN_5DAY(S)", 432000},
                      {4, "STR_PN_7DAY(S)", 604800}, {5, "STR_PN_14DAY(S)", 1209600}, {6, "STR_PN_30DAY(S)", 2592000}};
  const auto& scheduled = game.Native().Scheduled();
  ASSERT_EQ(scheduled.size(), 6u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // This has to stop the test before at() is reached with an id that was not scheduled.
    ASSERT_TRUE(scheduled.count(row.id));
    const auto& n = scheduled.at(row.id);
    EXPECT_EQ(n.delaySeconds, row.delay);
    EXPECT_EQ(n.title, "Pellumo");  // the product name the platform reports
    EXPECT_EQ(n.message, ADV::Copy().GetCopy(row.key));
    // The comparison above would also hold if the lookup merely handed back the key for a text it
    // lacks.
    EXPECT_NE(n.message, row.key);  // a real text, not the key
    EXPECT_EQ(n.accentColorRgb, ADVFramework::Config::AppConfig::Instance().GetNotificationBackgroundColor());
  }
}

TEST_F(Notifications, ThreeSuspensionsListTheIdsThreeTimesAndTheNextResumeCancelsEachEntry) {
  QuizGame game(Packs());
  // No resume comes between the pauses, so each one appends its six ids to the list: 3 * 6 = 18
  // entries, repeats included.
  for (int i = 0; i < 3; ++i) game.g->host->Pause();
  const std::vector<int> six = {1, 2, 3, 4, 5, 6};
  std::vector<int> eighteen;
  for (int i = 0; i < 3; ++i) eighteen.insert(eighteen.end(), six.begin(), six.end());
  EXPECT_EQ(ADV::Save().GetString("LocalNotifKey"), "{\"scheduledID\":[1,2,3,4,5,6,1,2,3,4,5,6,1,2,3,4,5,6]}");

  // Cancelled() keeps growing over the run, and a suspension can cancel too, so only the entries
  // added after this point belong to the resume.
  const size_t before = game.Native().Cancelled().size();
  game.g->host->Resume();
  const std::vector<int> cancelled(game.Native().Cancelled().begin() + before, game.Native().Cancelled().end());
  EXPECT_EQ(cancelled, eighteen);  // once per entry, in order
  EXPECT_TRUE(game.Native().Scheduled().empty());
  EXPECT_EQ(Manager().Schedule().scheduledID, eighteen);  // the list is not cleared
}

// Many suspensions without a resume (a fuzz finding: the list grew until memory ran out) keep the
// latest entries only, and every reminder is still cancelled at the next resume.
TEST_F(Notifications, ManySuspensionsKeepTheLatestEntriesAndTheResumeStillCancelsEveryReminder) {
  QuizGame game(Packs());
  // Unbounded, 25 suspensions would list 25 * 6 = 150 entries.
  for (int i = 0; i < 25; ++i) game.g->host->Pause();
  const std::vector<int>& ids = Manager().Schedule().scheduledID;
  ASSERT_EQ(ids.size(), NotificationSchedule::kMaxEntries);
  // The kept part must start with id 1 again: index 0 gives 1, index 5 gives 6, index 6 gives 1.
  // That holds only while entries are dropped in whole groups of six, so kMaxEntries has to stay a
  // multiple of six.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(i % 6) + 1) << i;
  game.g->host->Resume();
  EXPECT_TRUE(game.Native().Scheduled().empty());
  // With one-digit ids, n entries take 2n + 17 characters in the save, so 18 entries need 53 and a
  // string within 200 can hold 91 at most.
  EXPECT_LE(ADV::Save().GetString("LocalNotifKey").size(), 200u);
}

TEST_F(Notifications, SwitchedOffRemindersAreStillCancelledButNoneAreScheduled) {
  QuizGame game(Packs());
  game.g->host->Pause();
  // The resume cancels the six reminders but leaves their ids listed, which gives the next
  // suspension something to cancel.
  game.g->host->Resume();
  game.main().userData.notifOff = true;
  const size_t before = game.Native().Cancelled().size();
  game.g->host->Pause();
  // The suspension goes through the six ids still listed even though reminders are off. It appends
  // none, so the list stays at six below.
  EXPECT_EQ(game.Native().Cancelled().size(), before + 6);
  EXPECT_TRUE(game.Native().Scheduled().empty());
  EXPECT_EQ(Manager().Schedule().scheduledID.size(), 6u);
}

TEST_F(Notifications, TheListOutlivesTheRunAndAResumeDuringTheNextBootCancelsIt) {
  QuizGame game(Packs());
  game.g->host->Pause();  // six listed; the quit lists six more
  game.g->Restart([](pellumo::app::HostOptions& o) { o.adFill = 0; });
  // BootToGame has not been called, so the saved list must already be loaded while gameReady is
  // still false. Loading it later would let old reminders fire in a running game.
  game.g->host->Resume();  // before the game is ready
  EXPECT_FALSE(game.main().gameReady);
  // The whole record is compared, without a starting count, so nothing but these twelve
  // cancellations may be in it.
  EXPECT_EQ(game.Native().Cancelled(), (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
}

// ---- pushes ----

TEST_F(Notifications, AGiftPushPaysOnceAlsoAcrossARestart) {
  QuizGame game(Packs());
  const PushPayload gift = {{"giftID", "g7"}, {"gift", "100"}, {"title", "A gift"}, {"text", "100 coins for you"}};
  const int coins = game.main().userData.coin;
  Deliver(game, gift);
  ASSERT_TRUE(PopupShown(game));
  EXPECT_EQ(Text(game, std::string(kPopup) + "Action/Label"), "CLAIM");
  EXPECT_EQ(Text(game, std::string(kPopup) + "Title"), "A gift");
  EXPECT_EQ(Text(game, std::string(kPopup) + "Message"), "100 coins for you");
  Press(game);
  // Coins are paid on the press, not when the push arrives or the popup opens.
  EXPECT_EQ(game.main().userData.coin, coins + 100);
  EXPECT_EQ(game.PopUps(), std::vector<GameState>{});
  // The claimed id is in the save as soon as the popup has closed; this string is what makes the
  // replay after the restart fail.
  EXPECT_EQ(ADV::Save().GetString("PushNotifKey"), "{\"processedID\":[\"g7\"]}");

  Deliver(game, gift);
  // This runs the full 120 frames, so the replay has had its chance to be offered.
  EXPECT_FALSE(PopupShown(game));
  EXPECT_TRUE(Manager().Queue().empty());  // dropped on arrival

  game.g->Restart([](pellumo::app::HostOptions& o) { o.adFill = 0; });
  ASSERT_TRUE(game.g->BootToGame());
  // Checked before the replay, so that a lost or repeated payment at boot is not mistaken for an
  // effect of the second delivery.
  EXPECT_EQ(game.main().userData.coin, coins + 100);
  Deliver(game, gift);
  EXPECT_FALSE(PopupShown(game));
  EXPECT_EQ(game.main().userData.coin, coins + 100);
}

// Neither id is claimed when the two pushes arrive and their texts differ, so both are queued and
// both are shown. The id therefore has to be checked again at the press: the first pays 50, the
// second pays nothing, and the total is 50 rather than 100.
TEST_F(Notifications, TheSameGiftIdQueuedTwiceWithOtherTextsStillPaysOnce) {
  QuizGame game(Packs());
  const int coins = game.main().userData.coin;
  Deliver(game, {{"giftID", "g9"}, {"gift", "50"}, {"text", "first"}});
  Deliver(game, {{"giftID", "g9"}, {"gift", "50"}, {"text", "second"}});
  ASSERT_TRUE(PopupShown(game));
  Press(game);
  ASSERT_TRUE(PopupShown(game));  // the second waited for the first to close
  EXPECT_EQ(Text(game, std::string(kPopup) + "Message"), "second");
  Press(game);
  EXPECT_EQ(game.main().userData.coin, coins + 50);
}

TEST_F(Notifications, ARecordAlreadyQueuedIsDroppedAndOneWithAnotherTextIsQueued) {
  QuizGame game(Packs());
  NotificationManager& m = Manager();
  // Called directly, between two of the game's once-a-second offers.
  m.ProcessPushNotif({{"giftID", "g1"}, {"gift", "10"}, {"url", "https://example.com"}, {"text", "hello"}});
  // The same fields in another order make the same record, so the queue stays at one.
  m.ProcessPushNotif({{"text", "hello"}, {"url", "https://example.com"}, {"gift", "10"}, {"giftID", "g1"}});
  ASSERT_EQ(m.Queue().size(), 1u);
  // A gift and a link in one push give the combined type.
  EXPECT_EQ(m.Queue()[0].type, PushNotifType::GiftURL);
  // Only the text differs here, and that is enough to make a new record although the gift id is
  // already waiting in the queue.
  m.ProcessPushNotif({{"giftID", "g1"}, {"gift", "10"}, {"url", "https://example.com"}, {"text", "hello again"}});
  ASSERT_EQ(m.Queue().size(), 2u);
  EXPECT_EQ(m.Queue()[1].message, "hello again");
}

TEST_F(Notifications, EachKindOfPushHasItsButton) {
  struct Case {
    PushPayload payload;
    PushNotifType type;
    const char* button;
  };
  // The type follows from the fields present: neither gift nor link, a gift, a link, or both. A
  // gift with a link carries the link's button text, so the label alone does not tell the last two
  // apart and the type is checked as well.
  const Case cases[] = {
      {{{"text", "just news"}}, PushNotifType::None, "OK"},
      {{{"giftID", "a"}, {"gift", "5"}}, PushNotifType::Gift, "CLAIM"},
      {{{"url", "https://example.com"}}, PushNotifType::URL, "VIEW"},
      {{{"giftID", "b"}, {"gift", "5"}, {"url", "https://example.com"}}, PushNotifType::GiftURL, "VIEW"},
  };
  QuizGame game(Packs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Deliver(game, c.payload);
    ASSERT_TRUE(PopupShown(game));
    EXPECT_EQ(game.main().uiManager->Get<PopUpNotificationView>()->Data().type, c.type);
    EXPECT_EQ(Text(game, std::string(kPopup) + "Action/Label"), c.button);
    game.Do("back");  // closes without acting
    // The popup must be gone before the next case, or PopupShown would return at once on the old
    // one.
    EXPECT_EQ(game.PopUps(), std::vector<GameState>{});
  }
}

TEST_F(Notifications, TheSwEntryGivesTitleAndSubtitleAndAnUnreadableOneGivesNone) {
  struct Case {
    const char* name;
    std::string sw;
    std::string title, subtitle;
  };
  // The entry is a string of JSON inside the payload. It counts only as an object, and each field
  // only as a string: a number or a nested object leaves the title or subtitle empty, and the push
  // itself is still queued.
  const Case cases[] = {
      {"object", R"({"title":"Rich title","subtitle":"Rich subtitle","body":"ignored"})", "Rich title",
       "Rich subtitle"},
      {"not JSON", "{\"title\":", "", ""},
      {"an array", "[1,2]", "", ""},
      {"a string", "\"title\"", "", ""},
      {"wrong kinds", R"({"title":7,"subtitle":{"a":1}})", "", ""},
  };
  QuizGame game(Packs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A manager of its own for each case starts with an empty queue, and the running game does not
    // take records from it.
    NotificationManager m;
    m.ProcessPushNotif({{"_sw", c.sw}, {"text", "The body"}});
    ASSERT_EQ(m.Queue().size(), 1u);
    EXPECT_EQ(m.Queue()[0].title, c.title);
    EXPECT_EQ(m.Queue()[0].subtitle, c.subtitle);
    // The message comes from the push's own text in every case, also where the entry has a body.
    EXPECT_EQ(m.Queue()[0].message, "The body");
    EXPECT_EQ(m.Queue()[0].type, PushNotifType::None);
  }
  // Shown: the subtitle has its own line.
  Deliver(game, {{"_sw", cases[0].sw}, {"text", "The body"}});
  ASSERT_TRUE(PopupShown(game));
  EXPECT_EQ(Text(game, std::string(kPopup) + "Title"), "Rich title");
  EXPECT_EQ(Text(game, std::string(kPopup) + "Subtitle"), "Rich subtitle");
}

TEST_F(Notifications, APushDuringTheBootIsShownWithinASecondOfGameReady) {
  // The harness is used directly because the push has to arrive before BootToGame.
  testsupport::GameHarness g([](pellumo::app::HostOptions& o) { o.adFill = 0; });
  g.host->Engagement()->InjectPush({{"text", "Welcome back"}});
  g.host->Frame();
  ASSERT_FALSE(g.main().gameReady);
  ASSERT_TRUE(g.BootToGame());
  const double ready = g.host->Clock()->SecondsSinceStartup();
  // The 600 frames only keep a failing test from running on; the real bound is the time check
  // below.
  ASSERT_TRUE(g.RunUntil([&] { return g.states().GetCurrentPopUpState() == GameState::PopUpNotification; }, 600));
  // One second is the interval between offers, and one frame at sixty a second is the allowance
  // for the step in which the popup is noticed.
  EXPECT_LE(g.host->Clock()->SecondsSinceStartup() - ready, 1.0 + 1.0 / 60);
}

TEST_F(Notifications, AQueuedPushWaitsWhileTheGameCannotShowIt) {
  QuizGame game(Packs());
  // An open native alert is one of the states in which no popup may be shown.
  game.main().gameSupport->nativeWrapper->ShowNativeAlert("Alert", "Text", "OK");
  Deliver(game, {{"text", "later"}});
  game.Settle(3);
  EXPECT_EQ(game.PopUps(), std::vector<GameState>{});
  // Still queued: an offer that cannot be shown must leave the record in place for the next one.
  EXPECT_EQ(Manager().Queue().size(), 1u);
  game.Native().CloseAlert();
  EXPECT_TRUE(PopupShown(game));
  EXPECT_TRUE(Manager().Queue().empty());
}

// ---- links ----

TEST_F(Notifications, APackLinkOpensThePackFromHomeAndNothingOverThePopupsThatBlockIt) {
  struct Case {
    const char* name;
    GameState under;  // None: no popup
    std::vector<GameState> after;
    bool opened;
  };
  // The settings are closed and replaced by the pack's popup, so only PopUpGetNow remains. The
  // other two popups block the link: they stay open and the current pack does not change.
  const Case cases[] = {
      {"nothing under it", GameState::None, {GameState::PopUpGetNow}, true},
      {"the settings under it", GameState::PopUpSettings, {GameState::PopUpGetNow}, true},
      {"not enough coins under it", GameState::PopUpNotEnoughCoin, {GameState::PopUpNotEnoughCoin}, false},
      {"the pack popup under it", GameState::PopUpPlay, {GameState::PopUpPlay}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh game for each case, because an opened pack and its popup would carry over into the
    // next one.
    QuizGame game(Packs());
    GameStateManager& states = game.main().gameStateManager;
    if (c.under != GameState::None) states.PushStatePopUp(c.under);
    // Read after the popup is pushed, so that the comparison covers only what the link changes.
    const auto packBefore = CurrentPackId(game);
    Deliver(game, {{"url", "vexo://openPack:1024"}, {"text", "A new pack"}});
    ASSERT_TRUE(PopupShown(game));
    EXPECT_EQ(Text(game, std::string(kPopup) + "Action/Label"), "VIEW");
    Press(game);
    EXPECT_EQ(states.currentState, GameState::Home);
    EXPECT_EQ(game.PopUps(), c.after);
    EXPECT_EQ(CurrentPackId(game), c.opened ? std::optional<int64_t>(1024) : packBefore);
  }
}

TEST_F(Notifications, APackLinkFromTheQuestionScreenGoesHomeFirstUnlessAPopupIsOpen) {
  QuizGame game(Packs());
  game.Play(1);
  // The second argument says that the link came from a push. Such a link may leave the question
  // screen, which one from an in-app message does not.
  Handler(game).ParseDeepLinkData("vexo://openPack:1024", true);
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Home);
  EXPECT_EQ(game.PopUps(), std::vector<GameState>{GameState::PopUpGetNow});
  EXPECT_EQ(CurrentPackId(game), 1024);

  game.Play(1);
  // With a popup open the same link changes nothing: the question screen stays and pack 1 remains
  // current.
  game.main().gameStateManager.PushStatePopUp(GameState::PopUpSettings);
  Handler(game).ParseDeepLinkData("vexo://openPack:1024", true);
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Gameplay);
  EXPECT_EQ(CurrentPackId(game), 1);
}

TEST_F(Notifications, AnInAppMessageLinkOpensThePackWithoutChangingTheScreen) {
  QuizGame game(Packs());
  game.Play(1);
  game.g->host->Engagement()->InjectMessageAction("vexo://openPack:1024");
  game.g->host->Frame();
  // The pack's popup opens over the question screen, where the same link from a push would have
  // gone home first.
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Gameplay);
  EXPECT_EQ(game.PopUps(), std::vector<GameState>{GameState::PopUpGetNow});
  EXPECT_EQ(CurrentPackId(game), 1024);

  // Over the pack popup it does nothing.
  game.g->host->Engagement()->InjectMessageAction("vexo://openPack:1");
  game.g->host->Frame();
  EXPECT_EQ(game.PopUps(), std::vector<GameState>{GameState::PopUpGetNow});
  // Pack 1 exists, so the link is ignored because of the open popup and not because the pack is
  // unknown.
  EXPECT_EQ(CurrentPackId(game), 1024);
}

TEST_F(Notifications, LinksThatAreNotPackLinksOrWebAddressesAreIgnoredWithALogLine) {
  struct Case {
    const char* url;
    const char* logged;  // nullptr: followed
  };
  // The number must fill the rest of the link: a leading space, a trailing letter or nothing at
  // all is refused, and so are the twenty nines, which exceed a 64-bit integer. 777 is a number
  // but no pack here. A web address needs a host and no spaces, and its scheme may be in capitals.
  const Case cases[] = {
      {"vexo://openPack:abc", "is not a whole number"},
      {"vexo://openPack:", "is not a whole number"},
      {"vexo://openPack:12x", "is not a whole number"},
      {"vexo://openPack: 1024", "is not a whole number"},
      {"vexo://openPack:99999999999999999999", "is not a whole number"},
      {"vexo://openPack:777", "no pack 777"},
      {"javascript:alert(1)", "neither a pack link"},
      {"file:///etc/passwd", "neither a pack link"},
      {"intent://scan/#Intent;end", "neither a pack link"},
      {"https://", "neither a pack link"},
      {"https://example.com/a b", "neither a pack link"},
      {"https://example.com/news", nullptr},
      {"HTTP://Example.com", nullptr},
  };
  QuizGame game(Packs());
  const auto packBefore = CurrentPackId(game);
  for (const Case& c : cases) {
    for (bool fromPush : {true, false}) {
      SCOPED_TRACE(std::string(c.url) + (fromPush ? " from a push" : " from a message"));
      // Cleared for each run, or a line logged by an earlier case could satisfy the check.
      log_.Clear();
      const size_t opened = game.Native().OpenedUrls().size();
      Handler(game).ParseDeepLinkData(c.url, fromPush);
      EXPECT_EQ(game.PopUps(), std::vector<GameState>{});
      EXPECT_EQ(CurrentPackId(game), packBefore);
      if (c.logged) {
        EXPECT_TRUE(log_.Contains(c.logged));
        EXPECT_EQ(game.Native().OpenedUrls().size(), opened);
      } else {
        ASSERT_EQ(game.Native().OpenedUrls().size(), opened + 1);
        // The address is passed on unchanged, capitals included.
        EXPECT_EQ(game.Native().OpenedUrls().back(), c.url);
      }
    }
  }
}

TEST_F(Notifications, AGiftWithALinkOpensItAndPaysAndABadGiftPaysNothing) {
  struct Case {
    const char* gift;
    int paid;
  };
  // Only a plain positive whole number that fits an int pays. A negative gift takes no coins away,
  // and 99999999999, being above 2147483647, pays nothing instead of being cut down to the limit.
  const Case cases[] = {{"40", 40}, {"abc", 0}, {"1.5", 0}, {"-100", 0}, {"", 0}, {"99999999999", 0}, {" 5", 0}};
  QuizGame game(Packs());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gift);
    // Each case needs its own id, since a claimed one would be dropped on arrival.
    const std::string id = "gu" + std::to_string(n++);
    const int coins = game.main().userData.coin;
    const size_t opened = game.Native().OpenedUrls().size();
    Deliver(game, {{"giftID", id}, {"gift", c.gift}, {"url", "https://example.com/gift"}});
    ASSERT_TRUE(PopupShown(game));
    Press(game);
    EXPECT_EQ(game.main().userData.coin, coins + c.paid);
    // The link opens whether or not the gift was worth anything.
    EXPECT_EQ(game.Native().OpenedUrls().size(), opened + 1);
    const auto& claimed = Manager().Gifts().processedID;
    // An id is remembered only when something was paid, so a push with an unreadable amount does
    // not use up its gift.
    EXPECT_EQ(std::find(claimed.begin(), claimed.end(), id) != claimed.end(), c.paid > 0);
  }
}

// A gift pays at most the configured limit (1000 coins unless the remote values say otherwise;
// a remote record without the value keeps the default): "2147483647" no longer sets the coins to
// 2,147,483,647.
TEST_F(Notifications, AGiftPaysAtMostTheConfiguredLimit) {
  struct Case {
    const char* gift;
    int limit;  // giftCoinLimit as configured; 0: left out
    int paid;
  };
  // The payment is the smaller of gift and limit: 80 under 50 pays 50, 30 under 50 pays 30. A
  // limit of 0 counts as not configured and falls back to the default, so 1001 pays 1000.
  const Case cases[] = {{"2147483647", 0, RewardConfig::DEFAULT_GIFT_COIN_LIMIT},
                        {"1000", 0, 1000},
                        {"1001", 0, 1000},
                        {"999", 0, 999},
                        {"80", 50, 50},
                        {"2147483647", 250, 250},
                        {"30", 50, 30}};
  QuizGame game(Packs());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gift) + " under " + std::to_string(c.limit));
    // Set in every case, because the game is shared and the limit of the case before would
    // otherwise still apply.
    game.main().gameConfig->rewardConfig.giftCoinLimit = c.limit;
    const std::string id = "cap" + std::to_string(n++);
    const int coins = game.main().userData.coin;
    Deliver(game, {{"giftID", id}, {"gift", c.gift}});
    ASSERT_TRUE(PopupShown(game));
    Press(game);
    EXPECT_EQ(game.main().userData.coin, coins + c.paid);
  }
}

// A player never holds more than the most coins there are, however they come.
TEST_F(Notifications, CoinsStopAtTheirBound) {
  QuizGame game(Packs());
  Main& main = game.main();
  main.userData.coin = UserData::MAX_COINS - 10;
  // Above the gift of 500, so that the gift limit does not cut it and only the bound on coins is
  // at work: 10 of the 500 fit.
  main.gameConfig->rewardConfig.giftCoinLimit = 1000;
  Deliver(game, {{"giftID", "near-the-top"}, {"gift", "500"}});
  ASSERT_TRUE(PopupShown(game));
  Press(game);
  EXPECT_EQ(main.userData.coin, UserData::MAX_COINS);
  // A plain int sum of the bound and this amount would overflow, so the bound has to be applied
  // without relying on that sum.
  main.AddCoin(std::numeric_limits<int>::max(), nullptr);
  EXPECT_EQ(main.userData.coin, UserData::MAX_COINS);
  // The lower end is bounded as well: the largest possible deduction leaves 0, not a negative
  // balance.
  main.AddCoin(std::numeric_limits<int>::min(), nullptr);
  EXPECT_EQ(main.userData.coin, 0);
}

// A gift id has a length limit: a push whose id is longer is dropped, and so its gift cannot be
// claimed. The memory of claimed gifts keeps the latest 1000, oldest out first: it cannot grow
// without end, and a replay of any of those is still refused, also after a restart.
TEST_F(Notifications, GiftIdsHaveALengthLimitAndTheirMemoryIsBounded) {
  QuizGame game(Packs());
  NotificationManager& m = Manager();
  m.ProcessPushNotif({{"giftID", std::string(NotificationGift::kMaxIdBytes + 1, 'x')}, {"gift", "10"}});
  EXPECT_TRUE(m.Queue().empty());
  // An id of exactly kMaxIdBytes is still accepted; the limit is inclusive.
  m.ProcessPushNotif({{"giftID", std::string(NotificationGift::kMaxIdBytes, 'x')}, {"gift", "10"}});
  EXPECT_EQ(m.Queue().size(), 1u);
  // Claiming checks the length by itself, so an overlong id cannot reach the memory even when it
  // does not come through a push.
  m.ClaimGiftID(std::string(NotificationGift::kMaxIdBytes + 1, 'y'));
  EXPECT_TRUE(m.Gifts().processedID.empty());

  // Five more than fit: claimed-0 to claimed-4 are pushed out, claimed-5 becomes the oldest and,
  // with 1000 kept, claimed-1004 the latest.
  const size_t total = NotificationGift::kMaxRemembered + 5;
  for (size_t i = 0; i < total; ++i) m.ClaimGiftID("claimed-" + std::to_string(i));
  ASSERT_EQ(m.Gifts().processedID.size(), NotificationGift::kMaxRemembered);
  EXPECT_EQ(m.Gifts().processedID.front(), "claimed-5");
  EXPECT_EQ(m.Gifts().processedID.back(), "claimed-" + std::to_string(total - 1));

  game.g->Restart();
  ASSERT_TRUE(game.g->BootToGame());
  NotificationManager& after = Manager();
  ASSERT_EQ(after.Gifts().processedID.size(), NotificationGift::kMaxRemembered);
  after.ProcessPushNotif({{"giftID", "claimed-5"}, {"gift", "10"}});  // the oldest remembered
  after.ProcessPushNotif({{"giftID", "claimed-" + std::to_string(total - 1)}, {"gift", "10"}});
  // Both ends of the restored memory are refused, which shows that the restart kept all of it and
  // in order.
  EXPECT_TRUE(after.Queue().empty());
  after.ProcessPushNotif({{"giftID", "claimed-4"}, {"gift", "10"}});  // forgotten: taken again
  EXPECT_EQ(after.Queue().size(), 1u);
}

// A memory saved before it had bounds (or written by hand) is brought within them at the start.
TEST_F(Notifications, AnOverlongGiftMemoryIsPrunedAtTheStart) {
  QuizGame game(Packs());
  NotificationGift big;
  for (int i = 0; i < 3000; ++i) big.processedID.push_back("old-" + std::to_string(i));
  // The latest entry is also too long. Overlong ids must go before the count is cut: cutting 3001
  // entries to 1000 first would leave old-2001 to old-2999, only 999 of them.
  big.processedID.push_back(std::string(5000, 'z'));
  // Written straight into the save, past the bounds that ClaimGiftID applies.
  ADV::Save().SetData("PushNotifKey", big);
  game.g->Restart();
  ASSERT_TRUE(game.g->BootToGame());
  const auto& ids = Manager().Gifts().processedID;
  ASSERT_EQ(ids.size(), NotificationGift::kMaxRemembered);
  EXPECT_EQ(ids.front(), "old-2000");
  EXPECT_EQ(ids.back(), "old-2999");
}

TEST_F(Notifications, AGiftLinkIsHandedToThePlatformOnlyWhenItIsAWebAddress) {
  QuizGame game(Packs());
  const int coins = game.main().userData.coin;
  Deliver(game, {{"giftID", "gx"}, {"gift", "10"}, {"url", "market://details?id=x"}});
  ASSERT_TRUE(PopupShown(game));
  Press(game);
  // The popup still treats the push as a gift with a link; the address is refused only when the
  // button is pressed.
  EXPECT_TRUE(game.Native().OpenedUrls().empty());
  EXPECT_EQ(game.main().userData.coin, coins + 10);  // the gift is still paid
}

// ---- through the QA driver ----

TEST_F(Notifications, TheDriverSchedulesListsAndCancelsRemindersAndShowsAndPaysAGift) {
  QuizGame game(Packs());
  // The driver answers in JSON text, so these checks look for fragments and depend on the exact
  // spacing and order of the fields.
  EXPECT_NE(game.Do("pause").find("\"ok\":true"), std::string::npos);
  std::string list = game.Do("notifications");
  EXPECT_NE(list.find("\"scheduledID\":[1,2,3,4,5,6]"), std::string::npos) << list;
  for (int id = 1; id <= 6; ++id)
    EXPECT_NE(list.find("{\"id\":" + std::to_string(id) + ",\"title\":\"Pellumo\""), std::string::npos) << id;
  game.Do("resume");
  list = game.Do("notifications");
  // Nothing is pending any more, even though the resume leaves the ids in the scheduledID list.
  EXPECT_NE(list.find("\"pending\":[]"), std::string::npos) << list;
  game.Do("frames 120");  // the online-time check's popup closes
  while (game.main().gameStateManager.PopUpCount() > 0) game.main().gameStateManager.PopStatePopUp();

  const int coins = game.main().userData.coin;
  // The amount is a JSON number here, while the injected payloads carry it as a string; the driver
  // takes it and it pays the same.
  const std::string push = game.Do(R"(push {"giftID":"d1","gift":100,"text":"Coins!"})");
  EXPECT_NE(push.find("\"queued\":1"), std::string::npos) << push;
  game.Do("wait 1");
  EXPECT_NE(game.Do("state").find("\"popups\":[\"PopUpNotification\"]"), std::string::npos);
  Press(game);
  game.Do(R"(push {"giftID":"d1","gift":100,"text":"Coins!"})");
  // Longer than the second between offers, so a replay that had wrongly been queued would have
  // been shown by now.
  game.Do("wait 1.5");
  EXPECT_EQ(game.main().userData.coin, coins + 100);
  EXPECT_NE(game.Do("state").find("\"popups\":[]"), std::string::npos);
  EXPECT_NE(game.Do("notifications").find("\"claimed\":[\"d1\"]"), std::string::npos);

  const std::string link = game.Do("deeplink vexo://openPack:1024");
  EXPECT_NE(link.find("\"popups\":[\"PopUpGetNow\"],\"pack\":1024"), std::string::npos) << link;
  // A push has to be an object of fields; an array is answered with a failure.
  EXPECT_NE(game.Do("push [1]").find("\"ok\":false"), std::string::npos);
}

}  // namespace

namespace {

// A push and an in-app message's link queued at the dev server reach a game started with its
// engagement address, within the stand-in's two-second poll.
TEST_F(Notifications, DeliveriesFromTheDevServerArriveAsPushesAndMessageLinks) {
  testsupport::TempDir content;
  std::string error;
  // The server starts before the game because its address goes into the game's options. Being
  // declared earlier, it and its directory are also destroyed after the game, which can poll until
  // its end.
  auto server = pellumo::tools::DevServer::Start({content.Path().string(), 0, {}}, &error);
  ASSERT_NE(server, nullptr) << error;
  const std::string url = server->BaseUrl() + "/__engagement";
  QuizGame game(Packs(), [url](pellumo::app::HostOptions& o) { o.engagementUrl = url; });
  ASSERT_TRUE(server->QueueEngagement(R"({"push":{"giftID":"s1","gift":"25","text":"From the server"}})", &error))
      << error;
  // A malformed delivery is refused when it is queued, so it never reaches the game and cannot
  // hold up the valid one.
  EXPECT_FALSE(server->QueueEngagement(R"({"push":[1]})", &error));
  // 300 frames are five seconds, room for one two-second poll and the next offer.
  ASSERT_TRUE(game.g->RunUntil(
      [&] { return game.main().gameStateManager.GetCurrentPopUpState() == GameState::PopUpNotification; }, 300));
  EXPECT_EQ(Text(game, std::string(kPopup) + "Message"), "From the server");
  // Closes the gift unclaimed, so that the pack's popup is the only one left at the end.
  game.Do("back");
  ASSERT_TRUE(server->QueueEngagement(R"({"action":"vexo://openPack:1024"})", &error));
  // The wait is on the current pack, since a message link shows no notification popup to wait for.
  ASSERT_TRUE(game.g->RunUntil([&] { return CurrentPackId(game) == 1024; }, 300));
  EXPECT_EQ(game.PopUps(), std::vector<GameState>{GameState::PopUpGetNow});
}

}  // namespace
