// ParticleSystem: repeatable emission, ageing, motion, what drives it (the frame loop, the node's
// activity), and the "particles" template component.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "framework/log/Logger.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/ParticleSystem.h"
#include "support/TempDir.h"

using namespace ADVFramework;

namespace {

// One step of a 60 Hz frame. The counts expected below are whole numbers of these steps, so 0.5 s
// is 30 of them.
constexpr float kFrame = 1.0f / 60.0f;

// Advances in single frames rather than one long jump, so emission and motion build up as they
// would in play. The quotient is rounded because a float division can land just under a whole
// number, and truncating it would lose a step: 0.25 s must give 15 frames, not 14.
void Simulate(ParticleSystem& ps, float seconds) {
  for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) ps.Simulate(kFrame);
}

// A system on a node of its own, set up by `setup` and played.
struct Fx {
  // The settings have to be in place before Play, because Play itself releases the burst: the area
  // test below finds its 200 particles without a single Simulate call.
  explicit Fx(const std::function<void(ParticleSystem&)>& setup) {
    ps = node.AddBehaviour<ParticleSystem>();
    setup(*ps);
    ps->Play();
  }
  // The node holds the behaviour and ps merely points at it, so ps is good for as long as this Fx
  // lives.
  Node node{"Fx"};
  ParticleSystem* ps = nullptr;
};

// Flattens five numbers per particle, in storage order. Comparing two snapshots is therefore exact
// and also notices a different count or a different order; size and colour are not covered.
std::vector<float> Snapshot(const ParticleSystem& ps) {
  std::vector<float> out;
  for (auto& p : ps.Particles()) out.insert(out.end(), {p.pos.x, p.pos.y, p.velocity.x, p.velocity.y, p.age});
  return out;
}

TEST(ParticleSystem, TheSameSeedGivesTheSameParticles) {
  auto run = [](uint32_t seed) {
    Fx fx([seed](ParticleSystem& ps) {
      ps.SetSeed(seed);
      ps.burst = 20;
      ps.rate = 30;
      ps.lifetime = 5;
      ps.speed = {50, 150};
      ps.area = {40, 20};
      ps.gravity = {0, 300};
    });
    // Half a second at 30 a second adds 15 to the burst of 20. The lifetime of 5 s keeps deaths
    // out of the sum.
    Simulate(*fx.ps, 0.5f);
    EXPECT_EQ(fx.ps->AliveCount(), 20 + 15);
    return Snapshot(*fx.ps);
  };
  auto first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));

  // Re-seeding one system repeats what it did after the first seeding.
  Fx fx([](ParticleSystem& ps) { ps.burst = 10, ps.speed = {50, 150}; });
  // Taken straight after the burst, before any step, so it records just what the generator handed
  // out.
  auto played = Snapshot(*fx.ps);
  fx.ps->Clear();
  // Moves the generator on, so that a plain replay would start from another point in its sequence.
  // Setting the same seed again has to rewind it.
  fx.ps->Emit(3);  // draws from the generator
  fx.ps->Clear();
  fx.ps->SetSeed(fx.ps->Seed());
  fx.ps->Play();
  EXPECT_EQ(Snapshot(*fx.ps), played);
}

