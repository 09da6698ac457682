// A bot plays a whole pack through the QA driver of the pellumo executable, headless and
// offline, on the pack shipped with the app: every question answered, every popup on the way
// answered as a player would, and the records show what was earned.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "content/BootupData.h"
#include "data/UserData.h"
#include "packs/Pack.h"
#include "stickers/records/StickerRecords.h"
#include "support/DriverRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::OfflineDriverArgs;
using testsupport::RunDriver;
using testsupport::StoredRecord;

}  // namespace

TEST(QuizBot, PlaysTheShippedPackFromTheFirstQuestionToTheLast) {
  testsupport::TempDir dir;
  const int questions = 24;  // the Animals pack of the sample content, shipped with the app
  std::string script = "wait 2\nplay 1\n";
  for (int i = 0; i < questions; ++i) {
    script += "answer\nwait 2.5\n";
    // Whatever came up on the way: notifications (not now), the sticker (collect), the rating (later).
    script += "tap UI/PopUpCanvas/PopUpAllowNotification/Panel/NotNow\n";
    script += "tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close\n";
    script += "tap UI/PopUpCanvas/PopUpRateView/Panel/Later\n";
  }
  script += "state\npref pack_1\npref userData\n";
  for (int id : {101, 102, 103}) script += "pref sticker_" + std::to_string(id) + "_pack_1\n";
  script += "quit\n";
  const std::vector<std::string> out = RunDriver(OfflineDriverArgs(dir), script, dir);
  ASSERT_EQ(out.size(), 2 + questions * 5 + 7u);
  EXPECT_NE(out[1].find(R"("ok":true,"pack":1,"level":1,"questions":24)"), std::string::npos) << out[1];
  for (int i = 0; i < questions; ++i) {
    const std::string& answered = out[2 + i * 5];
    EXPECT_NE(answered.find(R"("finishing":true)"), std::string::npos) << "question " << i + 1 << ": " << answered;
  }
  const size_t end = 2 + questions * 5;
  EXPECT_NE(out[end].find(R"("state":"Gameplay","popups":[],"coins":1080,"pack":1,"level":24)"), std::string::npos)
      << out[end];
  auto pack = StoredRecord<Pack>(out[end + 1]);
  ASSERT_TRUE(pack.has_value()) << out[end + 1];
  EXPECT_TRUE(pack->isFinished);
  EXPECT_EQ(pack->unlockedStickerCount, 3);
  for (const Question& q : pack->questions.data) EXPECT_TRUE(q.isAnswered) << q.answer;
  auto user = StoredRecord<UserData>(out[end + 2]);
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->coin, 1080);
  EXPECT_EQ(user->answeredQuestion, 24);
  EXPECT_TRUE(user->isQuestionForVideoAchieved);
  EXPECT_TRUE(user->hasAllowNotif);              // asked at the second sticker
  EXPECT_EQ(user->currentCounterParameter, 30);  // the rating was put off once, at the 20th answer
  for (size_t i = 0; i < 3; ++i) {
    auto sticker = StoredRecord<Sticker>(out[end + 3 + i]);
    ASSERT_TRUE(sticker.has_value()) << out[end + 3 + i];
    EXPECT_TRUE(sticker->isUnlocked);
  }
}

TEST(QuizBot, TheQuizCommandsAnswerForTheBoardAndRefuseOffTheQuestionScreen) {
  testsupport::TempDir dir;
  const std::vector<std::string> out =
      RunDriver(OfflineDriverArgs(dir),
                "wait 2\nslots\ntype D\nplay 99\ninternet 0\nplay 7\nstate\ninternet 1\nplay 1\ntype DGX\ntype DG\n"
                "slots\nkeys\ntype O\nquit\n",
                dir);
  ASSERT_EQ(out.size(), 15u);
  EXPECT_NE(out[1].find(R"x({"ok":false,"error":"not on the question screen)x"), std::string::npos) << out[1];
  EXPECT_NE(out[2].find(R"("ok":false)"), std::string::npos);
  EXPECT_NE(out[3].find(R"({"ok":false,"error":"no pack 99 in the catalogue"})"), std::string::npos) << out[3];
  // Pack 7 is not shipped: offline it cannot come, and its price stays with the player, who
  // is told so by the popup.
  EXPECT_NE(out[5].find(R"({"ok":false,"error":"pack 7 must be downloaded and the device is offline"})"),
            std::string::npos)
      << out[5];
  EXPECT_NE(out[6].find(R"("popups":["PopUpGetNow","PopUpNoInternet"],"coins":600)"), std::string::npos) << out[6];
  EXPECT_NE(out[8].find(R"("ok":true,"pack":1)"), std::string::npos) << out[8];
  // DOG: D and G go in, there is no X key to tap.
  EXPECT_NE(out[9].find(R"x({"ok":false,"error":"no key X to tap (typed 2)"})x"), std::string::npos) << out[9];
  // D and G sit in slots now: no key left to tap for them.
  EXPECT_NE(out[10].find(R"x({"ok":false,"error":"no key D to tap (typed 0)"})x"), std::string::npos) << out[10];
  EXPECT_NE(out[11].find(R"("slots":[{"letter":"D","shown":"D","answered":true,"correct":true)"), std::string::npos)
      << out[11];
  EXPECT_NE(out[12].find(R"("keys":[)"), std::string::npos);
  EXPECT_NE(out[12].find(R"("decoy":true)"), std::string::npos);
  // The last slot takes the O: the letters placed, and DGO judged wrong.
  EXPECT_NE(out[13].find(R"("typed":1,"placed":"O","level":1,"finishing":false,"wrong":true)"), std::string::npos)
      << out[13];
}
