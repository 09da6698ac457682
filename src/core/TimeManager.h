#pragma once
// The game's clock: the real date from the device, corrected by the time service's answer
// once it has arrived (the online time, Unix seconds UTC).
#include <cstdint>
#include <string>

#include "data/UserData.h"

class Main;

class TimeManager {
 public:
  void Init(Main& inMain);
  // The time service's answer. Consumes the player record's offline time: the free-coins video
  // cool-down falls by the seconds spent offline.
  void SetTime(int64_t onlineUnixSeconds);
  // Now, in Unix seconds: the online time advanced by the device clock since it arrived, or
  // the device clock before that.
  int64_t GetRealTime() const;
  // Today's date (UTC) of GetRealTime.
  CalendarDate GetRealDateTime() const;
  // "dd-MM-yyyy" of GetRealTime.
  std::string GetRealDateText() const;
  bool HasOnlineTime() const { return hasOnlineTime; }
  // Increases each time SetTime runs, so a waiting view can tell a new answer arrived.
  uint64_t OnlineTimeVersion() const { return onlineTimeVersion; }
  // After a cloud-save download: the online time is asked for again.
  void ResetAfterCloudSave();

  static CalendarDate DateOf(int64_t unixSeconds);
  static std::string DateText(int64_t unixSeconds);

 private:
  double DeviceNow() const;

  Main* main = nullptr;
  bool hasOnlineTime = false;
  int64_t onlineTime = 0;      // the last answer
  double deviceAtOnline = 0;   // device clock when it arrived
  uint64_t onlineTimeVersion = 0;
};
