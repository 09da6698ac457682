// The API server's store, every case on both engines (a SQLite file, and a schema in the throwaway
// PostgreSQL cluster ctest runs): accounts and social links, player data, the versioned cloud save
// with its conflicts and kept versions, the schema's migrations, and writers racing on one version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <limits>
#include <thread>

#include "StoreEngines.h"

namespace {
using pellumo::api::Account;
using pellumo::api::ApiStore;
using pellumo::api::OpenedStore;
using pellumo::api::SaveVersion;
using pellumo::api::StoreOptions;
using pellumo::api::StoreStatus;
using storetest::Engine;
using ::testing::HasSubstr;

const char* StatusName(StoreStatus s) {
  switch (s) {
    case StoreStatus::Ok:
      return "Ok";
    case StoreStatus::NotFound:
      return "NotFound";
    case StoreStatus::Taken:
      return "Taken";
    case StoreStatus::Conflict:
      return "Conflict";
    case StoreStatus::Failed:
      return "Failed";
  }
  return "?";
}

class ApiStoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    db_ = storetest::MakeDb(GetParam());
    ASSERT_EQ(db_->Problem(), "");
    store_ = OpenOrFail();
    ASSERT_NE(store_, nullptr);
  }

  std::unique_ptr<ApiStore> OpenOrFail(const StoreOptions& options = {}) {
    OpenedStore opened = db_->Open(options);
    EXPECT_NE(opened.store, nullptr) << opened.error;
    return std::move(opened.store);
  }

  Account NewAccount(const std::string& device, std::int64_t now = 1000) {
    auto r = store_->CreateAccount(device, now);
    EXPECT_TRUE(r.Ok()) << StatusName(r.status) << " " << r.error;
    return r.value;
  }

  std::unique_ptr<storetest::EngineDb> db_;
  std::unique_ptr<ApiStore> store_;
};

TEST_P(ApiStoreTest, AccountsAreFoundByDeviceAndSocialIdAndAHeldIdIsRefused) {
  Account a = NewAccount("device-a", 1700000000);
  Account b = NewAccount("device-b");
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(store_->CreateAccount("device-a", 5).status, StoreStatus::Taken);

  auto found = store_->FindByDevice("device-a");
  ASSERT_TRUE(found.Ok()) << found.error;
  EXPECT_EQ(found.value.id, a.id);
  EXPECT_EQ(found.value.createdAt, 1700000000);
  EXPECT_EQ(found.value.socialId, "");
  EXPECT_EQ(store_->FindByDevice("device-c").status, StoreStatus::NotFound);
  EXPECT_EQ(store_->FindBySocial("fb:1").status, StoreStatus::NotFound);

  struct Link {
    pellumo::api::AccountId account;
    const char* socialId;
    StoreStatus expected;
  };
  const Link links[] = {
      {a.id, "fb:1", StoreStatus::Ok},        // first link
      {a.id, "fb:1", StoreStatus::Ok},        // the same again
      {b.id, "fb:1", StoreStatus::Taken},     // held by another account
      {a.id, "fb:2", StoreStatus::Conflict},  // the account is linked to another id
      {b.id + a.id + 100, "fb:3", StoreStatus::NotFound},
      {b.id, "fb:2", StoreStatus::Ok},
  };
  for (const Link& l : links) {
    auto r = store_->LinkSocial(l.account, l.socialId);
    EXPECT_EQ(r.status, l.expected) << l.account << " " << l.socialId << ": " << StatusName(r.status) << " " << r.error;
    if (r.Ok()) {
      EXPECT_EQ(r.value.socialId, l.socialId);
    }
  }

  // What was linked is kept, across a reopen, and what was refused changed nothing.
  store_ = OpenOrFail();
  ASSERT_NE(store_, nullptr);
  auto one = store_->FindBySocial("fb:1");
  ASSERT_TRUE(one.Ok()) << one.error;
  EXPECT_EQ(one.value.id, a.id);
  EXPECT_EQ(one.value.deviceId, "device-a");
  auto two = store_->FindBySocial("fb:2");
  ASSERT_TRUE(two.Ok()) << two.error;
  EXPECT_EQ(two.value.id, b.id);
  EXPECT_EQ(store_->FindByDevice("device-a").value.socialId, "fb:1");
}

