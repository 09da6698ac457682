/*
 * Shows a wait message and, in CheckOnlineTime mode, runs a frame task that pops the popup once
 * the online time version changes or the timeout passes. SetMode has to come before Show, which
 * reads the mode to decide whether to start the task.
 */
#include "popups/PopUpLoadingView.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/anim/Animator.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameContext.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

bool PopUpLoadingView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  message_ = bind.Require<Text>("Panel/Message");
  // The result is not kept: requiring the animator only makes initialization fail when the spinner
  // is missing.
  bind.Require<Animator>("Panel/Spinner");
  if (!bind.Check(error)) return false;
  message_->text = ADV::Copy().GetCopy("STR_PU_LOADING");
  return true;
}

void PopUpLoadingView::Show() {
  GameView::Show();
  StopAllTasks();  // a second Show starts the wait over rather than running two
  // The version is read at this moment, so an answer that arrives from now on shows up as a
  // change.
  if (mode_ == Mode::CheckOnlineTime && main_) StartTask(CloseWhenTimeKnown(main_->timeManager.OnlineTimeVersion()));
}

void PopUpLoadingView::Hide() {
  mode_ = Mode::Default;
  GameView::Hide();
}

FrameTask PopUpLoadingView::CloseWhenTimeKnown(uint64_t version) {
  const double start = FrameContext::Current().time;
  // The 1e-6 absorbs rounding in the subtraction, so a wait that comes out as 4.9999995 seconds
  // ends on this frame instead of the next.
  co_await Until([this, version, start] {
    return main_->timeManager.OnlineTimeVersion() != version ||
           FrameContext::Current().time - start + 1e-6 >= kOnlineTimeTimeout;
  });
  // Something opened above it meanwhile: leave the stack alone.
  if (main_->gameStateManager.GetCurrentPopUpState() == GameState::PopUpLoading)
    main_->gameStateManager.PopStatePopUp();
}
