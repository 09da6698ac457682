/*
 * Drives small node trees through a frame loop and checks the order in which things run, what
 * happens when the tree changes during a walk, and how time is cut into frames. Recorders attached
 * to nodes append to a shared log from Update, from tasks and from the loop's hooks, and each test
 * compares that log with the expected sequence after one or more Ticks. The last tests cover the
 * clocks: a manual one that drives Run, and a steady one that limits and paces real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/anim/Animator.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameContext.h"
#include "framework/tasks/FrameTask.h"
#include "platform/desktop/SteadyClock.h"
#include "platform/headless/ManualClock.h"

using namespace ADVFramework;

namespace {

using Log = std::vector<std::string>;

// Writes its name to the log each Update (and, if told, from a frame task each frame), then
// runs whatever the test hands it.
struct Recorder : Behaviour {
  Recorder(std::string ownName, Log* into) : name(std::move(ownName)), log(into) {}
  std::string name;
  Log* log;
  std::function<void(Recorder&)> onUpdate;
  // The name goes into the log before the callback runs, so a callback that removes this node
  // still leaves its entry behind.
  void Update(float) override {
    log->push_back(name);
    if (onUpdate) onUpdate(*this);
  }
};

// Runs without end, two entries a frame. It waits before the first entry, so starting the task
// logs nothing by itself. The name is taken by value because the coroutine outlives the call that
// created it.
FrameTask LogEachPhase(Log* log, std::string name) {
  for (;;) {
    co_await NextFrame();
    log->push_back(name + " task");
    co_await EndOfFrame();
    log->push_back(name + " eof");
  }
}

TEST(FrameLoop, RunsThePhasesOfAFrameInOrder) {
  Log log;
  Node root("Root");
  FrameLoop loop(root);
  auto* r = root.CreateChild("A")->AddBehaviour<Recorder>("update", &log);
  r->StartTask(LogEachPhase(&log, "a"));
  auto* animator = root.CreateChild("Anim")->AddBehaviour<Animator>();
  std::string error;
  auto controller = AnimatorController::FromJson(R"({"states":[{"name":"Blink"}]})", &error);
  ASSERT_TRUE(controller) << error;
  animator->SetController(std::move(*controller));
  // Blink has nothing but a name, and its end is expected within the very first Tick. That gives
  // the animator phase an entry between the tasks and layout.
  animator->OnStateEnd("Blink", [&] { log.push_back("animator"); });
  loop.onInput = [&](Node&) { log.push_back("input"); };
  loop.onLayout = [&](Node&) { log.push_back("layout"); };
  loop.onRender = [&](Node&) { log.push_back("render"); };
  loop.Tick(1 / 60.f);
  // A task waiting for NextFrame resumes after the updates of the same Tick, and one waiting for
  // EndOfFrame resumes after render.
  EXPECT_EQ(log, (Log{"input", "update", "a task", "animator", "layout", "render", "a eof"}));
  EXPECT_EQ(FrameContext::Current().dt, 1 / 60.f);
}

TEST(FrameLoop, WalksActiveNodesDepthFirstWithBehavioursInAttachOrder) {
  Log log;
  Node root("Root");
  Node* a = root.CreateChild("A");
  Node* a1 = a->CreateChild("A1");
  Node* a2 = a->CreateChild("A2");
  Node* a2x = a2->CreateChild("A2x");
  Node* b = root.CreateChild("B");
  Node* b1 = b->CreateChild("B1");
  // The root's recorder is attached last and still must run first, since a node's own behaviours
  // come before its children whatever the order of creation.
  std::vector<Recorder*> all = {
      a->AddBehaviour<Recorder>("a.1", &log),    a->AddBehaviour<Recorder>("a.2", &log),
      a1->AddBehaviour<Recorder>("a1", &log),    a2->AddBehaviour<Recorder>("a2", &log),
      a2x->AddBehaviour<Recorder>("a2x", &log),  b->AddBehaviour<Recorder>("b.off", &log),
      b->AddBehaviour<Recorder>("b", &log),      b1->AddBehaviour<Recorder>("b1", &log),
      root.AddBehaviour<Recorder>("root", &log),
  };
  // Tasks are started on all the recorders before some are switched off, so the test also shows
  // that a hidden node or a disabled behaviour has its tasks held back.
  for (Recorder* r : all) r->StartTask(LogEachPhase(&log, r->name));
  a2->SetActive(false);
  // Index 5 is "b.off". Its neighbour "b" on the same node keeps running, as do the node's
  // children.
  all[5]->SetEnabled(false);
  FrameLoop loop(root);
  loop.Tick(1 / 60.f);
  const Log order = {"root", "a.1", "a.2", "a1", "b", "b1"};
  // The phases do not interleave by node: six updates, then six task entries, then six
  // end-of-frame entries, 18 in all.
  Log expected = order;
  for (auto& n : order) expected.push_back(n + " task");
  for (auto& n : order) expected.push_back(n + " eof");
  EXPECT_EQ(log, expected);
}

// A tree of recorders under the root: Actor, S1, S2 (with child S2a), S3. The actor does
// something to the tree in its first Update.
struct ChangeCase {
  const char* what;
  std::function<void(Node& root, Recorder& actor, Log* log)> act;
  Log frame1, frame2;
};

TEST(FrameLoop, ChangesToTheTreeDuringAWalkAreSafeAndTakeEffectAsExpected) {
  // Removals and hiding count at once, in frame1. Additions wait for frame2, and so does S2a when
  // it moves under the root: it is missing from frame1 although it is still alive. A reorder keeps
  // the first walk in the old order, with no node run twice or left out.
  const ChangeCase cases[] = {
      {"marks a later sibling destroyed",
       [](Node& root, Recorder&, Log*) { root.Find("S2")->Destroy(); },
       {"Actor", "S1", "S3"},
       {"Actor", "S1", "S3"}},
      {"drops a later sibling at once",
       [](Node& root, Recorder&, Log*) { root.DetachChild(root.Find("S2")).reset(); },
       {"Actor", "S1", "S3"},
       {"Actor", "S1", "S3"}},
      {"deactivates a later sibling",
       [](Node& root, Recorder&, Log*) { root.Find("S2")->SetActive(false); },
       {"Actor", "S1", "S3"},
       {"Actor", "S1", "S3"}},
      {"drops its own node at once",
       [](Node& root, Recorder& actor, Log*) { root.DetachChild(&actor.GetNode()).reset(); },
       {"Actor", "S1", "S2", "S2a", "S3"},
       {"S1", "S2", "S2a", "S3"}},
      {"adds a node",
       [](Node& root, Recorder&, Log* log) { root.CreateChild("New")->AddBehaviour<Recorder>("New", log); },
       {"Actor", "S1", "S2", "S2a", "S3"},
       {"Actor", "S1", "S2", "S2a", "S3", "New"}},
      {"adds a behaviour to its node",
       [](Node&, Recorder& actor, Log* log) { actor.GetNode().AddBehaviour<Recorder>("Extra", log); },
       {"Actor", "S1", "S2", "S2a", "S3"},
       {"Actor", "Extra", "S1", "S2", "S2a", "S3"}},
      {"moves the last sibling first",
       [](Node& root, Recorder&, Log*) { root.Find("S3")->SetSiblingIndex(0); },
       {"Actor", "S1", "S2", "S2a", "S3"},
       {"S3", "Actor", "S1", "S2", "S2a"}},
      {"moves S2a to the end of the root",
       [](Node& root, Recorder&, Log*) { root.AddChild(root.Find("S2")->DetachChild(root.Find("S2/S2a"))); },
       {"Actor", "S1", "S2", "S3"},
       {"Actor", "S1", "S2", "S3", "S2a"}},
  };
  for (const ChangeCase& c : cases) {
    Log log;
    Node root("Root");
    auto* actor = root.CreateChild("Actor")->AddBehaviour<Recorder>("Actor", &log);
    for (const char* name : {"S1", "S2", "S3"}) root.CreateChild(name)->AddBehaviour<Recorder>(name, &log);
    root.Find("S2")->CreateChild("S2a")->AddBehaviour<Recorder>("S2a", &log);
    bool acted = false;
    actor->onUpdate = [&](Recorder& self) {
      // The exchange lets the change happen in the first Update alone, so the second Tick shows
      // the settled tree. The flag lives outside the recorder, which one case destroys.
      if (!std::exchange(acted, true)) c.act(root, self, &log);
    };
    FrameLoop loop(root);
    loop.Tick(1 / 60.f);
    EXPECT_EQ(log, c.frame1) << c.what;
    log.clear();
    loop.Tick(1 / 60.f);
    EXPECT_EQ(log, c.frame2) << c.what;
  }
}

// A behaviour deep in the tree that hides or removes one of its own ancestors: the rest of that
// branch (the node's later behaviours, its siblings, the ancestor's later children) is skipped
// for the rest of the walk, and the walk goes on after the branch.
TEST(FrameLoop, ABranchHiddenOrRemovedFromBelowIsSkippedForTheRestOfTheWalk) {
  struct Case {
    const char* what;
    std::function<void(Node& root)> act;
    Log frame1;
  };
  // Hiding A from Deep skips "Deep 2" and Sibling but still reaches A2, while hiding Outer skips
  // A2 as well. When Deep hides just itself, its second behaviour is skipped and Sibling runs.
  // Reordering skips nothing, and Sibling still runs once.
  const Case cases[] = {
      {"hides its parent", [](Node& root) { root.Find("Outer/A")->SetActive(false); }, {"Deep", "A2", "B"}},
      {"hides its grandparent", [](Node& root) { root.Find("Outer")->SetActive(false); }, {"Deep", "B"}},
      {"marks its parent destroyed", [](Node& root) { root.Find("Outer/A")->Destroy(); }, {"Deep", "A2", "B"}},
      {"drops its parent at once",
       [](Node& root) { root.Find("Outer")->DetachChild(root.Find("Outer/A")).reset(); },
       {"Deep", "A2", "B"}},
      {"hides itself", [](Node& root) { root.Find("Outer/A/Deep")->SetActive(false); }, {"Deep", "Sibling", "A2", "B"}},
      {"moves a later sibling first",
       [](Node& root) { root.Find("Outer/A/Sibling")->SetSiblingIndex(0); },
       {"Deep", "Deep 2", "Sibling", "A2", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    Node root("Root");
    Node* outer = root.CreateChild("Outer");
    Node* a = outer->CreateChild("A");
    Node* deep = a->CreateChild("Deep");
    auto* actor = deep->AddBehaviour<Recorder>("Deep", &log);
    deep->AddBehaviour<Recorder>("Deep 2", &log);
    a->CreateChild("Sibling")->AddBehaviour<Recorder>("Sibling", &log);
    a->AddBehaviour<Recorder>("A", &log);  // before its children: "A" runs first
    outer->CreateChild("A2")->AddBehaviour<Recorder>("A2", &log);
    root.CreateChild("B")->AddBehaviour<Recorder>("B", &log);
    // No run-once flag is needed here, because each case ticks a single frame.
    actor->onUpdate = [&](Recorder&) { c.act(root); };
    FrameLoop loop(root);
    loop.Tick(1 / 60.f);
    // Calling front() or erase() on an empty log would be undefined, so the test stops here if
    // nothing ran.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "A");
    // "A" runs before the change in each case, so it is checked once and removed; the expected
    // lists start at "Deep".
    log.erase(log.begin());
    EXPECT_EQ(log, c.frame1);
  }
}

// The task marks the very node whose behaviour runs it, from inside the task phase.
FrameTask DestroyAfterOneFrame(Node* node) {
  co_await NextFrame();
  node->Destroy();
}

TEST(FrameLoop, MarkedNodesAreGoneBeforeTheNextPhase) {
  Log log;
  Node root("Root");
  auto* byTask = root.CreateChild("ByTask")->AddBehaviour<Recorder>("ByTask", &log);
  byTask->StartTask(DestroyAfterOneFrame(&byTask->GetNode()));
  root.CreateChild("ByInput")->AddBehaviour<Recorder>("ByInput", &log);
  FrameLoop loop(root);
  // Marked during input, this node must be gone before the updates. ByTask still gets its Update,
  // since its mark comes later, in the task phase.
  loop.onInput = [](Node& r) { r.Find("ByInput")->Destroy(); };
  bool goneAtLayout = false;
  loop.onLayout = [&](Node& r) { goneAtLayout = !r.Find("ByTask") && !r.Find("ByInput"); };
  loop.Tick(1 / 60.f);
  EXPECT_TRUE(goneAtLayout);
  EXPECT_EQ(log, Log{"ByTask"}) << "destroyed by input: no Update that frame";
  EXPECT_EQ(root.ChildCount(), 0u);
}

// Collecting is skipped while no node anywhere is marked; a marked node that goes away some
// other way (with its parent, detached and dropped) no longer counts, so the next mark is
// still collected.
TEST(FrameLoop, MarkedNodesAreCountedUntilTheyAreGoneHoweverTheyGo) {
  // The count is shared by all trees, not kept per root, so the test compares with the value it
  // found at the start.
  const size_t before = Node::MarkedCount();
  Node root("Root");
  FrameLoop loop(root);
  Node* parent = root.CreateChild("Parent");
  parent->CreateChild("Child")->Destroy();
  parent->CreateChild("Twice")->Destroy();
  parent->Find("Twice")->Destroy();
  // Three Destroy calls on two nodes: marking "Twice" a second time does not count again.
  EXPECT_EQ(Node::MarkedCount(), before + 2);
  root.DetachChild(parent).reset();  // the marked children go with their parent
  EXPECT_EQ(Node::MarkedCount(), before);
  {
    Node elsewhere("Elsewhere");
    // Nothing collects this node, as it belongs to no loop; leaving the block destroys it and must
    // bring the count back down.
    elsewhere.Destroy();
    EXPECT_EQ(Node::MarkedCount(), before + 1);
  }
  EXPECT_EQ(Node::MarkedCount(), before);
  root.CreateChild("Late")->Destroy();
  loop.Tick(1 / 60.f);
  EXPECT_EQ(root.ChildCount(), 0u);
  EXPECT_EQ(Node::MarkedCount(), before);
}

TEST(FrameLoop, AdvanceTicksFixedStepsAndCarriesTheRemainder) {
  Node root("Root");
  FrameLoop loop(root);
  std::vector<float> steps;
  Log log;
  auto* r = root.AddBehaviour<Recorder>("r", &log);
  // The step length is read during the Update itself, which shows what each fixed step saw.
  r->onUpdate = [&](Recorder&) { steps.push_back(FrameContext::Current().dt); };
  // Half a second at the default 1/60 is 30 steps. Then 0.01 is less than a step and is carried,
  // and the next 0.01 makes 0.02, enough for one. The small rest plus 1.0 gives four steps of
  // 0.25, so the total is 30 + 0 + 1 + 4 = 35.
  EXPECT_EQ(loop.Advance(0.5f), 30);
  EXPECT_EQ(loop.Advance(0.01f), 0);
  EXPECT_EQ(loop.Advance(0.01f), 1);
  EXPECT_EQ(loop.Advance(1.0f, 0.25f), 4);
  EXPECT_EQ(loop.FrameCount(), 35u);
  ASSERT_EQ(steps.size(), 35u);
  EXPECT_EQ(steps[0], 1 / 60.f);
  EXPECT_EQ(steps[34], 0.25f);
}

TEST(FrameLoop, RunTicksOneFrameOfTheClockWhileAsked) {
  Node root("Root");
  FrameLoop loop(root);
  platform::headless::ManualClock clock(1 / 30.f);
  // The condition is asked again between frames and turns false once five have run, which ends
  // Run.
  loop.Run(clock, [&] { return loop.FrameCount() < 5; });
  EXPECT_EQ(loop.FrameCount(), 5u);
  EXPECT_FLOAT_EQ(clock.FrameDuration(), 1 / 30.f);
  EXPECT_NEAR(clock.SecondsSinceStartup(), 5 / 30.0, 1e-6);
  EXPECT_EQ(clock.TargetFrameRate(), 30);
  clock.Advance(2);  // time moves, no frame
  EXPECT_NEAR(clock.SecondsSinceStartup(), 2 + 5 / 30.0, 1e-6);
  // Moving the clock by hand leaves the last frame's step as it was.
  EXPECT_FLOAT_EQ(FrameContext::Current().dt, 1 / 30.f);
}

TEST(SteadyClock, ReportsAStallAsTheLongestFrameAllowed) {
  platform::desktop::SteadyClock clock(0, 0.02f);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // The 40 ms stall is reported as 0.02, but the time since startup below keeps the full 0.04.
  EXPECT_FLOAT_EQ(clock.BeginFrame(), 0.02f);
  EXPECT_GE(clock.SecondsSinceStartup(), 0.04);
}

// The wait between frames is the caller's when it wants it: ended early, the frame starts then;
// declined, the clock sleeps to the frame's time as before.
TEST(SteadyClock, AWaitThatEndsEarlyStartsTheFrameAndADeclinedOneSleepsToTheTick) {
  // The one-second limit lies well above the 0.25 s tick, so it does not cut the durations
  // measured below.
  platform::desktop::SteadyClock clock(4, 1.0f);  // a frame every 0.25 s
  std::vector<double> asked;
  bool early = true;
  clock.SetWait([&](double seconds) {
    asked.push_back(seconds);
    return early;
  });
  clock.BeginFrame();
  const float woken = clock.BeginFrame();
  // Each BeginFrame asked once. The second request can be at most one tick long and must still
  // have time left in it.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_GT(asked[1], 0.0);
  EXPECT_LE(asked[1], 0.25);
  EXPECT_LT(woken, 0.2f) << "an event started the frame before its tick";
  early = false;
  const float ticked = clock.BeginFrame();
  // The bound sits a millisecond under 0.25 to leave room for rounding and timer error.
  EXPECT_GE(ticked, 0.249f) << "declined: the clock kept to its rate";
}

}  // namespace
