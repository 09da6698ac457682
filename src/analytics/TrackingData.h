#pragma once
// What tracking keeps between runs, saved under "trackingData".
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/json/Fields.h"

// A question answered right: when (online time), which pack, which question and at what level.
struct QuizRecord {
  int64_t time = 0;
  int64_t packId = 0;
  std::string answer;
  int level = 0;
  ADV_FIELDS(QuizRecord, time, packId, answer, level)
};

// A booster used on a question (type as BoosterType), what it cost and how it was paid: coins,
// a video (watchVideo 1), or a share (the share target as mediaShare; "null" otherwise).
struct BoosterRecord {
  int64_t time = 0;
  int type = 0;
  int64_t packId = 0;
  std::string answer;
  int coinSpend = 0;
  std::string mediaShare;
  int watchVideo = 0;
  ADV_FIELDS(BoosterRecord, time, type, packId, answer, coinSpend, mediaShare, watchVideo)
};

class TrackingData {
 public:
  int totalCoinSpent = 0;
  int spendCount = 0;
  int totalCoinFromCorrectAnswer = 0;
  int sessionCount = 0;
  bool firstSessionTracked = false;
  int64_t startTime = 0;       // real time (Unix seconds) the current session began
  int packOrder = 0;           // packs obtained so far
  int totalCoinFromVideo = 0;  // coins paid by free-coins videos
  std::string lastPackName;    // the pack played last, and its question then
  int lastQuestionOrder = 0;
  int lastQuizOrder = 0;  // the level the player left the question screen at
  // The latest records, oldest first, at most kMaxRecords of each (also sent as events).
  std::vector<QuizRecord> quizData;
  std::vector<BoosterRecord> boosterData;
  static constexpr size_t kMaxRecords = 100;

  void AddCoinSpent(int amount) {
    // Saturates rather than wrapping round, however much a long life spends.
    totalCoinSpent =
        static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(totalCoinSpent) + amount,
                                             std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    ++spendCount;
  }
  void AddCoinFromCorrectAnswer(int amount) { totalCoinFromCorrectAnswer += amount; }
  void AddPackOrder() { ++packOrder; }
  void AddCoinFromVideo(int amount) { totalCoinFromVideo += amount; }
  void AddQuiz(QuizRecord record) { Keep(quizData, std::move(record)); }
  void AddBooster(BoosterRecord record) { Keep(boosterData, std::move(record)); }
  // A session begins now (start or return to the foreground).
  void SetStartTime();

  ADV_FIELDS(TrackingData, totalCoinSpent, spendCount, totalCoinFromCorrectAnswer, sessionCount, firstSessionTracked,
             startTime, packOrder, totalCoinFromVideo, lastPackName, lastQuestionOrder, lastQuizOrder, quizData,
             boosterData)

 private:
  template <class R>
  static void Keep(std::vector<R>& list, R record) {
    list.push_back(std::move(record));
    if (list.size() > kMaxRecords) list.erase(list.begin(), list.end() - kMaxRecords);
  }
};
