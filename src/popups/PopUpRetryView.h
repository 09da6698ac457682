#pragma once
// Tells the player a download failed. Retry closes the popup and then runs onRetry.
#include <functional>

#include "popups/TitledPopUpView.h"

class PopUpRetryView : public TitledPopUpView {
 public:
  // What Retry does after the popup has closed; kept until replaced.
  std::function<void()> onRetry;

  PopUpRetryView();

 protected:
  void OnButton() override;
};
