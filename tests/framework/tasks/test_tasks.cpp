/*
 * Coroutine tasks are started on behaviours in a small node tree, a FrameLoop is stepped, and the
 * tests check on which frame and in which phase each task resumes. StartTask runs a task up to its
 * first wait at once; after that the loop resumes it, after Update or after the render. Most
 * coroutines report through pointers into the test, by log lines stamped with the frame count,
 * step counters or flags set when their frame is destroyed. The later tests cover stopping,
 * failure and waiting for worker threads, where the order of tasks within a frame matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/log/Logger.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameTask.h"
#include "framework/tasks/WorkerJob.h"

using namespace ADVFramework;

namespace {

// Runs whatever the test hands it each Update.
struct Scripted : Behaviour {
  // Set by a test to run code inside the Update phase; left empty, Update does nothing.
  std::function<void(Scripted&)> onUpdate;
  void Update(float) override {
    if (onUpdate) onUpdate(*this);
  }
};

// Flips a flag when the coroutine frame holding it goes away.
struct FrameGuard {
  bool* destroyed;
  explicit FrameGuard(bool* flag) : destroyed(flag) {}
  // Passing a guard to a coroutine moves it into the coroutine frame. Clearing the source leaves
  // one owner of the flag, so the temporary at the call site does not set it when it dies.
  FrameGuard(FrameGuard&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~FrameGuard() {
    if (destroyed) *destroyed = true;
  }
};

using Log = std::vector<std::string>;

class TasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures the fixture, so TearDown has to remove it before errors is destroyed.
    Logger::SetErrorSink([this](std::string_view line) { errors.emplace_back(line); });
  }
  void TearDown() override { Logger::SetErrorSink(nullptr); }

  // Stamps an entry with the current frame: "update" during the first tick becomes "update 1", and
  // before any tick the number is 0.
  std::string At(std::string_view what) const { return std::string(what) + " " + std::to_string(loop.FrameCount()); }

  // Declared before the tree, so tasks still alive when it goes can touch them.
  Log log;
  std::vector<std::string> errors;
  // The order of these four members matters, because each initialiser uses an earlier one: the
  // loop takes root, node is created under root, and host is added to node.
  Node root{"Root"};
  FrameLoop loop{root};
  Node* node = root.CreateChild("Host");
  Scripted* host = node->AddBehaviour<Scripted>();
};

FrameTask WaitThenRecord(float seconds, const FrameLoop* loop, uint64_t* resumedAt) {
  co_await Wait(seconds);
  *resumedAt = loop->FrameCount();
}

// A wait ends on the first step at which the summed time reaches it: 0.02 s at 1/60 is not up
// after 0.0167 but is after 0.0333, hence 2 frames. 0.09 at 0.03 must end on the third step
// despite float rounding. Zero and negative waits still take one frame.
TEST_F(TasksTest, WaitEndsOnTheFrameItsSimulatedTimeIsUp) {
  struct Case {
    float seconds, step;
    uint64_t frames;
  };
  const Case cases[] = {
      {0.5f, 1 / 60.f, 30}, {0, 1 / 60.f, 1}, {1 / 60.f, 1 / 60.f, 1}, {0.02f, 1 / 60.f, 2},
      {1.0f, 1 / 30.f, 30}, {0.1f, 0.03f, 4}, {0.09f, 0.03f, 3},       {-1, 1 / 60.f, 1},
  };
  for (const Case& c : cases) {
    const uint64_t start = loop.FrameCount();
    uint64_t resumedAt = 0;
    ASSERT_TRUE(host->StartTask(WaitThenRecord(c.seconds, &loop, &resumedAt)));
    // A resumed task writes a frame count of at least 1, so 0 means it is still waiting. The cap
    // of 100 turns a wait that does not end into a failed check instead of a hang.
    for (int i = 0; i < 100 && resumedAt == 0; ++i) loop.Tick(c.step);
    EXPECT_EQ(resumedAt - start, c.frames) << "Wait(" << c.seconds << ") at steps of " << c.step;
  }
}

// The callable is taken by value because the coroutine outlives the call that created it; a
// reference parameter could dangle after the first wait.
FrameTask PhaseWalk(Log* log, std::function<std::string(std::string_view)> at) {
  log->push_back(at("start"));
  co_await NextFrame();
  log->push_back(at("next"));
  co_await EndOfFrame();
  log->push_back(at("eof"));
  // Awaited at the end of frame 2, this resumes at the end of frame 3, not a second time in the
  // same pass.
  co_await EndOfFrame();
  log->push_back(at("eof"));
  co_await NextFrame();
  log->push_back(at("next"));
  co_await NextFrame();
  log->push_back(at("next"));
}

FrameTask QuickEndOfFrame(Log* log, std::function<std::string(std::string_view)> at) {
  co_await EndOfFrame();
  log->push_back(at("quick eof"));
}

TEST_F(TasksTest, NextFrameResumesAfterNextUpdateAndEndOfFrameAfterThisRender) {
  auto at = [this](std::string_view w) { return At(w); };
  host->onUpdate = [&](Scripted& self) {
    log.push_back(at("update"));
    // Starts both tasks from inside the first Update, so that their first steps fall between that
    // frame's update and its render.
    if (loop.FrameCount() != 1) return;
    self.StartTask(PhaseWalk(&log, at));
    self.StartTask(QuickEndOfFrame(&log, at));
  };
  loop.onRender = [&](Node&) { log.push_back(at("render")); };
  for (int i = 0; i < 5; ++i) loop.Tick(1 / 60.f);
  // PhaseWalk starts in frame 1 and awaits NextFrame, so it resumes after the second update, while
  // QuickEndOfFrame still catches the end of frame 1. From "eof 3", NextFrame leads to frame 4.
  const Log expected = {"update 1", "start 1",  "render 1", "quick eof 1",  //
                        "update 2", "next 2",   "render 2", "eof 2",        //
                        "update 3", "render 3", "eof 3",                    //
                        "update 4", "next 4",   "render 4",                 //
                        "update 5", "next 5",   "render 5"};
  EXPECT_EQ(log, expected);
}

FrameTask AwaitUntil(std::function<bool()> pred, Log* log, std::function<std::string(std::string_view)> at) {
  try {
    // Inside the try, since an exception from the predicate surfaces at this await, whether it is
    // thrown at the first check or on a later frame.
    co_await Until(std::move(pred));
    log->push_back(at("until"));
  } catch (const std::exception& e) {
    log->push_back(at(std::string("caught ") + e.what()));
  }
}

TEST_F(TasksTest, UntilContinuesTheFirstFrameItsPredicateHolds) {
  auto at = [this](std::string_view w) { return At(w); };
  int checks = 0;
  // The predicate already holds, so the task finishes inside StartTask, before any tick; hence
  // frame 0 in the log.
  host->StartTask(AwaitUntil([] { return true; }, &log, at));
  EXPECT_EQ(log, Log{"until 0"}) << "true at once: no wait";

  log.clear();
  auto fourthFrame = [&] {
    ++checks;
    return loop.FrameCount() >= 4;
  };
  host->StartTask(AwaitUntil(fourthFrame, &log, at));
  // Advance steps in sixtieths, so this goes past frame 4. The predicate is asked at the await on
  // frame 0 and then on frames 1 to 4, which makes the 5 checks.
  loop.Advance(6 / 60.f);
  EXPECT_EQ(log, Log{"until 4"});
  EXPECT_EQ(checks, 5) << "once when awaited, then once a frame until it held";

  log.clear();
  // The loop stands at frame 6 here. Frame 7 still returns false and frame 8 throws, within the
  // three frames advanced.
  auto throwsOnFrame8 = [&]() -> bool {
    if (loop.FrameCount() > 7) throw std::runtime_error("bad pred");
    return false;
  };
  host->StartTask(AwaitUntil(throwsOnFrame8, &log, at));
  loop.Advance(3 / 60.f);
  EXPECT_EQ(log, Log{"caught bad pred 8"}) << "a throwing predicate throws inside the task";
}

// With n = 0 it completes without suspending, which lets a parent go on in the same frame.
FrameTask Frames(int n, Log* log, std::function<std::string(std::string_view)> at, std::string name) {
  for (int i = 0; i < n; ++i) co_await NextFrame();
  log->push_back(at(name + " done"));
}

FrameTask Throws(int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  throw std::runtime_error("child failed");
}

FrameTask Middle(Log* log, std::function<std::string(std::string_view)> at) {
  co_await Frames(1, log, at, "grandchild");
  co_await Wait(0.05f);
  log->push_back(at("middle done"));
}

// Traced from frame 0: the child takes 2 frames and the instant one none. Middle takes 1 for its
// grandchild and 3 for 0.05 s at 1/60, which gives frame 6. Throws fails one frame later, and its
// exception comes out of the co_await at frame 7.
FrameTask Parent(Log* log, std::function<std::string(std::string_view)> at) {
  co_await Frames(2, log, at, "child");
  log->push_back(at("parent after child"));
  co_await Frames(0, log, at, "instant");
  log->push_back(at("parent after instant"));
  co_await Middle(log, at);
  log->push_back(at("parent after middle"));
  try {
    co_await Throws(1);
  } catch (const std::exception& e) {
    log->push_back(at(std::string("parent caught ") + e.what()));
  }
}

TEST_F(TasksTest, NestedTasksRunInlineAndTheParentContinuesWhenTheyComplete) {
  auto at = [this](std::string_view w) { return At(w); };
  host->StartTask(Parent(&log, at));
  loop.Advance(10 / 60.f);
  const Log expected = {"child done 2",           "parent after child 2",        "instant done 2",
                        "parent after instant 2", "grandchild done 3",           "middle done 6",
                        "parent after middle 6",  "parent caught child failed 7"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(host->RunningTaskCount(), 0u);
}

// The loop has no exit, so the guard, a parameter kept in the coroutine frame, sets its flag when
// the frame is destroyed from outside.
FrameTask Hold(FrameGuard guard, int* steps) {
  for (;;) {
    ++*steps;
    co_await NextFrame();
  }
}

// Puts one guard in the outer frame and one in the nested frame, so a test can tell whether both
// were destroyed.
FrameTask HoldNested(bool* outer, bool* inner, int* steps) {
  FrameGuard g(outer);
  co_await Hold(FrameGuard(inner), steps);
}

TEST_F(TasksTest, StoppingDestroysTheFramesOfTasksAndTheirNestedTasks) {
  struct Case {
    const char* how;
    std::function<void(Node&, Scripted&)> stop;
    // True where the stop takes effect on the next tick instead of at once.
    bool needsTick;
  };
  const Case cases[] = {
      {"behaviour disabled", [](Node&, Scripted& b) { b.SetEnabled(false); }, false},
      {"node deactivated", [](Node& n, Scripted&) { n.SetActive(false); }, false},
      {"parent deactivated", [](Node& n, Scripted&) { n.Parent()->SetActive(false); }, false},
      {"StopAllTasks", [](Node&, Scripted& b) { b.StopAllTasks(); }, false},
      {"node destroyed", [](Node& n, Scripted&) { n.Destroy(); }, true},
  };
  for (const Case& c : cases) {
    // A holder of its own lets the parent case deactivate a parent without switching off root and
    // the rest of the tree.
    Node* holder = root.CreateChild("Holder");
    Node* n = holder->CreateChild(c.how);
    auto* b = n->AddBehaviour<Scripted>();
    bool outer = false, inner = false, plain = false;
    int steps = 0;
    b->StartTask(HoldNested(&outer, &inner, &steps));
    b->StartTask(Hold(FrameGuard(&plain), &steps));
    loop.Tick(1 / 60.f);
    ASSERT_EQ(b->RunningTaskCount(), 2u) << c.how;
    // Two tasks, each stepping once when started and once in the tick.
    ASSERT_EQ(steps, 4);
    c.stop(*n, *b);
    if (c.needsTick) loop.Tick(1 / 60.f);
    EXPECT_TRUE(outer && inner && plain) << c.how;
    // Once a destroyed node has gone through its tick, b no longer exists, so its task count must
    // not be read.
    if (!c.needsTick) {
      EXPECT_EQ(b->RunningTaskCount(), 0u) << c.how;
    }
    loop.Advance(3 / 60.f);
    EXPECT_EQ(steps, 4) << c.how << ": a stopped task ran again";
    // The tasks point at locals of this iteration, so the whole branch is removed before the next
    // case begins.
    holder->Destroy();
    loop.Tick(1 / 60.f);
  }
}

TEST_F(TasksTest, StartTaskIsRefusedAndTheTaskDroppedUnlessTheBehaviourIsActiveAndEnabled) {
  struct Case {
    const char* state;
    std::function<void(Node&, Scripted&)> make;
  };
  const Case cases[] = {
      {"disabled", [](Node&, Scripted& b) { b.SetEnabled(false); }},
      {"inactive node", [](Node& n, Scripted&) { n.SetActive(false); }},
  };
  for (const Case& c : cases) {
    Node* n = root.CreateChild(c.state);
    auto* b = n->AddBehaviour<Scripted>();
    c.make(*n, *b);
    bool dropped = false;
    int steps = 0;
    // A refused task does not run even its first step, so steps stays 0. Its guard had already
    // moved into the coroutine frame, so the flag shows that the frame was freed.
    EXPECT_FALSE(b->StartTask(Hold(FrameGuard(&dropped), &steps))) << c.state;
    EXPECT_TRUE(dropped) << c.state;
    EXPECT_EQ(steps, 0) << c.state;
    EXPECT_EQ(b->RunningTaskCount(), 0u) << c.state;
  }
}

FrameTask DisablesOwner(Behaviour* owner, int* stage, bool* destroyed) {
  FrameGuard guard(destroyed);
  *stage = 1;
  co_await NextFrame();
  // Stops the very task that is running. Its frame cannot be freed while it executes, so it goes
  // on to the next co_await, and the guard fires once it suspends there.
  owner->SetEnabled(false);
  *stage = 2;  // the running task carries on to its next wait
  co_await NextFrame();
  *stage = 3;
}

FrameTask DropsOwnNode(Node* node, int* stage, bool* destroyed) {
  FrameGuard guard(destroyed);
  co_await NextFrame();
  // Resetting the detached pointer destroys the node and its behaviour at once, unlike Destroy,
  // which waits for a tick. From here the task must not touch node, and it writes only to the
  // test's own variable.
  node->Parent()->DetachChild(node).reset();
  *stage = 2;
  co_await NextFrame();
  *stage = 3;
}

TEST_F(TasksTest, ATaskThatEndsItsOwnBehaviourRunsToItsNextWaitAndIsNeverResumed) {
  int stage = 0, siblingSteps = 0;
  bool destroyed = false, siblingDestroyed = false;
  host->StartTask(Hold(FrameGuard(&siblingDestroyed), &siblingSteps));  // resumed before it
  host->StartTask(DisablesOwner(host, &stage, &destroyed));
  host->StartTask(Hold(FrameGuard(&siblingDestroyed), &siblingSteps));  // after it
  loop.Tick(1 / 60.f);
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(destroyed);
  // Both siblings step once when started, giving 2. The first is resumed before the owner is
  // disabled, giving 3; the second would have made it 4.
  EXPECT_EQ(siblingSteps, 3) << "the later sibling is stopped before its turn";
  EXPECT_EQ(host->RunningTaskCount(), 0u);
  // Enabling the behaviour again does not bring stopped tasks back, so stage stays at 2.
  host->SetEnabled(true);
  loop.Advance(3 / 60.f);
  EXPECT_EQ(stage, 2);

  Node* doomed = root.CreateChild("Doomed");
  auto* b = doomed->AddBehaviour<Scripted>();
  stage = 0;
  destroyed = false;
  b->StartTask(DropsOwnNode(doomed, &stage, &destroyed));
  loop.Advance(3 / 60.f);
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(root.Find("Doomed"), nullptr);
}

FrameTask Counter(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame();
  }
}

FrameTask Restarts(Behaviour* owner, int* count, bool* destroyed) {
  FrameGuard guard(destroyed);
  co_await NextFrame();
  // Stops this task too, yet it keeps running to its next wait. The behaviour is still enabled, so
  // the StartTask that follows is accepted, and the earlier stop does not reach the new task.
  owner->StopAllTasks();
  owner->StartTask(Counter(count));  // first step runs now, then once a frame
  co_await NextFrame();
}

TEST_F(TasksTest, ATaskStartedByARunningTaskStepsOnceAFrameAndSurvivesAnEarlierStop) {
  int count = 0;
  bool destroyed = false;
  host->StartTask(Restarts(host, &count, &destroyed));
  loop.Tick(1 / 60.f);
  // The one step comes from StartTask itself. The pass in progress must not resume the new task as
  // well, which would make it 2; the two frames below then bring it to 3.
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(host->RunningTaskCount(), 1u);
  loop.Advance(2 / 60.f);
  EXPECT_EQ(count, 3);
}

// Both factories return the same awaiter type, so one coroutine body can be run in either phase.
WaitAwaiter WaitIn(TaskPhase phase) { return phase == TaskPhase::Update ? NextFrame() : EndOfFrame(); }

FrameTask Steps(TaskPhase phase, Log* log, std::function<std::string(std::string_view)> at) {
  for (;;) {
    log->push_back(at("step"));
    co_await WaitIn(phase);
  }
}

FrameTask StartsOn(Behaviour* later, TaskPhase phase, Log* log, std::function<std::string(std::string_view)> at) {
  co_await WaitIn(phase);
  later->StartTask(Steps(phase, log, at));
}

TEST_F(TasksTest, ATaskStartedOnABehaviourLaterInTheWalkIsNotResumedInTheSamePass) {
  auto at = [this](std::string_view w) { return At(w); };
  for (TaskPhase phase : {TaskPhase::Update, TaskPhase::EndOfFrame}) {
    Node* laterNode = root.CreateChild("Later");
    // Created after Host under the same root, so the walk reaches it after the task that starts
    // work on it. Resuming that work in the same pass would log the first frame twice.
    auto* later = laterNode->AddBehaviour<Scripted>();
    log.clear();
    host->StartTask(StartsOn(later, phase, &log, at));
    const uint64_t f = loop.FrameCount();
    loop.Advance(2 / 60.f);
    EXPECT_EQ(log, (Log{"step " + std::to_string(f + 1), "step " + std::to_string(f + 2)}))
        << (phase == TaskPhase::Update ? "Update" : "EndOfFrame");
    // Steps does not end by itself, so its node is removed before the other phase is tried, or its
    // entries would mix into the next log.
    laterNode->Destroy();
    loop.Tick(1 / 60.f);
  }
}

// The co_await makes this a coroutine even when frames is 0, so the exception is raised in the
// task's first step. Any kind other than 0 throws an int, which is not a std::exception.
FrameTask FailsAfter(int frames, int kind) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  if (kind == 0) throw std::runtime_error("boom");
  throw 42;
}

TEST_F(TasksTest, AnExceptionEndsOnlyItsTaskAndIsReported) {
  int steps = 0;
  host->StartTask(Counter(&steps));
  host->StartTask(FailsAfter(0, 0));  // throws in its first step
  host->StartTask(FailsAfter(1, 0));
  host->StartTask(FailsAfter(2, 1));
  // Four were started, but the one that throws in its first step has already ended inside
  // StartTask.
  EXPECT_EQ(host->RunningTaskCount(), 3u);
  loop.Advance(3 / 60.f);
  EXPECT_EQ(host->RunningTaskCount(), 1u);
  // One step when started and one for each of the three frames: failing siblings do not disturb
  // it.
  EXPECT_EQ(steps, 4);
  // Errors arrive in the order the tasks fail, after 0, 1 and 2 frames, so the last entry is the
  // thrown int.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("'Host'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[2].find("unknown exception"), std::string::npos) << errors[2];
}

FrameTask AwaitJob(WorkerJob<int>* job, Log* log, std::function<std::string(std::string_view)> at,
                   std::thread::id* resumedOn) {
  try {
    // An exception thrown by the job on its worker thread comes out here, so the task can catch it
    // like one of its own.
    int value = co_await *job;
    *resumedOn = std::this_thread::get_id();
    log->push_back(at("got " + std::to_string(value)));
  } catch (const std::exception& e) {
    log->push_back(at(std::string("failed: ") + e.what()));
  }
}

TEST_F(TasksTest, AWorkerJobIsAwaitedOnTheMainThreadTheFrameAfterItFinishes) {
  auto at = [this](std::string_view w) { return At(w); };
  WorkerPool pool(1);
  std::promise<void> gate;
  // Shared so that both jobs can hold a copy and wait on the same gate.
  std::shared_future<void> open = gate.get_future().share();
  WorkerJob<int> job(
      [open] {
        open.wait();
        return 6 * 7;
      },
      pool);
  WorkerJob<int> failing(
      [open]() -> int {
        open.wait();
        throw std::runtime_error("no disk");
      },
      pool);
  std::thread::id resumedOn;
  host->StartTask(AwaitJob(&job, &log, at, &resumedOn));
  host->StartTask(AwaitJob(&failing, &log, at, &resumedOn));
  // Both jobs are held at the gate, so these three frames must pass without either task resuming.
  loop.Advance(3 / 60.f);
  EXPECT_TRUE(log.empty());
  gate.set_value();
  while (!job.IsDone() || !failing.IsDone()) std::this_thread::yield();
  // Both jobs were seen to finish between frames, so this single tick, the fourth, resumes both
  // tasks in the order they were started.
  loop.Tick(1 / 60.f);
  EXPECT_EQ(log, (Log{"got 42 4", "failed: no disk 4"}));
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_TRUE(failing.Failed());
}

}  // namespace
