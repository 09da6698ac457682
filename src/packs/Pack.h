#pragma once
// The player's own state of one pack, saved under "pack_" + its id, and its questions.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/json/Fields.h"

class PackHost;
class SpriteSource;
namespace ADVFramework {
class Node;
}

struct Question {
  bool isEasy = false;
  int64_t packId = 0;
  std::string answer;
  std::string garbage;    // decoy letters for the keyboard
  std::string imageName;  // picture inside the pack's bundle
  std::string shareId;
  bool isAnswered = false;
  int revealedLetterUsed = 0;
  ADV_FIELDS(Question, isEasy, packId, answer, garbage, imageName, shareId, isAnswered, revealedLetterUsed)
};

struct QuestionArray {
  std::vector<Question> data;
  ADV_FIELDS(QuestionArray, data)
};

struct Pack {
  int64_t packId = 0;
  int currentLevel = 0;  // 1-based question being played
  int unlockedStickerCount = 0;
  bool isPurchased = false;
  bool isFinished = false;
  bool isOpened = false;
  int purchaseDate = 0;
  std::string completedDate;  // "dd-MM-yyyy"
  int watchedVideoCount = 0;
  int shareCount = 0;
  int invitedUsersCount = 0;
  QuestionArray questions;
  int coinsEarned = 0;  // paid for this pack's right answers, for its end card

  // Question number `index` (1-based); none beyond the last.
  const Question* GetQuestion(int index) const;
  Question* GetQuestion(int index);
  void SetQuestion(int index, const Question& question);
  Question* GetCurrentQuestion() { return GetQuestion(currentLevel); }
  bool OnLastQuestion() const { return currentLevel == GetQuestionLength(); }
  int GetQuestionLength() const { return static_cast<int>(questions.data.size()); }
  // At least two questions, and the first one's picture is in the bundle named after the pack.
  bool IsPackValid(const SpriteSource& assets) const;
  bool IsPackFilled(const SpriteSource& assets) const;
  // A skipped question moves back behind the next eight (or to the end near the end).
  void RearrangeAfterSkip();
  // A question was answered right: marks it, moves on (or finishes the pack), pays the reward
  // (which saves the game). Returns whether a sticker is due.
  bool FinishQuestion(PackHost& game, ADVFramework::Node* coinPos);
  int GetUnlockStickerIndex(int stickerCount, const std::vector<int>& stickerPositions) const;
  // The key a pack's record is stored under: "pack_" and the id.
  static std::string SaveKey(int64_t packId);

  ADV_FIELDS(Pack, packId, currentLevel, unlockedStickerCount, isPurchased, isFinished, isOpened, purchaseDate,
             completedDate, watchedVideoCount, shareCount, invitedUsersCount, questions, coinsEarned)
};

struct PackWrapper {
  std::vector<Pack> ownedPacks;
  ADV_FIELDS(PackWrapper, ownedPacks)
};
