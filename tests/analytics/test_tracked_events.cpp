// Every event the game tracks, field by field, as the analytics log it writes holds it: a pack
// taken in each currency and with each flag, each booster paid each way, ask friends, an answer,
// a sticker, a finished pack, the free-coins video. One game plays them in turn, each row its
// player's action and the events that action must log (and only those of its names).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "core/GameParameter.h"
#include "framework/json/Value.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/devkit/TestSocialNetwork.h"
#include "support/QuizFixture.h"

using namespace quiztest;

namespace {

using Fields = std::map<std::string, std::string>;

// One log line in comparable form. A line without a text event name keeps an empty name and so
// matches no expected event.
struct Logged {
  std::string event;
  Fields payload;
};

// The lines the log gained since `offset` (which moves to its end).
std::vector<Logged> NewLines(const std::string& path, std::streamoff* offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(*offset);
  std::vector<Logged> out;
  for (std::string line; std::getline(in, line);) {
    ADVFramework::Json::Document doc;
    // A bad line fails the test but does not stop the reading, so the events after it are still
    // compared.
    if (!doc.Parse(line, nullptr)) {
      ADD_FAILURE() << "not JSON: " << line;
      continue;
    }
    Logged l;
    std::string_view text;
    if (doc.Root()["event"].GetString(text)) l.event = std::string(text);
    ADVFramework::Json::Value::Cursor c;
    std::string_view key;
    ADVFramework::Json::Value value;
    // Values are expected as text, even numbers such as "150". One of another type is stored as
    // "?", which makes the comparison fail instead of dropping the field unseen. A payload that is
    // not an object leaves the fields empty.
    const ADVFramework::Json::Value payload = doc.Root()["payload"];
    if (payload.BeginObject(c))
      while (payload.NextMember(c, key, value))
        l.payload[std::string(key)] = value.GetString(text) ? std::string(text) : "?";
    out.push_back(std::move(l));
  }
  // Reading to the end leaves the stream in a failed state, in which tellg would return -1. The
  // state is cleared first so that the offset is the real end of the file, where the next call
  // resumes.
  in.clear();
  in.seekg(0, std::ios::end);
  *offset = in.tellg();
  return out;
}

std::string PrintFields(const Fields& f) {
  std::string s = "{";
  for (const auto& [k, v] : f) s += k + "=" + v + " ";
  return s + "}";
}

constexpr const char* kScreen = "UI/MainCanvas/AnswerViewController/Screen/";

// A booster's panel opened and its pay button pressed, as a player does.
void UseBooster(QuizGame& game, const std::string& panel, const std::string& pay) {
  game.Settle(0.8);  // a panel the last use closed has finished closing: a toggle mid-way is not taken
  // A fatal assertion in a helper leaves only that helper, and the row's action goes on. The later
  // count of logged events still shows that the booster was not used.
  ASSERT_NE(game.Do("tap " + std::string(kScreen) + panel).find(R"("hit":true)"), std::string::npos) << panel;
  game.Settle(0.6);
  ASSERT_NE(game.Do("tap " + std::string(kScreen) + pay).find(R"("hit":true)"), std::string::npos) << pay;
  game.g->host->Frame();
}

// The rewarded video on screen, watched to its end and closed.
void WatchVideo(QuizGame& game) {
  game.g->host->Frames(2);
  // The two frames before this give the ad time to appear. The video is then finished before it is
  // closed, and a refused close reports its reason through `why`.
  ASSERT_EQ(game.g->host->AdOverlay().Showing(), platform::devkit::TestAdKind::RewardedVideo);
  ASSERT_TRUE(game.g->host->AdNetwork().FinishVideo());
  game.g->host->Frame();
  std::string why;
  ASSERT_TRUE(game.g->host->AdOverlay().Close(&why)) << why;
  game.Settle(1);
}

// The popups up closed with the back key, as a player closes them (a sticker is collected).
void CloseAsAPlayer(QuizGame& game) {
  // The limit of 8 keeps a popup that ignores the back key from hanging the test.
  for (int i = 0; i < 8 && game.main().gameStateManager.PopUpCount() > 0; ++i) {
    game.Do("back");
    game.Settle(0.5);
  }
}

// The pack's popup from its tile, its take button pressed, its content in, the popups closed.
void TakeFromPopup(QuizGame& game, int64_t id, const std::string& button) {
  // The brackets are part of the match: PopUpGetNow has to be the only entry of the list in the
  // reply, so popups left by an earlier step must be closed before this call.
  ASSERT_NE(game.Do("open " + std::to_string(id)).find(R"(["PopUpGetNow"])"), std::string::npos);
  ASSERT_NE(game.Do("tap PopUpGetNow/Panel/PopUpGetNow/" + button).find(R"("hit":true)"), std::string::npos);
  game.Settle(1.5);
  // Checked before the popups are closed, so a take that failed is reported here and not only as a
  // missing event.
  EXPECT_TRUE(game.main().packSystem.GetPack(id)->isPurchased);
  while (game.main().gameStateManager.PopUpCount() > 0) game.main().gameStateManager.PopStatePopUp();
  game.Settle(0.5);
}

// One step of the run. The rows share a game, so the coins, the level and the current question
// that one row leaves are the next row's starting point, and reordering them changes what is
// expected.
struct Row {
  const char* name;
  // The events the action must log, by name, read before it runs (the question then current).
  std::function<std::map<std::string, Fields>(QuizGame&)> expected;
  std::function<void(QuizGame&)> act;
};

}  // namespace

