#pragma once
// The home screen: the pack catalogue in four groups of tiles (new packs, popular packs, the
// browse grid of packs not owned, and the strip of the player's own packs), the coin counter,
// the promotion carousel, the daily mission, and the ways to the sticker book, the full list of
// own packs, the settings, free coins by video and the other games. It runs the first-time
// tutorial on the home side. The back key asks whether to quit.
//
// Tiles are made once, at start, and then only follow purchases (OnBuyPack), plays
// (ReorderMyPackFor) and promotions used; but the browse grid, which holds most of the catalogue,
// has tiles for the rows on screen and a margin only, taken from a pool and given back as the
// column scrolls, so Home costs what is on screen whatever the catalogue's size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameView.h"
#include "framework/tasks/FrameTask.h"
#include "home/records/TutorialState.h"

struct PackHeaderData;
class CrossPromoBanner;
class DailyMissionItem;
class HomeLayoutSetting;
class PackViewItem;
class PromoViewItem;
class BulletViewItem;
class SnaptoObject;
namespace ADVFramework {
class Animator;
class HorizontalLayoutGroup;
class Node;
class ObjectPool;
class ScrollView;
class Text;
}  // namespace ADVFramework

class HomeView : public GameView {
 public:
  // The own-pack strip holds at most this many tiles.
  static constexpr int MAX_PACK_INMYPACK = 5;
  static constexpr int BROWSE_MARGIN_ROWS = 2;
  // The game's social pages and the one the mail button writes to come from the settings of the
  // share handler; these are the pages' addresses.
  static constexpr const char* FB_LINK = "https://social.pellumo.example.invalid/facebook";
  static constexpr const char* TWITTER_LINK = "https://social.pellumo.example.invalid/twitter";
  static constexpr const char* INSTAGRAM_LINK = "https://social.pellumo.example.invalid/instagram";

  // The four tile groups, in their on-screen order when they were made; `myPacks` keeps the
  // order the tiles were added in (the strip's own order is its children's).
  std::vector<PackViewItem*> newPacks;
  std::vector<PackViewItem*> popularPacks;
  // The browse grid's tiles made now, in the grid's order: the rows on screen and a margin of
  // BROWSE_MARGIN_ROWS above and below (at least one row while the grid has any pack).
  std::vector<PackViewItem*> allPacks;
  std::vector<PackViewItem*> myPacks;
  std::vector<PromoViewItem*> promoItems;
  std::vector<BulletViewItem*> bulletItems;
  std::vector<DailyMissionItem*> dailyItems;
  int currentPage = 0;
  int maxPage = 0;
  // The balance shown; it lags behind the player's while coins fly to it.
  int coinAmount = 0;
  bool isWatchVideo = false;

  // Builds every tile, subscribes to bought packs (until Reset) and leaves the view inactive.
  HomeView();
  ~HomeView() override;
  bool Initialize(Main& main, std::string* error) override;
  // Entering Home: refreshes everything that may have changed while away (only when hidden).
  void Show() override;
  // Leaving Home changes nothing: the next screen hides this one once it is up (HideHomepage).
  void Hide() override {}

  void UpdatePacksView();
  // A pack was played: its own-pack tile moves first (made again when it had dropped out).
  void ReorderMyPackFor(int64_t packId);
  // The pack ids of the own-pack strip in their on-screen order (the stored owned order).
  void FillPackOrder(std::vector<int64_t>& order) const;
  // The player may watch a free-coins video now and one is loaded.
  bool IsAllowedToWatchVideo() const;
  // Stops listening for bought packs (the view is about to go away).
  void Reset() override;

  // The footer banner's slot (see HomeLayoutSetting::OnToggleAds).
  void OnToggleAds(bool adsRemoved, bool fakeFooter, bool footer);
  bool BannerSlotShown() const;
  // The small "offline" badge under the title bar: the content server does not answer.
  bool OfflineBadgeShown() const;

  // Buttons.
  void OnStickerBookPressed();
  void OnSettingsPressed();
  void SeeMorePressed();
  void OnFreeVideoPressed();
  void OnCrossPromoPressed();
  void OnFBPressed();
  void OnTwitterPressed();
  void OnInstagramPressed();
  void OnSendMailPressed();
  void OnDailyMissionPressed() {}
  void OnSelectPack(PackViewItem& tile);
  void OnPressPromoItem(PromoViewItem& item);

