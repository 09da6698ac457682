#pragma once
// What the engagement hand-off asks of the ad policy: the footer banner on or off. The
// AdsHandler is the one.
class BannerControl {
 public:
  virtual void SetBannerVisibility(bool val) = 0;

 protected:
  ~BannerControl() = default;
};
