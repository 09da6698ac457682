#pragma once
// The three helps of a question, stored and compared as their integer values. The numbers are
// kept in saved and tracked records: a new booster takes the next number after None.
enum class BoosterType : int { InstantResolve = 0, Skip = 1, RevealLetter = 2, None = 3 };

// Why a booster cannot be used now.
enum class BoosterRefusal {
  None,
  Busy,             // a booster or a right answer's sequence is under way
  NoQuestion,       // nothing on the board to use it on
  LastQuestion,     // a skip on the pack's last question
  NothingToReveal,  // a reveal when every letter of the answer is revealed already
  NotEnoughCoins,   // its price is more than the player has
  NoInternet,       // a video, offline
  NoVideo,          // a video, none loaded
  NotForVideo,      // instant resolve is paid in coins only
};

// The answer about a booster: allowed (refusal None) or why not, its price in coins (0 for a
// video) and, when the coins are short, by how many.
struct BoosterOffer {
  BoosterRefusal refusal = BoosterRefusal::None;
  int price = 0;
  int missing = 0;
  bool Allowed() const { return refusal == BoosterRefusal::None; }
};

class AnswerViewController;
struct BoosterConfig;
struct Pack;
struct Question;
enum class TrackingType : int;

// One booster as the game knows it: a row of the booster table (AnswerViewController::Boosters),
// which the board, the screen's panels and the tests all walk. A new booster is its type, its
// row (its check and use written in the row: the table is inside the board's class), its price
// in the configuration, its tracked item and its panel in the question screen's template.
struct Booster {
  BoosterType type;
  const char* name;           // "RevealLetter": logs and tests
  int BoosterConfig::*price;  // its price in coins
  TrackingType tracked;       // the virtual item its coins are counted as
  bool byVideo;               // may be paid by watching a rewarded video instead
  // What it needs of the question beyond a price (null: nothing): a skip, a question after
  // this one; a reveal, a letter left to reveal.
  BoosterRefusal (*check)(const AnswerViewController& board, const Pack& pack, const Question& question);
  // Uses it on the current question, paying its price unless a video paid; false when it
  // cannot (the price is short).
  bool (*use)(AnswerViewController& board, bool isWatchVideo);
  // Its place on the question screen, under "Screen/": the side panel it slides out of, the
  // panel's button that opens it, and its flyout in the panel, which holds "UseCoins" (with
  // its "Price") and, paid by video, "UseVideo".
  const char* panel;
  const char* toggle;
  const char* flyout;
  // The panel's animation triggers (and states) that slide it out and back, and its nudge.
  const char* showTrigger;
  const char* hideTrigger;
  const char* nudgeTrigger;
};
