#pragma once
// A screen or popup of the game: created once from its template by the UIManager, then shown
// and hidden by the game state machine; its state comes from its row of the view table. Every
// view follows the back-key convention: it reacts to the back key only while input is on and
// it is the topmost thing (a popup whose state is on top of the stack, or a full screen while
// no popup is open).
#include <string>

#include "core/GameState.h"
#include "core/StateViews.h"
#include "framework/scene/Behaviour.h"

class Main;
struct ViewEntry;

class GameView : public ADVFramework::Behaviour, public StateView {
 public:
  // Keeps the root object and binds the template's named children; false (with every missing
  // child named in `error`) when the template lacks one.
  virtual bool Initialize(Main& main, std::string* error);
  // Activates the view and plays its "In" animation when its root animator has one.
  void Show() override;
  void Hide() override;
  // Open (active); a view with a closing animation may count as closed while it plays.
  virtual bool IsShown() const;
  // For a view with modes (several states in its row): a mode was entered. The default shows
  // the view.
  void ShowMode(GameState mode) override { Show(); }

  // The view registry is about to destroy every view: let go of what outlives them (the home
  // view's buy-pack listener).
  virtual void Reset() {}

  // The popup state this view belongs to; None for a full screen.
  virtual GameState PopUpState() const;
  // The full-screen state this view is the screen of; None for popups and the boot card.
  virtual GameState ScreenState() const;

 protected:
  // Runs when the back key reached this view; a popup's default closes it, a full screen's
  // goes back home.
  virtual void OnBackKey();
  // Whether the back key is this view's now (see the top of this file).
  virtual bool IsTopmost() const;
  // The back-key convention; a view overriding Update calls this first.
  void Update(float dt) override;

  Main* main_ = nullptr;

 private:
  // The state of this view's row of the view table; None for a view that is no row.
  GameState TableState() const;

  mutable const ViewEntry* entry_ = nullptr;
  mutable bool entryLooked_ = false;
};