TEST_P(ApiStoreTest, PlayerDataIsKeptPerAccountAndKeyByteForByte) {
  Account a = NewAccount("device-a");
  Account b = NewAccount("device-b");
  EXPECT_EQ(store_->GetData(a.id, "coins").status, StoreStatus::NotFound);

  const std::string binary("\0\xff\xfe{\"x\":1}\n", 11);
  struct Set {
    pellumo::api::AccountId account;
    std::string key, value;
  };
  const Set sets[] = {
      {a.id, "coins", "10"}, {b.id, "coins", "99"}, {a.id, "coins", "25"}, {a.id, "blob", binary}, {a.id, "empty", ""},
  };
  for (const Set& s : sets) {
    auto r = store_->SetData(s.account, s.key, s.value);
    EXPECT_TRUE(r.Ok()) << s.key << ": " << StatusName(r.status) << " " << r.error;
  }
  EXPECT_EQ(store_->SetData(a.id + b.id + 100, "coins", "1").status, StoreStatus::NotFound);

  store_ = OpenOrFail();
  ASSERT_NE(store_, nullptr);
  struct Get {
    pellumo::api::AccountId account;
    std::string key, value;
  };
  const Get gets[] = {{a.id, "coins", "25"}, {b.id, "coins", "99"}, {a.id, "blob", binary}, {a.id, "empty", ""}};
  for (const Get& g : gets) {
    auto r = store_->GetData(g.account, g.key);
    ASSERT_TRUE(r.Ok()) << g.key << ": " << StatusName(r.status) << " " << r.error;
    EXPECT_EQ(r.value, g.value) << g.key;
  }
  EXPECT_EQ(store_->GetData(b.id, "blob").status, StoreStatus::NotFound);
}

TEST_P(ApiStoreTest, ASaveWriteNamesItsBaseAndAStaleOneIsRefusedWithTheCurrentVersion) {
  Account a = NewAccount("device-a");
  Account b = NewAccount("device-b");
  EXPECT_EQ(store_->ReadSave(a.id, std::nullopt).status, StoreStatus::NotFound);
  auto none = store_->ListSaves(a.id);
  ASSERT_TRUE(none.Ok()) << none.error;
  EXPECT_TRUE(none.value.empty());

  struct Write {
    pellumo::api::AccountId account;
    std::int64_t basedOn;
    std::string body;
    std::int64_t now;
    StoreStatus expected;
    std::int64_t version;  // Ok: the new version; Conflict: the current one
  };
  const Write writes[] = {
      {a.id, 3, "{}", 10, StoreStatus::Conflict, 0},              // nothing stored yet: the base is 0
      {a.id, 0, "{\"v\":1}", 100, StoreStatus::Ok, 1},            // the first save
      {a.id, 0, "{\"fresh\":1}", 110, StoreStatus::Conflict, 1},  // a fresh install's empty save
      {a.id, 1, "{\"v\":2}", 200, StoreStatus::Ok, 2},            // on the current version
      {a.id, 1, "{\"stale\":1}", 210, StoreStatus::Conflict, 2},  // stale
      {a.id, 7, "{\"ahead\":1}", 220, StoreStatus::Conflict, 2},  // a version that never was
      {b.id, 0, "{\"b\":1}", 300, StoreStatus::Ok, 1},
      {a.id, -1, "{\"neg\":1}", 230, StoreStatus::Conflict, 2},  // bases no save can have
      {a.id, std::numeric_limits<std::int64_t>::max(), "{}", 240, StoreStatus::Conflict,
       2},  // another player's count is its own
      {a.id + b.id + 100, 0, "{}", 1, StoreStatus::NotFound, 0},
  };
  for (const Write& w : writes) {
    auto r = store_->WriteSave(w.account, w.basedOn, w.body, w.now);
    EXPECT_EQ(r.status, w.expected) << w.body << ": " << StatusName(r.status) << " " << r.error;
    if (r.status == StoreStatus::Ok || r.status == StoreStatus::Conflict) {
      EXPECT_EQ(r.value.version, w.version) << w.body;
    }
  }
  // The conflict hands back the current version whole, for the client to merge with.
  auto stale = store_->WriteSave(a.id, 1, "{}", 400);
  ASSERT_EQ(stale.status, StoreStatus::Conflict);
  EXPECT_EQ(stale.value.savedAt, 200);
  EXPECT_EQ(stale.value.size, 7);

  store_ = OpenOrFail();
  ASSERT_NE(store_, nullptr);
  auto current = store_->ReadSave(a.id, std::nullopt);
  ASSERT_TRUE(current.Ok()) << current.error;
  EXPECT_EQ(current.value.body, "{\"v\":2}");
  EXPECT_EQ(current.value.version.version, 2);
  auto first = store_->ReadSave(a.id, 1);
  ASSERT_TRUE(first.Ok()) << first.error;
  EXPECT_EQ(first.value.body, "{\"v\":1}");
  EXPECT_EQ(store_->ReadSave(a.id, 3).status, StoreStatus::NotFound);
  EXPECT_EQ(store_->ReadSave(b.id, std::nullopt).value.body, "{\"b\":1}");

  auto list = store_->ListSaves(a.id);
  ASSERT_TRUE(list.Ok()) << list.error;
  ASSERT_EQ(list.value.size(), 2u);
  EXPECT_EQ(list.value[0].version, 2);
  EXPECT_EQ(list.value[0].savedAt, 200);
  EXPECT_EQ(list.value[0].size, 7);
  EXPECT_EQ(list.value[1].version, 1);
  EXPECT_EQ(list.value[1].savedAt, 100);
}

