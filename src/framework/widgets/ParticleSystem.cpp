#include "framework/widgets/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ADVFramework {

namespace {
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

void ParticleSystem::SetSeed(uint32_t seed) {
  seed_ = seed;
  state_ = seed;
}

// SplitMix64: tiny, fast, and the same on every platform (std distributions are not).
float ParticleSystem::Random() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

void ParticleSystem::Play() {
  playing_ = true;
  playedFor_ = 0;
  owed_ = 0;
  Emit(burst);
}

void ParticleSystem::Emit(int n) {
  for (int i = 0; i < n && AliveCount() < maxParticles; ++i) {
    // Always four draws a particle, so a change of one setting does not shift the others.
    float rx = Random(), ry = Random(), ra = Random(), rs = Random();
    Particle p;
    p.pos = Vec2{(rx - 0.5f) * area.x, (ry - 0.5f) * area.y};
    float angle = (direction + (ra - 0.5f) * spread) * std::numbers::pi_v<float> / 180.0f;
    float s = Lerp(speed.x, speed.y, rs);
    p.velocity = {std::cos(angle) * s, std::sin(angle) * s};
    p.life = lifetime;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  std::erase_if(particles_, [dt](Particle& p) { return (p.age += dt) >= p.life; });
  for (auto& p : particles_) {
    p.velocity = p.velocity + gravity * dt;
    p.pos = p.pos + p.velocity * dt;
  }
  if (!playing_) return;
  double emitting = dt;
  if (duration > 0) {
    emitting = std::min<double>(dt, duration - playedFor_);
    playedFor_ += dt;
    if (playedFor_ >= duration) playing_ = false;
  }
  owed_ += rate * std::max(0.0, emitting);
  // The slack lets steps that add up to a whole second emit that second's count despite rounding.
  int n = static_cast<int>(std::floor(owed_ + 1e-4));
  owed_ -= n;
  Emit(n);
}

float ParticleSystem::SizeOf(const Particle& p) const { return Lerp(startSize, endSize, std::min(1.0f, p.Progress())); }

Color ParticleSystem::ColorOf(const Particle& p) const {
  float t = std::min(1.0f, p.Progress());
  return {Lerp(startColor.r, endColor.r, t), Lerp(startColor.g, endColor.g, t), Lerp(startColor.b, endColor.b, t),
          Lerp(startColor.a, endColor.a, t) * Lerp(startAlpha, endAlpha, t)};
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // A view shown again starts clean rather than with last time's sparkles frozen mid-air.
  Stop();
  Clear();
}

}  // namespace ADVFramework
