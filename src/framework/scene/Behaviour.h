#pragma once
// A behaviour attached to a node. Its lifecycle:
// - Awake: once, the first time the behaviour's node is active in the hierarchy.
// - OnEnable / OnDisable: each time "enabled and node active in hierarchy" turns true / false.
// - Update(dt): every frame while active and enabled, in tree order (see FrameLoop).
// - OnDestroy: once, when the node (or the behaviour) is destroyed; OnDisable runs first if
//   the behaviour was enabled.
// Frame tasks started by a behaviour belong to it and are stopped when it is disabled or
// destroyed, so no task outlives what it touches.
#include <memory>

#include "framework/tasks/FrameTask.h"

namespace ADVFramework {

class Node;
class TaskList;

class Behaviour {
 public:
  Behaviour();
  virtual ~Behaviour();
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  Node& GetNode() const { return *node_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return live_; }

  // Starts a frame task owned by this behaviour. It runs its first step at once, up to its
  // first wait. Returns false (and drops the task) when the behaviour is not active and enabled.
  bool StartTask(FrameTask task);
  // Stops every task of this behaviour (their frames are destroyed at once).
  void StopAllTasks();
  size_t RunningTaskCount() const;
  // Resumes this behaviour's tasks that are due; called by the frame loop.
  void ResumeTasks(TaskPhase phase);

  // Called by the frame loop.
  void RunUpdate(float dt) {
    if (live_) Update(dt);
  }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Update(float dt) {}
  virtual void OnDestroy() {}

 private:
  friend class Node;
  void Refresh();     // recompute live_ and send OnEnable / OnDisable
  void DestroyNow();  // OnDisable (if live), OnDestroy, tasks stopped

  Node* node_ = nullptr;
  // Whether its node is active in the hierarchy, as the node tells it: on attaching, and before
  // any of its behaviours hears of a change.
  bool nodeActive_ = false;
  bool enabled_ = true;
  bool live_ = false;
  bool awoken_ = false;
  bool destroyed_ = false;
  std::unique_ptr<TaskList> tasks_;
};

}  // namespace ADVFramework
