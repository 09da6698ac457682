#pragma once
// Shown when a booster or a pack costs more coins than the player has: how many are missing,
// and what the player can do about it. When the free-coins video can be watched now (the ad
// policy is asked first), a button offers it; when it cannot, a line says why (too few
// pictures solved yet, today's videos used, the delay running, offline, no video ready). A
// video watched to its end pays its coins; with enough of them the popup closes itself.
#include <memory>
#include <string>

#include "ads/AdsHandler.h"
#include "popups/TitledPopUpView.h"

namespace ADVFramework {
class Image;
class Node;
}  // namespace ADVFramework

class PopUpNotEnoughCoinView : public TitledPopUpView {
 public:
  PopUpNotEnoughCoinView();
  // The next showing says how many coins `price` needs beyond the player's `coins`; without
  // it the popup only says that coins are short.
  void SetNeeded(int price, int coins);
  void Show() override;
  void Hide() override;
  // The offer's button: plays the video if it may be watched now; else the reason shows.
  void OnOfferPressed();
  // What the popup says of the video: empty while it is offered or when there is nothing to say.
  const std::string& ReasonText() const;
  bool OfferShown() const;

 protected:
  void BindMore(ADVFramework::ViewBinding& bind) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Render();
  void OnVideoChanged() { Render(); }
  void OnInternetChanged(bool) { Render(); }
  void OnVideoEnded(AdsHandler::VideoEnd end);

  int price_ = 0;  // 0: not told
  bool listening_ = false;
  ADVFramework::Button* offer_ = nullptr;
  ADVFramework::Text* offerLabel_ = nullptr;
  ADVFramework::Node* reason_ = nullptr;
  ADVFramework::Text* reasonLabel_ = nullptr;
  ADVFramework::Image* closeImage_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
