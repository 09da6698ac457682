// A new player's first minutes through the QA driver of the pellumo executable, headless and
// offline on the content shipped with the app: the home screen, the first pack taken from its
// tile, its first questions typed and answered, the first sticker won and the sticker book
// opened, each tutorial step in its turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/UserData.h"
#include "home/records/TutorialState.h"
#include "stickers/records/StickerRecords.h"
#include "support/DriverRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::AnswerField;

// Commands with the place of their answer line (each command answers one line).
struct Script {
  std::string text;
  size_t count = 0;
  size_t Add(const std::string& command) {
    text += command + "\n";
    return count++;
  }
};

int Steps(TutorialState a, TutorialState b = TutorialState::None) { return static_cast<int>(a | b); }

}  // namespace

TEST(FirstJourney, ANewPlayerTakesTheFirstPackWinsAStickerAndOpensTheBook) {
  const std::string home = "UI/MainCanvas/HomeView/";
  const std::string pack = "UI/PopUpCanvas/PopUpPackView/Panel/";
  Script s;
  s.Add("wait 2");
  const size_t firstVisit = s.Add("packs");
  // The shipped Animals pack (1) bounces in the New row; its tile opens its popup.
  const size_t tapTile = s.Add("tap " + home + "ViewPortScroll/Content/NewContent/Scroll/NewParents/Pack1");
  const size_t popup = s.Add("state");
  const size_t take = s.Add("tap " + pack + "PopUpGetNow/BtnCoin");
  const size_t taken = s.Add("packs");
  // The simulated download of a shipped pack (a second), then the strip's stand-in shows the
  // pack until the real strip takes over.
  s.Add("wait 2.5");
  const size_t downloaded = s.Add("state");
  // The next step shows: the pointing hand on the new pack's tile in the strip.
  const size_t pointer = s.Add("tree " + home + "LowerPanel/MyPackParentObj/MyPackScroll/MyPackParents/Pack1/Hand");
  const size_t tapStrip = s.Add("tap " + home + "LowerPanel/MyPackParentObj/MyPackScroll/MyPackParents/Pack1");
  const size_t playPanel = s.Add("state");
  const size_t play = s.Add("tap " + pack + "PopUpPlay/Play");
  const size_t playing = s.Add("state");
  s.Add("wait 0.5");  // the keys come in
  // The first two typed as a player would (DOG, CAT), the rest up to the first sticker after
  // question 8 answered for the player.
  std::vector<size_t> answers;
  for (const char* word : {"DOG", "CAT"}) {
    answers.push_back(s.Add(std::string("type ") + word));
    s.Add("wait 2.5");
  }
  for (int q = 3; q <= 8; ++q) {
    answers.push_back(s.Add("answer"));
    s.Add("wait 2.5");
  }
  const size_t rewarded = s.Add("state");
  const size_t bouncing = s.Add("packs");
  const size_t collect = s.Add("tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close");
  s.Add("back");  // off the question screen
  s.Add("wait 1");
  const size_t backHome = s.Add("state");
  const size_t tapBook = s.Add("tap " + home + "TitleBar/StickerButton");
  s.Add("wait 1");
  const size_t book = s.Add("state");
  const size_t opened = s.Add("packs");
  const size_t sticker = s.Add("pref sticker_101_pack_1");
  const size_t user = s.Add("pref userData");
  s.Add("quit");

  testsupport::TempDir dir;
  const std::vector<std::string> out = testsupport::RunDriver(testsupport::OfflineDriverArgs(dir), s.text, dir);
  ASSERT_EQ(out.size(), s.count);

  EXPECT_EQ(AnswerField(out[firstVisit], "tutorial"), std::to_string(Steps(TutorialState::InitialState)));
  EXPECT_EQ(AnswerField(out[firstVisit], "mine"), "[]");
  EXPECT_EQ(AnswerField(out[firstVisit], "new").rfind("[1,", 0), 0u) << out[firstVisit];

  for (size_t tap : {tapTile, take, tapStrip, play, collect, tapBook})
    EXPECT_EQ(AnswerField(out[tap], "hit"), "true") << "line " << tap << ": " << out[tap];
  EXPECT_EQ(AnswerField(out[popup], "popups"), R"(["PopUpGetNow"])");
  EXPECT_EQ(AnswerField(out[taken], "tutorial"), std::to_string(Steps(TutorialState::PurchaseOnePack)));
  EXPECT_EQ(AnswerField(out[taken], "mine"), "[1]");
  const std::string newRow = AnswerField(out[firstVisit], "new");
  EXPECT_EQ(AnswerField(out[taken], "new"), "[" + newRow.substr(3));  // out of the New row
  // The first pack's download ends on the home screen, with the pack in the own-pack strip.
  EXPECT_EQ(AnswerField(out[downloaded], "state"), R"("Home")");
  EXPECT_EQ(AnswerField(out[downloaded], "popups"), "[]");
  EXPECT_NE(out[pointer].find(R"("tree":{"name":"Hand","active":true)"), std::string::npos) << out[pointer];
  EXPECT_EQ(AnswerField(out[playPanel], "popups"), R"(["PopUpPlay"])");
  EXPECT_EQ(AnswerField(out[playing], "state"), R"("Gameplay")");
  EXPECT_EQ(AnswerField(out[playing], "level"), "1");

  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE("question " + std::to_string(i + 1));
    EXPECT_EQ(AnswerField(out[answers[i]], "finishing"), "true") << out[answers[i]];
    EXPECT_EQ(AnswerField(out[answers[i]], "level"), std::to_string(i + 2));
  }
  EXPECT_EQ(AnswerField(out[rewarded], "popups"), R"(["PopUpStickerReward"])");
  EXPECT_EQ(AnswerField(out[rewarded], "coins"), std::to_string(600 + 8 * 20));
  EXPECT_EQ(AnswerField(out[bouncing], "tutorial"),
            std::to_string(Steps(TutorialState::PurchaseOnePack, TutorialState::BouncingSticker)));
  EXPECT_EQ(AnswerField(out[backHome], "state"), R"("Home")");
  EXPECT_EQ(AnswerField(out[backHome], "popups"), "[]");
  // The book's first visit ends the bouncing: the sticker has been seen.
  EXPECT_EQ(AnswerField(out[book], "state"), R"("StickerBook")");
  EXPECT_EQ(AnswerField(out[opened], "tutorial"),
            std::to_string(Steps(TutorialState::PurchaseOnePack, TutorialState::UnlockedOneSticker)));

  auto won = testsupport::StoredRecord<Sticker>(out[sticker]);
  ASSERT_TRUE(won.has_value()) << out[sticker];
  EXPECT_TRUE(won->isUnlocked);
  auto player = testsupport::StoredRecord<UserData>(out[user]);
  ASSERT_TRUE(player.has_value()) << out[user];
  EXPECT_EQ(player->tutorialState, TutorialState::PurchaseOnePack | TutorialState::UnlockedOneSticker);
  EXPECT_EQ(player->answeredQuestion, 8);
}
