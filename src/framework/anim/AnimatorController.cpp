/*
 * Builds an animator controller from JSON and checks that it hangs together. The reader descends
 * from controller to states, clips, tracks and keys, and each level passes down a text saying
 * where it is, so an error names its place. The first failure stops the whole read, and the caller
 * then gets no controller at all. Checks on a single value happen while reading; checks that need
 * the full list of states, such as transition targets, wait for Validate at the end.
 */
#include "framework/anim/AnimatorController.h"

#include <algorithm>
#include <initializer_list>

#include <simdjson.h>

#include "platform/JsonInput.h"

namespace ADVFramework {

// The result points into the states vector, so it holds only as long as that vector is neither
// changed nor destroyed.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
  for (auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

// Without a named default the first listed state is used. A name that matches no state gives null,
// which Validate rejects beforehand.
const AnimatorState* AnimatorController::DefaultState() const {
  if (defaultState.empty()) return states.empty() ? nullptr : &states.front();
  return FindState(defaultState);
}

// Clip names, unlike state names, are not checked for duplicates; the first state in order wins.
const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
  for (auto& s : states)
    if (s.clip.name == clipName) return &s.clip;
  return nullptr;
}

namespace {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Returns false in every case so that a check can report and leave in one statement. A null error
// pointer drops the message but not the failure.
bool Fail(std::string* error, const std::string& where, const std::string& what) {
  if (error) *error = where.empty() ? what : where + ": " + what;
  return false;
}

}  // namespace

bool AnimatorController::Validate(std::string* error) const {
  if (states.empty()) return Fail(error, "", "the controller has no states");
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name.empty()) return Fail(error, "state " + std::to_string(i), "has no name");
    // Each name is compared with the earlier ones only, which covers every pair once. Lookups stop
    // at the first match, so a second state of the same name could never be reached.
    for (size_t j = 0; j < i; ++j)
      if (states[j].name == states[i].name) return Fail(error, "", "two states are named " + Quote(states[i].name));
  }
  if (!defaultState.empty() && !FindState(defaultState))
    return Fail(error, "", "default state " + Quote(defaultState) + " is not a state");
  for (size_t i = 0; i < transitions.size(); ++i) {
    const auto& t = transitions[i];
    std::string where = "transition " + std::to_string(i);
    if (t.from != AnimatorTransition::ANY_STATE && !FindState(t.from))
      return Fail(error, where, "unknown state " + Quote(t.from) + " in \"from\"");
    if (!FindState(t.to)) return Fail(error, where, "unknown state " + Quote(t.to) + " in \"to\"");
    // With neither condition the transition would pass every test in the animator and fire on the
    // first Advance in its source state.
    if (t.trigger.empty() && !t.onEnd) return Fail(error, where, "needs a \"trigger\" or \"onEnd\"");
  }
  return true;
}

namespace {

using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Reads one controller; each method fills `error` with where and what on failure.
struct JsonReader {
  // May be null when the caller wants no message.
  std::string* error;

  bool Fail(const std::string& where, const std::string& what) const { return ADVFramework::Fail(error, where, what); }

  // An empty result means the key is absent; a key present with a value of the wrong type is left
  // for the caller to reject.
  std::optional<element> Field(object o, std::string_view key) const {
    element v;
    if (o[key].get(v) != SUCCESS) return std::nullopt;
    return v;
  }

  // Refusing unknown keys turns a misspelt optional one, such as "lop" for "loop", into an error
  // instead of a silently kept default.
  bool Keys(object o, std::initializer_list<std::string_view> known, const std::string& where) const {
    for (auto field : o)
      if (std::find(known.begin(), known.end(), field.key) == known.end())
        return Fail(where, "unknown key " + Quote(field.key));
    return true;
  }

  bool Object(element e, object& out, const std::string& where, std::string_view what) const {
    if (e.get_object().get(out) != SUCCESS) return Fail(where, std::string(what) + " must be an object");
    return true;
  }

  // An optional string field; `required` makes its absence an error.
  bool String(object o, std::string_view key, std::string& out, const std::string& where, bool required = false) const {
    auto v = Field(o, key);
    // An absent optional field leaves out as it was, so callers set their default beforehand.
    if (!v) return required ? Fail(where, "has no " + Quote(key)) : true;
    std::string_view s;
    if (v->get_string().get(s) != SUCCESS) return Fail(where, Quote(key) + " must be a string");
    // Copies the text, because the view refers to memory owned by the parser.
    out = s;
    return true;
  }

