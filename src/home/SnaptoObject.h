#pragma once
// A pager over a horizontal scroll view: the content is a row of pages as wide as the viewport,
// and when the finger lets go the content glides to a page (the nearest one, or the next in the
// direction of a quick swipe), then the finish callback is told the page's index. It can also
// turn the pages by itself after a few idle seconds. It sits on the scroll view's node.
#include <functional>

#include "framework/scene/Behaviour.h"

namespace ADVFramework {
class ScrollView;
}

class SnaptoObject : public ADVFramework::Behaviour {
 public:
  // Called with the page the content came to rest on.
  std::function<void(int page)> onFinishSnap;
  // Seconds without a touch before the next page comes by itself; 0: never.
  float autoAdvanceSeconds = 0;

  // `itemCount` items, `itemsPerPage` of them a page (at least 1); back on the first page.
  void Init(int itemCount, int itemsPerPage);
  int PageCount() const { return pages_; }
  int CurrentPage() const { return page_; }
  // Glides (or jumps) to the page, clamped to the pages there are.
  void GoToPage(int page, bool animate = true);
  bool Settled() const { return !moving_; }

 protected:
  void Update(float dt) override;

 private:
  ADVFramework::ScrollView* Scroll();
  float Position();  // normalised, 0 (first page) to 1 (last)
  void Arrive();

  ADVFramework::ScrollView* scroll_ = nullptr;
  int pages_ = 0;
  int page_ = 0;
  int target_ = 0;
  bool moving_ = false;
  bool wasDragging_ = false;
  float dragStart_ = 0;
  float lastPosition_ = 0;
  float velocity_ = 0;  // pages a second while dragging
  float idle_ = 0;
};
