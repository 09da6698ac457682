#pragma once
// Celebrates a sticker the player has just won: its picture and name, and Collect, which
// closes it and (on the question screen) brings the next question in.
#include <string>

#include "core/GameView.h"

namespace ADVFramework {
class Image;
class Node;
class Text;
}  // namespace ADVFramework

class PopUpStickerRewardView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  // The sticker the next showing presents; without one it presents the current pack's latest.
  void SetSticker(int stickerId) { stickerId_ = stickerId; }
  void Show() override;
  void Collect();
  int ShownSticker() const { return shown_; }

 protected:
  void OnBackKey() override { Collect(); }

 private:
  ADVFramework::Image* sticker_ = nullptr;
  ADVFramework::Node* fallback_ = nullptr;
  ADVFramework::Text* name_ = nullptr;
  int stickerId_ = 0;
  int shown_ = 0;
};
