/*
 * Shows one mission as a tile by switching between state groups in its node tree. Initialize
 * stores the tile's identity once, refreshes the pack's progress and calls Render, which swaps
 * groups only when the state differs from currentState. Entry points that touch child nodes call
 * Bind first, so the cached pointers are filled whichever runs first; a child the template lacks
 * stays null and is skipped.
 */
#include "home/DailyMissionItem.h"

#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/Text.h"
#include "packs/Pack.h"

using namespace ADVFramework;

namespace {
// Null if either the node or the behaviour on it is missing, so callers test one pointer.
template <class B>
B* At(Node& root, const char* path) {
  Node* n = root.Find(path);
  return n ? n->GetBehaviour<B>() : nullptr;
}
}  // namespace

void DailyMissionItem::Bind() {
  // The lookup runs once; children added to the template later aren't picked up.
  if (bound_) return;
  bound_ = true;
  Node& root = GetNode();
  disableState_ = root.Find("DisableState");
  currentStateGroup_ = root.Find("CurrentState");
  clearState_ = root.Find("ClearState");
  failedState_ = root.Find("FailedState");
  levelDisabled_ = At<Text>(root, "DisableState/Level");
  levelCurrent_ = At<Text>(root, "CurrentState/Level");
  levelClear_ = At<Text>(root, "ClearState/Level");
  levelFailed_ = At<Text>(root, "FailedState/Level");
  indicator_ = root.Find("Indicator");
  indicatorLevel_ = At<Text>(root, "Indicator/Label");
  particleSparkle_ = root.Find("ParticleSparkle");
  icon_ = At<Image>(root, "CurrentState/Icon");
}

Node* DailyMissionItem::Group(DailyState state) const {
  switch (state) {
    case DailyState::DISABLED:
      return disableState_;
    case DailyState::CURRENT:
      return currentStateGroup_;
    case DailyState::CLEARED:
      return clearState_;
    case DailyState::FAILED:
      return failedState_;
    default:
      // NONE has no group, so Render then leaves every group hidden.
      return nullptr;
  }
}

Text* DailyMissionItem::LevelText(DailyState state) const {
  switch (state) {
    case DailyState::DISABLED:
      return levelDisabled_;
    case DailyState::CURRENT:
      return levelCurrent_;
    case DailyState::CLEARED:
      return levelClear_;
    case DailyState::FAILED:
      return levelFailed_;
    default:
      return nullptr;
  }
}

void DailyMissionItem::Initialize(DailyState state, int level, const Pack* pack, bool isPurchased, bool isSparkling) {
  Bind();
  if (!isInit) {
    HideAll();
    levelSet = level;
    packId = pack ? pack->packId : 0;
    if (pack) SetPackProgress(pack->currentLevel, pack->GetQuestionLength());
    isInit = true;
  } else if (pack) {
    // Later calls refresh progress only: levelSet and packId keep their first values even if other
    // arguments are passed.
    SetPackProgress(pack->currentLevel, pack->GetQuestionLength());
  }
  // Must follow SetPackProgress, since the indicator's text is built from those numbers.
  Render(state, isPurchased, isSparkling);
}

void DailyMissionItem::HideAll() {
  Bind();
  // The sparkle isn't in this list, as RenderParticle controls it; currentState is also left
  // alone.
  for (Node* g : {disableState_, currentStateGroup_, clearState_, failedState_, indicator_})
    if (g) g->SetActive(false);
}

void DailyMissionItem::Render(DailyState state, bool isPurchased, bool isSparkling) {
  Bind();
  if (state != currentState) {
    HideAll();
    if (Node* group = Group(state)) {
      if (Text* number = LevelText(state)) number->text = std::to_string(levelSet);
      group->SetActive(true);
      ++showCount;
    }
  }
  // Runs even when the state is unchanged, because progress or ownership may have moved on: level
  // 3 of 10 questions reads "3/10". On leaving CURRENT, HideAll above has already hidden the
  // indicator.
  if (state == DailyState::CURRENT && indicator_) {
    if (isPurchased && questions_ > 0) {
      if (indicatorLevel_) indicatorLevel_->text = std::to_string(level_) + "/" + std::to_string(questions_);
      indicator_->SetActive(true);
    } else {
      indicator_->SetActive(false);
    }
  }
  RenderParticle(isSparkling);
  // Stored last, because the comparison above needs the previous state.
  currentState = state;
}

void DailyMissionItem::RenderParticle(bool show) {
  Bind();
  if (particleSparkle_ && particleSparkle_->ActiveSelf() != show) particleSparkle_->SetActive(show);
}

void DailyMissionItem::SetIcon(const std::string& spriteKey) {
  Bind();
  if (icon_) icon_->sprite = spriteKey;
}
