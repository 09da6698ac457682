#pragma once
// One tile of the daily-mission strip: a state group each for a mission not yet reachable,
// today's, a won and a missed one, each with the mission's day number; today's shows the pack's
// progress once it is owned, and sparkles.
//
// Template children: DisableState/Level, CurrentState/Level, ClearState/Level,
// FailedState/Level, Indicator/Label, ParticleSparkle (a particle system); optional
// CurrentState/Icon (the pack's icon).
#include <cstdint>
#include <string>

#include "framework/scene/Behaviour.h"
#include "home/DailyMissionSystem.h"

struct Pack;
namespace ADVFramework {
class Image;
class Node;
class ParticleSystem;
class Text;
}  // namespace ADVFramework

class DailyMissionItem : public ADVFramework::Behaviour {
 public:
  // Groups hidden and the tile's day and pack stored on the first call only; every call renders.
  void Initialize(DailyState state, int level, const Pack* pack, bool isPurchased, bool isSparkling);
  void Render(DailyState state, bool isPurchased, bool isSparkling);
  void HideAll();
  void RenderParticle(bool show);

  DailyState currentState = DailyState::NONE;
  int64_t packId = 0;  // the mission's pack
  int levelSet = 0;    // the tile's day number
  bool isInit = false;
  // Counts the times a group was shown, so a render that changes nothing can be told apart.
  int showCount = 0;
  void SetIcon(const std::string& spriteKey);
  void SetPackProgress(int level, int questions) { level_ = level, questions_ = questions; }

 private:
  void Bind();
  ADVFramework::Node* Group(DailyState state) const;
  ADVFramework::Text* LevelText(DailyState state) const;

  bool bound_ = false;
  int level_ = 0;
  int questions_ = 0;
  ADVFramework::Node* disableState_ = nullptr;
  ADVFramework::Node* currentStateGroup_ = nullptr;
  ADVFramework::Node* clearState_ = nullptr;
  ADVFramework::Node* failedState_ = nullptr;
  ADVFramework::Text* levelDisabled_ = nullptr;
  ADVFramework::Text* levelCurrent_ = nullptr;
  ADVFramework::Text* levelClear_ = nullptr;
  ADVFramework::Text* levelFailed_ = nullptr;
  ADVFramework::Node* indicator_ = nullptr;
  ADVFramework::Text* indicatorLevel_ = nullptr;
  ADVFramework::Node* particleSparkle_ = nullptr;
  ADVFramework::Image* icon_ = nullptr;
};
