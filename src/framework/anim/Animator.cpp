/*
 * Runs a state machine whose states each play one clip on the node. Advance moves the time, poses
 * the node, reports a finished state to its callbacks and only then looks for a transition. The
 * current state is a pointer into the shared controller, so the two must change together.
 * Callbacks may re-enter the animator or destroy it, and the entry counter and the alive flag
 * detect that.
 */
#include "framework/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/Node.h"

namespace ADVFramework {

Animator::Animator(AnimatorController controller)
    : controller_(std::make_shared<const AnimatorController>(std::move(controller))) {}

// Tells a FireStateEnd still on the stack, which holds its own reference to the flag, that its
// animator is gone.
Animator::~Animator() { *alive_ = false; }

void Animator::SetController(AnimatorController controller) {
  SetController(std::make_shared<const AnimatorController>(std::move(controller)));
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  // The old pointer led into the controller just released.
  state_ = nullptr;
  if (IsActiveAndEnabled()) OnEnable();
}

void Animator::OnEnable() {
  triggers_.clear();
  state_ = nullptr;
  if (controller_)
    if (const AnimatorState* s = controller_->DefaultState()) Enter(*s);
}

void Animator::SetTrigger(std::string_view name) {
  if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
  std::erase_if(triggers_, [&](const std::string& t) { return t == name; });
}

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

bool Animator::Play(std::string_view stateName) {
  const AnimatorState* s = controller_ ? controller_->FindState(stateName) : nullptr;
  if (!s) return false;
  Enter(*s);
  return true;
}

const std::string& Animator::CurrentStateName() const {
  static const std::string none;
  return state_ ? state_->name : none;
}

bool Animator::IsInState(std::string_view stateName) const { return state_ && state_->name == stateName; }

float Animator::GetClipLength(std::string_view clipName) const {
  const AnimationClip* clip = controller_ ? controller_->FindClip(clipName) : nullptr;
  return clip ? clip->length : 0.0f;
}

void Animator::OnStateEnd(std::string stateName, std::function<void()> callback) {
  endCallbacks_.emplace_back(std::move(stateName), std::move(callback));
}

void Animator::Enter(const AnimatorState& state) {
  state_ = &state;
  time_ = 0;
  ended_ = false;
  ++entries_;
  state.clip.Apply(GetNode(), 0);
}

void Animator::Advance(float dt) {
  if (!IsActiveAndEnabled() || !state_) return;
  const AnimatorState& s = *state_;
  const float length = s.clip.length;
  bool atEnd = false;
  bool endsNow = false;
  time_ += std::max(dt, 0.0f);
  if (s.loop) {
    // A loop keeps its overshoot: with length 2, time 1.75 and dt 0.5 it goes on from 0.25. A
    // looping clip of length 0 stays at 0 and never counts as at its end.
    if (length > 0 && time_ >= length) {
      time_ = std::fmod(time_, length);
      atEnd = true;
    }
  } else if (time_ >= length) {
    time_ = length;
    atEnd = true;
    // atEnd stays true on each later call while the last frame is held, so an onEnd transition can
    // still wait for its trigger; endsNow is true once per entry.
    endsNow = !ended_;
    ended_ = true;
  }
  s.clip.Apply(GetNode(), time_);
  if (endsNow) {
    // A callback may enter the same state again, which the state pointer alone would not show. A
    // newly entered state must not inherit this atEnd.
    const uint64_t entry = entries_;
    if (!FireStateEnd(s.name)) return;  // a callback destroyed this animator
    if (entry != entries_ || !IsActiveAndEnabled()) return;
  }
  TakeTransition(atEnd);
}

bool Animator::FireStateEnd(const std::string& stateName) {
  // Copied first: a callback may register more, or destroy the animator.
  std::vector<std::function<void()>> calls;
  // stateName belongs to the controller, which a callback may replace, so it is read only before
  // the first call.
  for (auto& [name, callback] : endCallbacks_)
    if (name == stateName) calls.push_back(callback);
  std::shared_ptr<bool> alive = alive_;
  for (auto& call : calls) {
    call();
    if (!*alive) return false;
  }
  return true;
}

void Animator::TakeTransition(bool atEnd) {
  for (const auto& t : controller_->transitions) {
    if (t.from != AnimatorTransition::ANY_STATE && t.from != state_->name) continue;
    if (t.onEnd && !atEnd) continue;
    if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) continue;
    // An unknown target is passed over before its trigger is consumed, leaving the trigger for a
    // later transition.
    const AnimatorState* next = controller_->FindState(t.to);
    if (!next) continue;
    if (!t.trigger.empty()) ResetTrigger(t.trigger);
    Enter(*next);
    return;
  }
}

}  // namespace ADVFramework
