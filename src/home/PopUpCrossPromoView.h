#pragma once
// The other games: every other app the game promotes, each with what trying it pays (once) or a
// mark once it is claimed. It is the state CrossPromo; the home screen opens it above itself on
// the popup stack (the back key and Back close it there), and as a screen it goes back home.
#include <string>
#include <vector>

#include "core/GameView.h"
#include "framework/tasks/FrameTask.h"

class PromoViewItem;
namespace ADVFramework {
class Node;
class Text;
}  // namespace ADVFramework

class PopUpCrossPromoView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  void Show() override;
  // Back: closes it where it was opened.
  void Close();
  const std::vector<PromoViewItem*>& Items() const { return items_; }

 protected:
  bool IsTopmost() const override;
  void OnBackKey() override { Close(); }

 private:
  void Rebuild();
  ADVFramework::FrameTask AfterShow();

  ADVFramework::Node* list_ = nullptr;
  ADVFramework::Node* empty_ = nullptr;
  ADVFramework::Text* badge_ = nullptr;
  std::vector<PromoViewItem*> items_;
};
