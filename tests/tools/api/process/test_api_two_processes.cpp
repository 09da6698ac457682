// Two pellumo-api processes on one PostgreSQL database and one set of signing keys: a player's
// session and saves are the database's, so either process serves them alike.
#include <gtest/gtest.h>

#include <thread>

#include "../store/StoreEngines.h"
#include "ApiProcess.h"

namespace {
using apiprocess::ApiProcess;
using apiprocess::Client;
using apiprocess::Json;
using apiprocess::Reply;
using storetest::Engine;

// Each number gives a different save, so comparing a read-back save with Save(n) shows which write
// it came from: Save(3) has level 3 and 15 coins.
Json Save(int n) {
  return {{"userData", {{"level", n}, {"coinsEarned", {{"dev-a", n * 5}}}}},
          {"packWrapper", {{"packs", Json::array({{{"packId", n}}})}}}};
}

// The request body of a cloud write. basedOn is the version the writer last knew, 0 when nothing
// has been saved yet.
std::string Put(int64_t basedOn, const Json& save) { return Json{{"basedOn", basedOn}, {"save", save}}.dump(); }

class ApiTwoProcessesTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Both processes get the same database location and the same keys file, so a token signed by one
  // can be checked by the other. Each picks its own free port. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    db_ = storetest::MakeDb(GetParam());
    ASSERT_EQ(db_->Problem(), "");
    a_ = std::make_unique<ApiProcess>(db_->Location(), keys_.Path());
    b_ = std::make_unique<ApiProcess>(db_->Location(), keys_.Path());
    ASSERT_TRUE(a_->Serving());
    ASSERT_TRUE(b_->Serving());
  }

  // Members go in reverse order of declaration, so both processes are killed before their keys
  // file and database are removed.
  std::unique_ptr<storetest::EngineDb> db_;
  apiprocess::KeysFile keys_;
  std::unique_ptr<ApiProcess> a_;
  std::unique_ptr<ApiProcess> b_;
};

TEST_P(ApiTwoProcessesTest, APlayerSignsInOnOneAndIsServedByBoth) {
  Client onA(a_->Base());
  const std::string player = onA.SignIn("two-processes-device");
  ASSERT_NE(player, "");

  // The refresh token from one process is honoured by the other, for the same player.
  Client onB(b_->Base());
  // onB holds no bearer token yet, so the refresh token in the body is what identifies the player.
  Reply refreshed = onB.Ask("POST", "/auth/refresh", Json{{"refreshToken", onA.RefreshToken()}}.dump());
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  EXPECT_EQ(refreshed.Body()["playerId"], player);
  onB.SetBearer(refreshed.Body()["accessToken"].get<std::string>());
  Client again(b_->Base());
  EXPECT_EQ(again.SignIn("two-processes-device"), player) << "the device's account is found from the other process";

  // Saves written through each in turn, each based on what the other wrote; a stale base is
  // refused by either, naming the current version.
  Client* through[] = {&onA, &onB};
  Json last;
  // Write n makes version n, which the later checks rely on. Odd n goes through B and even n
  // through A, so every base after 0 was written by the other process.
  for (int n = 1; n <= 12; ++n) {
    Client& writer = *through[n % 2];
    Client& other = *through[(n + 1) % 2];
    last = Save(n);
    Reply ok = writer.Ask("PUT", "/cloud/save", Put(n - 1, last));
    ASSERT_EQ(ok.status, 200) << "save " << n << ": " << ok.body;
    EXPECT_EQ(ok.Body()["version"], n);
    for (Client* c : {&writer, &other}) {
      // When n is 1 both bases are 0 and the same request goes twice. The refused saves have
      // levels above 100, so one stored by mistake would differ from the save read at the end.
      for (int64_t stale : {int64_t{0}, int64_t{n - 1}}) {
        Reply refused = c->Ask("PUT", "/cloud/save", Put(stale, Save(100 + n)));
        EXPECT_EQ(refused.status, 409) << "based on " << stale << " after save " << n << ": " << refused.body;
        EXPECT_EQ(refused.Body()["error"], "stale");
        EXPECT_EQ(refused.Body()["current"], n);
      }
    }
  }

  // Both list the same versions, the newest ten, and read the same current save.
  Reply listA = onA.Ask("GET", "/cloud/saves");
  Reply listB = onB.Ask("GET", "/cloud/saves");
  ASSERT_EQ(listA.status, 200) << listA.body;
  EXPECT_EQ(listA.Body(), listB.Body());
  EXPECT_EQ(listA.Body()["current"], 12);
  // Twelve versions were written and ten are kept, so the list runs from 12 at index 0 down to 3
  // at index 9.
  ASSERT_EQ(listA.Body()["versions"].size(), 10u) << listA.body;
  EXPECT_EQ(listA.Body()["versions"][0]["version"], 12);
  EXPECT_EQ(listA.Body()["versions"][9]["version"], 3);
  for (Client* c : {&onA, &onB}) {
    Reply current = c->Ask("GET", "/cloud/save");
    ASSERT_EQ(current.status, 200) << current.body;
    EXPECT_EQ(current.Body()["save"], last);
    EXPECT_EQ(c->Ask("GET", "/cloud/save/5").Body()["save"], Save(5));
  }
}

TEST_P(ApiTwoProcessesTest, OfTwoWritesOnOneVersionThroughEachProcessOneWins) {
  Client onA(a_->Base());
  ASSERT_NE(onA.SignIn("racing-device"), "");
  Client onB(b_->Base());
  onB.SetBearer(onA.Ask("POST", "/auth/refresh", Json{{"refreshToken", onA.RefreshToken()}}.dump())
                    .Body()
                    .value("accessToken", ""));
  int64_t current = 0;
  for (int race = 0; race < 20; ++race) {
    Reply fromA;
    Reply fromB;
    // Each thread has its own client, since a curl handle must not be used by two threads at once.
    // Both read current, which changes only after the joins.
    std::thread ta([&] { fromA = onA.Ask("PUT", "/cloud/save", Put(current, Save(2 * race))); });
    std::thread tb([&] { fromB = onB.Ask("PUT", "/cloud/save", Put(current, Save(2 * race + 1))); });
    ta.join();
    tb.join();
    SCOPED_TRACE("race " + std::to_string(race) + ": " + fromA.body + " / " + fromB.body);
    ASSERT_TRUE((fromA.status == 200 && fromB.status == 409) || (fromA.status == 409 && fromB.status == 200));
    // A sends even levels and B odd ones, 6 and 7 in race 3, so the stored save tells who won.
    const Json won = fromA.status == 200 ? Save(2 * race) : Save(2 * race + 1);
    ++current;
    // current has already moved to the winner's version, and the loser's 409 must name that one.
    EXPECT_EQ((fromA.status == 409 ? fromA : fromB).Body()["current"], current);
    EXPECT_EQ(onB.Ask("GET", "/cloud/save").Body()["save"], won);
  }
}

INSTANTIATE_TEST_SUITE_P(OneDatabase, ApiTwoProcessesTest, ::testing::Values(Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& p) { return storetest::EngineName(p.param); });

}  // namespace
