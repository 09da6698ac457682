#pragma once
// The three helps of a question, stored and compared as their integer values.
enum class BoosterType : int { InstantResolve = 0, Skip = 1, RevealLetter = 2, None = 3 };

// Why a booster cannot be used now.
enum class BoosterRefusal {
  None,
  Busy,            // a booster or a right answer's sequence is under way
  NoQuestion,      // nothing on the board to use it on
  LastQuestion,    // a skip on the pack's last question
  NotEnoughCoins,  // its price is more than the player has
  NoInternet,      // a video, offline
  NoVideo,         // a video, none loaded
  NotForVideo,     // instant resolve is paid in coins only
};

// The answer about a booster: allowed (refusal None) or why not, its price in coins (0 for a
// video) and, when the coins are short, by how many.
struct BoosterOffer {
  BoosterRefusal refusal = BoosterRefusal::None;
  int price = 0;
  int missing = 0;
  bool Allowed() const { return refusal == BoosterRefusal::None; }
};
