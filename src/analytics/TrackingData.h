#pragma once
// What tracking keeps between runs, saved under "trackingData".
#include <cstdint>
#include <string>

#include "framework/json/Fields.h"

class TrackingData {
 public:
  int totalCoinSpent = 0;
  int spendCount = 0;
  int totalCoinFromCorrectAnswer = 0;
  int sessionCount = 0;
  bool firstSessionTracked = false;
  int64_t startTime = 0;  // real time (Unix seconds) the current session began
  int packOrder = 0;      // packs obtained so far
  int totalCoinFromVideo = 0;   // coins paid by free-coins videos
  std::string lastPackName;     // the pack played last, and its question then
  int lastQuestionOrder = 0;

  void AddCoinSpent(int amount) { totalCoinSpent += amount; ++spendCount; }
  void AddCoinFromCorrectAnswer(int amount) { totalCoinFromCorrectAnswer += amount; }
  void AddPackOrder() { ++packOrder; }
  void AddCoinFromVideo(int amount) { totalCoinFromVideo += amount; }
  // A session begins now (start or return to the foreground).
  void SetStartTime();

  ADV_FIELDS(TrackingData, totalCoinSpent, spendCount, totalCoinFromCorrectAnswer, sessionCount,
             firstSessionTracked, startTime, packOrder, totalCoinFromVideo, lastPackName, lastQuestionOrder)
};