TEST_P(ApiStoreTest, OnlyTheNewestVersionsAreKept) {
  StoreOptions keepThree;
  keepThree.keepVersions = 3;
  store_ = OpenOrFail(keepThree);
  ASSERT_NE(store_, nullptr);
  Account a = NewAccount("device-a");
  Account b = NewAccount("device-b");
  ASSERT_TRUE(store_->WriteSave(b.id, 0, "b1", 1).Ok());
  for (std::int64_t v = 0; v < 5; ++v) {
    auto r = store_->WriteSave(a.id, v, std::string(static_cast<size_t>(v + 1), 'x'), 100 + v);
    ASSERT_TRUE(r.Ok()) << r.error;
  }
  auto list = store_->ListSaves(a.id);
  ASSERT_TRUE(list.Ok()) << list.error;
  std::vector<std::int64_t> versions, sizes;
  for (const SaveVersion& s : list.value) {
    versions.push_back(s.version);
    sizes.push_back(s.size);
  }
  EXPECT_EQ(versions, (std::vector<std::int64_t>{5, 4, 3}));
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{5, 4, 3}));
  EXPECT_EQ(store_->ReadSave(a.id, 2).status, StoreStatus::NotFound);
  EXPECT_EQ(store_->ReadSave(a.id, 3).value.body, "xxx");
  // Another player's versions are not counted against this one's.
  EXPECT_EQ(store_->ListSaves(b.id).value.size(), 1u);
  // Gone from the database, not only from the list.
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM saves"), "4");
}

TEST_P(ApiStoreTest, MigrationsRunOnceAndAStoreFromANewerServerIsRefused) {
  // A fresh store is at the current version.
  EXPECT_EQ(db_->QueryOne("SELECT version FROM schema_version"), std::to_string(pellumo::api::kStoreSchemaVersion));
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM schema_version"), "1");
  Account a = NewAccount("device-a");
  store_.reset();

  // One at the current version is left alone: the version, not the tables, says what runs.
  ASSERT_EQ(db_->Exec("DROP TABLE player_data"), "");
  store_ = OpenOrFail();
  ASSERT_NE(store_, nullptr);
  EXPECT_EQ(store_->FindByDevice("device-a").value.id, a.id);
  EXPECT_THAT(db_->QueryOne("SELECT count(*) FROM player_data"), HasSubstr("<error"));
  store_.reset();

  // One from a newer server is refused, saying so, and not touched.
  ASSERT_EQ(db_->Exec("UPDATE schema_version SET version = 99"), "");
  OpenedStore newer = db_->Open();
  EXPECT_EQ(newer.store, nullptr);
  EXPECT_THAT(newer.error, HasSubstr("version 99, newer than this server's"));
  EXPECT_EQ(db_->QueryOne("SELECT version FROM schema_version"), "99");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM accounts"), "1");
}

