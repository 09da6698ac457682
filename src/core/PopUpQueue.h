#pragma once
// Prompts that must not pile up on one another (a sticker won, asking to allow notifications,
// asking for a rating): each waits its turn and comes up only once no popup is open and nothing
// else holds the screen, one at a time, in the order they were asked for. A prompt asked for
// while the screen is free shows at once.
#include <cstddef>
#include <deque>
#include <functional>

#include "core/GameState.h"

class GameStateManager;

class PopUpQueue {
 public:
  struct Prompt {
    GameState state = GameState::None;
    // Runs just before the popup opens: what it is to show.
    std::function<void()> prepare;
    // Asked when its turn comes; a prompt no longer wanted then (the question was answered
    // meanwhile) is dropped. None: always wanted.
    std::function<bool()> stillWanted;
  };

  // `screenFree` says whether anything besides the popups holds the screen (booting, an ad).
  void Init(GameStateManager& states, std::function<bool()> screenFree);
  // Queues the prompt, and opens it at once when its turn has come.
  void Enqueue(Prompt prompt);
  // Opens the next prompt when the screen is free; called every frame.
  void Update();
  void Clear() { waiting_.clear(); }
  size_t Count() const { return waiting_.size(); }
  bool IsWaiting(GameState state) const;

 private:
  bool ScreenFree() const;

  GameStateManager* states_ = nullptr;
  std::function<bool()> screenFree_;
  std::deque<Prompt> waiting_;
};
