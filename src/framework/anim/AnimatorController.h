#pragma once
// An animator's state machine, as data: named states each playing a clip, and transitions
// between them on a trigger, at the end of a state's clip, or both.
//
// Data files describe it in JSON:
//   {
//     "default": "In",                        // optional; the first state otherwise
//     "states": [
//       { "name": "In", "loop": false,        // "loop" is optional, false by default
//         "clip": {                           // optional; a state without one holds still
//           "name": "PopupIn",                // optional; the state's name by default
//           "length": 0.3,                    // optional; the last key's time by default
//           "tracks": [
//             { "property": "scale",          // position | scale | alpha | colour
//               "path": "",                   // optional; descendant by names, "A/B"
//               "ease": "inOut",              // optional: linear | in | out | inOut
//               "keys": [ [0, [0.8, 0.8]], { "time": 0.3, "value": [1, 1] } ] } ] } },
//       { "name": "Idle", "loop": true },
//       { "name": "Out" }
//     ],
//     "transitions": [
//       { "from": "In", "to": "Idle", "onEnd": true },   // when In's clip has played out
//       { "from": "*", "to": "Out", "trigger": "Out" }   // from any state ("*", the default)
//     ]
//   }
// A key is [time, value] or {"time": t, "value": v}. Values: position and scale take [x, y]
// (scale also a single number), alpha a number, colour [r, g, b] or [r, g, b, a]. A transition
// with both a trigger and "onEnd" waits for both. Unknown keys are errors, so typos show.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/anim/AnimationClip.h"

namespace simdjson::dom {
class element;
}

namespace ADVFramework {

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  bool loop = false;
};

struct AnimatorTransition {
  static constexpr std::string_view ANY_STATE = "*";
  std::string from{ANY_STATE};
  std::string to;
  std::string trigger;  // "" : none needed
  bool onEnd = false;   // only once the state's clip has reached its end (a loop's end, looping)
};

struct AnimatorController {
  std::string defaultState;  // "" : the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // tried in this order

  const AnimatorState* FindState(std::string_view name) const;
  const AnimatorState* DefaultState() const;
  const AnimationClip* FindClip(std::string_view clipName) const;
  // False, with a message naming the first problem, when names do not refer to states.
  bool Validate(std::string* error) const;

  static std::optional<AnimatorController> FromJson(std::string_view json, std::string* error);
  static std::optional<AnimatorController> FromJson(const simdjson::dom::element& json, std::string* error);
};

}  // namespace ADVFramework
