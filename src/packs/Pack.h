#pragma once
// The player's own state of one pack, saved under "pack_" + its id, and its questions.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/json/Fields.h"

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

  int GetQuestionLength() const { return static_cast<int>(questions.data.size()); }

  ADV_FIELDS(Pack, packId, currentLevel, unlockedStickerCount, isPurchased, isFinished, isOpened, purchaseDate,
             completedDate, watchedVideoCount, shareCount, invitedUsersCount, questions)
};

struct PackWrapper {
  std::vector<Pack> ownedPacks;
  ADV_FIELDS(PackWrapper, ownedPacks)
};
