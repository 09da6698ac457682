/*
 * Builds the views from the view table and finds them again by type or by state. Init runs Create
 * for each row, and Create ends in Add, which files the view under its row number; both kinds of
 * lookup go through that same slot. Both canvases must be set before Init, since Create
 * dereferences them.
 */
#include "core/UIManager.h"

#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameEvents.h"
#include "core/GameView.h"
#include "core/SFXState.h"
#include "framework/templates/PrefabManager.h"
#include "framework/widgets/Button.h"

using ADVFramework::Node;

namespace {

// Visits the node itself, then its children depth first, hidden ones included if Children lists
// them.
template <class F>
void ForEachButton(Node& node, const F& visit) {
  if (auto* button = node.GetBehaviour<ADVFramework::Button>()) visit(*button);
  for (const auto& child : node.Children()) ForEachButton(*child, visit);
}

}  // namespace

Node* UIManager::Instantiate(const std::string& templateName, Node& parent) {
  std::string error;
  Node* node = ADV::Prefab().Library().Instantiate(templateName, parent, &error);
  if (!node) {
    errors_.push_back(error);
    ADVFramework::Logger::Error("UIManager: " + error);
    return nullptr;
  }
  // uiPos is the origin, so the template's own placement stands.
  return node;
}

void UIManager::Create(const ViewEntry& entry, Main& main) {
  const std::string templateName(entry.templateName);
  Node* node = Instantiate(templateName, entry.canvas == ViewCanvas::Main ? *mainCanvas : *popUpCanvas);
  if (!node) return;
  GameView* view = entry.attach(*node);
  std::string error;
  // A failed Initialize is only reported: the view still gets its click sounds and its slot, so
  // Get returns it.
  if (!view->Initialize(main, &error)) {
    errors_.push_back(templateName + ": " + error);
    ADVFramework::Logger::Error("UIManager: " + templateName + ": " + error);
  }
  // Every button of a view clicks audibly (the player's sound setting decides at play time).
  ForEachButton(view->GetNode(), [](ADVFramework::Button& button) {
    button.onClick.AddListener([] { GameEvents::OnAudioPlay(SFXState::Button); });
  });
  // Views start hidden; entering their state shows them.
  view->GetNode().SetActive(false);
  // Filed only after Initialize, so during that call a view can look up views of earlier rows but
  // not itself or later ones.
  Add(*view);
}

void UIManager::Init(Main& main) {
  // This only forgets the pointers; Reset destroys the nodes, so on a restart it has to run first.
  views_.clear();
  errors_.clear();
  byRow_.assign(ViewTable().size(), nullptr);
  for (const ViewEntry& entry : ViewTable()) Create(entry, main);
}

bool UIManager::Add(GameView& view) {
  // typeid on the reference yields the concrete view type, which is what the rows hold.
  const ViewEntry* entry = FindViewEntry(typeid(view));
  if (!entry) return false;
  byRow_.resize(ViewTable().size(), nullptr);
  byRow_[RowOf(*entry)] = &view;
  views_.push_back(&view);
  return true;
}

GameView* UIManager::Find(const std::type_info& type) const {
  const ViewEntry* entry = FindViewEntry(type);
  // The size check covers lookups before Init, when byRow_ is still empty.
  return entry && RowOf(*entry) < byRow_.size() ? byRow_[RowOf(*entry)] : nullptr;
}

GameView* UIManager::ViewFor(GameState state) const {
  const ViewEntry* entry = ViewEntryFor(state);
  return entry && RowOf(*entry) < byRow_.size() ? byRow_[RowOf(*entry)] : nullptr;
}

StateView* UIManager::ViewOf(GameState state) const { return ViewFor(state); }

bool UIManager::HasModes(GameState state) const {
  const ViewEntry* entry = ViewEntryFor(state);
  return entry && entry->HasModes();
}

void UIManager::Reset() {
  // Home is reset while its node still exists; afterwards lookups give null until the next Init.
  if (GameView* home = ViewFor(GameState::Home)) home->Reset();
  for (GameView* view : views_) view->GetNode().Destroy();
  views_.clear();
  byRow_.assign(ViewTable().size(), nullptr);
}