  // An absent key leaves out at the value it already had.
  bool Bool(object o, std::string_view key, bool& out, const std::string& where) const {
    auto v = Field(o, key);
    if (v && v->get_bool().get(out) != SUCCESS) return Fail(where, Quote(key) + " must be true or false");
    return true;
  }

  // Takes a plain number for alpha or scale, or an array sized for the property. Scale 2 becomes
  // (2, 2); colour [1, 0, 0] becomes (1, 0, 0, 1).
  bool Value(element e, AnimProperty property, AnimValue& out, const std::string& where) const {
    out = {0, 0, 0, 1};  // a colour without alpha is opaque
    std::string name(PropertyName(property));
    double d;
    if (e.get_double().get(d) == SUCCESS) {
      if (property != AnimProperty::Alpha && property != AnimProperty::Scale)
        return Fail(where, name + " values are arrays of numbers");
      // For alpha the second component is set too, but applying the track reads only the first.
      out[0] = out[1] = float(d);  // a uniform scale
      return true;
    }
    array a;
    if (e.get_array().get(a) != SUCCESS) return Fail(where, "the value must be a number or an array");
    size_t n = a.size(), want = size_t(ComponentCount(property));
    // This size check also bounds the writes below: at most four numbers reach the four slots of
    // out.
    bool sizeOk = n == want || (property == AnimProperty::Colour && n == 3);
    if (!sizeOk)
      return Fail(where, name + " values have " +
                             (property == AnimProperty::Colour ? std::string("3 or 4") : std::to_string(want)) +
                             " numbers, not " + std::to_string(n));
    size_t i = 0;
    for (element c : a) {
      if (c.get_double().get(d) != SUCCESS) return Fail(where, "the value holds something not a number");
      out[i++] = float(d);
    }
    return true;
  }

  // Accepts both spellings of a key, [0.5, 1] and {"time": 0.5, "value": 1}, and reduces them to
  // the same two optional elements, so the checks after that are shared.
  bool Key(element e, AnimProperty property, Keyframe& key, const std::string& where) const {
    std::optional<element> time, value;
    array a;
    object o;
    if (e.get_array().get(a) == SUCCESS) {
      if (a.size() > 2) return Fail(where, "a key is [time, value]");
      element first;
      // A first item that is not a number leaves time empty, so the array form reports it as a
      // missing time.
      if (a.size() > 0 && a.at(0).get(first) == SUCCESS && first.is_number()) time = first;
      element second;
      if (a.size() == 2 && a.at(1).get(second) == SUCCESS) value = second;
    } else if (e.get_object().get(o) == SUCCESS) {
      if (!Keys(o, {"time", "value"}, where)) return false;
      time = Field(o, "time");
      value = Field(o, "value");
    } else {
      return Fail(where, "a key is [time, value] or {\"time\": t, \"value\": v}");
    }
    double t;
    if (!time) return Fail(where, "the key has no time");
    if (time->get_double().get(t) != SUCCESS) return Fail(where, "the key's time is not a number");
    if (t < 0) return Fail(where, "the key's time is negative");
    if (!value) return Fail(where, "the key has no value");
    key.time = float(t);
    return Value(*value, property, key.value, where);
  }

  bool Track(element e, AnimationTrack& track, const std::string& where) const {
    object o;
    if (!Object(e, o, where, "a track") || !Keys(o, {"property", "path", "ease", "keys"}, where)) return false;
    std::string property, ease = "linear";
    // The property has to be known before the keys are read, since it decides how many numbers
    // each value needs.
    if (!String(o, "property", property, where, true)) return false;
    auto p = ParseProperty(property);
    if (!p) return Fail(where, "bad property name " + Quote(property) + " (expected position, scale, alpha or colour)");
    track.property = *p;
    if (!String(o, "path", track.path, where) || !String(o, "ease", ease, where)) return false;
    if (ease == "linear") track.ease = Ease::Linear;
    else if (ease == "in") track.ease = Ease::In;
    else if (ease == "out") track.ease = Ease::Out;
    else if (ease == "inOut") track.ease = Ease::InOut;
    else return Fail(where, "bad ease " + Quote(ease) + " (expected linear, in, out or inOut)");
    auto keysField = Field(o, "keys");
    array keys;
    // At least one key is required here, which lets Clip take the last key of each track without
    // checking.
    if (!keysField || keysField->get_array().get(keys) != SUCCESS || keys.size() == 0)
      return Fail(where, "\"keys\" must be a list of at least one key");
    size_t i = 0;
    for (element k : keys) {
      Keyframe key;
      if (!Key(k, track.property, key, where + ", key " + std::to_string(i++))) return false;
      track.keys.push_back(key);
    }
    // Sampling searches the keys by time, so they must be in order whatever order the file has.
    // The stable sort keeps keys of equal time as written: with values 0 then 1 at the same time,
    // the track jumps from 0 to 1.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    return true;
  }

