#include "framework/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ADVFramework {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = SoundSynth::kSampleRate;

// Partial: frequency ratio to the fundamental, relative amplitude.
using Partials = std::vector<std::pair<double, double>>;

const Partials kPure = {{1, 1}};
// Mostly harmonic with one slightly stretched overtone: reads as a soft bell, not an organ.
const Partials kBell = {{1, 1}, {2, 0.32}, {3, 0.12}, {4.07, 0.06}};
// Odd harmonics only, rolled off quickly: a buzz that stays gentle.
const Partials kBuzz = {{1, 1}, {3, 0.28}, {5, 0.1}, {7, 0.04}};

struct Voice {
  double start = 0;     // seconds into the effect
  double duration = 0;  // seconds, including the release
  double f0 = 440;      // Hz at the start
  double f1 = 0;        // Hz at the end (exponential glide); 0 keeps f0
  double amp = 1;
  double attack = 0.004;       // seconds
  double decay = 0;            // time constant in seconds; 0 holds the level
  double release = 0.012;      // seconds of fade at the voice's end
  double overtoneDamping = 0;  // extra decay per overtone step so bright partials fade first
  const Partials* partials = &kPure;
};

// A raised cosine from 0 to 1: smooth at both ends, so starts and stops do not click.
double SmoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(kPi * x);
}

void Render(std::vector<double>& out, const Voice& v) {
  const size_t first = static_cast<size_t>(std::lround(v.start * kRate));
  const size_t count = static_cast<size_t>(std::lround(v.duration * kRate));
  if (out.size() < first + count) out.resize(first + count, 0.0);
  const double f1 = v.f1 > 0 ? v.f1 : v.f0;
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = i / kRate;
    const double u = t / v.duration;
    const double freq = v.f0 * std::pow(f1 / v.f0, u);
    double env = SmoothStep(t / v.attack) * SmoothStep((v.duration - t) / v.release);
    if (v.decay > 0 && t > v.attack) env *= std::exp(-(t - v.attack) / v.decay);
    double s = 0;
    for (const auto& [ratio, a] : *v.partials) {
      const double damp = v.overtoneDamping > 0 ? std::exp(-t * v.overtoneDamping * (ratio - 1)) : 1.0;
      s += a * damp * std::sin(ratio * phase);
    }
    out[first + i] += v.amp * env * s;
    phase += 2 * kPi * freq / kRate;
  }
}

// Deterministic noise: the same whoosh every run and on every platform.
struct Lcg {
  uint32_t state;
  double Next() {  // -1..1
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 23) - 1.0;
  }
};

double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Removes DC, fades the very edges, scales to the wanted peak and quantises.
std::vector<int16_t> Finish(std::vector<double> x, double peakDb) {
  // One-pole DC blocker (~20 Hz): synthesis leaves a little offset, which would thump on start.
  const double r = 1.0 - 2 * kPi * 20.0 / kRate;
  double prevIn = 0, prevOut = 0;
  for (double& s : x) {
    const double y = s - prevIn + r * prevOut;
    prevIn = s;
    prevOut = y;
    s = y;
  }
  const size_t edge = std::min<size_t>(x.size() / 4, static_cast<size_t>(0.003 * kRate));
  for (size_t i = 0; i < edge; ++i) {
    const double g = SmoothStep(double(i) / edge);
    x[i] *= g;
    x[x.size() - 1 - i] *= g;
  }
  double peak = 0;
  for (double s : x) peak = std::max(peak, std::abs(s));
  const double gain = peak > 0 ? 32767.0 * std::pow(10.0, peakDb / 20.0) / peak : 0.0;
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp<long>(std::lround(x[i] * gain), -32767, 32767));
  return out;
}

std::vector<int16_t> Tap() {
  std::vector<double> b;
  Render(b, {.duration = 0.04, .f0 = 1400, .f1 = 1000, .attack = 0.0015, .decay = 0.009, .release = 0.01});
  return Finish(b, -10);
}

