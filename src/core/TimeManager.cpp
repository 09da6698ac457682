/*
 * Keeps time as the last online answer plus the device seconds elapsed since it came, so a device
 * clock that is off by a constant does no harm. Until SetTime has run, and again after
 * ResetAfterCloudSave, the device clock is used as it is. The dates are computed from the
 * resulting seconds in UTC.
 */
#include "core/TimeManager.h"

#include <cmath>
#include <cstdio>

#include "core/AppManager.h"
#include "core/SystemHost.h"
#include "platform/WallClock.h"

void TimeManager::Init(SystemHost& inMain) { Init(ADVFramework::AppManager::Platform().wallClock, inMain.Player()); }

void TimeManager::Init(const platform::IWallClock* clock, UserData& user) {
  wallClock = clock;
  userData = &user;
}

double TimeManager::DeviceNow() const { return wallClock ? wallClock->UnixSeconds() : 0.0; }

void TimeManager::SetTime(int64_t onlineUnixSeconds) {
  onlineTime = onlineUnixSeconds;
  deviceAtOnline = DeviceNow();
  hasOnlineTime = true;
  ++onlineTimeVersion;
  if (!userData || userData->offlineTime == 0) return;
  const int64_t away = onlineUnixSeconds - userData->offlineTime;
  // Zeroed before the callback runs, so a save made there stores it as used up and the next answer
  // cannot credit the same absence twice.
  userData->offlineTime = 0;
  if (onOfflineSeconds) onOfflineSeconds(away);
}

int64_t TimeManager::GetRealTime() const {
  const double now = DeviceNow();
  if (!hasOnlineTime) return static_cast<int64_t>(std::floor(now));
  // An answer of 1000 taken at device time 5000.0 reads 1012 once the device says 5012.7.
  return onlineTime + static_cast<int64_t>(std::floor(now - deviceAtOnline));
}

CalendarDate TimeManager::GetRealDateTime() const { return DateOf(GetRealTime()); }

std::string TimeManager::GetRealDateText() const { return DateText(GetRealTime()); }

void TimeManager::ResetAfterCloudSave() {
  // The restored record may carry an offline time; the next answer of the time service
  // settles it, so the old answer no longer counts as the current online time.
  hasOnlineTime = false;
}

CalendarDate GameClock::DateOf(int64_t unixSeconds) {
  // Days since 1970-01-01 to a civil date (proleptic Gregorian, UTC).
  int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
  // Moves day zero to 1 March of year 0, so a leap day ends its counted year. Second 0 gives day
  // 719468, era 4, yoe 369, doy 306.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January and February are 10 and 11 and belong to the next
  // calendar year: doy 306 gives mp 10, hence 1 January 1970.
  const int64_t mp = (5 * doy + 2) / 153;
  CalendarDate d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

std::string GameClock::DateText(int64_t unixSeconds) {
  const CalendarDate d = DateOf(unixSeconds);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.day, d.month, d.year);
  return buf;
}
