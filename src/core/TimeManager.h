#pragma once
// The game's clock: the real date from the device, corrected by the time service's answer
// once it has arrived (the online time, Unix seconds UTC).
#include <cstdint>
#include <functional>
#include <string>

#include "core/GameClock.h"
#include "data/UserData.h"

class SystemHost;
namespace platform {
class IWallClock;
}

class TimeManager : public GameClock {
 public:
  // Takes the platform's wall clock and the player record.
  void Init(SystemHost& inMain);
  // The same with the clock and the record given (a clock alone in a test).
  void Init(const platform::IWallClock* wallClock, UserData& user);
  // The time service's answer. Consumes the player record's offline time: when there is one,
  // it is reset and the seconds between it and the online time go to onOfflineSeconds.
  void SetTime(int64_t onlineUnixSeconds);
  // Told the seconds the player was offline (negative when the device clock was ahead); Main
  // credits them to the free-coins video cool-down and saves.
  std::function<void(int64_t seconds)> onOfflineSeconds;
  // Now, in Unix seconds: the online time advanced by the device clock since it arrived, or
  // the device clock before that.
  int64_t GetRealTime() const override;
  // Today's date (UTC) of GetRealTime.
  CalendarDate GetRealDateTime() const;
  // "dd-MM-yyyy" of GetRealTime.
  std::string GetRealDateText() const override;
  bool HasOnlineTime() const { return hasOnlineTime; }
  // Increases each time SetTime runs, so a waiting view can tell a new answer arrived.
  uint64_t OnlineTimeVersion() const { return onlineTimeVersion; }
  // After a cloud-save download: the online time is asked for again.
  void ResetAfterCloudSave();

  // DateOf and DateText are the clock's (GameClock).

 private:
  double DeviceNow() const;

  const platform::IWallClock* wallClock = nullptr;
  UserData* userData = nullptr;
  bool hasOnlineTime = false;
  int64_t onlineTime = 0;     // the last answer
  double deviceAtOnline = 0;  // device clock when it arrived
  uint64_t onlineTimeVersion = 0;
};
