#pragma once
// What the state machine needs of the views: the one a state shows, and whether that view has
// modes (shown once, then told each mode). The view registry implements it; the state machine
// never sees a view type.
#include "core/GameState.h"

class StateView {
 public:
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // A mode of a view with modes was entered.
  virtual void ShowMode(GameState mode) = 0;

 protected:
  ~StateView() = default;
};

class StateViews {
 public:
  // The view a state shows; null for a state without one, or one not created.
  virtual StateView* ViewOf(GameState state) const = 0;
  // The view of `state` is shown with the first popup and then only told each mode.
  virtual bool HasModes(GameState state) const = 0;

 protected:
  ~StateViews() = default;
};
