#include "analytics/TrackingHandler.h"

#include <cmath>
#include <fstream>

#include "config/AppConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "framework/json/Writer.h"

void TrackingHandler::Init(Main& inMain) {
  main = &inMain;
  if (auto stored = ADV::Save().GetData<TrackingData>(GameParameter::TRACKING_DATA_KEY))
    trackingData = std::move(*stored);
  trackingData.SetStartTime();
}

void TrackingHandler::TrackGameplayReady() { TrackEvent("Gameplay.ready"); }

void TrackingHandler::TrackFirstSession() {
  if (trackingData.firstSessionTracked) return;
  trackingData.firstSessionTracked = true;
  TrackEvent("Session.first");
}

void TrackingHandler::TrackEvent(const std::string& name, const std::map<std::string, std::string>& payload) {
  if (!ADVFramework::Config::AppConfig::Instance().isTrackingEnabled) return;
  ADV::Log(ADVLogType::GameTracking, "Track {0}", name);
  const GamePlatform& platform = ADVFramework::AppManager::Platform();
  if (platform.engagement) platform.engagement->SendEvent(name, payload);
  if (platform.analyticsLogPath.empty()) return;
  std::string line;
  ADVFramework::Json::Writer w(line);
  w.BeginObject();
  w.Key("time");
  w.Integer(static_cast<int64_t>(platform.wallClock ? std::floor(platform.wallClock->UnixSeconds()) : 0));
  w.Key("event");
  w.String(name);
  w.Key("payload");
  w.BeginObject();
  for (const auto& [k, v] : payload) {
    w.Key(k);
    w.String(v);
  }
  w.EndObject();
  w.EndObject();
  line += '\n';
  std::ofstream out(platform.analyticsLogPath, std::ios::app | std::ios::binary);
  out << line;
  if (!out) ADVFramework::Logger::Error("tracking: cannot append to " + platform.analyticsLogPath);
}
