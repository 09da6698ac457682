#pragma once
// The game's ad policy over the ad mediation SDK. Here: the start and the banner decision the
// configuration hands over; the ads issue completes it.
class Main;

class AdsHandler {
 public:
  void Init(Main& inMain) { main = &inMain; }
  // Until the configuration decided the banner (a cache or remote values), the values in
  // force now decide it.
  void InitAds();
  void Update(float dtSec) {}
  void OnPause(bool isPause) { lastPause = isPause; ++pauseReports; }
  bool IsShowingAds() const { return showingAds; }
  void SetBannerVisibility(bool visible) { bannerVisible = visible; ++bannerDecisions; }

  bool AdsInitialized() const { return adsInitialized; }
  bool BannerVisible() const { return bannerVisible; }
  int BannerDecisions() const { return bannerDecisions; }
  int PauseReports() const { return pauseReports; }

 private:
  Main* main = nullptr;
  bool adsInitialized = false;
  bool showingAds = false;
  bool bannerVisible = false;
  int bannerDecisions = 0;
  bool lastPause = false;
  int pauseReports = 0;
};
