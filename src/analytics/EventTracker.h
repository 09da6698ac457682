#pragma once
// What a system tracks through: named events with their payload, and the tracking record the
// counts go in. The tracking handler is the one.
#include <map>
#include <string>

class TrackingData;

class EventTracker {
 public:
  virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& payload = {}) = 0;
  virtual TrackingData& Data() = 0;

 protected:
  ~EventTracker() = default;
};
