#pragma once
// What tracking keeps between runs, saved under "trackingData".
#include <cstdint>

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

  void AddCoinSpent(int amount) { totalCoinSpent += amount; ++spendCount; }
  void AddCoinFromCorrectAnswer(int amount) { totalCoinFromCorrectAnswer += amount; }
  void AddPackOrder() { ++packOrder; }
  // A session begins now (start or return to the foreground).
  void SetStartTime();

  ADV_FIELDS(TrackingData, totalCoinSpent, spendCount, totalCoinFromCorrectAnswer, sessionCount,
             firstSessionTracked, startTime, packOrder)
};
