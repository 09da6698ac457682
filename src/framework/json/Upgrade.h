#pragma once
// Stored records that change shape. Players keep records written by older builds of the game;
// a record whose fields were renamed, retyped or split since then declares the steps that bring
// an older stored object up to date, one step per version, oldest first:
//
//   struct Progress {
//     int level = 0;
//     std::vector<int> stars;
//     ADV_FIELDS(Progress, level, stars)
//     static const Json::Upgrades& JsonUpgrades() {
//       static const Json::Upgrades steps{
//           Json::Rename("lvl", "level"),                       // version 1 to 2
//           Json::Retype("stars", [](const Json::Stored& v) {   // version 2 to 3
//             return Json::Stored::array({v});
//           }),
//       };
//       return steps;
//     }
//   };
//
// A record's version is one more than its steps, so the version and the steps cannot disagree.
// A stored object without "$version" is version 1: every record was written that way before,
// and records that never changed shape still are. From version 2 on, "$version" is the first key
// written. Reading an older object applies the steps from its version on (nested records too);
// an object of a newer version than the game knows is read as far as its keys are known, and
// said so (ReadNotes), so that the store never saves over it.
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/json/Fields.h"

namespace ADVFramework::Json {

// A stored object while it is brought up to date: editable, and only ever seen by the steps.
using Stored = nlohmann::json;
// One step: edits an object of one version into the shape of the next.
using Upgrade = std::function<void(Stored& object)>;
using Upgrades = std::vector<Upgrade>;

// The key under which records of version 2 and later carry their version; no field can have
// this name (field names are identifiers).
inline constexpr std::string_view VERSION_KEY = "$version";

template <class T>
concept VersionedRecord = Record<T> && requires {
  { T::JsonUpgrades() } -> std::convertible_to<const Upgrades&>;
};

template <VersionedRecord T>
int CurrentVersion() {
  return static_cast<int>(T::JsonUpgrades().size()) + 1;
}

// Edits for the steps. Each leaves an object without the key it reads as it is (a record saved
// before the field existed), so a step never fails on a record that is merely older.

// The value under `from` moves to `to` (replacing what `to` held).
Upgrade Rename(std::string from, std::string to);
// The value under `key` becomes `convert`'s result; a null result removes the key, so the field
// is read at its default.
Upgrade Retype(std::string key, std::function<Stored(const Stored& value)> convert);
// The value under `key` is handed to `split`, which adds the keys it becomes to the object;
// `key` itself is then removed (unless `split` wrote it again).
Upgrade Split(std::string key, std::function<void(const Stored& value, Stored& object)> split);
// Several edits as one step, in order.
Upgrade Together(std::vector<Upgrade> edits);

// What reading a stored text found besides the fields: filled by FromJson when asked.
struct ReadNotes {
  bool upgraded = false;  // some object was brought up to date: the text should be saved again
  int upgradedFrom = 0;   // the oldest version met (when upgraded)
  int newerVersion = 0;   // the newest version met above what the game knows; 0 when none
  int knownVersion = 0;   // what the game knows of that record
  std::string failure;    // a step that could not be applied (the object was read as it stood)
};

namespace detail {

// The notes of the reading under way on this thread, or null when nobody asked.
ReadNotes*& CurrentNotes();

// Brings `objectText` (a JSON object of version `from`) up through `steps`; the new text, or
// nullopt with why when a step failed.
std::optional<std::string> ApplyUpgrades(std::string_view objectText, int from, const Upgrades& steps,
                                         std::string* error);

// Makes `notes` the current ones while it lives.
class NotesScope {
 public:
  explicit NotesScope(ReadNotes* notes) : previous_(CurrentNotes()) { CurrentNotes() = notes; }
  ~NotesScope() { CurrentNotes() = previous_; }
  NotesScope(const NotesScope&) = delete;
  NotesScope& operator=(const NotesScope&) = delete;

 private:
  ReadNotes* previous_;
};

}  // namespace detail

}  // namespace ADVFramework::Json
