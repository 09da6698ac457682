/*
 * Evaluates keyframed tracks and writes the results into a node tree. For a given time a clip
 * looks up each track's target, and the track finds the two keys around that time, eases the
 * fraction between them and mixes their values. The property then decides which node fields
 * receive the result. No playback position is kept here; the caller passes the time.
 */
#include "framework/anim/AnimationClip.h"

#include <algorithm>

#include "framework/scene/Node.h"

namespace ADVFramework {

int ComponentCount(AnimProperty property) {
  switch (property) {
    case AnimProperty::Position:
    case AnimProperty::Scale:
      return 2;
    case AnimProperty::Alpha:
      return 1;
    case AnimProperty::Colour:
      return 4;
  }
  return 0;
}

std::string_view PropertyName(AnimProperty property) {
  switch (property) {
    case AnimProperty::Position:
      return "position";
    case AnimProperty::Scale:
      return "scale";
    case AnimProperty::Alpha:
      return "alpha";
    case AnimProperty::Colour:
      return "colour";
  }
  return "?";
}

std::optional<AnimProperty> ParseProperty(std::string_view name) {
  if (name == "position") return AnimProperty::Position;
  if (name == "scale") return AnimProperty::Scale;
  if (name == "alpha") return AnimProperty::Alpha;
  if (name == "colour" || name == "color") return AnimProperty::Colour;
  return std::nullopt;
}

// Each curve maps 0 to 0 and 1 to 1, so easing leaves the values at the keys alone. At u = 0.25,
// In gives 0.0625 and Out 0.4375.
float ApplyEase(Ease ease, float u) {
  switch (ease) {
    case Ease::Linear:
      return u;
    case Ease::In:
      return u * u;
    case Ease::Out:
      return 1 - (1 - u) * (1 - u);
    case Ease::InOut:
      return u * u * (3 - 2 * u);
  }
  return u;
}

AnimValue AnimationTrack::Sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // t lies strictly between the first and last times here, so hi is a real key with another before
  // it. Among keys sharing a time lo is the last, which makes such a pair a jump.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  auto lo = hi - 1;
  float span = hi->time - lo->time;
  float u = ApplyEase(ease, span > 0 ? (t - lo->time) / span : 1.0f);
  AnimValue out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = lo->value[i] + (hi->value[i] - lo->value[i]) * u;
  return out;
}

void AnimationTrack::ApplyTo(Node& target, float t) const {
  // Sampling no keys gives zeros, which would scale the node to nothing.
  if (keys.empty()) return;
  AnimValue v = Sample(t);
  switch (property) {
    case AnimProperty::Position:
      target.rect.anchoredPosition = {v[0], v[1]};
      break;
    case AnimProperty::Scale:
      target.rect.localScale = {v[0], v[1]};
      break;
    case AnimProperty::Alpha:
      target.alpha = v[0];
      break;
    case AnimProperty::Colour:
      target.tint = {v[0], v[1], v[2], v[3]};
      break;
  }
}

void AnimationClip::Apply(Node& root, float t) const {
  // Resolved each time: targets may come and go while the clip plays.
  for (auto& track : tracks)
    if (Node* target = root.Find(track.path)) track.ApplyTo(*target, t);
}

}  // namespace ADVFramework
