// Behaviour's frame-task members, kept with the tasks they drive.
#include <string>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/TaskList.h"

namespace ADVFramework {

bool Behaviour::StartTask(FrameTask task) {
  if (!live_ || !task) return false;  // the task's frame goes with the argument
  if (!tasks_->HasOwnerLabel()) tasks_->SetOwnerLabel([this] { return "node '" + GetNode().Path() + "'"; });
  tasks_->Start(std::move(task));
  return true;
}

void Behaviour::StopAllTasks() { tasks_->StopAll(); }

size_t Behaviour::RunningTaskCount() const { return tasks_->Count(); }

void Behaviour::ResumeTasks(TaskPhase phase) {
  if (live_) tasks_->Resume(phase);
}

}  // namespace ADVFramework
