// The group-commit store on both engines: many threads' writes give what they would one at a time,
// a refused or failed write leaves the others of its group alone, a commit that fails fails every
// write of its group and keeps none of them, and reads go on while a group is being committed.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <set>
#include <thread>

#include "StoreEngines.h"
#include "support/FaultVfs.h"

namespace {
using pellumo::api::Account;
using pellumo::api::ApiStore;
using pellumo::api::GroupCommitOptions;
using pellumo::api::SaveVersion;
using pellumo::api::StoreOptions;
using pellumo::api::StoreResult;
using pellumo::api::StoreStatus;
using storetest::Engine;

class GroupCommitTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    db_ = storetest::MakeDb(GetParam());
    ASSERT_EQ(db_->Problem(), "");
    plain_ = db_->Open().store;
    ASSERT_NE(plain_, nullptr);
  }
  void TearDown() override {
    grouped_.reset();
    if (GetParam() == Engine::Sqlite) testsupport::FaultVfs::Get().Clear();
  }

  // The store under test; every group it commits is counted (and `beforeCommit` runs before it).
  void OpenGrouped(int maxWrites, int maxWaitMicros, std::function<void()> beforeCommit = {}) {
    GroupCommitOptions group;
    group.maxWrites = maxWrites;
    group.maxWaitMicros = maxWaitMicros;
    group.readers = 2;
    group.beforeCommit = [this, hook = std::move(beforeCommit)] {
      groups_++;
      if (hook) hook();
    };
    StoreOptions options;
    if (GetParam() == Engine::Sqlite) {
      testsupport::FaultVfs::Get();  // registered before the store names it
      options.sqliteVfs = testsupport::FaultVfs::kName;
    }
    auto opened = pellumo::api::OpenGroupCommitStore(db_->Location(), options, group);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    grouped_ = std::move(opened.store);
  }

  Account NewAccount(const std::string& device) {
    auto r = plain_->CreateAccount(device, 1);
    EXPECT_TRUE(r.Ok()) << r.error;
    return r.value;
  }

  // Runs each call on a thread of its own, all at once; their statuses in order.
  static std::vector<StoreStatus> AllAtOnce(const std::vector<std::function<StoreStatus()>>& calls) {
    std::vector<StoreStatus> out(calls.size(), StoreStatus::Failed);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < calls.size(); ++i) threads.emplace_back([&, i] { out[i] = calls[i](); });
    for (std::thread& t : threads) t.join();
    return out;
  }

  std::unique_ptr<storetest::EngineDb> db_;
  std::unique_ptr<ApiStore> plain_;  // a connection of its own, for checking what is on disk
  std::unique_ptr<ApiStore> grouped_;
  std::atomic<int> groups_{0};
};

