#pragma once
// Small sprites that fly out of a node: sparkles, coins, confetti. Each particle is a filled
// disc or rounded square, or a glyph ("✨", "🪙") when `glyph` is set, drawn by the
// SceneRenderer after the node's own image and text, with the node's tint and world alpha, and
// clipped like everything else on the node. Node scale scales the particles; there is no
// rotation.
//
// Particles live in the node's local space, measured from the centre of its rect (y down), so
// they move with the node even when a layout moves or resizes it. They start at the centre,
// anywhere within `area` around it, with a speed picked in [speed.x, speed.y] towards
// `direction` ± spread/2, and fall with `gravity`. Over its life a particle's size, colour and
// alpha go linearly from the start values to the end ones.
//
// Deterministic: every random pick comes from the system's own generator, so the same seed and
// the same calls give the same particles. The frame loop simulates it through Update(dt);
// Simulate(dt) does the same from code.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

class ParticleSystem : public Behaviour {
 public:
  struct Particle {
    Vec2 pos;       // local space, from the node's centre
    Vec2 velocity;  // units per second
    float age = 0;  // seconds
    float life = 1;

    float Progress() const { return life > 0 ? age / life : 1.0f; }  // 0 at birth, 1 at death
  };

  // --- emission ---
  int burst = 0;             // particles emitted at once by Play()
  float rate = 0;            // particles per second while playing
  float duration = 0;        // seconds Play() keeps emitting at `rate`; 0: until Stop()
  bool playOnEnable = true;  // Play() each time the system becomes active
  int maxParticles = 256;    // emission beyond this many alive particles is dropped

  // --- motion ---
  float lifetime = 1;     // seconds
  Vec2 speed{0, 0};       // [min, max] start speed, units per second
  float direction = -90;  // degrees clockwise from +x; -90 is up on the y-down canvas
  float spread = 360;     // degrees: the full width of the cone around `direction`
  Vec2 gravity{0, 0};     // units per second², y down
  Vec2 area{0, 0};        // start anywhere in a w×h box centred on the node's centre

  // --- look ---
  float startSize = 16, endSize = 16;  // canvas units: a disc's diameter or a glyph's font size
  Color startColor{}, endColor{};
  float startAlpha = 1, endAlpha = 1;  // multiplied into the colours' own alpha
  float roundness = 1;                 // 1: discs, 0: squares, between: rounded squares
  std::string glyph;                   // drawn instead of a shape when set (emoji keep their colours)
  std::string font = "default";

  // Starts over: emits `burst` particles now, and from then on `rate` per second for `duration`.
  void Play();
  // No more emission; particles alive fly on until their lifetime ends.
  void Stop() { playing_ = false; }
  // Emits n particles now, whether playing or not.
  void Emit(int n);
  void Clear() { particles_.clear(); }

  bool IsPlaying() const { return playing_; }
  int AliveCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }

  // Restarts the generator: what follows repeats whatever came before.
  void SetSeed(uint32_t seed);
  uint32_t Seed() const { return seed_; }

  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;  // alpha included

  // Ages, moves and removes particles, then emits what `rate` asks for in those dt seconds.
  void Simulate(float dt);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override { Simulate(dt); }

 private:
  float Random();  // [0, 1)

  std::vector<Particle> particles_;
  bool playing_ = false;
  double playedFor_ = 0;
  double owed_ = 0;  // fractional particles carried between steps
  uint32_t seed_ = 1;
  uint64_t state_ = 1;
};

}  // namespace ADVFramework
