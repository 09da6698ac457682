#include "platform/devkit/LocalEngagementService.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/Diagnostics.h"
#include "platform/JsonText.h"

namespace platform::devkit {

namespace {

constexpr std::string_view kPrefix = "engagement (local stand-in): ";

void Report(const std::string& message) { ReportError(ErrorCategory::Service, std::string(kPrefix) + message); }

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Shortest text that reads back to the same double, without exponent, so "100000.0" arrives as
// "100000" and reads as an integer too.
std::string NumberText(double value) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace

LocalEngagementService::LocalEngagementService(LocalEngagementOptions options)
    : options_(std::move(options)), constructedAt_(SteadySeconds()) {
  if (options_.eventLogPath.empty()) return;
  std::error_code ec;
  std::filesystem::path path(options_.eventLogPath);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  log_.open(path, std::ios::binary | std::ios::app);
  if (!log_) {
    logFailed_ = true;
    Report("cannot open the event log '" + options_.eventLogPath + "'; events kept in memory only");
  }
}

LocalEngagementService::~LocalEngagementService() {
  if (log_.is_open()) log_.flush();
}

double LocalEngagementService::Now() const {
  if (options_.now) return options_.now();
  return SteadySeconds() - constructedAt_;
}

std::optional<RemoteResources> LocalEngagementService::ParseResources(std::string_view json,
                                                                      std::string* error) {
  simdjson::dom::parser parser;
  simdjson::padded_string text(json);
  simdjson::dom::element root;
  if (auto err = parser.parse(text).get(root); err != simdjson::SUCCESS) {
    if (error) *error = simdjson::error_message(err);
    return std::nullopt;
  }
  simdjson::dom::object top;
  if (root.get_object().get(top) != simdjson::SUCCESS) {
    if (error) *error = "the top level is not an object of resources";
    return std::nullopt;
  }
  RemoteResources out;
  for (auto [id, value] : top) {
    simdjson::dom::object attributes;
    if (value.get_object().get(attributes) != simdjson::SUCCESS) {
      Report("resource '" + std::string(id) + "' is not an object of attributes; ignored");
      continue;
    }
    auto& resource = out[std::string(id)];
    for (auto [name, v] : attributes) {
      std::string textValue;
      switch (v.type()) {
        case simdjson::dom::element_type::STRING: textValue = std::string(v.get_string().value()); break;
        case simdjson::dom::element_type::INT64: textValue = std::to_string(v.get_int64().value()); break;
        case simdjson::dom::element_type::UINT64: textValue = std::to_string(v.get_uint64().value()); break;
        case simdjson::dom::element_type::DOUBLE: textValue = NumberText(v.get_double().value()); break;
        case simdjson::dom::element_type::BOOL: textValue = v.get_bool().value() ? "true" : "false"; break;
        default:
          Report("resource '" + std::string(id) + "' attribute '" + std::string(name) +
                 "' is not a string, number or boolean; ignored");
          continue;
      }
      resource.insert_or_assign(std::string(name), std::move(textValue));
    }
  }
  return out;
}

void LocalEngagementService::Start(const EngagementSettings& settings) {
  if (started_) {
    Report("Start was called again; ignored");
    return;
  }
  started_ = true;
  if (!settings.pushSenderId.empty()) pushToken_ = std::string(kDevelopmentPushToken);
  if (options_.resourcesPath.empty()) return;
  auto file = simdjson::padded_string::load(options_.resourcesPath);
  if (file.error() != simdjson::SUCCESS) {
    Report("cannot read the resources file '" + options_.resourcesPath +
           "': " + simdjson::error_message(file.error()));
    return;
  }
  std::string error;
  auto resources = ParseResources(std::string_view(file.value_unsafe()), &error);
  if (!resources) {
    Report("the resources file '" + options_.resourcesPath + "' is not usable: " + error);
    return;
  }
  SetResources(std::move(*resources), Now() + options_.resourcesDelaySeconds);
}

void LocalEngagementService::SetResources(RemoteResources resources, double deliverAt) {
  // After the last set of the same or an earlier time, so equal times keep their order.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), deliverAt,
                             [](double t, const auto& p) { return t < p.first; });
  pending_.insert(at, {deliverAt, std::move(resources)});
}

std::string LocalEngagementService::ToJsonLine(const EngagementRecord& record) {
  std::string line = "{\"type\":";
  AppendJsonString(line, record.type);
  line += ",\"time\":";
  line += std::isfinite(record.time) ? NumberText(record.time) : "null";
  line += ",\"name\":";
  AppendJsonString(line, record.name);
  line += ",\"payload\":{";
  bool first = true;
  for (const auto& [key, value] : record.payload) {
    if (!first) line += ',';
    first = false;
    AppendJsonString(line, key);
    line += ':';
    AppendJsonString(line, value);
  }
  line += "}}";
  return line;
}

void LocalEngagementService::Record(EngagementRecord record) {
  record.time = Now();
  if (log_.is_open() && !logFailed_) {
    log_ << ToJsonLine(record) << '\n';
    if (!log_) {
      logFailed_ = true;
      Report("cannot write the event log '" + options_.eventLogPath + "'; events kept in memory only");
    }
  }
  sent_.push_back(std::move(record));
}

void LocalEngagementService::SendEvent(const std::string& name,
                                       const std::map<std::string, std::string>& payload) {
  Record({"event", name, payload});
}

void LocalEngagementService::SetUserProperties(
    const std::map<std::string, std::string>& properties) {
  for (const auto& [key, value] : properties) userProperties_.insert_or_assign(key, value);
  Record({"userProperties", "", properties});
}

void LocalEngagementService::RecordPurchase(const std::string& item, const std::string& currency,
                                            int cost, int quantity) {
  Record({"purchase",
          item,
          {{"currency", currency}, {"cost", std::to_string(cost)}, {"quantity", std::to_string(quantity)}}});
}

void LocalEngagementService::SendQueuedEvents() {
  if (!log_.is_open() || logFailed_) return;
  if (!log_.flush()) {
    logFailed_ = true;
    Report("cannot write the event log '" + options_.eventLogPath + "'; events kept in memory only");
  }
}

void LocalEngagementService::SetResourcesListener(
    std::function<void(const RemoteResources&)> listener) {
  resourcesListener_ = std::move(listener);
}

void LocalEngagementService::SetMessageActionListener(
    std::function<void(const std::string&)> listener) {
  actionListener_ = std::move(listener);
}

void LocalEngagementService::SetPushListener(std::function<void(const PushPayload&)> listener) {
  pushListener_ = std::move(listener);
}

void LocalEngagementService::InjectMessageAction(std::string action) {
  actions_.push_back(std::move(action));
}

void LocalEngagementService::InjectPush(PushPayload payload) {
  pushes_.push_back(std::move(payload));
}

void LocalEngagementService::Poll() {
  if (!started_ || offline_) return;
  double now = Now();
  // Taken out before any listener runs, so one that scripts or injects more only adds to the
  // next poll.
  auto due = pending_.begin();
  while (due != pending_.end() && due->first <= now) ++due;
  std::vector<std::pair<double, RemoteResources>> sets(std::make_move_iterator(pending_.begin()),
                                                      std::make_move_iterator(due));
  pending_.erase(pending_.begin(), due);
  std::vector<std::string> actions;
  if (actionListener_) actions.swap(actions_);
  std::vector<PushPayload> pushes;
  if (pushListener_) pushes.swap(pushes_);

  for (auto& [at, set] : sets) {
    resources_ = std::move(set);
    if (auto listener = resourcesListener_) listener(*resources_);
  }
  for (const auto& action : actions)
    if (auto listener = actionListener_) listener(action);
  for (const auto& push : pushes)
    if (auto listener = pushListener_) listener(push);
}

}  // namespace platform::devkit