TEST(ParticleSystem, ParticlesAgeChangeLookAndDieAfterTheirLifetime) {
  Fx fx([](ParticleSystem& ps) {
    ps.burst = 10;
    ps.lifetime = 0.5f;
    ps.startSize = 10, ps.endSize = 30;
    ps.startColor = {1, 0, 0, 1}, ps.endColor = {0, 0, 1, 1};
    ps.startAlpha = 1, ps.endAlpha = 0;
  });
  // 15 frames bring the particles to half of their 0.5 s lifetime, where each look value is
  // midway: size 10 + (30 - 10) * 0.5 = 20, red falling and blue rising through 0.5, alpha down to
  // 0.5.
  Simulate(*fx.ps, 0.25f);
  ASSERT_EQ(fx.ps->AliveCount(), 10);
  const auto& half = fx.ps->Particles().front();
  EXPECT_NEAR(fx.ps->SizeOf(half), 20, 0.01f);
  Color c = fx.ps->ColorOf(half);
  EXPECT_NEAR(c.r, 0.5f, 0.01f);
  EXPECT_NEAR(c.b, 0.5f, 0.01f);
  EXPECT_NEAR(c.a, 0.5f, 0.01f);

  // The two checks sit at 27 and 33 frames, either side of the lifetime's 30. Testing on the 30th
  // would let float rounding of the summed age decide the result.
  Simulate(*fx.ps, 0.2f);  // 0.45 s old
  EXPECT_EQ(fx.ps->AliveCount(), 10);
  Simulate(*fx.ps, 0.1f);  // 0.55 s
  EXPECT_EQ(fx.ps->AliveCount(), 0);
}

TEST(ParticleSystem, RateEmitsOverTimeUntilItsDurationEndsOrItIsStopped) {
  struct Case {
    const char* name;
    float duration;
    float stopAt;  // 0: never
    int maxParticles;
    int expected;  // alive after 2 s, at 30 a second with nothing dying
  };
  // At 30 a second, one second of emission gives 30, half a second gives 15 and the full two
  // seconds give 60. The cap of 20 holds back the rest, and the lifetime of 10 s outlasts the run.
  const Case cases[] = {
      {"until its duration", 1, 0, 256, 30},
      {"until stopped", 0, 0.5f, 256, 15},
      {"on and on", 0, 0, 256, 60},
      {"up to its cap", 0, 0, 20, 20},
  };
  for (auto& c : cases) {
    Fx fx([&](ParticleSystem& ps) {
      ps.rate = 30;
      ps.lifetime = 10;
      ps.duration = c.duration;
      ps.maxParticles = c.maxParticles;
    });
    // Stepped by hand so that Stop falls after an exact frame: stopAt 0.5 means after the 30th
    // step, which still emits.
    for (int frame = 1; frame <= 120; ++frame) {
      fx.ps->Simulate(kFrame);
      if (c.stopAt > 0 && frame == static_cast<int>(std::lround(c.stopAt / kFrame))) fx.ps->Stop();
    }
    EXPECT_EQ(fx.ps->AliveCount(), c.expected) << c.name;
    // Reaching the cap does not end playing; a finished duration or a Stop does.
    EXPECT_EQ(fx.ps->IsPlaying(), c.duration == 0 && c.stopAt == 0) << c.name;
  }
}

TEST(ParticleSystem, GravityPullsParticlesDownTheCanvas) {
  struct Case {
    const char* name;
    Vec2 gravity;
    float yAtQuarter, yAtEnd;  // launched straight up at 100 units a second
  };
  // y(t) = -100 t + g t²/2, stepped at 60 frames a second.
  const Case cases[] = {
      {"none", {0, 0}, -25, -150},
      {"down", {0, 200}, -18.75f, 75},
  };
  // With gravity 200 the formula gives -25 + 6.25 = -18.75 at 0.25 s and -150 + 225 = 75 at 1.5 s.
  // The tolerances leave room for stepping: adding gravity to the velocity before moving lands
  // g*t*dt/2 further, which is 2.5 units at the end.
  for (auto& c : cases) {
    Fx fx([&](ParticleSystem& ps) {
      ps.burst = 1;
      ps.lifetime = 5;
      // Equal limits and no spread take the chance out of the launch, so the path can be computed.
      ps.speed = {100, 100};
      ps.direction = -90;
      ps.spread = 0;
      ps.gravity = c.gravity;
    });
    Simulate(*fx.ps, 0.25f);
    // This reference is read again after the second Simulate, so the particle must stay where it
    // is stored. One particle with a lifetime of 5 s never leaves the list here.
    const auto& p = fx.ps->Particles().front();
    EXPECT_NEAR(p.pos.y, c.yAtQuarter, 1.5f) << c.name;
    Simulate(*fx.ps, 1.25f);
    EXPECT_NEAR(p.pos.y, c.yAtEnd, 3) << c.name;
    EXPECT_NEAR(p.pos.x, 0, 0.001f) << c.name;
  }
}

