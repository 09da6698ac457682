/*
 * Subscribes handlers to the static game events, raises them and compares what was heard, in
 * order, with what is expected. The subscriptions are shared by the whole process, so the fixture
 * clears them before and after each test. Most handlers append a line to the fixture's log, which
 * shows both who ran and when. The tests also cover changes made during a raise and from several
 * threads at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/GameEvents.h"

namespace {

// A free function has no object to carry the log, so SetUp points this at the current test's. It
// dangles once that test is over, which is harmless while TearDown clears the subscriptions.
std::vector<std::string>* g_calls = nullptr;
void FreeHandler(int coin) { g_calls->push_back("free:" + std::to_string(coin)); }

// Listeners share one log by reference, so the order across them is kept.
struct Listener {
  std::string name;
  std::vector<std::string>& calls;
  void OnAddCoin(int coin) { calls.push_back(name + ":" + std::to_string(coin)); }
  void OnWrongAnswer() { calls.push_back(name + ":wrong"); }
  // Each call builds a new handler, equal to the earlier ones from the same object, which is how a
  // removal finds its subscription. It holds the plain address: the listener must stay alive and
  // in place while events are raised.
  GameEvents::onAddCoinsEventHandler Handler() {
    return GameEvents::onAddCoinsEventHandler::Bind<&Listener::OnAddCoin>(this);
  }
};

class GameEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameEvents::ClearAll();
    g_calls = &calls;
  }
  void TearDown() override { GameEvents::ClearAll(); }
  std::vector<std::string> calls;
};

TEST_F(GameEventsTest, HandlersRunInSubscriptionOrderAndTwiceWhenAddedTwice) {
  Listener a{"a", calls}, b{"b", calls};
  GameEvents::add_onAddCoinsEvent(a.Handler());
  GameEvents::add_onAddCoinsEvent(GameEvents::onAddCoinsEventHandler::Bind<&FreeHandler>());
  GameEvents::add_onAddCoinsEvent(b.Handler());
  GameEvents::add_onAddCoinsEvent(a.Handler());
  GameEvents::OnAddCoins(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:5", "free:5", "b:5", "a:5"}));
}

TEST_F(GameEventsTest, RemoveTakesOneRegistrationAway) {
  Listener a{"a", calls}, b{"b", calls};
  GameEvents::add_onAddCoinsEvent(a.Handler());
  GameEvents::add_onAddCoinsEvent(b.Handler());
  GameEvents::add_onAddCoinsEvent(a.Handler());
  // Of a, b, a the later a goes: taking the first would leave b before a in the next raise.
  GameEvents::remove_onAddCoinsEvent(a.Handler());
  GameEvents::OnAddCoins(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1"}));
  calls.clear();
  GameEvents::remove_onAddCoinsEvent(a.Handler());
  GameEvents::remove_onAddCoinsEvent(a.Handler());  // not subscribed any more: nothing happens
  GameEvents::OnAddCoins(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"b:2"}));
  // The same method on another object is another handler.
  Listener c{"c", calls};
  // Nothing matches, so b's registration is the one left.
  GameEvents::remove_onAddCoinsEvent(c.Handler());
  EXPECT_EQ(GameEvents::onAddCoinsEventCount(), 1u);
}

TEST_F(GameEventsTest, RaisingWithoutSubscribersDoesNothing) {
  // Nobody listens to "wrong answer" any more; a subscriber of another event hears nothing.
  Listener a{"a", calls};
  const auto wrong = GameEvents::onWrongAnswerEventHandler::Bind<&Listener::OnWrongAnswer>(&a);
  GameEvents::add_onAddCoinsEvent(a.Handler());
  GameEvents::add_onWrongAnswerEvent(wrong);
  GameEvents::remove_onWrongAnswerEvent(wrong);
  ASSERT_EQ(GameEvents::onWrongAnswerEventCount(), 0u);
  GameEvents::OnWrongAnswer();
  // With no subscriber the null node reaches nobody.
  GameEvents::OnShowCoinParticle(3, nullptr);
  GameEvents::OnNextDailyMissionStarted();
  EXPECT_TRUE(calls.empty());
  // Nor is the raise kept for later: a new subscriber hears only the raises after it came.
  GameEvents::add_onWrongAnswerEvent(wrong);
  EXPECT_TRUE(calls.empty());
  GameEvents::OnWrongAnswer();
  EXPECT_EQ(calls, (std::vector<std::string>{"a:wrong"}));
  EXPECT_EQ(GameEvents::onAddCoinsEventCount(), 1u);
}

TEST_F(GameEventsTest, UnsubscribingDuringARaiseDoesNotBreakIt) {
  // The raise runs the handlers that were subscribed when it began.
  Listener late{"late", calls};
  // The key is only an address that gives the callable its identity for removal.
  auto selfKey = &calls;
  // Declared before it is assigned because the callable captures it by reference to remove itself.
  GameEvents::onWrongAnswerEventHandler self;
  self = GameEvents::onWrongAnswerEventHandler::FromCallable(selfKey, [&] {
    calls.push_back("self");
    GameEvents::remove_onWrongAnswerEvent(self);
    GameEvents::remove_onWrongAnswerEvent(GameEvents::onWrongAnswerEventHandler::Bind<&Listener::OnWrongAnswer>(&late));
    GameEvents::add_onWrongAnswerEvent(
        GameEvents::onWrongAnswerEventHandler::FromCallable(&late, [&] { calls.push_back("added"); }));
  });
  GameEvents::add_onWrongAnswerEvent(self);
  GameEvents::add_onWrongAnswerEvent(GameEvents::onWrongAnswerEventHandler::Bind<&Listener::OnWrongAnswer>(&late));
  // Self runs first and removes late, yet late is still called, while the handler added meanwhile
  // waits for the next raise.
  GameEvents::OnWrongAnswer();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "late:wrong"}));
  calls.clear();
  GameEvents::OnWrongAnswer();
  EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST_F(GameEventsTest, ConcurrentSubscriptionsAreNeverLost) {
  constexpr int kThreads = 8, kEach = 500;
  std::vector<std::thread> threads;
  std::vector<Listener> listeners;
  listeners.reserve(kThreads);
  // Every listener is in the vector before the first thread starts, since the handlers keep the
  // addresses of its elements.
  for (int t = 0; t < kThreads; ++t) listeners.push_back({"t" + std::to_string(t), calls});
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread adds its own handler 500 times and takes 250 away, so 8 * 250 = 2000 must
      // remain. Nothing is raised here, so the unguarded log is not touched.
      for (int i = 0; i < kEach; ++i) GameEvents::add_onAddCoinsEvent(listeners[t].Handler());
      for (int i = 0; i < kEach / 2; ++i) GameEvents::remove_onAddCoinsEvent(listeners[t].Handler());
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(GameEvents::onAddCoinsEventCount(), static_cast<size_t>(kThreads * kEach / 2));
}

TEST_F(GameEventsTest, PayloadsReachTheirHandlers) {
  int amount = 0;
  // A made-up address, compared but never dereferenced.
  ADVFramework::Node* where = reinterpret_cast<ADVFramework::Node*>(0x10);
  ADVFramework::Node* seen = nullptr;
  bool internet = false;
  GameEvents::add_onShowParticleEvent(GameEvents::onShowParticleEventHandler::FromCallable(
      &amount, [&](int a, ADVFramework::Node* n) { amount = a, seen = n; }));
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::FromCallable(&internet, [&](bool v) { internet = v; }));
  // This raises the event subscribed to above as onShowParticleEvent, despite the different name.
  GameEvents::OnShowCoinParticle(25, where);
  GameEvents::OnInternetChanged(true);
  EXPECT_EQ(amount, 25);
  EXPECT_EQ(seen, where);
  EXPECT_TRUE(internet);
}

}  // namespace
