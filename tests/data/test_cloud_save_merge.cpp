// Joining this device's save with the cloud's: the same in either order, stable when joined
// again, and nothing either copy holds is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/GameConfig.h"
#include "data/CloudSaveMerge.h"
#include "framework/json/Record.h"

namespace {

using ADVFramework::Json::FromJson;
using ADVFramework::Json::ToJson;

Question Q(int n, bool answered = false, int revealed = 0) {
  Question q;
  q.packId = 1;
  q.answer = "ANSWER" + std::to_string(n);
  q.imageName = "q" + std::to_string(n);
  q.isAnswered = answered;
  q.revealedLetterUsed = revealed;
  return q;
}

// A pack of `count` questions, the first `answered` of them answered, played in order.
Pack Played(int64_t id, int count, int answered) {
  Pack p;
  p.packId = id;
  p.isPurchased = answered > 0;
  p.isOpened = answered > 0;
  for (int i = 1; i <= count; ++i) p.questions.data.push_back(Q(i, i <= answered));
  p.isFinished = answered == count;
  p.currentLevel = p.isFinished ? count : answered + 1;
  return p;
}

Sticker S(int id, bool unlocked, bool isNew, std::string when) {
  Sticker s;
  s.stickerId = id;
  s.isUnlocked = unlocked;
  s.isNew = isNew;
  s.timeUnlocked = std::move(when);
  return s;
}

// A first run on a device (the starting coins booked as held before any device).
UserData FreshOn(const std::string& device) {
  GeneralConfig general;
  general.initialCoinValue = 100;
  UserData u;
  u.deviceId = device;
  u.Init(general, true, "1.0.0");
  return u;
}

const Pack* FindPack(const OnlineData& d, int64_t id) {
  for (const Pack& p : d.packWrapper.ownedPacks)
    if (p.packId == id) return &p;
  return nullptr;
}

const Sticker* FindSticker(const OnlineData& d, int id) {
  for (const Sticker& s : d.stickerWrapper.ownedStickers)
    if (s.stickerId == id) return &s;
  return nullptr;
}

int Answered(const Pack& p) {
  int n = 0;
  for (const Question& q : p.questions.data) n += q.isAnswered;
  return n;
}

// A rich copy: coins earned and spent, one pack half played, one finished, two stickers.
OnlineData RichCopyFrom(const std::string& device) {
  OnlineData d;
  d.userData = FreshOn(device);
  d.userData.AddCoin(800);
  d.userData.AddCoin(-300);
  d.userData.answeredQuestion = 15;
  d.userData.tutorialState = TutorialState::UnlockedOneSticker;
  d.userData.hasRate = true;
  d.packWrapper.ownedPacks = {Played(1, 10, 5), Played(2, 10, 10)};
  d.packWrapper.ownedPacks[1].completedDate = "02-01-2027";
  d.stickerWrapper.ownedStickers = {S(11, true, false, "01-01-2027"), S(12, true, true, "02-01-2027")};
  return d;
}

struct MergeCase {
  const char* name;
  std::function<OnlineData()> local;
  std::function<OnlineData()> cloud;
  std::function<void(const OnlineData& merged)> check;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<MergeCase>& Cases() {
  static const std::vector<MergeCase> cases{
      {"AFreshInstallAgainstARichCloudCopy", [] { return OnlineData(FreshOn("B"), {}, {}); },
       [] { return RichCopyFrom("A"); },
       [](const OnlineData& m) {
         // The starting coins count once, not once per install.
         EXPECT_EQ(m.userData.coin, 600);
         ASSERT_NE(FindPack(m, 1), nullptr);
         EXPECT_EQ(FindPack(m, 1)->currentLevel, 6);
         EXPECT_EQ(Answered(*FindPack(m, 1)), 5);
         ASSERT_NE(FindPack(m, 2), nullptr);
         EXPECT_TRUE(FindPack(m, 2)->isFinished);
         EXPECT_EQ(FindPack(m, 2)->completedDate, "02-01-2027");
         ASSERT_NE(FindSticker(m, 12), nullptr);
         EXPECT_TRUE(FindSticker(m, 12)->isUnlocked);
         EXPECT_EQ(m.userData.answeredQuestion, 15);
         EXPECT_EQ(m.userData.tutorialState, TutorialState::UnlockedOneSticker);
         EXPECT_TRUE(m.userData.hasRate);
       }},
      {"TwoDevicesPlayedDifferentPacksOffline",
       [] {
         OnlineData d(FreshOn("A"), {}, {});
         d.packWrapper.ownedPacks = {Played(1, 8, 3), Played(2, 8, 0)};
         d.userData.answeredQuestion = 3;
         return d;
       },
       [] {
         OnlineData d(FreshOn("B"), {}, {});
         d.packWrapper.ownedPacks = {Played(2, 8, 4), Played(3, 6, 6)};
         d.userData.answeredQuestion = 10;
         return d;
       },
       [](const OnlineData& m) {
         ASSERT_EQ(m.packWrapper.ownedPacks.size(), 3u);
         EXPECT_EQ(FindPack(m, 1)->currentLevel, 4);
         EXPECT_EQ(FindPack(m, 2)->currentLevel, 5);
         EXPECT_TRUE(FindPack(m, 2)->isPurchased);
         EXPECT_TRUE(FindPack(m, 3)->isFinished);
         EXPECT_EQ(FindPack(m, 3)->currentLevel, 6);
         // Counted from the answers the packs hold: 3 + 4 + 6.
         EXPECT_EQ(m.userData.answeredQuestion, 13);
       }},
      {"TheSamePackToDifferentLevels",
       [] {
         OnlineData d(FreshOn("A"), {}, {});
         Pack p = Played(1, 10, 5);
         p.questions.data[5].revealedLetterUsed = 2;  // q6, being played
         d.packWrapper.ownedPacks = {p};
         return d;
       },
       [] {
         // Three answered, then q4 skipped to later and q5, q6 passed over the same way, q7
         // answered: the other device's order differs.
         OnlineData d(FreshOn("B"), {}, {});
         Pack p;
         p.packId = 1;
         p.isPurchased = true;
         p.questions.data = {Q(1, true),     Q(2, true), Q(3, true), Q(7, true), Q(8),
                             Q(6, false, 1), Q(5),       Q(4),       Q(9),       Q(10)};
         p.currentLevel = 5;
         d.packWrapper.ownedPacks = {p};
         return d;
       },
       [](const OnlineData& m) {
         const Pack& p = *FindPack(m, 1);
         ASSERT_EQ(p.GetQuestionLength(), 10);
         EXPECT_EQ(Answered(p), 6);  // q1..q5 and q7
         // The answered ones come first, so the level is the first question left.
         EXPECT_EQ(p.currentLevel, 7);
         for (int i = 0; i < 6; ++i) EXPECT_TRUE(p.questions.data[i].isAnswered) << i;
         EXPECT_FALSE(p.questions.data[6].isAnswered);
         EXPECT_FALSE(p.isFinished);
         const auto q6 = std::find_if(p.questions.data.begin(), p.questions.data.end(),
                                      [](const Question& q) { return q.imageName == "q6"; });
         ASSERT_NE(q6, p.questions.data.end());
         EXPECT_EQ(q6->revealedLetterUsed, 2);
       }},
      {"StickersOnBoth",
       [] {
         OnlineData d(FreshOn("A"), {}, {});
         d.stickerWrapper.ownedStickers = {S(11, true, false, "03-01-2027"), S(12, false, false, ""),
                                           S(13, true, true, "09-12-2026")};
         return d;
       },
       [] {
         OnlineData d(FreshOn("B"), {}, {});
         d.stickerWrapper.ownedStickers = {S(11, true, true, "05-01-2027"), S(12, true, true, "04-01-2027"),
                                           S(14, true, true, "01-01-2027")};
         return d;
       },
       [](const OnlineData& m) {
         ASSERT_EQ(m.stickerWrapper.ownedStickers.size(), 4u);
         // Seen on one device is seen; the first unlock's date stays.
         EXPECT_TRUE(FindSticker(m, 11)->isUnlocked);
         EXPECT_FALSE(FindSticker(m, 11)->isNew);
         EXPECT_EQ(FindSticker(m, 11)->timeUnlocked, "03-01-2027");
         EXPECT_TRUE(FindSticker(m, 12)->isUnlocked);
         EXPECT_TRUE(FindSticker(m, 12)->isNew);
         EXPECT_EQ(FindSticker(m, 12)->timeUnlocked, "04-01-2027");
         // Dates order by year first, not by their text.
         EXPECT_EQ(FindSticker(m, 13)->timeUnlocked, "09-12-2026");
         EXPECT_TRUE(FindSticker(m, 14)->isUnlocked);
       }},
      {"CoinsEarnedAndSpentOnBoth",
       [] {
         // Both start from one synced copy: 100 to start, 50 earned on A.
         UserData u = FreshOn("A");
         u.AddCoin(50);
         u.AddCoin(40);
         u.AddCoin(-30);  // 160
         return OnlineData(u, {}, {});
       },
       [] {
         UserData u = FreshOn("A");
         u.AddCoin(50);
         u.deviceId = "B";  // the synced copy restored on B
         u.AddCoin(20);
         u.AddCoin(-60);  // 110
         return OnlineData(u, {}, {});
       },
       [](const OnlineData& m) {
         // 100 + (90 - 30) + (20 - 60): neither the larger balance (160) nor the sum (270).
         EXPECT_EQ(m.userData.coin, 120);
       }},
      {"TheSameCoinsSpentOnBothNeverGoBelowZero",
       [] {
         UserData u = FreshOn("A");
         u.AddCoin(-100);
         return OnlineData(u, {}, {});
       },
       [] {
         UserData u = FreshOn("B");
         u.AddCoin(-100);
         return OnlineData(u, {}, {});
       },
       [](const OnlineData& m) { EXPECT_EQ(m.userData.coin, 0); }},
      {"ADeliberateResetWinsOverTheOlderGeneration",
       [] {
         OnlineData d = RichCopyFrom("A");
         GeneralConfig general;
         general.initialCoinValue = 100;
         d.userData.BeginNewGeneration(general, "1.0.0");
         d.userData.AddCoin(5);
         d.packWrapper.ownedPacks = {Played(1, 10, 1)};
         d.stickerWrapper.ownedStickers = {};
         return d;
       },
       [] {
         OnlineData d = RichCopyFrom("B");
         d.userData.AddCoin(1000);  // earned before the reset reached it
         return d;
       },
       [](const OnlineData& m) {
         EXPECT_EQ(m.userData.saveGeneration, 1);
         EXPECT_EQ(m.userData.coin, 105);
         ASSERT_EQ(m.packWrapper.ownedPacks.size(), 1u);
         EXPECT_EQ(FindPack(m, 1)->currentLevel, 2);
         EXPECT_TRUE(m.stickerWrapper.ownedStickers.empty());
         EXPECT_FALSE(m.userData.hasRate);
         EXPECT_EQ(m.userData.tutorialState, TutorialState::InitialState);
       }},
      {"AnOldRecordWithoutTheLedger",
       [] {
         UserData u = FreshOn("B");
         u.AddCoin(50);
         u.AddCoin(-20);  // 130
         return OnlineData(u, {}, {});
       },
       [] {
         // Written by a build from before the ledger: its balance is all it says of coins.
         auto old =
             FromJson<OnlineData>(R"({"userData":{"coin":700,"answeredQuestion":4},"packWrapper":{"ownedPacks":[]},)"
                                  R"("stickerWrapper":{"ownedStickers":[]}})");
         EXPECT_TRUE(old);
         return old.value_or(OnlineData{});
       },
       [](const OnlineData& m) {
         // The old balance (which held the starting coins) and what B did since.
         EXPECT_EQ(m.userData.coin, 730);
         EXPECT_EQ(m.userData.answeredQuestion, 4);
       }},
      {"SettingsOfTheLaterChange",
       [] {
         UserData u = FreshOn("A");
         u.SetSoundOff(true, 2000);
         u.redeemedPromo = {7, 3};
         return OnlineData(u, {}, {});
       },
       [] {
         UserData u = FreshOn("B");
         u.SetNotifOff(true, 1000);
         u.redeemedPromo = {5, 7};
         u.invitedUsersId = {"ann"};
         return OnlineData(u, {}, {});
       },
       [](const OnlineData& m) {
         EXPECT_TRUE(m.userData.soundOff);
         EXPECT_FALSE(m.userData.notifOff);
         EXPECT_EQ(m.userData.settingsTime, 2000);
         EXPECT_EQ(m.userData.redeemedPromo, (std::vector<int64_t>{3, 5, 7}));
         EXPECT_EQ(m.userData.invitedUsersId, (std::vector<std::string>{"ann"}));
       }},
  };
  return cases;
}

class CloudSaveMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(CloudSaveMerge, TheSameInEitherOrderStableAndLosingNothing) {
  const MergeCase& c = GetParam();
  const OnlineData local = c.local(), cloud = c.cloud();
  const OnlineData merged = MergeCloudSaves(local, cloud);
  const std::string text = ToJson(merged);
  EXPECT_EQ(ToJson(MergeCloudSaves(cloud, local)), text);
  // Joined again, with itself or with either copy, nothing changes.
  EXPECT_EQ(ToJson(MergeCloudSaves(merged, merged)), text);
  EXPECT_EQ(ToJson(MergeCloudSaves(merged, local)), text);
  EXPECT_EQ(ToJson(MergeCloudSaves(cloud, merged)), text);
  // Through the stored text too: what is uploaded reads back to the same join.
  auto reread = FromJson<OnlineData>(text);
  ASSERT_TRUE(reread);
  EXPECT_EQ(ToJson(MergeCloudSaves(*reread, local)), text);
  c.check(merged);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudSaveMerge, ::testing::ValuesIn(Cases()),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The ledger follows what actually moved: a payment larger than the balance books only the
// coins there were, so the balance and the ledger always agree.
TEST(CoinLedger, BooksWhatMovedToThisDevice) {
  UserData u = FreshOn("A");
  ASSERT_EQ(u.coinLedger.size(), 1u);
  EXPECT_EQ(u.coinLedger[0].deviceId, "");
  EXPECT_EQ(u.coinLedger[0].earned, 100);
  u.AddCoin(-250);
  EXPECT_EQ(u.coin, 0);
  u.AddCoin(UserData::MAX_COINS);
  u.AddCoin(10);  // past the cap: nothing moves
  EXPECT_EQ(u.coin, UserData::MAX_COINS);
  ASSERT_EQ(u.coinLedger.size(), 2u);
  EXPECT_EQ(u.coinLedger[1].deviceId, "A");
  EXPECT_EQ(u.coinLedger[1].spent, 100);
  EXPECT_EQ(u.coinLedger[1].earned, UserData::MAX_COINS);
  EXPECT_EQ(u.LedgerBalance(), u.coin);

  // A record from before the ledger, loaded: its balance is booked as held before devices.
  auto old = FromJson<UserData>(R"({"coin":345})");
  ASSERT_TRUE(old);
  old->Init(GeneralConfig{}, false, "1.0.0");
  EXPECT_FALSE(old->deviceId.empty());
  ASSERT_EQ(old->coinLedger.size(), 1u);
  EXPECT_EQ(old->coinLedger[0].earned, 345);
  EXPECT_EQ(old->coin, 345);
  // A device id is made once and kept through loads.
  const std::string id = old->deviceId;
  old->Init(GeneralConfig{}, false, "1.0.1");
  EXPECT_EQ(old->deviceId, id);
  EXPECT_NE(FreshOn("").deviceId, FreshOn("").deviceId);
}

// The player record alone, as the settings popup's restore merges it: its own version,
// referral data and device id stay; the rest is the join.
TEST(CoinLedger, ARestoredRecordKeepsItsOwnIdentity) {
  UserData mine = FreshOn("A");
  mine.AddCoin(20);
  mine.referralData.userId = "mine";
  UserData theirs = FreshOn("B");
  theirs.AddCoin(30);
  theirs.lastVersion = "0.9";
  theirs.referralData.userId = "theirs";
  mine.OnCloudSaveDownloaded(theirs);
  EXPECT_EQ(mine.coin, 150);
  EXPECT_EQ(mine.deviceId, "A");
  EXPECT_EQ(mine.lastVersion, "1.0.0");
  EXPECT_EQ(mine.referralData.userId, "mine");
  // A second restore of the same copy changes nothing.
  const std::string once = ToJson(mine);
  mine.OnCloudSaveDownloaded(theirs);
  EXPECT_EQ(ToJson(mine), once);
}

}  // namespace
