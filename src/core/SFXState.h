#pragma once
// The game's sound effects, as views ask for them.
enum class SFXState : int { Tap = 0, Key = 1, Remove = 2, Button = 3, Correct = 4, Wrong = 5, Coin = 6, Reveal = 7, Unlock = 8, PopUp = 9 };
