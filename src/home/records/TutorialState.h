#pragma once
// Tutorial steps of the home screen, a set of flags kept in the player record.
enum class TutorialState : int {
  None = 0,
  InitialState = 1,        // first visit: no pack owned yet
  PurchaseOnePack = 2,     // the first pack has been taken
  BouncingSticker = 4,     // the first sticker has been won; the sticker-book button bounces
  UnlockedOneSticker = 8,  // the sticker book has been opened once
};

constexpr TutorialState operator|(TutorialState a, TutorialState b) {
  return static_cast<TutorialState>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr TutorialState operator&(TutorialState a, TutorialState b) {
  return static_cast<TutorialState>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr TutorialState operator~(TutorialState a) { return static_cast<TutorialState>(~static_cast<int>(a)); }
