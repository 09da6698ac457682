#pragma once
// The sticker book: a page per book, each with a section per pack of that book holding the
// pack's stickers (won ones in colour, marked "NEW" until seen; the others as silhouettes), the
// books' tabs, the total won, and a strip of medals for the daily missions. A won sticker opens
// its description; a missing one opens its pack's popup with that sticker marked. The first
// visit after the first sticker is won ends that tutorial step with a hint. Leaving the book
// takes the "NEW" marks off the stickers of the pages seen.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/GameView.h"
#include "framework/tasks/FrameTask.h"

class DailyStickerItem;
class SnaptoObject;
class StickerItem;
namespace ADVFramework {
class Node;
class Text;
}  // namespace ADVFramework

class StickerBookView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  void Show() override;
  void Hide() override;
  // Opens the book on the page of book `book` (at once when shown, else when it is next shown).
  void ShowSeasonBook(int book);
  // Lays the page out with or without the footer banner's room.
  void OnToggleAds(bool adsRemoved);

  void OnStickerPressed(StickerItem& item);
  int CurrentBook() const;
  std::vector<int> Books() const;
  // Every sticker slot, by page then section.
  std::vector<StickerItem*> Items() const;
  int UnlockedCount() const;
  int TotalCount() const;
  bool HintShown() const;

 protected:
  void Update(float dt) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Section {
    int64_t packId = 0;
    ADVFramework::Node* node = nullptr;
    ADVFramework::Text* count = nullptr;
    std::vector<StickerItem*> items;
  };
  struct Page {
    int book = 0;
    ADVFramework::Node* node = nullptr;
    ADVFramework::Node* tab = nullptr;
    std::vector<Section> sections;
  };
  void Build();
  void Render();
  void RenderTabs(int page);
  void RenderDaily();
  void OnInternetChanged(bool) { OnToggleAds(false); }
  void OnAdsToggled(bool adsRemoved) { OnToggleAds(adsRemoved); }
  void ShowHint();
  ADVFramework::FrameTask AfterShow();

  std::vector<Page> pages_;
  std::vector<DailyStickerItem*> daily_;
  SnaptoObject* pager_ = nullptr;
  ADVFramework::Node* pagesNode_ = nullptr;
  ADVFramework::Node* pageItems_ = nullptr;
  float fittedWidth_ = 0;  // the pages' width, the pager's when last fitted
  float PageWidth() const;
  ADVFramework::Node* tabs_ = nullptr;
  ADVFramework::Node* dailyStrip_ = nullptr;
  ADVFramework::Node* dailyCard_ = nullptr;
  ADVFramework::Node* empty_ = nullptr;
  ADVFramework::Node* hint_ = nullptr;
  ADVFramework::Node* hand_ = nullptr;
  ADVFramework::Text* badge_ = nullptr;
  int pendingBook_ = 0;
  std::set<int> seenPages_;
  bool listening_ = false;
  float hintTime_ = 0;
  StickerItem* hintTarget_ = nullptr;
};
