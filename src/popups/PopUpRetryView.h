#pragma once
// Tells the player a download failed. Retry closes the popup and then runs onRetry.
#include <functional>

#include "content/DownloadFailure.h"
#include "popups/TitledPopUpView.h"

class PopUpRetryView : public TitledPopUpView {
 public:
  // What Retry does after the popup has closed; kept until replaced.
  std::function<void()> onRetry;

  PopUpRetryView();
  // The message says why the download failed.
  void ShowFailure(DownloadFailure why);
  DownloadFailure Failure() const { return failure_; }

 protected:
  void OnButton() override;

 private:
  DownloadFailure failure_ = DownloadFailure::Unknown;
};
