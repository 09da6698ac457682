#pragma once
// The boot card shown above everything while the game starts: the game's name, a few
// pictures, and a progress bar with its percentage following the start-up downloads.
#include <string>

#include "core/GameView.h"

namespace ADVFramework {
class Node;
class Text;
}  // namespace ADVFramework

class BootUpView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  // Starts the bar from empty.
  void Show() override;
  // The fraction (0 to 1) the bar shows.
  float Progress() const { return progress_; }

 protected:
  void Update(float dt) override;

 private:
  void SetProgress(float progress);

  ADVFramework::Node* fill_ = nullptr;
  ADVFramework::Text* percent_ = nullptr;
  float progress_ = 0;
};
