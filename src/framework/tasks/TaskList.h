#pragma once
// The frame tasks of one behaviour.
//
// A task being resumed is held outside the list, so anything it does to the list is safe:
// starting tasks (they run their first step at once but are not resumed again this pass),
// stopping them all (it runs on to its next wait and is destroyed there instead of resumed), or
// even destroying the list's owner. An exception escaping a task ends that task only; it is
// reported through Logger::Error.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/tasks/FrameContext.h"
#include "framework/tasks/FrameTask.h"

namespace ADVFramework {

class TaskList {
 public:
  explicit TaskList(const FrameContext& context = FrameContext::Current());
  ~TaskList();
  TaskList(const TaskList&) = delete;
  TaskList& operator=(const TaskList&) = delete;

  // Runs the task's first step now and keeps it if it then waits.
  void Start(FrameTask task);
  // Destroys every task's frame now (one that is running: when it next waits).
  void StopAll();
  // Tasks that have not finished or been stopped, including one that is running.
  size_t Count() const;
  // Resumes the tasks whose wait is over in this phase of the context's frame.
  void Resume(TaskPhase phase);
  // Names the owner in error reports; called only when a report is made.
  void SetOwnerLabel(std::function<std::string()> label) { ownerLabel_ = std::move(label); }
  bool HasOwnerLabel() const { return static_cast<bool>(ownerLabel_); }

 private:
  struct Entry {
    FrameTask task;
    uint64_t frame = 0;  // when it began waiting
    double time = 0;
    bool late = false;  // began waiting at or after the frame's end-of-frame point
  };
  enum class After { Keep, Drop, ListGone };

  After Step(FrameTask& task);
  bool Due(const Entry& e, TaskPhase phase) const;
  void Stamp(Entry& e) const;
  void Report(std::exception_ptr error) const;

  const FrameContext* context_;
  std::vector<Entry> entries_;  // stopped or finished ones are empty until compacted
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  uint64_t stopGeneration_ = 0;  // bumped by StopAll, so running steps know
  size_t runningSteps_ = 0;      // running and not stopped since they began
  int passDepth_ = 0;            // Resume passes in progress: entries must not move
  std::function<std::string()> ownerLabel_;
};

}  // namespace ADVFramework
