#pragma once
// Daily missions: one pack a day, with a coin reward for finishing it that day.
//
// The schedule: the catalogue's missions, in the order of their day, make a sequence that starts
// on the first day the player sees it (the mission strip appears once the first pack is taken).
// Each day (00:00 to 24:00 UTC on the game's clock) offers the next mission; after the last the
// sequence begins again. A mission is cleared when its pack is finished on or before its day (a
// pack the player had already finished counts at once), and its reward is paid the moment that
// is seen, once; a mission whose day ends first is failed. While today's mission is open the
// time left in the day is announced every second; once it is cleared, the time until the next
// one. The day turning over announces a timed-out mission or the start of the next one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "framework/json/Fields.h"

class SystemHost;
namespace ADVFramework {
class Node;
}

// What a mission tile shows.
enum class DailyState : int {
  NONE = 0,      // nothing
  DISABLED = 1,  // a mission not yet reachable
  CURRENT = 2,   // today's mission
  CLEARED = 3,   // a mission won
  FAILED = 4,    // a mission missed
};

// The schedule's progress, saved under "dailyMission".
struct DailyMissionRecord {
  int64_t startDay = -1;     // day number (days since 1970-01-01, UTC) of the sequence's first day; -1: not begun
  int64_t cycle = 0;         // the pass through the sequence that `results` belong to
  std::vector<int> results;  // per mission of the sequence: CLEARED, FAILED, or 0 while undecided
  ADV_FIELDS(DailyMissionRecord, startDay, cycle, results)
};

class DailyMissionSystem {
 public:
  static constexpr const char* SAVE_KEY = "dailyMission";
  static constexpr int64_t SECONDS_PER_DAY = 86400;

  void Init(SystemHost& inMain);
  // The catalogue's missions; those whose pack the catalogue lacks are left out.
  void SetMissions(const std::vector<DailyMissionData>& missions);
  const std::vector<DailyMissionData>& Missions() const { return missions_; }

  bool Started() const { return record_.startDay >= 0; }
  // Begins the sequence today, if it has not begun.
  void Start();
  // Called every frame while the home screen is up; decides and announces once a second.
  void Tick(float dt);
  // Decides today's and the past days' missions now, pays a reward due and announces the time.
  void Refresh();

  // Today's place in the sequence; -1 before it begins or without missions.
  int CurrentIndex() const { return currentIndex_; }
  const DailyMissionData* Current() const;
  DailyState StateOf(int index) const;
  // Seconds until today ends on the game's clock.
  int SecondsLeftToday() const;
  // Changes whenever a tile's state may have changed, so the screens re-render.
  uint64_t Version() const { return version_; }
  // Where the coins of a reward fly from (the current tile).
  ADVFramework::Node* rewardFrom = nullptr;

  // "dd-MM-yyyy" as a day number; nothing for another text.
  static std::optional<int64_t> DayNumberOf(const std::string& date);

 private:
  int64_t Today() const;
  bool PackFinishedBy(const DailyMissionData& mission, int64_t day) const;
  void Save();

  SystemHost* main_ = nullptr;
  std::vector<DailyMissionData> missions_;
  DailyMissionRecord record_;
  bool loaded_ = false;
  int currentIndex_ = -1;
  int64_t lastDay_ = -1;
  float sinceRefresh_ = 0;
  uint64_t version_ = 0;
};