std::vector<int16_t> Key() {
  std::vector<double> b;
  Render(b, {.duration = 0.06,
             .f0 = 900,
             .f1 = 620,
             .attack = 0.002,
             .decay = 0.014,
             .release = 0.015,
             .overtoneDamping = 30,
             .partials = &kBell});
  return Finish(b, -8);
}

std::vector<int16_t> Remove() {
  std::vector<double> b;
  Render(b, {.duration = 0.07,
             .f0 = 520,
             .f1 = 330,
             .attack = 0.002,
             .decay = 0.018,
             .release = 0.015,
             .overtoneDamping = 30,
             .partials = &kBell});
  return Finish(b, -8);
}

std::vector<int16_t> Button() {
  std::vector<double> b;
  Render(b, {.duration = 0.08, .f0 = 660, .attack = 0.002, .decay = 0.02, .release = 0.02});
  Render(b,
         {.start = 0.004, .duration = 0.076, .f0 = 990, .amp = 0.5, .attack = 0.002, .decay = 0.015, .release = 0.02});
  return Finish(b, -8);
}

std::vector<int16_t> Correct() {
  // C major arpeggio, each note ringing on under the next.
  std::vector<double> b;
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    const double start = 0.09 * i;
    Render(b, {.start = start,
               .duration = 0.55 - start,
               .f0 = Note(notes[i]),
               .amp = i == 3 ? 1.0 : 0.8,
               .attack = 0.005,
               .decay = i == 3 ? 0.14 : 0.07,
               .release = 0.05,
               .overtoneDamping = 8,
               .partials = &kBell});
  }
  return Finish(b, -4);
}

std::vector<int16_t> Wrong() {
  std::vector<double> b;
  Render(b, {.duration = 0.14, .f0 = Note(55), .attack = 0.01, .decay = 0.12, .release = 0.03, .partials = &kBuzz});
  Render(b, {.start = 0.15,
             .duration = 0.15,
             .f0 = Note(52),
             .attack = 0.01,
             .decay = 0.1,
             .release = 0.05,
             .partials = &kBuzz});
  return Finish(b, -6);
}

std::vector<int16_t> Coin() {
  std::vector<double> b;
  Render(b, {.duration = 0.12,
             .f0 = Note(83),
             .amp = 0.8,
             .attack = 0.002,
             .decay = 0.05,
             .release = 0.03,
             .overtoneDamping = 10,
             .partials = &kBell});
  Render(b, {.start = 0.07,
             .duration = 0.33,
             .f0 = Note(88),
             .attack = 0.002,
             .decay = 0.1,
             .release = 0.06,
             .overtoneDamping = 10,
             .partials = &kBell});
  return Finish(b, -5);
}

std::vector<int16_t> Reveal() {
  // High pentatonic pings at pseudo-random pitches: a sparkle with no sour intervals.
  std::vector<double> b;
  const int scale[] = {84, 86, 88, 91, 93, 96};
  Lcg rng{12345};
  for (int i = 0; i < 9; ++i) {
    const int note = scale[static_cast<int>((rng.Next() + 1) * 0.5 * 5.999)];
    const double amp = 0.6 + 0.4 * (rng.Next() + 1) * 0.5;
    Render(b, {.start = 0.04 * i,
               .duration = 0.12,
               .f0 = Note(note),
               .amp = amp * (1.0 - i * 0.06),
               .attack = 0.002,
               .decay = 0.03,
               .release = 0.03,
               .overtoneDamping = 20,
               .partials = &kBell});
  }
  return Finish(b, -6);
}

std::vector<int16_t> Unlock() {
  // G4 C5 E5 climbing into a held C major chord with G5 on top.
  std::vector<double> b;
  const int lead[] = {67, 72, 76};
  for (int i = 0; i < 3; ++i)
    Render(b, {.start = 0.1 * i,
               .duration = 0.16,
               .f0 = Note(lead[i]),
               .amp = 0.8,
               .attack = 0.006,
               .decay = 0.1,
               .release = 0.04,
               .overtoneDamping = 6,
               .partials = &kBell});
  const int chord[] = {72, 76, 79};
  for (int n : chord)
    Render(b, {.start = 0.3,
               .duration = 0.52,
               .f0 = Note(n),
               .amp = n == 79 ? 0.9 : 0.6,
               .attack = 0.01,
               .decay = 0.25,
               .release = 0.12,
               .overtoneDamping = 5,
               .partials = &kBell});
  return Finish(b, -4);
}