// For each row the test works out the expected events, runs the action, then reads only the log
// lines added since the row before. The packs differ in currency, flag and price so that each way
// of paying has its own row.
TEST(TrackedEvents, EachEventCarriesEveryFieldAsTheGameSawIt) {
  TestPack coins = MakePack(11, {"ANT", "BEE", "COW"}, {2, 3});
  coins.price = 150;
  TestPack initialForCoins = MakePack(12, {"ANT", "BEE"});
  initialForCoins.flags = static_cast<int>(PackFlags::InitialPack);
  initialForCoins.price = 120;
  TestPack free = MakePack(13, {"ANT", "BEE"});
  // The price of 100 is there to be ignored: the FreePack row expects 0 coins paid.
  free.flags = static_cast<int>(PackFlags::Free);
  free.price = 100;
  TestPack videos = MakePack(14, {"ANT", "BEE"});
  videos.currency = PackCurrency::Video;
  // For the video, share and invite packs the price is a number of actions, not coins. The rows
  // set the matching counter to it, here 2 videos watched, before pressing the button.
  videos.price = 2;
  TestPack shares = MakePack(15, {"ANT", "BEE"});
  shares.currency = PackCurrency::Share;
  shares.price = 1;
  TestPack invites = MakePack(16, {"ANT", "BEE"});
  invites.currency = PackCurrency::Invite;
  invites.price = 2;
  TestPack dated = MakePack(17, {"ANT", "BEE"});
  dated.price = 90;
  // The pack the boosters are used on, with a sticker after its second question.
  TestPack play = MakePack(1, {"CAT", "DOG", "OWL", "PIG", "COW", "BEE", "EMU", "YAK"}, {2});

  QuizGame game({coins, initialForCoins, free, videos, shares, invites, dated, play}, [](pellumo::app::HostOptions& o) {
    // Ads are filled and come without delay, so the video rows do not depend on chance.
    o.adFill = 1;
    o.adDelaySeconds = 0;
  });
  Main& main = game.main();
  // The three coin packs take 150 + 120 + 90 = 360, which leaves 1640 for the boosters.
  main.userData.coin = 2000;
  game.Settle(3.5);  // the ads start and a video loads
  const BoosterConfig& prices = main.gameConfig->boosterConfig;
  const std::string log = game.g->dir.File("data") + "/analytics.log";
  // A release date the catalogue does not carry today, set on the header as a later one would.
  main.packSystem.GetPackHeader(17);
  // The loop takes the headers by reference, since a date set on a copy would be lost. The number
  // is exactly 19860 days of 86400 seconds after 1970-01-01, so midnight on 2024-05-17. Packs
  // without a date are logged as 0001-01-01.
  for (PackHeaderData& h : main.packSystem.packHeaders.data)
    if (h.packId == 17) h.releaseDate = ADVFramework::DateTime(std::chrono::seconds(1715904000));  // 2024-05-17
  // Without the explicit reference type the lambda would return by value, and Accept would not act
  // on the host's own network.
  auto social = [&]() -> platform::devkit::TestSocialNetwork& { return game.g->host->Social(); };

  // questionCount follows the last sticker position given to MakePack, not the number of words:
  // pack 1 has eight words and {2}, so 2 is expected, and packs without positions give 0. The
  // coins are those really paid, which can differ from the price.
  auto taken = [](int64_t id, int questions, const std::string& date, int coinsPaid) {
    return Fields{{"packId", std::to_string(id)},
                  {"packName", "Pack " + std::to_string(id)},
                  {"questionCount", std::to_string(questions)},
                  {"releaseDate", date},
                  {"coins", std::to_string(coinsPaid)}};
  };
  // Reads the question at the moment of the call, so it has to run before the action: a skip or a
  // resolve moves on to another one. The types used below are 0 for resolve, 1 for skip, 2 for
  // reveal and 3 for ask friends.
  auto booster = [](QuizGame& g, int type, int spent, const std::string& media, int video) {
    return Fields{{"type", std::to_string(type)},       {"packId", "1"},       {"question", g.CurrentQuestion().answer},
                  {"coinSpend", std::to_string(spent)}, {"mediaShare", media}, {"watchVideo", std::to_string(video)}};
  };
  // The items used below are 28 for skip, 29 for resolve and 30 for reveal, a different numbering
  // from the booster types.
  auto spent = [](int item, int amount) {
    return Fields{{"item", std::to_string(item)}, {"amount", std::to_string(amount)}, {"quantity", "1"}};
  };
  // The level is also read before the action, so it is that of the question being answered, not
  // the next one.
  auto answered = [](QuizGame& g) {
    return Fields{{"packId", "1"},
                  {"question", g.CurrentQuestion().answer},
                  {"level", std::to_string(g.CurrentPack().currentLevel)}};
  };

  const Row rows[] = {
      {"PackForCoins",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Pack.taken", taken(11, 3, "0001-01-01", 150)},
                 {"VirtualItem", {{"type", "VirtualPack"}, {"price", "150"}, {"quantity", "1"}}}};
       },
       [&](QuizGame& g) { TakeFromPopup(g, 11, "BtnCoin"); }},
      {"InitialPackPaidInCoins",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         // The InitialPack flag does not waive the price: the 120 coins appear both as coins paid
         // and as the item's price.
         return {{"Pack.taken", taken(12, 0, "0001-01-01", 120)},
                 {"VirtualItem", {{"type", "VirtualPack"}, {"price", "120"}, {"quantity", "1"}}}};
       },
       [&](QuizGame& g) { TakeFromPopup(g, 12, "BtnCoin"); }},
      {"FreePack",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Pack.taken", taken(13, 0, "0001-01-01", 0)}};
       },
       [&](QuizGame& g) { TakeFromPopup(g, 13, "BtnCoin"); }},
      {"PackForVideos",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Pack.taken", taken(14, 0, "0001-01-01", 0)}};
       },
       [&](QuizGame& g) {
         main.packSystem.GetPack(14)->watchedVideoCount = 2;  // both watched earlier
         TakeFromPopup(g, 14, "BtnWatch");
       }},
      {"PackForShares",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Pack.taken", taken(15, 0, "0001-01-01", 0)}, {"Facebook.connected", {}}};
       },
       [&](QuizGame& g) {
         // The login is part of the action, so its Facebook.connected line falls in this row's
         // share of the log. Its popup is closed before the pack's is opened, because
         // TakeFromPopup accepts no other popup beside it.
         main.gameSupport->fbHandler->Login();
         ASSERT_TRUE(social().Accept());
         g.g->host->Frames(2);
         while (main.gameStateManager.PopUpCount() > 0) main.gameStateManager.PopStatePopUp();  // the reward popup
         main.packSystem.GetPack(15)->shareCount = 1;
         TakeFromPopup(g, 15, "BtnShare");
       }},
      {"PackForInvitations",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Pack.taken", taken(16, 0, "0001-01-01", 0)}};
       },
       [&](QuizGame& g) {
         main.packSystem.GetPack(16)->invitedUsersCount = 2;
         TakeFromPopup(g, 16, "BtnInvite");
       }},
      {"PackWithAReleaseDate",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Pack.taken", taken(17, 0, "2024-05-17", 90)},
                 {"VirtualItem", {{"type", "VirtualPack"}, {"price", "90"}, {"quantity", "1"}}}};
       },
       [&](QuizGame& g) { TakeFromPopup(g, 17, "BtnCoin"); }},
      {"PlayedPackTakenForNothing",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         // Play takes the pack itself, with no popup. Its price was never set, so 0 coins are
         // expected.
         return {{"Pack.taken", taken(1, 2, "0001-01-01", 0)}};
       },
       [&](QuizGame& g) { g.Play(1); }},
      {"RevealForCoins",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         return {{"Booster.used", booster(g, 2, prices.revealLetterCoinValue, "null", 0)},
                 {"VirtualItem.spent", spent(30, prices.revealLetterCoinValue)}};
       },
       [&](QuizGame& g) { UseBooster(g, "LeftPanel/Reveal", "LeftPanel/RevealFlyout/UseCoins"); }},
      {"RevealForAVideo",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         return {{"Booster.used", booster(g, 2, 0, "null", 1)}};
       },
       [&](QuizGame& g) {
         // The press only opens the video. WatchVideo must follow, and the event then carries no
         // coins and watchVideo 1.
         UseBooster(g, "LeftPanel/Reveal", "LeftPanel/RevealFlyout/UseVideo");
         WatchVideo(g);
       }},
      {"SkipForCoins",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         return {{"Booster.used", booster(g, 1, prices.skipCoinValue, "null", 0)},
                 {"VirtualItem.spent", spent(28, prices.skipCoinValue)}};
       },
       [&](QuizGame& g) {
         UseBooster(g, "RightPanel/Skip", "RightPanel/SkipFlyout/UseCoins");
         // The wait lets the next question come in, since the next row reads the current question
         // before it acts.
         g.Settle(2);
       }},
      {"SkipForAVideo",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         return {{"Booster.used", booster(g, 1, 0, "null", 1)}};
       },
       [&](QuizGame& g) {
         g.Settle(4);  // a new video loads
         UseBooster(g, "RightPanel/Skip", "RightPanel/SkipFlyout/UseVideo");
         WatchVideo(g);
         g.Settle(2);
       }},
      {"InstantResolve",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         // One press gives three events: the booster, the coins spent and the answer, because
         // resolving also answers the question. The level is still 1 here, as the reveals and
         // skips before it did not raise it.
         return {{"Booster.used", booster(g, 0, prices.instantResolveCoinValue, "null", 0)},
                 {"VirtualItem.spent", spent(29, prices.instantResolveCoinValue)},
                 {"Quiz.answered", answered(g)}};
       },
       [&](QuizGame& g) {
         UseBooster(g, "RightPanel/Resolve", "RightPanel/ResolveFlyout/UseCoins");
         g.Settle(3);
       }},
      {"AskFriends",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         return {{"Booster.used", booster(g, 3, 0, "shared", 0)}};
       },
       [&](QuizGame& g) {
         // The replies to these two taps are not checked. A tap that misses shows up as a
         // Booster.used that was never logged.
         g.Do("tap " + std::string(kScreen) + "LeftPanel/Ask");
         g.g->host->Frame();
         g.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/OK");
         g.g->host->Frames(2);
       }},
      {"AnAnswerThatWinsASticker",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         return {{"Quiz.answered", answered(g)}, {"Sticker.unlocked", {{"stickerId", "101"}, {"packId", "1"}}}};
       },
       [&](QuizGame& g) {
         // The resolve answered question 1; this one is question 2, a sticker position.
         ASSERT_EQ(g.CurrentPack().currentLevel, 2);
         g.Do("answer");
         g.Settle(3);
         // The sticker's popup is closed here so that the next row can go on answering.
         CloseAsAPlayer(g);
       }},
      {"TheLastAnswerFinishesThePack",
       [&](QuizGame& g) -> std::map<std::string, Fields> {
         // questions is 8, the number of words, unlike questionCount in Pack.taken, which is 2 for
         // this same pack. Currency, price and flags are 0 because the pack was made without
         // setting them.
         return {{"Pack.finished",
                  {{"packId", "1"},
                   {"packName", "Pack 1"},
                   {"questions", "8"},
                   {"currency", "0"},
                   {"price", "0"},
                   {"flags", "0"},
                   {"releaseDate", "0001-01-01"}}}};
       },
       [&](QuizGame& g) {
         // Two of the eight questions are answered by now, so six are left. The limit of 10 covers
         // them and ends the loop if the pack never finishes.
         for (int q = 0; q < 10 && !g.CurrentPack().isFinished; ++q) {
           g.Do("answer");
           g.Settle(3);
           CloseAsAPlayer(g);
         }
       }},
      {"TheFreeCoinsVideo",
       [&](QuizGame&) -> std::map<std::string, Fields> {
         return {{"Video.watch", {{"placement", "freeCoins"}}}};
       },
       [&](QuizGame& g) {
         // Home again, once enough questions are answered to be offered the video.
         main.userData.isQuestionForVideoAchieved = true;
         // With the flag set and the delay at zero the home screen can offer the video at once, so
         // both are set before going back to it.
         main.userData.currentDelayRewardedVideo = 0;
         g.Do("back");
         g.Settle(4);
         ASSERT_NE(g.Do("tap UI/MainCanvas/HomeView/VideoIcon").find(R"("hit":true)"), std::string::npos);
         WatchVideo(g);
       }},
  };

  std::streamoff offset = 0;
  // Moves the offset past what was logged during the setup, so the first row sees only its own
  // events.
  NewLines(log, &offset);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::map<std::string, Fields> expected = row.expected(game);
    row.act(game);
    const std::vector<Logged> logged = NewLines(log, &offset);
    // Only the names a row lists are checked. Others may be logged freely, like the Quiz.answered
    // events on the way to the pack's end.
    for (const auto& [event, fields] : expected) {
      std::vector<Fields> seen;
      for (const Logged& l : logged)
        if (l.event == event) seen.push_back(l.payload);
      // Exactly one is required, so a doubled event fails too. The assertion has to be fatal
      // because the next line reads seen[0]. That line compares whole maps, so an extra field
      // fails as well as a missing or different one.
      ASSERT_EQ(seen.size(), 1u) << event << " logged " << seen.size() << " times";
      EXPECT_EQ(seen[0], fields) << event << ": " << PrintFields(seen[0]) << " instead of " << PrintFields(fields);
    }
  }
}