TEST(ParticleSystem, ParticlesStartWithinTheirArea_SpeedAndSpread) {
  // Area and spread are full widths centred on the origin and the direction: 40 by 20 allows 20
  // and 10 either way, and 90 degrees around 90 allows 45 to 135.
  Fx fx([](ParticleSystem& ps) {
    ps.burst = 200;
    ps.speed = {50, 150};
    ps.direction = 90;  // down
    ps.spread = 90;
    ps.area = {40, 20};
  });
  ASSERT_EQ(fx.ps->AliveCount(), 200);
  // Starting values lie outside what can be measured, so the first particle replaces them all.
  float lo = 360, hi = -360, slow = 1e9f, fast = 0;
  for (auto& p : fx.ps->Particles()) {
    EXPECT_LE(std::abs(p.pos.x), 20);
    EXPECT_LE(std::abs(p.pos.y), 10);
    float s = std::hypot(p.velocity.x, p.velocity.y);
    float deg = std::atan2(p.velocity.y, p.velocity.x) * 180 / std::numbers::pi_v<float>;
    slow = std::min(slow, s), fast = std::max(fast, s);
    lo = std::min(lo, deg), hi = std::max(hi, deg);
  }
  EXPECT_GE(slow, 50 - 0.01f);
  EXPECT_LE(fast, 150 + 0.01f);
  EXPECT_GE(lo, 45 - 0.01f);
  EXPECT_LE(hi, 135 + 0.01f);
  // and the whole ranges are used
  EXPECT_LT(slow, 60);
  // The limits alone would also pass if all particles left at one speed and angle, so the extremes
  // must come near both ends.
  EXPECT_GT(fast, 140);
  EXPECT_LT(lo, 50);
  EXPECT_GT(hi, 130);
}

