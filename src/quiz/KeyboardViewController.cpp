/*
 * Builds the letter keyboard for one question and keeps its key lists in step with taps and
 * boosters. InitKeyboard clears the old board, takes keys from the pool and hands them to
 * SetToParents, which fixes the display order and starts the entry task. answerItems and
 * garbageItems keep the order of the strings they came from, while allKeys holds the display
 * order. Nothing here adds to pressedKeys; these methods only search it and take keys off it.
 * Setup has to come before InitKeyboard, because making keys uses the parent node.
 */
#include "quiz/KeyboardViewController.h"

#include <algorithm>

#include "core/GameEvents.h"
#include "core/SFXState.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/log/Logger.h"
#include "framework/pool/ObjectPool.h"
#include "framework/scene/Node.h"
#include "quiz/KeyboardViewItem.h"
#include "quiz/QuizLayout.h"

using namespace ADVFramework;

// Both references are kept as plain pointers, so the pool and the parent must outlive their use
// here. Without a grid on the parent, gridLayout is null and SetToParents skips the sizing but
// still shuffles.
void KeyboardViewController::Setup(ObjectPool& keyPool, Node& parent) {
  KeyboardPrefab = &keyPool;
  keysParent = &parent;
  gridLayout = parent.GetBehaviour<GridLayoutGroup>();
}

void KeyboardViewController::OnEnable() {
  // The flag keeps a second enable from subscribing twice, which would give back two keys for one
  // event.
  if (listening_) return;
  GameEvents::add_onRemoveKeyEvent(
      GameEvents::onRemoveKeyEventHandler::Bind<&KeyboardViewController::OnRemoveKeyEvent>(this));
  listening_ = true;
}

void KeyboardViewController::OnDisable() {
  if (!listening_) return;
  GameEvents::remove_onRemoveKeyEvent(
      GameEvents::onRemoveKeyEventHandler::Bind<&KeyboardViewController::OnRemoveKeyEvent>(this));
  listening_ = false;
}

void KeyboardViewController::ClearAll() {
  // Releases from the last child until none is left, so the loop relies on Release taking the node
  // off the parent. Every child goes, listed or not: the parent should hold nothing but keys.
  if (keysParent && KeyboardPrefab)
    while (keysParent->ChildCount() > 0) KeyboardPrefab->Release(*keysParent->Child(keysParent->ChildCount() - 1));
  // The lists are plain pointers into the pool, so they are emptied along with the nodes.
  answerItems.clear();
  pressedKeys.clear();
  garbageItems.clear();
  allKeys.clear();
}

KeyboardViewItem* KeyboardViewController::MakeKey(const std::string& name, char16_t key, bool garbage,
                                                  QuestionBoard* board) {
  Node* node = KeyboardPrefab ? KeyboardPrefab->Get(*keysParent) : nullptr;
  auto* item = node ? node->GetBehaviour<KeyboardViewItem>() : nullptr;
  if (!item) {
    Logger::Error("keyboard: no key from the key pool");
    return nullptr;
  }
  node->SetName(name);
  // A pooled key still carries its last question's state: SetKey renews the letter and the decoy
  // flag, Init the other flags.
  item->SetKey(key, garbage);
  item->Init(board);
  return item;
}

void KeyboardViewController::InitKeyboard(QuestionBoard* board, const std::u16string& answer,
                                          const std::u16string& garbage) {
  ClearAll();
  removedGarbage = false;
  for (size_t i = 0; i < answer.size(); ++i) {
    if (!quiz::IsFillable(answer[i])) continue;  // spaces and punctuation are fixed slots, no key
    // The name keeps the index in the answer, gaps included: "A B" gives KEY 0 and KEY 2.
    if (auto* key = MakeKey("KEY " + std::to_string(i), answer[i], false, board)) answerItems.push_back(key);
  }
  // Decoys are not filtered by IsFillable: each character gets a key, even one that repeats an
  // answer letter.
  for (size_t i = 0; i < garbage.size(); ++i)
    if (auto* key = MakeKey("GARBAGE " + std::to_string(i), garbage[i], true, board)) garbageItems.push_back(key);
  allKeys = answerItems;
  allKeys.insert(allKeys.end(), garbageItems.begin(), garbageItems.end());
  SetToParents();
}

