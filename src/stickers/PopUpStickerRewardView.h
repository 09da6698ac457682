#pragma once
// Celebrates a sticker the player has just won: its picture and name, and Collect, which
// closes it and does what the one who showed it asked (the question screen: the next question).
#include <functional>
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
  // The sticker the next showing presents (without one it presents the current pack's latest),
  // and what collecting it leads to (once; nothing when not given).
  void SetSticker(int stickerId, std::function<void()> onCollected = {}) {
    stickerId_ = stickerId;
    onCollected_ = std::move(onCollected);
  }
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
  std::function<void()> onCollected_;
  int shown_ = 0;
};
