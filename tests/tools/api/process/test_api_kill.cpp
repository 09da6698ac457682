// The pellumo-api program killed with SIGKILL while players write cloud saves as fast as they can,
// then started again on the same store: every write it acknowledged is there, on both engines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "../store/StoreEngines.h"
#include "ApiProcess.h"

namespace {
using apiprocess::ApiProcess;
using apiprocess::Client;
using apiprocess::Json;
using apiprocess::Reply;
using storetest::Engine;

constexpr int kWriters = 6;
constexpr int kRounds = 6;
constexpr int kKeptVersions = 10;  // the server's default

// One player written by one thread: what the server acknowledged, and the write it was in the
// middle of when it died (which may or may not have been kept).
struct Player {
  explicit Player(const std::string& base) : client(base) {}
  Client client;
  std::map<int64_t, Json> acked;  // version -> the save acknowledged for it
  int64_t current = 0;            // the version the next write is based on
  std::optional<Json> cut;        // sent, never answered
  std::string failure;            // an answer no write should get
  int64_t writes = 0;
};

Json MakeSave(int writer, int64_t n) {
  Json packs = Json::array();
  for (int p = 0; p < 8; ++p) {
    packs.push_back({{"packId", p}, {"answered", Json::array({n % 20, (n + p) % 20})}, {"finished", n % 7 == p}});
  }
  return {{"userData", {{"coinsEarned", {{"dev-" + std::to_string(writer), n * 3}}}, {"level", n}}},
          {"packWrapper", {{"packs", packs}}},
          {"stickerWrapper", {{"stickers", Json::array({n})}}}};
}

// Writes until the server stops answering; each acknowledged version is remembered with its save.
void WriteUntilCut(Player* p, int writer, const std::atomic<bool>* stop, std::atomic<int>* acks,
                   std::atomic<int>* ended) {
  struct Ended {
    std::atomic<int>* count;
    ~Ended() { count->fetch_add(1); }
  } ended_{ended};
  p->cut.reset();
  while (!stop->load()) {
    Json save = MakeSave(writer, ++p->writes);
    Reply r = p->client.Ask("PUT", "/cloud/save", Json{{"basedOn", p->current}, {"save", save}}.dump());
    if (!r.answered) {
      p->cut = std::move(save);
      return;
    }
    if (r.status == 429) {
      // The player's own request limit: not written; the same write again after a pause.
      --p->writes;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    Json body = r.Body();
    if (r.status != 200 || !body.is_object() || !body.contains("version") || body["version"] != Json(p->current + 1)) {
      p->failure =
          "PUT /cloud/save based on " + std::to_string(p->current) + ": " + std::to_string(r.status) + " " + r.body;
      return;
    }
    p->current = body["version"].get<int64_t>();
    p->acked[p->current] = std::move(save);
    acks->fetch_add(1);
  }
}

// After a restart: the current version is the last acknowledged or the one cut short, its save the
// one sent for it, and every acknowledged version still kept reads back as it was sent.
void CheckKept(Player* p, int round, int writer) {
  SCOPED_TRACE("round " + std::to_string(round) + ", writer " + std::to_string(writer));
  const int64_t lastAcked = p->acked.empty() ? 0 : p->acked.rbegin()->first;
  Reply now = p->client.Ask("GET", "/cloud/save");
  ASSERT_EQ(now.status, 200) << now.body;
  Json doc = now.Body();
  const int64_t current = doc.value("version", int64_t{-1});
  ASSERT_GE(current, lastAcked) << "an acknowledged write was lost";
  ASSERT_LE(current, lastAcked + (p->cut ? 1 : 0)) << "a version no one wrote";
  EXPECT_EQ(doc["save"], current == lastAcked ? p->acked[lastAcked] : *p->cut);
  if (current > lastAcked) p->acked[current] = *p->cut;  // kept after all: from now on, acknowledged

  Reply list = p->client.Ask("GET", "/cloud/saves");
  ASSERT_EQ(list.status, 200) << list.body;
  Json listed = list.Body();
  EXPECT_EQ(listed["current"], current);
  std::vector<int64_t> versions;
  for (const Json& v : listed["versions"]) versions.push_back(v["version"].get<int64_t>());
  std::vector<int64_t> expected;
  for (int64_t v = current; v > std::max<int64_t>(0, current - kKeptVersions); --v) expected.push_back(v);
  EXPECT_EQ(versions, expected) << list.body;
  for (int64_t v : versions) {
    Reply one = p->client.Ask("GET", "/cloud/save/" + std::to_string(v));
    ASSERT_EQ(one.status, 200) << "version " << v << ": " << one.body;
    EXPECT_EQ(one.Body()["save"], p->acked.at(v)) << "version " << v;
  }
  p->current = current;
}

class ApiKillTest : public ::testing::TestWithParam<Engine> {};

TEST_P(ApiKillTest, SigkillMidWriteLosesNoAcknowledgedSave) {
  auto db = storetest::MakeDb(GetParam());
  ASSERT_EQ(db->Problem(), "");
  apiprocess::KeysFile keys;
  auto server = std::make_unique<ApiProcess>(db->Location(), keys.Path());
  ASSERT_TRUE(server->Serving());

  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < kWriters; ++i) {
    players.push_back(std::make_unique<Player>(server->Base()));
    ASSERT_NE(players.back()->client.SignIn("kill-device-" + std::to_string(i)), "");
  }
  std::mt19937 random(20270103);
  int cutWrites = 0;
  for (int round = 1; round <= kRounds; ++round) {
    std::atomic<bool> stop{false};
    std::atomic<int> acks{0};
    std::atomic<int> ended{0};
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int i = 0; i < kWriters; ++i) writers.emplace_back(WriteUntilCut, players[i].get(), i, &stop, &acks, &ended);
    // Killed at a different point of the stream each round, once writes are flowing.
    const int killAt = 30 + static_cast<int>(random() % 250);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (acks.load() < killAt && ended.load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    server->Kill();
    stop = true;
    for (auto& t : writers) t.join();
    for (int i = 0; i < kWriters; ++i) ASSERT_EQ(players[i]->failure, "") << "writer " << i;
    ASSERT_GE(acks.load(), killAt) << "the writes did not flow before the kill";

    server = std::make_unique<ApiProcess>(db->Location(), keys.Path());
    ASSERT_TRUE(server->Serving()) << "round " << round << ": the server did not start again on its store";
    for (int i = 0; i < kWriters; ++i) {
      Player* p = players[i].get();
      cutWrites += p->cut ? 1 : 0;
      p->client.SetBase(server->Base());
      CheckKept(p, round, i);
      if (HasFatalFailure()) return;
    }
  }
  // The kills came while writes were on the wire, or the test showed nothing.
  EXPECT_GT(cutWrites, 0);
  EXPECT_EQ(server->Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ApiKillTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& p) { return storetest::EngineName(p.param); });

}  // namespace
