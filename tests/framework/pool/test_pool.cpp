/*
 * Checks the pool that hands out scene nodes and takes them back for reuse. A counting factory
 * builds rows, and a behaviour on each row counts its wake-ups, enables and disables, so a test
 * can tell a reused node from a new one. Further tests cover refused releases, nodes destroyed
 * outside the pool, a failing factory, and the utility that keeps pools by name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/log/Logger.h"
#include "framework/pool/ObjectPool.h"
#include "framework/pool/ObjectPoolUtility.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Image.h"

using namespace ADVFramework;

namespace {

struct Lifecycle : Behaviour {
  int awakes = 0, enables = 0, disables = 0;
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

struct PoolTest : ::testing::Test {
  PoolTest() {
    // The sink captures this fixture, so the destructor has to clear it, or later errors would
    // reach a dead object.
    Logger::SetErrorSink([this](std::string_view line) { logged.emplace_back(line); });
    list = root.CreateChild("List");
    other = root.CreateChild("Other");
  }
  ~PoolTest() override { Logger::SetErrorSink(nullptr); }

  // The row is created under whatever parent the pool passes in, and made counts the real
  // constructions, not the calls to Get.
  ObjectPool::Factory RowFactory() {
    return [this](Node& parent) {
      ++made;
      Node* n = parent.CreateChild("Row");
      n->AddBehaviour<Lifecycle>();
      return n;
    };
  }
  static Lifecycle& Life(Node* n) { return *n->GetBehaviour<Lifecycle>(); }

  std::vector<std::string> logged;
  Node root{"Canvas"};
  Node* list;
  Node* other;
  int made = 0;
};

TEST_F(PoolTest, ReleasedInstancesAreReusedAndEnabledAgain) {
  ObjectPool pool("rows", RowFactory());
  Node* a = pool.Get(*list);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Parent(), list);
  EXPECT_TRUE(a->ActiveInHierarchy());
  EXPECT_EQ(Life(a).enables, 1);

  a->rect.anchoredPosition = {5, 5};
  EXPECT_TRUE(pool.Release(*a));
  EXPECT_EQ(list->ChildCount(), 0u);
  EXPECT_FALSE(a->ActiveInHierarchy());
  EXPECT_EQ(Life(a).disables, 1);
  EXPECT_EQ(pool.IdleCount(), 1u);

  // The same node comes back under another parent: still one Awake, but a second OnEnable.
  Node* b = pool.Get(*other);
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->Parent(), other);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Life(b).awakes, 1);
  EXPECT_EQ(Life(b).enables, 2);
  EXPECT_EQ(pool.InUseCount(), 1u);
  EXPECT_EQ(pool.IdleCount(), 0u);
}

TEST_F(PoolTest, PrewarmedInstancesWaitOutsideTheSceneAndAsleep) {
  ObjectPool pool("rows", RowFactory());
  pool.Prewarm(3);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(pool.IdleCount(), 3u);
  EXPECT_EQ(root.FindDeep("Row"), nullptr);

  Node* a = pool.Get(*list);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(Life(a).awakes, 1);
  // Prewarm takes the number that should be idle, not the number to add. With two idle, asking for
  // 2 makes none and asking for 4 makes two more, so made goes from 3 to 5.
  pool.Prewarm(2);  // two are still idle
  EXPECT_EQ(made, 3);
  pool.Prewarm(4);
  EXPECT_EQ(made, 5);
  pool.Get(*list);
  EXPECT_EQ(pool.InUseCount(), 2u);
  EXPECT_EQ(pool.IdleCount(), 3u);
}

TEST_F(PoolTest, ReleaseRefusesWhatThePoolDidNotHandOut) {
  ObjectPool pool("rows", RowFactory());
  ObjectPool others("others", RowFactory());
  Node* mine = pool.Get(*list);
  Node* theirs = others.Get(*list);
  Node* stranger = list->CreateChild("Stranger");
  EXPECT_FALSE(pool.Release(*stranger));
  EXPECT_FALSE(pool.Release(*theirs));
  EXPECT_TRUE(pool.Release(*mine));
  EXPECT_FALSE(pool.Release(*mine));  // already back
  // One line for each refusal: the stranger, the other pool's node and the second release of the
  // same node.
  EXPECT_EQ(logged.size(), 3u);
  EXPECT_TRUE(theirs->ActiveInHierarchy());
  EXPECT_EQ(pool.IdleCount(), 1u);
}

TEST_F(PoolTest, InstancesDestroyedElsewhereAreForgotten) {
  auto pool = std::make_unique<ObjectPool>("rows", RowFactory());
  Node* a = pool->Get(*list);
  pool->Get(*list);
  // DetachChild hands back ownership, and dropping the result destroys the node at once. The pool
  // must then stop counting it, without any Release.
  list->DetachChild(a);  // dropped: destroyed with its behaviours
  EXPECT_EQ(pool->InUseCount(), 1u);

  pool.reset();  // the one still in use stays in the scene, and may be destroyed later
  ASSERT_EQ(list->ChildCount(), 1u);
  // Destroys the remaining instance after its pool is gone, so its end must not depend on the
  // pool. The list pointer dangles from here on.
  root.DetachChild(list);
}

TEST_F(PoolTest, AFailingFactoryGivesNothing) {
  ObjectPool pool("broken", [](Node&) -> Node* { return nullptr; });
  EXPECT_EQ(pool.Get(*list), nullptr);
  // A failed construction must not leave a null among the idle instances.
  pool.Prewarm(2);
  EXPECT_EQ(pool.IdleCount(), 0u);
  EXPECT_FALSE(logged.empty());
}

TEST_F(PoolTest, TheUtilityFindsPoolsByNameAndInstancesTheirPool) {
  ObjectPoolUtility pools;
  TemplateLibrary library(std::string(PELLUMO_TEST_DATA) + "/ui");
  pools.Add("rows", RowFactory(), 2);
  pools.Add("badges", library, "badge");
  // Only the two prewarmed rows count here, as badges come from the template library and not from
  // the counting factory.
  EXPECT_EQ(made, 2);
  ASSERT_NE(pools.Find("rows"), nullptr);

  Node* row = pools.Get("rows", *list);
  Node* badge = pools.Get("badges", *list);
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->Name(), "Badge");
  EXPECT_NE(badge->GetBehaviour<Image>(), nullptr);

  // Release is given no pool name; the utility finds the owner from the node.
  EXPECT_TRUE(pools.Release(*badge));
  EXPECT_TRUE(pools.Release(*row));
  EXPECT_EQ(pools.Find("badges")->IdleCount(), 1u);
  EXPECT_EQ(pools.Find("rows")->IdleCount(), 2u);
  EXPECT_EQ(list->ChildCount(), 0u);

  EXPECT_EQ(pools.Get("nothing", *list), nullptr);
  EXPECT_FALSE(pools.Release(*other));
  // The unknown pool name and the node from no pool each log one error.
  EXPECT_EQ(logged.size(), 2u);
}

}  // namespace