// Threads racing on one save version, one device id and one social id, and each writing its own
// account and data: one winner per race, every Ok write there afterwards, in fewer commits than
// writes.
TEST_P(GroupCommitTest, ManyThreadsWritingGetWhatOneAtATimeWould) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 12;
  OpenGrouped(kThreads, 20000);
  Account shared = NewAccount("shared-player");
  std::barrier start(kThreads);
  std::atomic<int> failed{0};
  struct Seen {
    std::vector<StoreStatus> save, device, link;
    std::vector<std::int64_t> versionSeen;
    std::vector<Account> own;
  };
  std::vector<Seen> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        start.arrive_and_wait();
        auto save = grouped_->WriteSave(shared.id, round, "thread " + std::to_string(t), round);
        seen[t].save.push_back(save.status);
        seen[t].versionSeen.push_back(save.value.version);
        auto device = grouped_->CreateAccount("device-" + std::to_string(round), round);
        seen[t].device.push_back(device.status);
        auto own = grouped_->CreateAccount("own-" + std::to_string(t) + "-" + std::to_string(round), round);
        if (!own.Ok()) failed++;
        seen[t].own.push_back(own.value);
        if (!grouped_->SetData(own.value.id, "k", "v" + std::to_string(round)).Ok()) failed++;
        auto link = grouped_->LinkSocial(own.value.id, "fb:" + std::to_string(round));
        seen[t].link.push_back(link.status);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);

  std::set<std::int64_t> ids;
  for (int round = 0; round < kRounds; ++round) {
    int saves = 0, devices = 0, links = 0;
    for (int t = 0; t < kThreads; ++t) {
      saves += seen[t].save[round] == StoreStatus::Ok;
      devices += seen[t].device[round] == StoreStatus::Ok;
      links += seen[t].link[round] == StoreStatus::Ok;
      EXPECT_EQ(seen[t].versionSeen[round], round + 1) << "round " << round << " thread " << t;
      EXPECT_TRUE(seen[t].save[round] == StoreStatus::Ok || seen[t].save[round] == StoreStatus::Conflict);
      EXPECT_TRUE(seen[t].device[round] == StoreStatus::Ok || seen[t].device[round] == StoreStatus::Taken);
      EXPECT_TRUE(seen[t].link[round] == StoreStatus::Ok || seen[t].link[round] == StoreStatus::Taken);
      ids.insert(seen[t].own[round].id);
    }
    EXPECT_EQ(saves, 1) << "round " << round;
    EXPECT_EQ(devices, 1) << "round " << round;
    EXPECT_EQ(links, 1) << "round " << round;
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kRounds));
  const int writes = kThreads * kRounds * 5;
  EXPECT_LE(groups_.load(), writes / 2) << "the writes were not grouped";

  // Everything acknowledged is in the database, seen from a connection opened afresh.
  grouped_.reset();
  plain_ = db_->Open().store;
  ASSERT_NE(plain_, nullptr);
  auto current = plain_->ReadSave(shared.id, std::nullopt);
  ASSERT_TRUE(current.Ok()) << current.error;
  EXPECT_EQ(current.value.version.version, kRounds);
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      const Account& own = seen[t].own[round];
      auto found = plain_->FindByDevice(own.deviceId);
      ASSERT_TRUE(found.Ok()) << own.deviceId;
      EXPECT_EQ(found.value.id, own.id);
      EXPECT_EQ(found.value.socialId, seen[t].link[round] == StoreStatus::Ok ? "fb:" + std::to_string(round) : "");
      auto data = plain_->GetData(own.id, "k");
      ASSERT_TRUE(data.Ok()) << data.error;
      EXPECT_EQ(data.value, "v" + std::to_string(round));
    }
  }
}

// One group of five: a save that wins, a stale one, a device id already held, a link for no
// account, and a save whose second statement fails after its first changed the account. Each gets
// its own answer; the failed one leaves nothing behind and the others stand.
TEST_P(GroupCommitTest, ARefusedOrFailedWriteInAGroupLeavesTheOthersAlone) {
  constexpr int kWrites = 5;
  OpenGrouped(kWrites, 10'000'000);
  Account winner = NewAccount("winner");
  Account stale = NewAccount("stale");
  Account broken = NewAccount("broken");
  ASSERT_TRUE(plain_->WriteSave(stale.id, 0, "first", 1).Ok());
  // A version-1 row the account does not know of: claiming version 1 works, storing it fails.
  ASSERT_EQ(db_->Exec("INSERT INTO saves (account_id, version, saved_at, size, body) VALUES (" +
                      std::to_string(broken.id) + ", 1, 0, 0, 'x')"),
            "");

  StoreResult<SaveVersion> staleResult;
  StoreResult<SaveVersion> brokenResult;
  std::vector<StoreStatus> got = AllAtOnce({
      [&] { return grouped_->WriteSave(winner.id, 0, "won", 5).status; },
      [&] { return (staleResult = grouped_->WriteSave(stale.id, 0, "late", 5)).status; },
      [&] { return grouped_->CreateAccount("winner", 5).status; },
      [&] { return grouped_->LinkSocial(broken.id + 100, "fb:nobody").status; },
      [&] { return (brokenResult = grouped_->WriteSave(broken.id, 0, "lost", 5)).status; },
  });
  EXPECT_EQ(groups_.load(), 1);
  EXPECT_EQ(got, (std::vector<StoreStatus>{StoreStatus::Ok, StoreStatus::Conflict, StoreStatus::Taken,
                                           StoreStatus::NotFound, StoreStatus::Failed}));
  EXPECT_EQ(staleResult.value.version, 1);
  EXPECT_FALSE(brokenResult.error.empty());

  auto won = plain_->ReadSave(winner.id, std::nullopt);
  ASSERT_TRUE(won.Ok()) << won.error;
  EXPECT_EQ(won.value.body, "won");
  // The failed save's claim of version 1 was undone with it.
  EXPECT_EQ(db_->QueryOne("SELECT save_version FROM accounts WHERE id = " + std::to_string(broken.id)), "0");
  EXPECT_EQ(plain_->ReadSave(stale.id, std::nullopt).value.body, "first");
}