// Sizes the grid, then draws keys at random until allKeys is empty, moving each to the last
// sibling place. With A, B, C and picks 2, 0, 0 the order becomes C, A, B, in the nodes as in the
// list.
void KeyboardViewController::SetToParents() {
  const int n = static_cast<int>(allKeys.size());
  const quiz::KeyGrid grid = quiz::PlanKeyboard(n, screenAspect);
  if (gridLayout) {
    gridLayout->cellSize = {static_cast<float>(grid.cell), static_cast<float>(grid.cell)};
    gridLayout->spacing = {static_cast<float>(grid.spacing), static_cast<float>(grid.spacing)};
    gridLayout->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    gridLayout->constraintCount = grid.columns;
  }
  std::vector<KeyboardViewItem*> shuffled;
  shuffled.reserve(allKeys.size());
  while (!allKeys.empty()) {
    std::uniform_int_distribution<size_t> pick(0, allKeys.size() - 1);
    const size_t i = pick(random_);
    KeyboardViewItem* key = allKeys[i];
    key->GetNode().SetSiblingIndex(keysParent->ChildCount() - 1);  // the grid shows them in this order
    shuffled.push_back(key);
    allKeys.erase(allKeys.begin() + static_cast<std::ptrdiff_t>(i));
  }
  allKeys = std::move(shuffled);
  // The entry: every key once, in random order, one every 0.005 s (a frame apart at 60 fps).
  StartTask([](KeyboardViewController* self) -> FrameTask {
    // A copy, since allKeys may change while the task waits between keys. The lambda captures
    // nothing and gets self as a parameter, because captures would be gone with the temporary
    // lambda once the task first suspends.
    const std::vector<KeyboardViewItem*> keys = self->allKeys;
    const size_t count = keys.size();
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), self->random_);
    for (size_t shown = 0; shown < count; ++shown) {
      // The keyboard may have been rebuilt meanwhile: its task would then be stopped, but a
      // key of this board that is no longer listed is left alone.
      KeyboardViewItem* key = keys[order[shown]];
      if (std::find(self->allKeys.begin(), self->allKeys.end(), key) == self->allKeys.end()) continue;
      if (!key->isShown) key->ShowKey();
      co_await Wait(0.005f);
    }
  }(this));
}

void KeyboardViewController::OnRemoveKey(int answerId) {
  auto it = std::find_if(pressedKeys.begin(), pressedKeys.end(),
                         [answerId](const KeyboardViewItem* k) { return k->answeredId == answerId; });
  // An id that no pressed key carries changes nothing and plays no sound.
  if (it == pressedKeys.end()) return;
  KeyboardViewItem* key = *it;
  if (!(removedGarbage && key->isGarbage)) key->RenderPressed(false);
  // The key leaves the list even when it is out of play and stays hidden, so its slot no longer
  // counts as filled by it.
  pressedKeys.erase(it);
  GameEvents::OnAudioPlay(SFXState::TileAnswer);
}

// Works last in, first out, without the sound of the overload above. A removed key is taken off
// the list too, but RenderPressed leaves it hidden.
void KeyboardViewController::OnRemoveKey() {
  if (pressedKeys.empty()) return;
  pressedKeys.back()->RenderPressed(false);
  pressedKeys.pop_back();
}

// A decoy sitting in a slot stays in pressedKeys, so emptying that slot still finds it, but the
// key no longer comes back. One still waiting for its entry is marked as well, and ShowKey then
// plays nothing for it.
void KeyboardViewController::RemoveGarbage() {
  for (KeyboardViewItem* key : garbageItems) {
    key->isRemoved = true;
    key->RenderPressed(true);
  }
  removedGarbage = true;
}

// Takes one key out of play per call, in answer order rather than display order. For "ANNA", a
// first 'N' takes KEY 1, a second takes KEY 2, and a third finds none left.
void KeyboardViewController::OnRevealLetter(char16_t letter) {
  if (!removedGarbage) RemoveGarbage();
  for (KeyboardViewItem* key : answerItems) {
    if (key->keySet != letter || key->isRemoved) continue;
    key->isRemoved = true;
    if (!key->isHidden) key->RenderPressed(true);  // one in a slot just stays hidden
    return;
  }
}

void KeyboardViewController::RemoveAllKeys() {
  for (KeyboardViewItem* key : allKeys) {
    // Keys already hidden, in a slot or out of play, are passed over without a second "Out".
    if (key->isHidden) continue;
    key->RenderPressed(true);
    key->isRemoved = true;
  }
}

// Asks for the same state that OnPressed demands of a key, so the key found is one whose press
// would be accepted.
KeyboardViewItem* KeyboardViewController::VisibleKey(char16_t letter) const {
  for (KeyboardViewItem* key : allKeys)
    if (key->keySet == letter && key->isShown && !key->isHidden && !key->isRemoved) return key;
  return nullptr;
}