TEST_P(ApiStoreTest, AMigrationThatFailsLeavesNothingHalfDone) {
  // A database whose tables clash with the schema's: the step fails and the whole start rolls back.
  auto clash = storetest::MakeDb(GetParam());
  ASSERT_EQ(clash->Problem(), "");
  ASSERT_EQ(clash->Exec("CREATE TABLE saves (x INTEGER)"), "");
  OpenedStore opened = clash->Open();
  EXPECT_EQ(opened.store, nullptr);
  EXPECT_THAT(opened.error, HasSubstr("migrating the schema to version 1"));
  EXPECT_THAT(clash->QueryOne("SELECT count(*) FROM accounts"), HasSubstr("<error"));
  EXPECT_THAT(clash->QueryOne("SELECT count(*) FROM schema_version"), HasSubstr("<error"));
}

// Writers on their own connections, started together on the same base version: one wins each
// round, the others are refused with the winner's version, and the stored history has no gap.
TEST_P(ApiStoreTest, OfWritersRacingOnOneVersionExactlyOneWins) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 25;
  std::vector<std::unique_ptr<ApiStore>> stores;
  for (int i = 0; i < kWriters; ++i) {
    stores.push_back(OpenOrFail());
    ASSERT_NE(stores.back(), nullptr);
  }
  Account a = NewAccount("device-a");
  std::barrier start(kWriters);
  std::atomic<int> failures{0};
  std::vector<std::vector<StoreStatus>> seen(kWriters);
  std::vector<std::vector<std::int64_t>> versions(kWriters);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        start.arrive_and_wait();
        auto r = stores[w]->WriteSave(a.id, round, "writer " + std::to_string(w), round);
        if (r.status == StoreStatus::Failed) failures++;
        seen[w].push_back(r.status);
        versions[w].push_back(r.value.version);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  for (int round = 0; round < kRounds; ++round) {
    int wins = 0;
    for (int w = 0; w < kWriters; ++w) {
      if (seen[w][round] == StoreStatus::Ok) wins++;
      EXPECT_EQ(versions[w][round], round + 1)
          << "round " << round << " writer " << w << " " << StatusName(seen[w][round]);
    }
    EXPECT_EQ(wins, 1) << "round " << round;
  }
  auto list = store_->ListSaves(a.id);
  ASSERT_TRUE(list.Ok()) << list.error;
  ASSERT_EQ(list.value.size(), 10u);
  EXPECT_EQ(list.value.front().version, kRounds);
  EXPECT_EQ(list.value.back().version, kRounds - 9);
}

// Two devices signing in and linking at once: one account per device id, one per social id.
TEST_P(ApiStoreTest, RacingSignInsAndLinksGiveEachIdOneAccount) {
  constexpr int kRacers = 4;
  std::vector<std::unique_ptr<ApiStore>> stores;
  for (int i = 0; i < kRacers; ++i) {
    stores.push_back(OpenOrFail());
    ASSERT_NE(stores.back(), nullptr);
  }
  std::vector<Account> own;
  for (int i = 0; i < kRacers; ++i) own.push_back(NewAccount("device-" + std::to_string(i)));
  std::barrier start(kRacers);
  std::vector<StoreStatus> created(kRacers), linked(kRacers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRacers; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      created[i] = stores[i]->CreateAccount("shared-device", 1).status;
      start.arrive_and_wait();
      linked[i] = stores[i]->LinkSocial(own[i].id, "fb:shared").status;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::count(created.begin(), created.end(), StoreStatus::Ok), 1);
  EXPECT_EQ(std::count(created.begin(), created.end(), StoreStatus::Taken), kRacers - 1);
  EXPECT_EQ(std::count(linked.begin(), linked.end(), StoreStatus::Ok), 1);
  EXPECT_EQ(std::count(linked.begin(), linked.end(), StoreStatus::Taken), kRacers - 1);
  auto holder = store_->FindBySocial("fb:shared");
  ASSERT_TRUE(holder.Ok()) << holder.error;
  int winner = static_cast<int>(std::find(linked.begin(), linked.end(), StoreStatus::Ok) - linked.begin());
  EXPECT_EQ(holder.value.id, own[winner].id);
}

