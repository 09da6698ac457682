#pragma once
// A wait message with a pulsing spinner. In CheckOnlineTime mode it closes itself as soon as
// the time service has answered, or after a few seconds when it does not.
#include <cstdint>
#include <string>

#include "core/GameView.h"
#include "framework/tasks/FrameTask.h"

namespace ADVFramework {
class Text;
}

class PopUpLoadingView : public GameView {
 public:
  enum class Mode { Default, CheckOnlineTime };
  // How long CheckOnlineTime waits for the answer.
  static constexpr float kOnlineTimeTimeout = 5.0f;

  bool Initialize(Main& main, std::string* error) override;
  // Applies to the next Show; hiding returns to Default, so a later plain loading popup does
  // not close itself.
  void SetMode(Mode mode) { mode_ = mode; }
  Mode GetMode() const { return mode_; }
  void Show() override;
  void Hide() override;

 private:
  ADVFramework::FrameTask CloseWhenTimeKnown(uint64_t version);

  Mode mode_ = Mode::Default;
  ADVFramework::Text* message_ = nullptr;
};
