/*
 * Shows how far the boot download has come. On each Update the view reads the download manager's
 * progress, and SetProgress turns it into the width of the bar and a percentage. progress_ holds
 * the highest value since the last Show, and Initialize has to find the nodes before anything can
 * be drawn.
 */
#include "popups/BootUpView.h"

#include <algorithm>
#include <cmath>

#include "config/CopyManager.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

bool BootUpView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  // The result is dropped: the call is there to make the bar itself a required child.
  bind.RequireChild("Card/ProgressBar");
  fill_ = bind.RequireChild("Card/ProgressBar/Fill");
  percent_ = bind.Require<Text>("Card/Percent");
  auto* status = bind.Require<Text>("Card/Status");
  if (!bind.Check(error)) return false;
  status->text = ADV::Copy().GetCopy("STR_BOOT_LOADING");
  SetProgress(0);
  return true;
}

// Starts again from zero, as Update would otherwise hold the bar at the figure of an earlier
// showing.
void BootUpView::Show() {
  progress_ = 0;
  SetProgress(0);
  GameView::Show();
}

void BootUpView::Update(float dt) {
  GameView::Update(dt);
  if (!main_ || !main_->downloadManager) return;
  // A retried request starts its bytes again: the bar only moves forward.
  SetProgress(std::max(progress_, main_->downloadManager->BootProgress()));
}

void BootUpView::SetProgress(float progress) {
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  if (!fill_ || !percent_) return;
  // The fill's right edge is anchored at the fraction of the bar's width.
  fill_->rect.anchorMax.x = progress_;
  // At zero the fill is hidden instead of being drawn with no width.
  fill_->SetActive(progress_ > 0);
  // Rounds to the nearest whole percent: 0.454 shows 45%, and 0.996 already shows 100%.
  percent_->text = std::to_string(static_cast<int>(std::floor(progress_ * 100 + 0.5f))) + "%";
}
