#pragma once
// Analytics: game events go to the engagement service (when tracking is on) and to a local
// analytics log, one JSON object a line.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "analytics/EventTracker.h"
#include "analytics/TrackingData.h"

struct PackHeaderData;

// Virtual items whose spending is tracked (coins spent on boosters).
enum class TrackingType : int { VirtualSkip = 28, VirtualInstantResolve = 29, VirtualRevealLetter = 30 };

class TrackingHandler : public EventTracker {
 public:
  TrackingData trackingData;

  // Takes the game clock's "now" (Unix seconds, the online time once known), the time
  // the records carry.
  void Init(std::function<int64_t()> inRealTime);
  void Update(float dtSec) {}
  void TrackGameplayReady();
  // Once per player: the first session reached the point of going to the background.
  void TrackFirstSession();
  void TrackEvent(const std::string& name, const std::map<std::string, std::string>& payload = {}) override;
  TrackingData& Data() override { return trackingData; }

  // A question answered right (kept in the tracking data and sent).
  void TrackQuizData(int64_t packId, const std::string& answer, int level);
  // A booster used; `type` is the BoosterType's value.
  void TrackUseBooster(int type, int64_t packId, const std::string& answer, int coinSpend,
                       const std::string& mediaShare, int watchVideo);
  void TrackVirtualItem(TrackingType trackingType, int amount, int quantity);
  // A pack played to its end: its id and name, its question count and the header's currency,
  // price, flags and release date.
  void TrackFinishPack(int64_t packId, const std::string& packName, int questionCount, const PackHeaderData& header);
  // The header's release date as the events carry it, "yyyy-MM-dd"; "0001-01-01" (the
  // smallest date) when the catalogue gave none, as it gives none today.
  static std::string ReleaseDateText(const PackHeaderData& header);

 private:
  std::function<int64_t()> realTime;
};
