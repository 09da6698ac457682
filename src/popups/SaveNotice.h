#pragma once
// A small line across the top of the screen when the game's saves stop reaching the disk (full,
// read-only, locked by another program, failing). It is shown once when saving starts to fail
// (in the next frame, if saves still fail then), not for each failed save, for a few seconds,
// and goes as soon as a save reaches the disk again; a later failure shows it again. It takes no
// taps, so it never stands in the player's way. It also says, once the game is on screen, when the
// saved game could not be used at all and was set aside for a new one.
#include <functional>
#include <string>

#include "framework/scene/Behaviour.h"
#include "platform/PreferenceStore.h"

namespace ADVFramework {
class Text;
}

class SaveNotice : public ADVFramework::Behaviour {
 public:
  static constexpr float kShowSeconds = 6;
  static constexpr const char* kSetAsideKey = "STR_SAVE_SET_ASIDE";

  // Builds the (hidden) panel under this node and listens to the save store.
  void Build();
  void OnSaveProblem(platform::StoreProblem problem);

  bool Showing() const;
  // Shows the line with the text of that copy key (for its seconds).
  void Show(const char* key);
  int TimesShown() const { return timesShown; }
  // The copy key of the last notice shown.
  const std::string& MessageKey() const { return messageKey; }
  // Whether the game is on screen yet (the boot over); the set-aside notice waits for it. Unset:
  // at once.
  std::function<bool()> gameShown;

 protected:
  void Update(float dt) override;
  void OnDestroy() override;

 private:
  void Show(platform::StoreProblem problem);
  ADVFramework::Node* panel = nullptr;
  ADVFramework::Text* text = nullptr;
  platform::StoreProblem pending = platform::StoreProblem::None;  // heard, not shown yet
  float secondsLeft = 0;
  bool setAsideDue = false;
  int timesShown = 0;
  std::string messageKey;
};