// The database fails the group's commit (SQLite: the disk refuses the log's writes; PostgreSQL:
// the writer's backend is killed): every write of the group is Failed, none is kept, and the
// store's next write works.
TEST_P(GroupCommitTest, AFailedCommitFailsEveryWriteOfItsGroupAndKeepsNone) {
  constexpr int kWrites = 4;
  Account saver = NewAccount("saver");
  bool cut = false;
  OpenGrouped(kWrites, 10'000'000, [&] {
    if (cut) return;
    cut = true;
    if (GetParam() == Engine::Sqlite) {
      testsupport::FaultVfs::Get().Arm({testsupport::FaultVfs::Op::Write, 1, true});
    } else {
      // The one connection of this test that is inside a transaction: the writer's.
      EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM pg_stat_activity WHERE CASE WHEN application_name ="
                              " current_schema() AND state LIKE 'idle in transaction%' THEN"
                              " pg_terminate_backend(pid) ELSE false END"),
                "1");
    }
  });
  std::vector<StoreResult<Account>> made(3);
  std::vector<StoreStatus> got = AllAtOnce({
      [&] { return (made[0] = grouped_->CreateAccount("new-0", 1)).status; },
      [&] { return (made[1] = grouped_->CreateAccount("new-1", 1)).status; },
      [&] { return (made[2] = grouped_->CreateAccount("saver", 1)).status; },
      [&] { return grouped_->WriteSave(saver.id, 0, "never", 1).status; },
  });
  if (GetParam() == Engine::Sqlite) testsupport::FaultVfs::Get().Clear();
  EXPECT_EQ(groups_.load(), 1);
  EXPECT_EQ(got, std::vector<StoreStatus>(kWrites, StoreStatus::Failed));
  for (const auto& m : made) EXPECT_FALSE(m.error.empty());

  auto fresh = db_->Open().store;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->FindByDevice("new-0").status, StoreStatus::NotFound);
  EXPECT_EQ(fresh->FindByDevice("new-1").status, StoreStatus::NotFound);
  EXPECT_EQ(fresh->ReadSave(saver.id, std::nullopt).status, StoreStatus::NotFound);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM accounts"), "1");

  // The same store's writer goes on (on PostgreSQL, on a connection opened again).
  got = AllAtOnce({
      [&] { return grouped_->CreateAccount("new-0", 2).status; },
      [&] { return grouped_->CreateAccount("new-1", 2).status; },
      [&] { return grouped_->CreateAccount("new-2", 2).status; },
      [&] { return grouped_->WriteSave(saver.id, 0, "kept", 2).status; },
  });
  EXPECT_EQ(groups_.load(), 2);
  EXPECT_EQ(got, std::vector<StoreStatus>(kWrites, StoreStatus::Ok));
  EXPECT_EQ(fresh->ReadSave(saver.id, std::nullopt).value.body, "kept");
  EXPECT_EQ(fresh->FindByDevice("new-1").status, StoreStatus::Ok);
}

// A read while a group waits to commit is answered, from what was committed before the group.
TEST_P(GroupCommitTest, ReadsGoOnWhileAGroupCommitsAndSeeOnlyCommittedWrites) {
  Account old = NewAccount("old");
  ASSERT_TRUE(plain_->SetData(old.id, "k", "before").Ok());
  StoreStatus oldSeen = StoreStatus::Failed, newSeen = StoreStatus::Failed;
  std::string dataSeen;
  OpenGrouped(2, 10'000'000, [&] {
    oldSeen = grouped_->FindByDevice("old").status;
    newSeen = grouped_->FindByDevice("new").status;
    dataSeen = grouped_->GetData(old.id, "k").value;
  });
  std::vector<StoreStatus> got = AllAtOnce({
      [&] { return grouped_->CreateAccount("new", 1).status; },
      [&] { return grouped_->SetData(old.id, "k", "after").status; },
  });
  EXPECT_EQ(got, std::vector<StoreStatus>(2, StoreStatus::Ok));
  EXPECT_EQ(oldSeen, StoreStatus::Ok);
  EXPECT_EQ(newSeen, StoreStatus::NotFound);
  EXPECT_EQ(dataSeen, "before");
  // Once a write has returned, every read sees it.
  EXPECT_EQ(grouped_->FindByDevice("new").status, StoreStatus::Ok);
  EXPECT_EQ(grouped_->GetData(old.id, "k").value, "after");
}

INSTANTIATE_TEST_SUITE_P(Engines, GroupCommitTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& p) { return storetest::EngineName(p.param); });

}  // namespace
