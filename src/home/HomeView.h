#pragma once
// The home screen: the title bar with the player's coins, the owned packs, and the way to the
// settings, the sticker book and the pack list. The back key asks whether to quit.
#include <cstdint>
#include <string>
#include <vector>

#include "core/GameView.h"

struct PackHeaderData;
namespace ADVFramework {
class Node;
class Text;
}  // namespace ADVFramework

class HomeView : public GameView {
 public:
  // Also starts listening for bought packs, until Reset.
  bool Initialize(Main& main, std::string* error) override;
  void Show() override;

  // Keeps the ids of `order` that are still owned packs, in their order and once each, then
  // appends the owned packs it lacks in the pack system's order.
  void FillPackOrder(std::vector<int64_t>& order) const;
  // Stops listening for bought packs (the view is about to go away).
  void Reset();

  void RefreshCoins();
  void RefreshPacks();
  // The footer banner's slot: shown when ads are not removed, `footer` is set and the device
  // is online; the bottom bar moves up to make room for it. Called on Show and whenever the
  // connection changes, with the ads configuration's footerBannerAdsEnabled (ads are never
  // removed here, and the home screen has no fake footer).
  void OnToggleAds(bool adsRemoved, bool fakeFooter, bool footer);
  bool BannerSlotShown() const;
  // The names the pack list shows, in order.
  std::vector<std::string> ShownPackNames() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnBackKey() override;

 private:
  void OnAddCoins(int amount);
  void OnInternetChanged(bool online);
  void OnBuyPack(const PackHeaderData& header);
  ADVFramework::Node* Row(size_t index);

  ADVFramework::Text* coins_ = nullptr;
  ADVFramework::Node* packList_ = nullptr;
  ADVFramework::Node* noPacks_ = nullptr;
  ADVFramework::Node* body_ = nullptr;
  ADVFramework::Node* bottomBar_ = nullptr;
  ADVFramework::Node* adsBanner_ = nullptr;
  bool listeningForPacks_ = false;
  bool listeningWhileEnabled_ = false;
};
