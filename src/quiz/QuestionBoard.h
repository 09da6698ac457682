#pragma once
// What the parts of the question screen ask of the board they belong to (AnswerViewController
// is the one): a key hands it its letter; the screen's own controls (remove, back, the pack's
// end card, the booster panels) lead to it. The parts hold the board through this, so none of
// them needs the board's class and the board alone knows them all.
#include <cstdint>

struct Booster;
class KeyboardViewItem;

class QuestionBoard {
 public:
  virtual ~QuestionBoard() = default;

  // A key was tapped: the next empty slot takes its letter.
  virtual void OnKeyPressed(KeyboardViewItem& keyItem) = 0;
  // The remove control: the last filled letter comes back.
  virtual void OnRemoveKey() = 0;
  // Leaves the question (ignored while a sequence runs).
  virtual void OnBackPressed() = 0;
  // The pack's end card offers `packId` next.
  virtual void OnNextPackPressed(int64_t packId) = 0;
  // A booster's price in coins now, from the configuration.
  virtual int PriceOf(const Booster& booster) const = 0;
  // The video buttons follow whether a rewarded video is loaded.
  virtual void OnBoosterVideoHandler() = 0;
};
