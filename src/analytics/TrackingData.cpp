/*
 * Stamps the session's start in whole Unix seconds, or 0 without a clock, and counts the session.
 */
#include "analytics/TrackingData.h"

#include <cmath>

#include "core/AppManager.h"

void TrackingData::SetStartTime() {
  const auto* wall = ADVFramework::AppManager::Platform().wallClock;
  startTime = wall ? static_cast<int64_t>(std::floor(wall->UnixSeconds())) : 0;
  ++sessionCount;
}
