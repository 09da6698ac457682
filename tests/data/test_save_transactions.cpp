// Every save of the game that writes several records is one transaction of the store: one
// commit, holding all of the records it changed (the kill-point table of the store shows that a
// commit lands whole or not at all).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "notifications/NotificationHandler.h"
#include "notifications/PushNotifData.h"
#include "packs/Pack.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "stickers/records/StickerRecords.h"
#include "support/HomeFixture.h"

using hometest::HomeGame;
using hometest::PackSpec;

namespace {

// One row of the table: a save to run, and exactly which records it may touch. The test counts
// commits as soon as `run` returns, with no frame played in between, so the save has to happen
// inside the call.
struct MultiRecordSave {
  const char* name;
  std::function<void(Main&)> run;
  std::set<std::string> keys;  // the records it changes, every one in the same commit
  friend void PrintTo(const MultiRecordSave& s, std::ostream* os) { *os << s.name; }
};

PushNotifData Gift(const std::string& id, const std::string& coins) {
  PushNotifData d;
  d.giftID = id;
  d.gift = coins;
  d.type = PushNotifType::Gift;
  return d;
}

class SaveTransactions : public ::testing::TestWithParam<MultiRecordSave> {};

// Takes a snapshot of every record and the commit count, runs one save, then compares. Both zero
// commits and two commits fail, and so does a changed record the row does not list.
TEST_P(SaveTransactions, IsOneCommitOfEveryRecordItChanges) {
  // Packs 2 and 3 owned; 4 for sale at 150 coins.
  HomeGame game(
      hometest::Catalogue({{1, hometest::Initial | hometest::Free}, {2}, {3}, {4, 0, PackCurrency::Coin, 150}}), {2, 3},
      {2, 3});
  Main& main = game.main();
  // The 12 questions go into the packs in memory only, so the saves below must follow to put them
  // in the store.
  for (int64_t id : {2, 3}) {
    Pack& pack = *main.packSystem.GetPack(id);
    for (int i = 0; i < 12; ++i) {
      Question q;
      q.answer = "ANSWER" + std::to_string(i);
      pack.questions.data.push_back(q);
    }
  }
  // Everything the setup changed is written before the snapshot, otherwise it would be counted as
  // part of the save under test.
  main.packSystem.SetPack(2);
  main.Save();
  main.SaveAllPack();
  auto& store = dynamic_cast<platform::desktop::SqlitePreferenceStore&>(game.g.host->Store());
  std::map<std::string, std::string> before;
  for (const std::string& key : store.Keys()) before[key] = store.GetString(key).value_or("");
  // Read after the setup's own commits, so that only those of `run` make up the difference.
  const int64_t commits = store.Commits();

  GetParam().run(main);

  EXPECT_EQ(store.Commits() - commits, 1);
  std::set<std::string> changed;
  // A record that is new since the snapshot compares against the empty text `before[key]` creates
  // for it, so it counts as changed once it holds any text.
  for (const std::string& key : store.Keys())
    if (before[key] != store.GetString(key).value_or("")) changed.insert(key);
  // The loop above sees only keys still in the store; this one finds records the save removed.
  for (const auto& [key, text] : before)
    if (!store.HasKey(key)) changed.insert(key);
  EXPECT_EQ(changed, GetParam().keys);
}

// Each row is a test of its own with a fresh game, so no save sees what another left. The row's
// name becomes part of the test's name and must be unique, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Saves, SaveTransactions,
    ::testing::Values(MultiRecordSave{"AQuestionAnswered",
                                      [](Main& main) { main.packSystem.currentPack()->FinishQuestion(main, nullptr); },
                                      {"userData", "pack_2", "trackingData"}},
                      MultiRecordSave{"APackBoughtWithCoins",
                                      [](Main& main) { ASSERT_TRUE(main.packSystem.TakePack(4, 150).Allowed()); },
                                      {"userData", "pack_4", "trackingData"}},
                      MultiRecordSave{
                          "AGiftClaimedWithItsCoins",
                          [](Main& main) { main.gameSupport->notificationHandler->PayGift(Gift("g-41", "40")); },
                          {"userData", "PushNotifKey"}},
                      MultiRecordSave{"EveryPackSaved",
                                      [](Main& main) {
                                        // Makes each pack's text differ from the snapshot; saving
                                        // unchanged packs would leave `changed` empty.
                                        for (Pack& pack : main.packSystem.packs) pack.shareCount += 1;
                                        main.SaveAllPack();
                                      },
                                      {"pack_1", "pack_2", "pack_3", "pack_4"}},
                      MultiRecordSave{"ACloudSaveWithFewerPacks",
                                      [](Main& main) {
                                        // Starts from this player's own record, so the coins are
                                        // all the cloud copy alters in it.
                                        UserData cloud = main.userData;
                                        cloud.coin = 4321;
                                        PackWrapper fewer;
                                        Pack only;
                                        only.packId = 3;
                                        only.isPurchased = true;
                                        only.currentLevel = 7;
                                        // Pack 2 is owned here but left out, which shows that a
                                        // pack absent from the cloud copy is not taken away.
                                        fewer.ownedPacks = {only};
                                        main.OnCloudSaveDownloaded(cloud, fewer, StickerWrapper{});
                                      },
                                      // Merged, not wiped: only the pack the cloud copy took further (3)
                                      // changes; 1, 2 and 4 stay as they were.
                                      {"userData", "pack_3"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