  bool Clip(element e, AnimationClip& clip, const std::string& where) const {
    object o;
    if (!Object(e, o, where, "\"clip\"") || !Keys(o, {"name", "length", "tracks"}, where) ||
        !String(o, "name", clip.name, where))
      return false;
    if (auto tracks = Field(o, "tracks")) {
      array a;
      if (tracks->get_array().get(a) != SUCCESS) return Fail(where, "\"tracks\" must be a list");
      size_t i = 0;
      for (element t : a) {
        AnimationTrack track;
        if (!Track(t, track, where + ", track " + std::to_string(i++))) return false;
        clip.tracks.push_back(std::move(track));
      }
    }
    // A given length wins over the keys. It may exceed the last key, holding the final pose for
    // the rest, or fall short of it, cutting the track off.
    if (auto length = Field(o, "length")) {
      double d;
      if (length->get_double().get(d) != SUCCESS || d < 0)
        return Fail(where, "\"length\" must be a number of seconds, not negative");
      clip.length = float(d);
    } else {
      // Otherwise the clip lasts until its latest key: tracks ending at 0.5 and 1.2 give 1.2. Only
      // the last key of each track matters because the keys are sorted by now.
      for (auto& t : clip.tracks) clip.length = std::max(clip.length, t.keys.back().time);
    }
    return true;
  }

  bool State(element e, AnimatorState& state, const std::string& where) const {
    object o;
    if (!Object(e, o, where, "a state") || !Keys(o, {"name", "loop", "clip"}, where) ||
        !String(o, "name", state.name, where, true) || !Bool(o, "loop", state.loop, where))
      return false;
    // Once the name is known, errors further down cite it instead of the state's index.
    std::string at = "state " + Quote(state.name);
    if (auto clip = Field(o, "clip"))
      if (!Clip(*clip, state.clip, at)) return false;
    // An unnamed clip can then be found by the name of its state. A state without a clip gets one
    // of length 0 and no tracks.
    if (state.clip.name.empty()) state.clip.name = state.name;
    return true;
  }

  // Only "to" is required; the other fields keep the values the struct starts with. Whether the
  // named states exist is left to Validate.
  bool Transition(element e, AnimatorTransition& t, const std::string& where) const {
    object o;
    return Object(e, o, where, "a transition") && Keys(o, {"from", "to", "trigger", "onEnd"}, where) &&
           String(o, "from", t.from, where) && String(o, "to", t.to, where, true) &&
           String(o, "trigger", t.trigger, where) && Bool(o, "onEnd", t.onEnd, where);
  }

  bool Controller(element e, AnimatorController& c) const {
    object o;
    if (!Object(e, o, "", "an animator controller") || !Keys(o, {"default", "states", "transitions"}, "") ||
        !String(o, "default", c.defaultState, ""))
      return false;
    auto states = Field(o, "states");
    array a;
    if (!states || states->get_array().get(a) != SUCCESS) return Fail("", "\"states\" must be a list");
    size_t i = 0;
    for (element s : a) {
      AnimatorState state;
      if (!State(s, state, "state " + std::to_string(i++))) return false;
      c.states.push_back(std::move(state));
    }
    if (auto transitions = Field(o, "transitions")) {
      if (transitions->get_array().get(a) != SUCCESS) return Fail("", "\"transitions\" must be a list");
      i = 0;
      for (element t : a) {
        AnimatorTransition transition;
        if (!Transition(t, transition, "transition " + std::to_string(i++))) return false;
        c.transitions.push_back(std::move(transition));
      }
    }
    // Runs after both lists are complete, so a transition may name any state regardless of the
    // order in the file.
    return c.Validate(error);
  }
};

}  // namespace

// The controller is filled in a local, so a failed read never hands out a half-built one.
std::optional<AnimatorController> AnimatorController::FromJson(const simdjson::dom::element& json, std::string* error) {
  AnimatorController c;
  if (!JsonReader{error}.Controller(json, c)) return std::nullopt;
  return c;
}

std::optional<AnimatorController> AnimatorController::FromJson(std::string_view json, std::string* error) {
  // The parser owns the document that root refers to and must outlive the read below. The
  // controller keeps copies of its strings, so it can be returned after the parser is gone.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  std::string why;
  if (platform::ParseJson(parser, json, platform::JsonTop::Any, root, &why) != platform::JsonFault::None) {
    Fail(error, "", "not valid JSON: " + why);
    return std::nullopt;
  }
  return FromJson(root, error);
}

}  // namespace ADVFramework
