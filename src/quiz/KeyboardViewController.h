#pragma once
// The scrambled letter keyboard of the question screen: a key for every letter and digit of
// the answer and one for every decoy character, laid out in a grid whose cells and columns
// follow the key count, shuffled, and shown one by one in random order. Keys go to the board
// when tapped and come back when their slot is emptied; boosters take decoys and revealed
// letters out of play.
#include <random>
#include <string>
#include <vector>

#include "framework/scene/Behaviour.h"

class KeyboardViewItem;
class QuestionBoard;
namespace ADVFramework {
class GridLayoutGroup;
class Node;
class ObjectPool;
}  // namespace ADVFramework

class KeyboardViewController : public ADVFramework::Behaviour {
 public:
  ADVFramework::ObjectPool* KeyboardPrefab = nullptr;  // the key template's pool
  ADVFramework::GridLayoutGroup* gridLayout = nullptr;
  ADVFramework::Node* keysParent = nullptr;
  std::vector<KeyboardViewItem*> answerItems;
  std::vector<KeyboardViewItem*> pressedKeys;
  std::vector<KeyboardViewItem*> garbageItems;
  std::vector<KeyboardViewItem*> allKeys;

  // The pool the keys come from and the node (with its grid) they go under.
  void Setup(ADVFramework::ObjectPool& keyPool, ADVFramework::Node& parent);
  // Rebuilds the keyboard for `answer` (UTF-16 units) and `garbage`.
  void InitKeyboard(QuestionBoard* answerViewController, const std::u16string& answer, const std::u16string& garbage);
  // Returns the key that filled the slot `answerId` (the first such pressed key).
  void OnRemoveKey(int answerId);
  // The hub's OnRemoveKey: the most recently pressed key comes back.
  void OnRemoveKey();
  void OnRevealLetter(char16_t letter);
  void RemoveGarbage();
  void RemoveAllKeys();
  void ClearAll();
  bool RemovedGarbage() const { return removedGarbage; }
  // The first key showing `letter` that can be pressed now, in display order; null when none.
  KeyboardViewItem* VisibleKey(char16_t letter) const;
  // The screen's width divided by its height, for the tall-screen rule (set by the screen).
  float screenAspect = 750.0f / 1334.0f;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetToParents();
  void OnRemoveKeyEvent() { OnRemoveKey(); }
  KeyboardViewItem* MakeKey(const std::string& name, char16_t key, bool garbage, QuestionBoard* board);

  bool removedGarbage = false;
  bool listening_ = false;
  std::mt19937 random_{std::random_device{}()};
};
