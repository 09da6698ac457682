#pragma once
// The full list of the player's packs, six to a page that the player swipes (with page dots):
// first the packs of the home screen's strip in its order, then the others, newest first. A tile
// opens its pack's popup; the first pack not yet played carries the tutorial's pointing hand.
// Every page and dot is made, but tiles only for the page shown and its two neighbours (what a
// swipe can bring into view): a player with hundreds of packs costs what is on screen.
#include <string>
#include <vector>

#include "core/GameView.h"
#include "framework/tasks/FrameTask.h"

class PackViewItem;
class BulletViewItem;
class SnaptoObject;
namespace ADVFramework {
class Node;
class Text;
}  // namespace ADVFramework

class MyPacksView : public GameView {
 public:
  static constexpr int PACKS_PER_PAGE = 6;

  bool Initialize(Main& main, std::string* error) override;
  // Lays out the player's packs as they are now.
  void Show() override;
  // With or without the footer banner's room (the configuration's fake footer keeps it too).
  void OnToggleAds(bool adsRemoved);

  // The pack ids of the list, in order (tiles or not).
  const std::vector<int64_t>& ShownPacks() const { return order_; }
  // The tiles made now, page by page.
  const std::vector<PackViewItem*>& Tiles() const { return tiles_; }
  SnaptoObject* Pager() const { return pager_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  void Rebuild();
  // Tiles for the pages within one of `page`, none for the others.
  void FillPages(int page);
  float PageWidth() const;
  void RenderDots(int page);
  void OnInternetChanged(bool) { OnToggleAds(false); }
  ADVFramework::FrameTask AfterShow();

  SnaptoObject* pager_ = nullptr;
  ADVFramework::Node* pages_ = nullptr;
  ADVFramework::Node* items_ = nullptr;
  ADVFramework::Node* dots_ = nullptr;
  ADVFramework::Node* empty_ = nullptr;
  ADVFramework::Text* badge_ = nullptr;
  std::vector<int64_t> order_;
  std::vector<ADVFramework::Node*> pageNodes_;
  std::vector<std::vector<PackViewItem*>> pageTiles_;
  std::vector<PackViewItem*> tiles_;
  int handIndex_ = -1;  // the place in the list of the pack with the pointing hand
  std::vector<BulletViewItem*> bullets_;
  bool listening_ = false;
  float fittedWidth_ = 0;  // the pages' width, the pager's when last fitted
};
