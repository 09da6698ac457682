#pragma once
// The game's sound effects, as views ask for them. The first ten are the kit's own; the rest
// are the quiz's moments, each mapped to one synthesised effect by the game's AudioManager.
enum class SFXState : int {
  Tap = 0,
  Key = 1,
  Remove = 2,
  Button = 3,
  Correct = 4,
  Wrong = 5,
  Coin = 6,
  Reveal = 7,
  Unlock = 8,
  PopUp = 9,
  ScrambleAppear = 10,  // a new board and keyboard come in
  TileAnswer = 11,      // a letter goes into a slot or comes back
  WrongAnswer = 12,
  CorrectAnswer = 13,
  RemoveAnswer = 14,  // every letter taken back at once
  SpendCoins = 15,
  RevealBooster = 16,
  SkipBooster = 17,
  OpenPopUp = 18,    // a booster panel slides out
  ClosePopUp = 19,   // a booster panel slides back
  CloseButton = 20,  // leaving the question screen
  OK = 21,
  CoinCollect = 22,  // a flying coin lands on the counter
  StickerReward = 23,
};
