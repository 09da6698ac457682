#pragma once
// Analytics: game events go to the engagement service (when tracking is on) and to a local
// analytics log, one JSON object a line.
#include <map>
#include <string>

#include "analytics/TrackingData.h"

class Main;

class TrackingHandler {
 public:
  TrackingData trackingData;

  void Init(Main& inMain);
  void Update(float dtSec) {}
  void TrackGameplayReady();
  // Once per player: the first session reached the point of going to the background.
  void TrackFirstSession();
  void TrackEvent(const std::string& name, const std::map<std::string, std::string>& payload = {});

 private:
  Main* main = nullptr;
};
