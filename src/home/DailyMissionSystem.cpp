/*
 * Maps the game clock onto a repeating list of missions, and records, pays and announces the
 * outcome of each day. Init loads the saved record, SetMissions supplies the list and Start fixes
 * the first day; from then on Tick drives Refresh, which does all the judging. Results are stored
 * by position in the sorted list, so their count must match the number of missions. Screens poll
 * version_ to learn of changes, while the countdown goes out through GameEvents.
 */
#include "home/DailyMissionSystem.h"

#include <optional>

#include <algorithm>
#include <charconv>

#include "analytics/EventTracker.h"
#include "core/ADV.h"
#include "core/GameClock.h"
#include "core/GameEvents.h"
#include "core/SystemHost.h"
#include "data/SaveDataManager.h"
#include "packs/Pack.h"
#include "packs/PackAccess.h"
#include "packs/PackHeaderData.h"

namespace {

// Days since 1970-01-01 of a civil date (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: the month index runs from 0 for March to 11 for February. 1 January gives
  // index 10, so (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 shifts the origin from 1 March of year 0 to 1970. For
  // 01-01-1970: 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

std::optional<int64_t> DailyMissionSystem::DayNumberOf(const std::string& date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  int d = 0, m = 0, y = 0;
  auto num = [&](size_t at, size_t len, int& out) {
    auto r = std::from_chars(date.data() + at, date.data() + at + len, out);
    // Requires the whole field to be consumed, so "1x" is rejected and not read as 1.
    return r.ec == std::errc() && r.ptr == date.data() + at + len;
  };
  if (!num(0, 2, d) || !num(3, 2, m) || !num(6, 4, y) || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

void DailyMissionSystem::Init(SystemHost& inMain) {
  main_ = &inMain;
  record_ = ADV::HasSave() ? ADV::Save().GetData<DailyMissionRecord>(SAVE_KEY).value_or(DailyMissionRecord{})
                           : DailyMissionRecord{};
  currentIndex_ = -1;
  // A negative lastDay_ lets the next Tick refresh without waiting out the second.
  lastDay_ = -1;
  sinceRefresh_ = 0;
  ++version_;
}

void DailyMissionSystem::SetMissions(const std::vector<DailyMissionData>& missions) {
  missions_.clear();
  // Needs Init first: without main_ no mission is accepted.
  for (const DailyMissionData& m : missions)
    if (main_ && main_->Packs().GetPackHeader(m.packId) && !main_->Packs().IsPackIgnored(m.packId))
      missions_.push_back(m);
  // Stable, so missions sharing a day keep their catalogue order.
  std::stable_sort(missions_.begin(), missions_.end(),
                   [](const DailyMissionData& a, const DailyMissionData& b) { return a.day < b.day; });
  ++version_;
}

void DailyMissionSystem::Save() {
  if (ADV::HasSave()) ADV::Save().SetData(SAVE_KEY, record_);
}

int64_t DailyMissionSystem::Today() const { return main_->Clock().GetRealTime() / SECONDS_PER_DAY; }

int DailyMissionSystem::SecondsLeftToday() const {
  if (!main_) return 0;
  const int64_t now = main_->Clock().GetRealTime();
  // The double modulo keeps the remainder in 0 to 86399 even for a negative time, so the result
  // runs from 1 to 86400, the full day exactly at midnight.
  return static_cast<int>(SECONDS_PER_DAY - ((now % SECONDS_PER_DAY) + SECONDS_PER_DAY) % SECONDS_PER_DAY);
}

void DailyMissionSystem::Start() {
  if (Started() || !main_ || missions_.empty()) return;
  record_ = DailyMissionRecord{};
  record_.startDay = Today();
  // Sized here, with cycle at 0, so that the Refresh below doesn't take the record for an outdated
  // pass.
  record_.results.assign(missions_.size(), 0);
  Save();
  Refresh();
}

const DailyMissionData* DailyMissionSystem::Current() const {
  return currentIndex_ >= 0 && currentIndex_ < static_cast<int>(missions_.size()) ? &missions_[currentIndex_] : nullptr;
}

DailyState DailyMissionSystem::StateOf(int index) const {
  if (currentIndex_ < 0 || index < 0 || index >= static_cast<int>(missions_.size())) return DailyState::NONE;
  const int result = index < static_cast<int>(record_.results.size()) ? record_.results[index] : 0;
  if (index > currentIndex_) return DailyState::DISABLED;
  // Today stays CURRENT until won; an earlier day not marked CLEARED shows as FAILED.
  if (index == currentIndex_)
    return result == static_cast<int>(DailyState::CLEARED) ? DailyState::CLEARED : DailyState::CURRENT;
  return result == static_cast<int>(DailyState::CLEARED) ? DailyState::CLEARED : DailyState::FAILED;
}

bool DailyMissionSystem::PackFinishedBy(const DailyMissionData& mission, int64_t day) const {
  const Pack* pack = main_->Packs().GetPack(mission.packId);
  if (!pack || !pack->isFinished) return false;
  const auto finished = DayNumberOf(pack->completedDate);
  // A finished pack whose completion date can't be parsed counts as finished in time.
  return !finished || *finished <= day;
}

void DailyMissionSystem::Tick(float dt) {
  sinceRefresh_ += dt;
  if (sinceRefresh_ < 1.0f && lastDay_ >= 0) return;
  sinceRefresh_ = 0;
  Refresh();
}

void DailyMissionSystem::Refresh() {
  if (!main_ || missions_.empty() || !Started()) {
    if (currentIndex_ != -1) ++version_;
    currentIndex_ = -1;
    return;
  }
  const int n = static_cast<int>(missions_.size());
  const int64_t today = Today();
  // A clock set back before the first day stays on the first day.
  const int64_t offset = std::max<int64_t>(0, today - record_.startDay);
  // With 7 missions, a start on day 100 and today 109, the offset is 9: cycle 1, index 2.
  const int64_t cycle = offset / n;
  const int index = static_cast<int>(offset % n);
  bool changed = false;
  bool timedOut = false;
  // A mission's coins and its result are one transaction: a kill between them would pay it twice.
  std::optional<SaveTransaction> together;
  if (ADV::HasSave()) together.emplace(ADV::Save());
  auto pay = [&](const DailyMissionData& m) {
    main_->AddCoin(m.rewardedCoin, rewardFrom);
    if (main_->Tracker())
      main_->Tracker()->TrackEvent("DailyMission.cleared",
                                   {{"day", std::to_string(m.day)}, {"packId", std::to_string(m.packId)}});
  };
  // Decides an undecided day of the record's pass: won or, its day being over, missed.
  auto judge = [&](int i, int64_t day, bool over) {
    // A nonzero result is final, and this is what keeps a reward from being paid again on the next
    // refresh.
    if (i >= static_cast<int>(record_.results.size()) || record_.results[i] != 0) return;
    if (PackFinishedBy(missions_[i], day)) {
      record_.results[i] = static_cast<int>(DailyState::CLEARED);
      pay(missions_[i]);
      changed = true;
    } else if (over) {
      record_.results[i] = static_cast<int>(DailyState::FAILED);
      // Only yesterday's miss is announced; older ones found after a long absence are just
      // recorded.
      timedOut = timedOut || day == today - 1;
      changed = true;
    }
  };
  if (record_.cycle != cycle || static_cast<int>(record_.results.size()) != n) {
    // The pass that just ended still pays for a pack finished on one of its days.
    if (record_.cycle == cycle - 1 && static_cast<int>(record_.results.size()) == n)
      for (int i = 0; i < n; ++i) judge(i, record_.startDay + record_.cycle * n + i, true);
    // Overwritten only after the loop above, which derives the old pass's dates from the previous
    // value.
    record_.cycle = cycle;
    record_.results.assign(n, 0);
    changed = true;
  }
  for (int i = 0; i < index; ++i) judge(i, record_.startDay + cycle * n + i, true);
  // Today isn't over, so an unfinished pack leaves its result at 0.
  judge(index, today, false);
  if (changed) Save();
  // Ends the transaction after Save and before the events, so their handlers run outside it.
  together.reset();

  // The first refresh after Init has no earlier day to compare with and doesn't count as a
  // turnover.
  const bool newDay = lastDay_ >= 0 && today != lastDay_;
  lastDay_ = today;
  if (changed || index != currentIndex_) ++version_;
  // Must be set before StateOf below, which judges the index against it.
  currentIndex_ = index;
  if (newDay && timedOut) GameEvents::OnDailyMissionTimedOut();
  if (newDay) GameEvents::OnNextDailyMissionStarted();
  if (StateOf(index) == DailyState::CLEARED) GameEvents::OnUpdatedNextMissionTime(SecondsLeftToday());
  else GameEvents::OnTimeRemainingUpdated(SecondsLeftToday());
}
