/*
 * Turns changes of the node's activity and the enabled flag into lifecycle calls: SetEnabled and
 * the node both go through Refresh, which calls a hook only when live_ flips.
 */
#include "framework/scene/Behaviour.h"

#include "framework/tasks/TaskList.h"

namespace ADVFramework {

Behaviour::Behaviour() : tasks_(std::make_unique<TaskList>()) {}

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Refresh();
}

void Behaviour::Refresh() {
  if (destroyed_ || !node_) return;
  bool active = nodeActive_;
  if (active && !awoken_) {
    awoken_ = true;
    Awake();
    // Awake may have deactivated the node (which then told this behaviour so).
    active = nodeActive_;
  }
  bool now = active && enabled_;
  if (now == live_) return;
  // Set before the hooks run, so a nested Refresh from one of them compares against the new state.
  live_ = now;
  if (now) {
    OnEnable();
  } else {
    tasks_->StopAll();
    OnDisable();
  }
}

void Behaviour::DestroyNow() {
  if (destroyed_) return;
  if (live_) {
    live_ = false;
    tasks_->StopAll();
    OnDisable();
  }
  destroyed_ = true;
  tasks_->StopAll();
  if (awoken_) OnDestroy();
}

}  // namespace ADVFramework
