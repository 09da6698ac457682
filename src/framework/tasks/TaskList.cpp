#include "framework/tasks/TaskList.h"

#include <algorithm>
#include <utility>

#include "framework/log/Logger.h"

namespace ADVFramework {

TaskList::TaskList(const FrameContext& context) : context_(&context) {}

TaskList::~TaskList() {
  // A step in progress sees this and returns without touching the list again.
  *alive_ = false;
}

void TaskList::Start(FrameTask task) {
  if (!task) return;
  Entry e;
  e.task = std::move(task);
  if (Step(e.task) != After::Keep) return;
  Stamp(e);
  entries_.push_back(std::move(e));
}

void TaskList::StopAll() {
  ++stopGeneration_;
  runningSteps_ = 0;
  // Move the frames out first: destroying one may run code that starts or stops tasks here.
  std::vector<FrameTask> doomed;
  for (auto& e : entries_)
    if (e.task) doomed.push_back(std::move(e.task));
  if (passDepth_ == 0) entries_.clear();
  doomed.clear();
}

size_t TaskList::Count() const {
  auto waiting = std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return bool(e.task); });
  return runningSteps_ + static_cast<size_t>(waiting);
}

void TaskList::Resume(TaskPhase phase) {
  ++passDepth_;
  // Tasks started during this pass are appended past `n`; they ran their first step already.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!entries_[i].task || !Due(entries_[i], phase)) continue;
    FrameTask task = std::move(entries_[i].task);
    After after = Step(task);
    if (after == After::ListGone) return;
    if (after == After::Keep) {
      entries_[i].task = std::move(task);
      Stamp(entries_[i]);
    }
  }
  if (--passDepth_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.task; });
}

TaskList::After TaskList::Step(FrameTask& task) {
  std::shared_ptr<bool> alive = alive_;
  const uint64_t generation = stopGeneration_;
  ++runningSteps_;
  task.Resume();
  if (!*alive) return After::ListGone;
  const bool stopped = generation != stopGeneration_;
  if (!stopped) --runningSteps_;
  if (task.Done()) {
    if (auto error = task.Error()) Report(error);
    return After::Drop;
  }
  return stopped ? After::Drop : After::Keep;
}

bool TaskList::Due(const Entry& e, TaskPhase phase) const {
  TaskWait& w = e.task.Pending();
  if (w.phase != phase) return false;
  const bool laterFrame = context_->frame > e.frame;
  // End-of-frame waits may end in the frame they began in, if its end was still ahead.
  if (phase == TaskPhase::Update ? !laterFrame : !(laterFrame || !e.late)) return false;
  switch (w.kind) {
    case TaskWait::Kind::Frame:
      return true;
    case TaskWait::Kind::Time:
      // The tolerance absorbs float steps summing to a hair under the wait (30 * 1/60).
      return context_->time - e.time + 1e-6 >= w.seconds;
    case TaskWait::Kind::Until:
      try {
        return w.until();
      } catch (...) {
        w.error = std::current_exception();  // the task sees it thrown from its wait
        return true;
      }
  }
  return false;
}

void TaskList::Stamp(Entry& e) const {
  e.frame = context_->frame;
  e.time = context_->time;
  e.late = context_->endOfFrame;
}

void TaskList::Report(std::exception_ptr error) const {
  std::string what = "an unknown exception";
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& x) {
    what = x.what();
  } catch (...) {
  }
  std::string owner = ownerLabel_ ? ownerLabel_() : std::string("an unknown owner");
  Logger::Error("frame task of {0} ended by an exception: {1}", owner, what);
}

}  // namespace ADVFramework
