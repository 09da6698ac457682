#include "popups/SaveNotice.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "data/SaveDataManager.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

namespace {

const char* KeyFor(platform::StoreProblem problem) {
  switch (problem) {
    case platform::StoreProblem::DiskFull:
      return "STR_SAVE_DISK_FULL";
    case platform::StoreProblem::ReadOnly:
      return "STR_SAVE_READ_ONLY";
    case platform::StoreProblem::Locked:
      return "STR_SAVE_LOCKED";
    default:
      return "STR_SAVE_FAILED";
  }
}

}  // namespace

void SaveNotice::Build() {
  panel = GetNode().CreateChild("Panel");
  // A band just below the header, so the title and the coins stay in sight.
  panel->rect = {{0, 0}, {1, 0}, {0, 0}, {24, 118}, {-48, 76}, {1, 1}};
  auto* back = panel->AddBehaviour<Image>();
  back->color = {0.18f, 0.2f, 0.31f, 1};  // opaque: it may lie over the offline badge for its seconds
  back->cornerRadius = 20;
  back->raycastTarget = false;
  Node* label = panel->CreateChild("Text");
  label->rect = {{0, 0}, {1, 1}, {0, 0}, {20, 8}, {-40, -16}, {1, 1}};
  text = label->AddBehaviour<Text>();
  text->fontSize = 21;
  text->color = {1, 1, 1, 1};
  text->hAlign = HAlign::Center;
  text->vAlign = VAlign::Middle;
  text->wrap = true;
  panel->SetActive(false);
  ADV::Save().onProblemChanged = [this](platform::StoreProblem p) { OnSaveProblem(p); };
  // A store that could not be used was set aside at the start and this game begins afresh.
  setAsideDue = !ADV::Save().Store().SetAsidePath().empty();
  // Saving may have failed already during the start.
  if (ADV::Save().Problem() != platform::StoreProblem::None) OnSaveProblem(ADV::Save().Problem());
}

void SaveNotice::OnSaveProblem(platform::StoreProblem problem) {
  if (!panel) return;
  pending = problem;
  if (problem == platform::StoreProblem::None) {
    secondsLeft = 0;
    panel->SetActive(false);
  }
}

void SaveNotice::Show(platform::StoreProblem problem) { Show(KeyFor(problem)); }

void SaveNotice::Show(const char* key) {
  messageKey = key;
  text->text = ADV::Copy().GetCopy(messageKey);
  secondsLeft = kShowSeconds;
  panel->SetActive(true);
  ++timesShown;
}

bool SaveNotice::Showing() const { return panel && panel->ActiveSelf(); }

void SaveNotice::Update(float dt) {
  if (setAsideDue && (!gameShown || gameShown())) {
    setAsideDue = false;
    Show(kSetAsideKey);
    return;
  }
  // Told at the end of the frame's saves: a failure that the next save of the same frame mended
  // is not worth the player's attention.
  if (pending != platform::StoreProblem::None && ADV::Save().Problem() != platform::StoreProblem::None) {
    Show(ADV::Save().Problem());
    pending = platform::StoreProblem::None;
    return;
  }
  pending = platform::StoreProblem::None;
  if (secondsLeft <= 0) return;
  secondsLeft -= dt;
  if (secondsLeft <= 0) panel->SetActive(false);
}

void SaveNotice::OnDestroy() {
  if (ADV::HasSave()) ADV::Save().onProblemChanged = nullptr;
}
