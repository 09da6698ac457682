/*
 * Turns game moments into named events with string payloads, and keeps the records behind some of
 * them. The Track methods build a payload and hand it to TrackEvent, which checks the tracking
 * switch, sends to the engagement service and appends to the log. Quiz answers and boosters are
 * also added to trackingData, whether or not tracking is on. Init comes first, because it may
 * replace trackingData with the stored copy and so drop whatever was recorded earlier.
 */
#include "analytics/TrackingHandler.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "config/AppConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameClock.h"
#include "core/GameParameter.h"
#include "framework/json/Writer.h"
#include "packs/PackHeaderData.h"

void TrackingHandler::Init(std::function<int64_t()> inRealTime) {
  realTime = std::move(inRealTime);
  if (auto stored = ADV::Save().GetData<TrackingData>(GameParameter::TRACKING_DATA_KEY))
    trackingData = std::move(*stored);
  // Runs after the load so that the count carries on: a stored sessionCount of 4 becomes 5, and
  // the old start time is overwritten.
  trackingData.SetStartTime();
}

void TrackingHandler::TrackGameplayReady() { TrackEvent("Gameplay.ready"); }

void TrackingHandler::TrackFirstSession() {
  if (trackingData.firstSessionTracked) return;
  // Set even when tracking is off, so the event is not sent late if tracking is turned on
  // afterwards.
  trackingData.firstSessionTracked = true;
  TrackEvent("Session.first");
}

void TrackingHandler::TrackEvent(const std::string& name, const std::map<std::string, std::string>& payload) {
  // Stops both the service and the log; callers still keep their own records.
  if (!ADVFramework::Config::AppConfig::Instance().isTrackingEnabled) return;
  ADV::Log(ADVLogType::GameTracking, "Track {0}", name);
  const GamePlatform& platform = ADVFramework::AppManager::Platform();
  if (platform.engagement) platform.engagement->SendEvent(name, payload);
  // An empty path means no local log; the service has had the event by now.
  if (platform.analyticsLogPath.empty()) return;
  std::string line;
  ADVFramework::Json::Writer w(line);
  w.BeginObject();
  w.Key("time");
  // This is the device's wall clock, not the realTime the records carry, so the two can differ for
  // one answer.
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
  // Appending keeps the lines of earlier runs, and binary mode keeps the line end a single '\n' on
  // every platform.
  std::ofstream out(platform.analyticsLogPath, std::ios::app | std::ios::binary);
  out << line;
  if (!out) ADVFramework::Logger::Error("tracking: cannot append to " + platform.analyticsLogPath);
}

void TrackingHandler::TrackQuizData(int64_t packId, const std::string& answer, int level) {
  // Before Init there is no clock function, and calling an empty std::function would throw, so the
  // time is 0.
  QuizRecord record{realTime ? realTime() : 0, packId, answer, level};
  TrackEvent("Quiz.answered",
             {{"packId", std::to_string(packId)}, {"question", answer}, {"level", std::to_string(level)}});
  trackingData.AddQuiz(std::move(record));
}

void TrackingHandler::TrackUseBooster(int type, int64_t packId, const std::string& answer, int coinSpend,
                                      const std::string& mediaShare, int watchVideo) {
  // Filled by position, so the order must match the fields of BoosterRecord; swapping two of the
  // ints would still compile.
  BoosterRecord record{realTime ? realTime() : 0, type, packId, answer, coinSpend, mediaShare, watchVideo};
  TrackEvent("Booster.used", {{"type", std::to_string(type)},
                              {"packId", std::to_string(packId)},
                              {"question", answer},
                              {"coinSpend", std::to_string(coinSpend)},
                              {"mediaShare", mediaShare},
                              {"watchVideo", std::to_string(watchVideo)}});
  trackingData.AddBooster(std::move(record));
}

void TrackingHandler::TrackVirtualItem(TrackingType trackingType, int amount, int quantity) {
  // The item travels as its enum number, so VirtualSkip is sent as "28"; renumbering the enum
  // would change the meaning of the events.
  TrackEvent("VirtualItem.spent", {{"item", std::to_string(static_cast<int>(trackingType))},
                                   {"amount", std::to_string(amount)},
                                   {"quantity", std::to_string(quantity)}});
}

void TrackingHandler::TrackFinishPack(int64_t packId, const std::string& packName, int questionCount,
                                      const PackHeaderData& header) {
  TrackEvent("Pack.finished", {{"packId", std::to_string(packId)},
                               {"packName", packName},
                               {"questions", std::to_string(questionCount)},
                               {"currency", std::to_string(header.currency)},
                               {"price", std::to_string(header.price)},
                               {"flags", std::to_string(header.flags)},
                               {"releaseDate", ReleaseDateText(header)}});
}

std::string TrackingHandler::ReleaseDateText(const PackHeaderData& header) {
  // A default DateTime stands for "no date" and is answered before any conversion.
  if (header.releaseDate == ADVFramework::DateTime{}) return "0001-01-01";
  const CalendarDate d = GameClock::DateOf(
      std::chrono::duration_cast<std::chrono::seconds>(header.releaseDate.time_since_epoch()).count());
  // Room for the ten characters of a date such as "2019-03-07" and the terminator; snprintf cuts
  // longer text instead of overrunning.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}