  // Events.
  void OnAddCoin(int delta);
  void HideHomepage();
  void OnFreeCoinsVideoHandler();
  void OnParticleFinished();
  void OnNextTutorialStateEvent(TutorialState state);
  void OnNextDailyMissionStarted();
  void OnInternetChangedEvent(bool internet);
  void OnBuyPack(const PackHeaderData& header);
  // The ads were removed (true) or are back: the banner's slot and the room kept for it follow.
  void OnAdsRemoved(bool adsRemoved);
  bool AdsRemoved() const { return adsRemoved_; }

  void ShowVideoIcon(bool show);
  void SetRealCoinData();
  void RenderTutorial();
  void ShowSeeMore();
  void RenderBullet();
  void OnFinishSnap(int page);
  void UpdateOwnedPacks();
  void RenderDailyMissions();

  HomeLayoutSetting* Layout() const { return homeLayout; }
  SnaptoObject* Pager() const { return snapObj; }
  PackViewItem* DummyPackItem() const { return dummyPackItem; }
  // The own-pack strip's tiles in their on-screen order.
  std::vector<PackViewItem*> StripTiles() const;
  // Every pack of the browse grid, in its order (tiles or not).
  const std::vector<PackHeaderData>& BrowsePacks() const { return browse_; }
  // The range of the grid's packs that has tiles now, [first, last).
  std::pair<int, int> BrowseRange() const { return {browseFirst_, browseLast_}; }
  // Tiles for the grid's rows in view (and the margin), the others given back to the pool.
  void ShowBrowseRange();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnBackKey() override;
  void Update(float dt) override;

 private:
  void BuildTiles();
  void BuildPromos();
  void FitToWidth();
  PackViewItem* MakeTile(const PackHeaderData& header, ADVFramework::Node& parent, const char* templateName);
  void ReorganizeMyPack(const PackHeaderData& header);
  void RemovePromoItem(PromoViewItem& item);
  void RenderStickerButton();
  bool InTutorialState(TutorialState state) const;
  ADVFramework::FrameTask ShowRealLowerPanel();
  ADVFramework::FrameTask PunchCoins();

  ADVFramework::Text* coinText = nullptr;
  ADVFramework::Node* offlineBadge = nullptr;
  ADVFramework::Node* videoIcon = nullptr;
  ADVFramework::Text* videoReward = nullptr;
  ADVFramework::Node* crossPromoIcon = nullptr;
  ADVFramework::Node* stickerButton = nullptr;
  ADVFramework::Animator* stickerAnim = nullptr;
  ADVFramework::Node* stickerBookNewIcon = nullptr;
  ADVFramework::Node* seeMore = nullptr;
  ADVFramework::Animator* seeMoreAnim = nullptr;
  ADVFramework::ScrollView* myPackScroll = nullptr;
  ADVFramework::HorizontalLayoutGroup* myPackLayout = nullptr;
  ADVFramework::Node* newContent = nullptr;
  ADVFramework::Node* popularContent = nullptr;
  ADVFramework::Node* haveAllPacks = nullptr;
  ADVFramework::Node* browseMore = nullptr;
  ADVFramework::Node* myPackParentObj = nullptr;
  ADVFramework::Node* myPackParentTutorial = nullptr;
  PackViewItem* dummyPackItem = nullptr;
  CrossPromoBanner* crossPromoBanner = nullptr;
  HomeLayoutSetting* homeLayout = nullptr;
  SnaptoObject* snapObj = nullptr;
  ADVFramework::Node* newParents = nullptr;
  ADVFramework::Node* popularParents = nullptr;
  ADVFramework::Node* allParents = nullptr;
  ADVFramework::Node* myPackParents = nullptr;
  ADVFramework::Node* promoParent = nullptr;
  ADVFramework::Node* bulletParent = nullptr;
  ADVFramework::Node* promos = nullptr;
  ADVFramework::Node* daily = nullptr;
  ADVFramework::Node* dailyStrip = nullptr;
  ADVFramework::Text* dailyReward = nullptr;

  bool adsRemoved_ = false;
  bool listeningForPacks_ = false;
  bool listeningWhileEnabled_ = false;
  uint64_t dailyVersion_ = 0;
  float fittedWidth_ = 0;  // the column's width the promos and the grid were last fitted to
  std::vector<PackHeaderData> browse_;
  std::unique_ptr<ADVFramework::ObjectPool> browsePool_;
  int browseFirst_ = 0;
  int browseLast_ = 0;
  bool browseChanged_ = true;  // the list changed: every tile is given its pack again
  PackViewItem* BrowseTile(const PackHeaderData& header);
};
