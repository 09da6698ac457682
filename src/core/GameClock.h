#pragma once
// What a system reads of the game's clock: now (Unix seconds, the online time once it has
// arrived) and today's date. The TimeManager is the one; the date rules are its own.
#include <cstdint>
#include <string>

#include "data/UserData.h"

class GameClock {
 public:
  virtual int64_t GetRealTime() const = 0;
  // "dd-MM-yyyy" of GetRealTime.
  virtual std::string GetRealDateText() const = 0;

  // The UTC date of a moment, and its "dd-MM-yyyy" text.
  static CalendarDate DateOf(int64_t unixSeconds);
  static std::string DateText(int64_t unixSeconds);

 protected:
  ~GameClock() = default;
};