TEST(ParticleSystem, TheFrameLoopDrivesItAndActivityRestartsIt) {
  Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  Node* node = root.CreateChild("Fx");
  // Inactive while it is being set up; otherwise enabling could play before the burst and speed
  // are known.
  node->SetActive(false);
  auto* ps = node->AddBehaviour<ParticleSystem>();
  ps->burst = 5;
  ps->lifetime = 10;
  ps->speed = {60, 60};
  ps->spread = 0;
  ps->direction = 0;
  EXPECT_EQ(ps->AliveCount(), 0);

  node->SetActive(true);  // plays on enable
  EXPECT_EQ(ps->AliveCount(), 5);
  FrameLoop loop(root);
  // Moving right at 60 units a second, half a second covers 30.
  loop.Advance(0.5f);
  EXPECT_NEAR(ps->Particles().front().pos.x, 30, 0.01f);

  node->SetActive(false);  // shown again later, it starts clean
  EXPECT_EQ(ps->AliveCount(), 0);
  ps->playOnEnable = false;
  node->SetActive(true);
  EXPECT_EQ(ps->AliveCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
}

// --- the template component ---

struct ParticleTemplates : ::testing::Test {
  ParticleTemplates() {
    // Failing loads are expected here, so their error lines are swallowed until the destructor
    // puts the default sink back.
    Logger::SetErrorSink([](std::string_view) {});
    std::filesystem::create_directories(dir.Path() / "ui");
  }
  ~ParticleTemplates() override { Logger::SetErrorSink(nullptr); }
  // The text goes in unquoted, so a case can supply any JSON value, even a bare 12. The temporary
  // stream closes at the end of the statement, which puts the file on disk before a library reads
  // it.
  void Write(const std::string& name, const std::string& particles) {
    std::ofstream(dir.Path() / "ui" / (name + ".json")) << R"({ "name": "Fx", "particles": )" << particles << " }";
  }
  testsupport::TempDir dir;
  Node root{"Canvas"};
};

TEST_F(ParticleTemplates, EveryKeyReachesTheSystem) {
  Write("fx", R"({ "burst": 3, "rate": 12.5, "duration": 2, "playOnEnable": false, "maxParticles": 40,
                   "lifetime": 0.75, "speed": [10, 20], "direction": 45, "spread": 30, "gravity": [1, 900],
                   "area": [8, 4], "startSize": 12, "endSize": 2, "startColor": "#ff0000", "endColor": [0, 0, 1, 0.5],
                   "startAlpha": 0.9, "endAlpha": 0.1, "roundness": 0.5, "glyph": "✨", "font": "bold", "seed": 99 })");
  TemplateLibrary library(dir.Path() / "ui");
  std::string error;
  Node* fx = library.Instantiate("fx", root, &error);
  ASSERT_NE(fx, nullptr) << error;
  auto* ps = fx->GetBehaviour<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->burst, 3);
  EXPECT_FLOAT_EQ(ps->rate, 12.5f);
  EXPECT_FLOAT_EQ(ps->duration, 2);
  EXPECT_FALSE(ps->playOnEnable);
  EXPECT_EQ(ps->maxParticles, 40);
  EXPECT_FLOAT_EQ(ps->lifetime, 0.75f);
  EXPECT_EQ(ps->speed, (Vec2{10, 20}));
  EXPECT_FLOAT_EQ(ps->direction, 45);
  EXPECT_FLOAT_EQ(ps->spread, 30);
  EXPECT_EQ(ps->gravity, (Vec2{1, 900}));
  EXPECT_EQ(ps->area, (Vec2{8, 4}));
  EXPECT_FLOAT_EQ(ps->startSize, 12);
  EXPECT_FLOAT_EQ(ps->endSize, 2);
  // Both colour notations are covered: the hex form has no alpha and reads as opaque, while the
  // fourth array number sets it.
  EXPECT_EQ(ps->startColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(ps->endColor, (Color{0, 0, 1, 0.5f}));
  EXPECT_FLOAT_EQ(ps->startAlpha, 0.9f);
  EXPECT_FLOAT_EQ(ps->endAlpha, 0.1f);
  EXPECT_FLOAT_EQ(ps->roundness, 0.5f);
  EXPECT_EQ(ps->glyph, "✨");
  EXPECT_EQ(ps->font, "bold");
  EXPECT_EQ(ps->Seed(), 99u);
  EXPECT_EQ(ps->AliveCount(), 0);  // not played on enable
}

TEST_F(ParticleTemplates, BadValuesAreReportedWithTheirPath) {
  struct Case {
    const char* particles;
    const char* expected;
  };
  const Case cases[] = {
      {R"({ "lifetime": 0 })", "bad.json: particles.lifetime: expected more than 0"},
      {R"({ "burst": -1 })", "bad.json: particles.burst: expected at least 0"},
      {R"({ "rate": -0.5 })", "bad.json: particles.rate: expected at least 0"},
      {R"({ "speed": [5] })", "bad.json: particles.speed: expected [min,max]"},
      {R"({ "seed": -3 })", "bad.json: particles.seed: expected a whole number from 0 to 4294967295"},
      {R"({ "colour": "#ffffff" })", "bad.json: particles.colour: unknown key"},
      {R"({ "startColor": "red" })", "bad.json: particles.startColor: expected \"#rrggbb\""},
      {R"(12)", "bad.json: particles: expected an object"},
  };
  for (auto& c : cases) {
    Write("bad", c.particles);
    // A new library for each case, since the same file name is rewritten and nothing remembered
    // from the previous content may answer.
    TemplateLibrary library(dir.Path() / "ui");
    std::string error;
    EXPECT_EQ(library.Load("bad", &error), nullptr) << c.particles;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.particles << " gave: " << error;
  }
}

}  // namespace
