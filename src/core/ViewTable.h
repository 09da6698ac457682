#pragma once
// Every view of the game, listed once: its type, the template it is made from, the canvas it
// sits on and the game state (or the range of states, its modes) that shows it. UIManager
// creates the views in this order, so on one canvas a later row draws above an earlier one;
// GameStateManager shows and hides them; a view learns its own state from its row. A new view
// is one row in ViewTable.cpp.
#include <cstddef>
#include <span>
#include <string_view>
#include <typeinfo>

#include "core/GameState.h"

class GameView;
namespace ADVFramework {
class Node;
}

enum class ViewCanvas { Main, PopUp };

struct ViewEntry {
  const std::type_info* type;
  GameView* (*attach)(ADVFramework::Node& node);  // adds a view of `type` to a node
  std::string_view templateName;                  // under assets/ui
  ViewCanvas canvas;
  GameState firstState;
  GameState lastState;  // firstState, or the last of the view's modes

  bool Shows(GameState state) const { return state >= firstState && state <= lastState; }
  // A view with modes is shown once and told each mode entered (the pack popup).
  bool HasModes() const { return lastState != firstState; }
};

// The rows, in creation order (ViewRows.cpp, with the views they name).
std::span<const ViewEntry> ViewTable();
// The row of a view type; null for a type that is no row (the boot view).
const ViewEntry* FindViewEntry(const std::type_info& type);
// The row whose view a state shows; null for a state without a view.
const ViewEntry* ViewEntryFor(GameState state);
// A row's place in ViewTable().
std::size_t RowOf(const ViewEntry& entry);
