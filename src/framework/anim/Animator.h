#pragma once
// Plays an AnimatorController on its node. The frame loop advances it after the frame tasks.
//
// The animator's rules: a trigger stays set until a transition consumes
// it or it is reset, even if the current state has no use for it; enabling the animator starts
// over from the default state with no triggers set; entering a state applies its first frame at
// once. Each Advance takes at most one transition, tried in the controller's order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/anim/AnimatorController.h"
#include "framework/scene/Behaviour.h"

namespace ADVFramework {

class Animator : public Behaviour {
 public:
  Animator() = default;
  explicit Animator(AnimatorController controller);
  ~Animator() override;

  // Replaces the controller and enters its default state (when enabled).
  void SetController(AnimatorController controller);
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller_.get(); }

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  // Enters the state now; false if there is no such state.
  bool Play(std::string_view stateName);
  // "" before a state has been entered.
  const std::string& CurrentStateName() const;
  bool IsInState(std::string_view stateName) const;
  // Seconds into the current state (into the current loop, looping).
  float StateTime() const { return time_; }
  // The length of the clip of that name; 0 when there is none.
  float GetClipLength(std::string_view clipName) const;
  // Called each time a non-looping state of that name plays to its end, once per entry.
  void OnStateEnd(std::string stateName, std::function<void()> callback);

  // Whether a state that plays once is still under way (a transition moving); a looping state,
  // or one that reached its end and holds its last frame, is not.
  bool PlayingOnce() const { return state_ && !state_->loop && !ended_; }
  // Moves the current state on by dt seconds and takes a transition if one is due.
  void Advance(float dt);

 protected:
  void OnEnable() override;

 private:
  void Enter(const AnimatorState& state);
  bool FireStateEnd(const std::string& stateName);
  void TakeTransition(bool atEnd);

  std::shared_ptr<const AnimatorController> controller_;
  const AnimatorState* state_ = nullptr;
  float time_ = 0;
  bool ended_ = false;
  uint64_t entries_ = 0;  // counts state entries, so callbacks can tell one entry from the next
  std::vector<std::string> triggers_;
  std::vector<std::pair<std::string, std::function<void()>>> endCallbacks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ADVFramework