std::vector<int16_t> Popup() {
  std::vector<double> b;
  Render(b, {.duration = 0.22, .f0 = 320, .f1 = 960, .amp = 0.7, .attack = 0.06, .release = 0.12});
  // Low-passed noise under the sweep, shaped as one swell, gives the air of a whoosh.
  const size_t n = static_cast<size_t>(0.22 * kRate);
  Lcg rng{777};
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    const double u = double(i) / n;
    const double cutoff = 0.05 + 0.25 * u;  // opens as it rises
    lp += cutoff * (rng.Next() - lp);
    b[i] += 0.5 * lp * std::sin(kPi * u) * std::sin(kPi * u);
  }
  return Finish(b, -8);
}

std::vector<int16_t> Scramble() {
  // Quick rising pips, like tiles clattering into place.
  std::vector<double> b;
  const int notes[] = {76, 79, 81, 84, 86, 88};
  for (int i = 0; i < 6; ++i)
    Render(b, {.start = 0.035 * i,
               .duration = 0.07,
               .f0 = Note(notes[i]),
               .amp = 0.55 + 0.07 * i,
               .attack = 0.002,
               .decay = 0.02,
               .release = 0.02,
               .overtoneDamping = 25,
               .partials = &kBell});
  return Finish(b, -8);
}

std::vector<int16_t> Spend() {
  // Two falling coin pings: money leaving.
  std::vector<double> b;
  Render(b, {.duration = 0.1,
             .f0 = Note(88),
             .amp = 0.8,
             .attack = 0.002,
             .decay = 0.04,
             .release = 0.03,
             .overtoneDamping = 10,
             .partials = &kBell});
  Render(b, {.start = 0.08,
             .duration = 0.22,
             .f0 = Note(81),
             .attack = 0.002,
             .decay = 0.07,
             .release = 0.05,
             .overtoneDamping = 10,
             .partials = &kBell});
  return Finish(b, -6);
}

std::vector<int16_t> Skip() {
  // A falling sweep over filtered noise: the picture flies away.
  std::vector<double> b;
  Render(b, {.duration = 0.26, .f0 = 1100, .f1 = 300, .amp = 0.6, .attack = 0.02, .release = 0.1});
  const size_t n = static_cast<size_t>(0.26 * kRate);
  Lcg rng{4242};
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    const double u = double(i) / n;
    lp += (0.3 - 0.25 * u) * (rng.Next() - lp);
    b[i] += 0.6 * lp * std::sin(kPi * u);
  }
  return Finish(b, -8);
}

std::vector<int16_t> Close() {
  std::vector<double> b;
  Render(b, {.duration = 0.16, .f0 = 900, .f1 = 360, .amp = 0.7, .attack = 0.01, .release = 0.08});
  return Finish(b, -10);
}

const std::vector<std::pair<std::string, std::vector<int16_t> (*)()>>& Table() {
  static const std::vector<std::pair<std::string, std::vector<int16_t> (*)()>> table = {
      {"tap", Tap},           {"key", Key},     {"remove", Remove}, {"button", Button}, {"correct", Correct},
      {"wrong", Wrong},       {"coin", Coin},   {"reveal", Reveal}, {"unlock", Unlock}, {"popup", Popup},
      {"scramble", Scramble}, {"spend", Spend}, {"skip", Skip},     {"close", Close},
  };
  return table;
}

}  // namespace

std::vector<std::string> SoundSynth::EffectNames() {
  std::vector<std::string> names;
  for (const auto& entry : Table()) names.push_back(entry.first);
  return names;
}

std::vector<int16_t> SoundSynth::Generate(const std::string& name) {
  for (const auto& [n, make] : Table())
    if (n == name) return make();
  return {};
}

}  // namespace ADVFramework
