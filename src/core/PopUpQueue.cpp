/*
 * Lets prompts through one by one, first in, first out. Enqueue and the per-frame Update share one
 * path, so a new prompt never overtakes one already waiting.
 */
#include "core/PopUpQueue.h"

#include <algorithm>
#include <utility>

#include "core/GameStateManager.h"

void PopUpQueue::Init(GameStateManager& states, std::function<bool()> screenFree) {
  states_ = &states;
  screenFree_ = std::move(screenFree);
  waiting_.clear();
}

void PopUpQueue::Enqueue(Prompt prompt) {
  if (prompt.state == GameState::None) return;
  waiting_.push_back(std::move(prompt));
  Update();
}

bool PopUpQueue::IsWaiting(GameState state) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [state](const Prompt& p) { return p.state == state; });
}

bool PopUpQueue::ScreenFree() const { return states_ && states_->PopUpCount() == 0 && (!screenFree_ || screenFree_()); }

void PopUpQueue::Update() {
  while (!waiting_.empty() && ScreenFree()) {
    // Moved out and popped before its callbacks run, so a callback that clears the queue leaves
    // this prompt intact.
    Prompt next = std::move(waiting_.front());
    waiting_.pop_front();
    // A dropped prompt does not use up the turn: the loop goes straight on to the next.
    if (next.stillWanted && !next.stillWanted()) continue;
    if (next.prepare) next.prepare();
    states_->PushStatePopUp(next.state);
    return;  // one at a time: the next waits for this one to close
  }
}
