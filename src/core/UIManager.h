#pragma once
// Creates every view of the view table once, from its template on its canvas, and keeps a
// reference to each. Views on the main canvas are the full screens; popups sit on the popup
// canvas above them.
#include <string>
#include <typeinfo>
#include <vector>

#include "core/GameState.h"
#include "core/StateViews.h"
#include "core/ViewTable.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"
#include "framework/scene/Node.h"

class Main;
class GameView;

class UIManager : public ADVFramework::Behaviour, public StateViews {
 public:
  ADVFramework::Node* mainCanvas = nullptr;
  ADVFramework::Node* popUpCanvas = nullptr;

  // Where views are created.
  static constexpr ADVFramework::Vec2 uiPos{0, 0};

  // Creates the views of the view table in its order, each followed by its Initialize(main). A
  // template that fails to load or lacks a child is reported; its view stays null.
  void Init(Main& main);
  // Instantiates `templateName` as the last child of `parent` and attaches a V to it.
  template <class V>
  V* CreateUI(const std::string& templateName, ADVFramework::Node& parent);
  // Drops the home view's buy-pack listener, then destroys every view Init created.
  void Reset();

  // The view of type V; null when it was not created.
  template <class V>
  V* Get() const {
    return static_cast<V*>(Find(typeid(V)));
  }
  // The view a state shows; null for a state without a view, or one not created.
  GameView* ViewFor(GameState state) const;
  // The same for the state machine.
  StateView* ViewOf(GameState state) const override;
  bool HasModes(GameState state) const override;
  // Takes a view made elsewhere into its table row (a test builds one view alone); false for
  // a view type that is no row.
  bool Add(GameView& view);

  // Every view Init created, in creation order.
  const std::vector<GameView*>& Views() const { return views_; }
  // Template problems met by the last Init, one message each.
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  ADVFramework::Node* Instantiate(const std::string& templateName, ADVFramework::Node& parent);
  GameView* Find(const std::type_info& type) const;
  void Create(const ViewEntry& entry, Main& main);

  std::vector<GameView*> byRow_;  // the view of each table row, or null
  std::vector<GameView*> views_;
  std::vector<std::string> errors_;
};

template <class V>
V* UIManager::CreateUI(const std::string& templateName, ADVFramework::Node& parent) {
  ADVFramework::Node* node = Instantiate(templateName, parent);
  return node ? node->template AddBehaviour<V>() : nullptr;
}