INSTANTIATE_TEST_SUITE_P(Engines, ApiStoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& p) { return storetest::EngineName(p.param); });

// A store whose database connection was cut (the database restarted, an idle connection dropped)
// opens it again for the next call; what the cut call was doing is all or nothing.
class ApiStorePostgresTest : public ApiStoreTest {};

TEST_P(ApiStorePostgresTest, ACutConnectionIsOpenedAgainForTheNextCall) {
  Account a = NewAccount("device-a");
  ASSERT_TRUE(store_->WriteSave(a.id, 0, "one", 1).Ok());
  // This test's one connection (its schema names it) is ended by the database; CASE, as the order
  // of an AND's terms is the planner's, and the other tests' connections must be left alone.
  ASSERT_EQ(db_->QueryOne("SELECT count(*) FROM pg_stat_activity WHERE CASE WHEN application_name = current_schema()"
                          " THEN pg_terminate_backend(pid) ELSE false END"),
            "1");

  // The call that meets the cut connection fails; the ones after it work.
  auto cut = store_->WriteSave(a.id, 1, "two", 2);
  if (!cut.Ok()) {
    EXPECT_EQ(cut.status, StoreStatus::Failed);
    cut = store_->WriteSave(a.id, 1, "two", 2);
  }
  ASSERT_TRUE(cut.Ok()) << StatusName(cut.status) << " " << cut.error;
  auto current = store_->ReadSave(a.id, std::nullopt);
  ASSERT_TRUE(current.Ok()) << current.error;
  EXPECT_EQ(current.value.body, "two");
  EXPECT_EQ(current.value.version.version, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ApiStorePostgresTest, ::testing::Values(Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& p) { return storetest::EngineName(p.param); });

TEST(ApiStoreOpen, WhatCannotBeOpenedSaysWhy) {
  testsupport::TempDir dir;
  auto missing = pellumo::api::OpenStore("sqlite:" + dir.File("no/such/folder/api.sqlite"));
  EXPECT_EQ(missing.store, nullptr);
  EXPECT_THAT(missing.error, HasSubstr("no/such/folder/api.sqlite"));
  auto noServer = pellumo::api::OpenStore("postgresql:host=" + dir.Path().string() + " user=nobody");
  EXPECT_EQ(noServer.store, nullptr);
  EXPECT_THAT(noServer.error, HasSubstr("connecting to PostgreSQL"));
  StoreOptions keepNone;
  keepNone.keepVersions = 0;
  EXPECT_EQ(pellumo::api::OpenStore(dir.File("api.sqlite"), keepNone).store, nullptr);
  // A plain path is a SQLite file.
  EXPECT_NE(pellumo::api::OpenStore(dir.File("api.sqlite")).store, nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.File("api.sqlite")));
}

}  // namespace

// What the server says of its store when it cannot open it goes to the operator's terminal and
// logs: a PostgreSQL password never does, however it was written.
TEST(ApiStoreOpen, ALocationIsShownWithoutItsPassword) {
  struct Case {
    const char* location;
    const char* shown;  // a part that must still be there
  };
  const Case cases[] = {
      {"postgresql://api:s3cr3t-pw@db.example:5433/players", "host=db.example"},
      {"postgres://api:s3cr3t-pw@db.example/players?sslmode=require", "sslmode=require"},
      {"postgresql:host=/run/pg dbname=players user=api password=s3cr3t-pw", "dbname=players"},
      {"postgresql:host=/run/pg password='s3cr3t-pw with space'", "host=/run/pg"},
      {"postgresql://api:s3cr3t-pw@[bad", "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const std::string shown = pellumo::api::StoreLocationForLog(c.location);
    EXPECT_EQ(shown.find("s3cr3t"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
  EXPECT_EQ(pellumo::api::StoreLocationForLog("sqlite:/var/lib/pellumo/players.sqlite"),
            "sqlite:/var/lib/pellumo/players.sqlite");
}
