#include "home/SnaptoObject.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/Node.h"
#include "framework/widgets/ScrollView.h"

using namespace ADVFramework;

namespace {
// How quickly the content glides to its page (the share of the way left covered per second,
// exponentially), and the swipe speed, in pages a second, that turns a page whatever the distance.
constexpr float kGlideRate = 14;
constexpr float kSwipePagesPerSecond = 1.2f;
}  // namespace

ScrollView* SnaptoObject::Scroll() {
  if (!scroll_) scroll_ = GetNode().GetBehaviour<ScrollView>();
  return scroll_;
}

void SnaptoObject::Init(int itemCount, int itemsPerPage) {
  itemsPerPage = std::max(1, itemsPerPage);
  pages_ = std::max(0, (itemCount + itemsPerPage - 1) / itemsPerPage);
  page_ = 0;
  target_ = 0;
  moving_ = false;
  idle_ = 0;
  velocity_ = 0;
  if (ScrollView* s = Scroll()) s->SetNormalizedPosition({0, 0});
  lastPosition_ = 0;
}

float SnaptoObject::Position() {
  ScrollView* s = Scroll();
  return s ? s->NormalizedPosition().x : 0;
}

void SnaptoObject::GoToPage(int page, bool animate) {
  if (pages_ <= 0) return;
  target_ = std::clamp(page, 0, pages_ - 1);
  idle_ = 0;
  if (!animate) {
    if (ScrollView* s = Scroll()) s->SetNormalizedPosition({pages_ > 1 ? target_ / float(pages_ - 1) : 0.0f, 0});
    Arrive();
    return;
  }
  moving_ = true;
}

void SnaptoObject::Arrive() {
  moving_ = false;
  lastPosition_ = Position();
  page_ = target_;
  if (onFinishSnap) onFinishSnap(page_);
}

void SnaptoObject::Update(float dt) {
  ScrollView* s = Scroll();
  if (!s || pages_ <= 1 || dt <= 0) return;
  const float step = 1.0f / float(pages_ - 1);
  const float pos = Position();
  if (s->Dragging()) {
    if (!wasDragging_) dragStart_ = lastPosition_;
    wasDragging_ = true;
    moving_ = false;
    idle_ = 0;
    // Smoothed, so one jittery frame does not decide the swipe.
    velocity_ = 0.6f * velocity_ + 0.4f * ((pos - lastPosition_) / step) / dt;
    lastPosition_ = pos;
    return;
  }
  if (wasDragging_) {
    // Let go: a quick swipe turns the page it started on; otherwise the nearest page.
    wasDragging_ = false;
    const int from = static_cast<int>(std::lround(dragStart_ / step));
    int to = static_cast<int>(std::lround(pos / step));
    if (velocity_ > kSwipePagesPerSecond) to = std::max(to, from + 1);
    else if (velocity_ < -kSwipePagesPerSecond) to = std::min(to, from - 1);
    velocity_ = 0;
    GoToPage(to);
  }
  if (!moving_ && autoAdvanceSeconds > 0) {
    idle_ += dt;
    if (idle_ >= autoAdvanceSeconds) GoToPage((page_ + 1) % pages_);
  }
  if (!moving_) {
    // At rest the content stays on its page, also when the layout moved it (a page jumped to
    // before the row was laid out, a resized screen).
    if (std::abs(pos - page_ * step) * s->ScrollRange().x > 0.5f) s->SetNormalizedPosition({page_ * step, 0});
    lastPosition_ = Position();
    return;
  }
  const float goal = target_ * step;
  const float next = pos + (goal - pos) * std::min(1.0f, kGlideRate * dt);
  if (std::abs(goal - next) * s->ScrollRange().x < 0.5f) {
    s->SetNormalizedPosition({goal, 0});
    Arrive();
    return;
  }
  s->SetNormalizedPosition({next, 0});
  lastPosition_ = next;
}
