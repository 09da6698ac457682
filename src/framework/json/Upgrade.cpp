/*
 * Builds the edits that upgrade steps are made of and runs a record's steps over a stored object.
 * The factories return closures that own their keys and callbacks. ApplyUpgrades parses the text
 * once, passes that one object through the remaining steps in order and dumps it to text; a failed
 * step yields no text.
 */
#include "framework/json/Upgrade.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

namespace ADVFramework::Json {

Upgrade Rename(std::string from, std::string to) {
  return [from = std::move(from), to = std::move(to)](Stored& object) {
    auto it = object.find(from);
    if (it == object.end()) return;
    // Moved out before the erase, which invalidates `it`. Erasing before writing also keeps the
    // value when both names are equal.
    Stored value = std::move(*it);
    object.erase(it);
    object[to] = std::move(value);
  };
}

Upgrade Retype(std::string key, std::function<Stored(const Stored&)> convert) {
  return [key = std::move(key), convert = std::move(convert)](Stored& object) {
    auto it = object.find(key);
    if (it == object.end()) return;
    Stored value = convert(*it);
    if (value.is_null()) object.erase(key);
    else object[key] = std::move(value);
  };
}

Upgrade Split(std::string key, std::function<void(const Stored&, Stored&)> split) {
  return [key = std::move(key), split = std::move(split)](Stored& object) {
    auto it = object.find(key);
    if (it == object.end()) return;
    const Stored value = std::move(*it);
    // Erased before `split` runs, so a value `split` writes under the same key stays.
    object.erase(key);
    split(value, object);
  };
}

Upgrade Together(std::vector<Upgrade> edits) {
  return [edits = std::move(edits)](Stored& object) {
    for (const Upgrade& edit : edits) edit(object);
  };
}

namespace detail {

ReadNotes*& CurrentNotes() {
  thread_local ReadNotes* notes = nullptr;
  return notes;
}

std::optional<std::string> ApplyUpgrades(std::string_view objectText, int from, const Upgrades& steps,
                                         std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  Stored object = Stored::parse(objectText, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return fail("not an object");
  // steps[0] leads from version 1 to 2, so an object at version 2 starts at steps[1]. `from` must
  // be at least 1: 0 would wrap around and skip the loop.
  for (size_t step = static_cast<size_t>(from - 1); step < steps.size(); ++step) {
    const std::string name = "the step from version " + std::to_string(step + 1) + " to " + std::to_string(step + 2);
    // A step is the game's own code, but it meets whatever players' disks hold: a value of a
    // kind it did not expect must not end the game.
    try {
      steps[step](object);
    } catch (const std::exception& e) {
      return fail(name + " failed: " + e.what());
    }
    if (!object.is_object()) return fail(name + " left no object");
  }
  // Invalid UTF-8 is replaced, since the default handler would throw here, outside the try.
  return object.dump(-1, ' ', false, Stored::error_handler_t::replace);
}

}  // namespace detail

}  // namespace ADVFramework::Json
