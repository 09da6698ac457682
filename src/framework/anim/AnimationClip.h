#pragma once
// An animation clip: keyframed tracks that set a node's look over time.
// Each track animates one property of the animator's node or of a descendant (by a path of
// names relative to it). Values between keys are interpolated linearly, optionally eased; before
// the first key the first value holds, after the last key the last.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ADVFramework {

class Node;

enum class AnimProperty {
  Position,  // rect.anchoredPosition: x, y
  Scale,     // rect.localScale: x, y
  Alpha,     // alpha
  Colour,    // tint: r, g, b, a
};
// Components the property's values use (the rest of an AnimValue is ignored).
int ComponentCount(AnimProperty property);
std::string_view PropertyName(AnimProperty property);
std::optional<AnimProperty> ParseProperty(std::string_view name);  // "colour" or "color"

enum class Ease { Linear, In, Out, InOut };
float ApplyEase(Ease ease, float u);  // u in [0, 1]

using AnimValue = std::array<float, 4>;

struct Keyframe {
  float time = 0;
  AnimValue value{};
};

struct AnimationTrack {
  AnimProperty property = AnimProperty::Position;
  std::string path;            // "" is the animator's node itself
  Ease ease = Ease::Linear;    // within each pair of neighbouring keys
  std::vector<Keyframe> keys;  // in time order

  AnimValue Sample(float t) const;
  void ApplyTo(Node& target, float t) const;
};

struct AnimationClip {
  std::string name;
  float length = 0;
  std::vector<AnimationTrack> tracks;

  // Sets every track's property at time `t`; a track whose target is missing is skipped.
  void Apply(Node& root, float t) const;
};

}  // namespace ADVFramework
