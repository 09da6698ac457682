#include "framework/loop/FrameLoop.h"

#include <algorithm>

#include "framework/anim/Animator.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameContext.h"

namespace ADVFramework {

void FrameLoop::Tick(float dt) {
  ++frames_;
  FrameContext& context = FrameContext::Current();
  context.BeginFrame(dt);
  if (onInput) {
    onInput(root_);
    Collect();
  }
  Walk([dt](Behaviour& b) { b.RunUpdate(dt); });
  Collect();
  Walk([](Behaviour& b) { b.ResumeTasks(TaskPhase::Update); });
  Collect();
  int playingOnce = 0;
  Walk([dt, &playingOnce](Behaviour& b) {
    if (auto* animator = dynamic_cast<Animator*>(&b)) {
      // Asked first: an end-of-state callback may destroy the animator.
      playingOnce += animator->IsActiveAndEnabled() && animator->PlayingOnce() ? 1 : 0;
      animator->Advance(dt);
    }
  });
  playingOnce_ = playingOnce;
  Collect();  // end-of-state callbacks are game code too
  if (onLayout) onLayout(root_);
  if (onRender) onRender(root_);
  context.BeginEndOfFrame();
  Walk([](Behaviour& b) { b.ResumeTasks(TaskPhase::EndOfFrame); });
  Collect();
}

int FrameLoop::Advance(float seconds, float step) {
  if (step <= 0) return 0;
  carry_ += seconds;
  int frames = 0;
  // The tolerance keeps 0.5 s at 1/60 to 30 frames despite float steps.
  while (carry_ + 1e-6 >= step) {
    Tick(step);
    carry_ -= step;
    ++frames;
  }
  carry_ = std::max(carry_, 0.0);
  return frames;
}

void FrameLoop::Run(platform::IFrameClock& clock, const std::function<bool()>& keepGoing) {
  while (keepGoing()) Tick(clock.BeginFrame());
}

void FrameLoop::Walk(const std::function<void(Behaviour&)>& visit) {
  path_.assign(1, {&root_, 0});
  pending_.clear();
  confirmed_ = Node::TreeChanges();
  Visit(visit);
}

void FrameLoop::Visit(const std::function<void(Behaviour&)>& visit) {
  if (!StillLive()) return;
  Node* node = path_.back().first;
  // A node found in its parent's list, with the tree unchanged since, may still be one that was
  // inactive or marked from the start.
  if (!node->ActiveInHierarchy() || node->PendingDestroy()) return;
  // Behaviours are never removed from a live node, so indices below the count stay valid;
  // ones added meanwhile wait for the next walk.
  const size_t behaviours = node->Behaviours().size();
  for (size_t i = 0; i < behaviours; ++i) {
    visit(*node->Behaviours()[i]);
    if (!StillLive()) return;
  }
  const size_t begin = pending_.size();
  for (auto& child : node->Children()) pending_.push_back(child.get());
  const size_t end = pending_.size();
  for (size_t i = begin; i < end; ++i) {
    path_.emplace_back(pending_[i], i - begin);
    Visit(visit);
    path_.pop_back();
    if (!StillLive()) break;
  }
  pending_.resize(begin);
}

// Whether the node being visited is still in the tree, alive, active and not marked. Only
// pointers are compared until a link is confirmed, so a node freed during the walk is never
// touched.
bool FrameLoop::PathLive() {
  for (size_t i = 1; i < path_.size(); ++i) {
    Node* parent = path_[i - 1].first;
    auto& [child, hint] = path_[i];
    if (parent->Child(hint) != child) {
      auto& kids = parent->Children();
      auto it = std::find_if(kids.begin(), kids.end(), [c = child](auto& k) { return k.get() == c; });
      if (it == kids.end()) return false;
      hint = static_cast<size_t>(it - kids.begin());
    }
    if (child->PendingDestroy()) return false;
  }
  return path_.back().first->ActiveInHierarchy();
}

// The path is checked link by link only when the tree changed since it was last confirmed. The
// path without its last node is always a prefix of the path confirmed last (a walk confirms
// before it goes down, and goes up or on to a sibling after), and a confirmed path has every
// prefix live (an active node's ancestors are all active); the last node may be a child taken
// from a snapshot of its parent's list older than that confirmation, so its link to the parent
// is compared (pointers only) in any case.
bool FrameLoop::StillLive() {
  const uint64_t now = Node::TreeChanges();
  if (now == confirmed_) {
    if (path_.size() < 2) return true;
    const auto& [child, hint] = path_.back();
    if (path_[path_.size() - 2].first->Child(hint) == child) return true;
  }
  if (!PathLive()) return false;
  confirmed_ = now;
  return true;
}

void FrameLoop::Collect() {
  // Five times a frame: the tree is walked only when some node waits to be collected.
  if (Node::MarkedCount() > 0) root_.CollectDestroyed();
}

}  // namespace ADVFramework
