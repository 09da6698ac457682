#pragma once
// The pack popup: one popup with five panels, one for each pack state: play the pack (PopUpPlay),
// take it (PopUpGetNow), its download (PopUpDownloadProgress), a failed download
// (PopUpDownloadFailed) and a finished pack (PopUpCompleted). The state machine shows it with
// the first of these states and switches panels in place; it is where a pack is taken: for coins,
// for a number of rewarded videos, shares or invited friends, or for free; and it shows the
// download of the pack's content (a simulated one of about a second for the packs that ship
// with the app).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "content/DownloadFailure.h"
#include "core/GameView.h"
#include "packs/PackHeaderData.h"
#include "packs/PackSystem.h"
#include "stickers/MissingStickerView.h"

class StickerPackView;
struct Pack;

// What a press on the pack popup's take button does now: take the pack (paying its coin price
// when it is sold for coins), or earn one more of what it is taken for (a rewarded video watched,
// a share, friends invited).
enum class PackStep { Take, WatchVideo, Share, Invite };

// The answer about that press: allowed (its step and the coins taking costs) or why not.
struct PackAction {
  PackStep step = PackStep::Take;
  PackOffer offer;
  bool Allowed() const { return offer.Allowed(); }
};
namespace ADVFramework {
class Animator;
class Button;
class Image;
class Node;
class Text;
}  // namespace ADVFramework

class PopUpPackView : public GameView, public MissingStickerView {
 public:
  // Take the services, start inactive, measure the bar's full width and empty it.
  bool Initialize(Main& main, std::string* error) override;
  // The popup opens on the current pack (the first of its states).
  void Show() override;
  // Every entry of one of its states: that state's panel.
  // Opened above another popup, it was not shown afresh: then it is shown first, so a pack
  // popup on the stack is always on screen.
  void ShowMode(GameState state) override {
    if (!IsShown()) Show();
    Show(state);
  }
  void Show(GameState state);
  // The last popup closed: the closing animation, then DeactivateObject.
  void Hide() override;
  void DeactivateObject();
  // Open and not closing.
  bool IsShown() const override;

  // The sticker book opened this popup for a locked sticker's pack: that sticker is marked.
  void RenderMissingSticker(int stickerId) override;
  // A sticker of the pack was just won.
  void OnUnlockSticker(int index);

  // Whether a press on the take button can do anything now, and if not why: a free pack is
  // taken for nothing, a pack sold for coins for its price; a pack earned by videos, shares or
  // invitations needs the network and then its way of earning (a video loaded, the player logged
  // in to the social network), and is taken once enough is earned. OnBuyPressed asks this first:
  // a refusal shows the player why (or, not logged in, starts the login) and spends nothing.
  PackAction CanBuy() const;
  void OnBuyPressed();
  void OnPlayPressed();
  void OnRetryDownload();
  // The download of this pack failed, for this reason: the failed panel says so and offers retry.
  void ShowFailure(int64_t packId, DownloadFailure why);
  // The reason the failed panel gives, when it gives one.
  std::optional<DownloadFailure> ShownFailure() const;
  void OnSeeCollectionPressed();
  void OnClosePressed();

  // The counters' callbacks: one more video, share, or `count` more invited friends.
  void OnWatchVideoSuccess();
  void OnShareFinished();
  void OnInviteFinished(int count);
  void CheckPackCounter(PackCurrency currency, int count);
  // Takes the current pack (paying its coin price), or pushes the popup that says why it cannot
  // (not enough coins, no internet for a pack that must be downloaded); taken, it is counted,
  // the tutorial moves on and its content comes (see StartContent).
  void DownloadAndBuyPack();
  // The taken pack's content: from disk (or, for a shipped pack, nothing to fetch) with about a
  // second of progress, else its download; the panel shows the progress either way.
  void StartContent(int64_t packId);
  void ShowCurrentCurrency(PackCurrency currency);
  void ShowIconPreview(bool downloaded);

  GameState PopUpState() const override { return mode_; }
  GameState Mode() const { return mode_; }
  static bool IsPackMode(GameState state) {
    return state >= GameState::PopUpPlay && state <= GameState::PopUpCompleted;
  }
  // "Play", "Get it now", "Downloading", "Download failed", "Completed"; "" for another state.
  static std::string_view ModeTitle(GameState mode);

  // What the panels show, for tests and the driver.
  const PackHeaderData& PackData() const { return packData; }
  int CurrentPackPrice() const { return currentPackPrice; }
  bool IsDownloading() const { return isDownloading; }
  bool IsFakeDownloading() const { return isFakeDownloading; }
  float FakeSeconds() const { return fakeDtBuff; }

 protected:
  bool IsTopmost() const override;
  void OnBackKey() override { OnClosePressed(); }
  void Update(float dt) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnVideoEventChanged();
  void OnInternetChanged(bool) { ShowCurrentCurrency(packData.GetCurrency()); }
  void RenderPercent(int percent);
  // The player is told why the pack cannot be taken (the popup of the reason; not logged in, the
  // login); nothing for a second press while a take goes on.
  void ShowRefusal(const PackOffer& offer);
  // One more of what the pack is earned by: a rewarded video, a share of the pack's link, an
  // invitation of friends; input is off until it ends.
  void WatchVideoForPack();
  void ShareForPack();
  void InviteForPack();
  bool VideoReady() const;
  // The current pack's header, name, icon and stickers.
  void LoadPack();
  bool TopIsPackPanel() const;
  Pack* CurrentPack() const;

  ADVFramework::Node* popUpPlay = nullptr;
  ADVFramework::Node* popUpGetNow = nullptr;
  ADVFramework::Node* popUpDownloadProgress = nullptr;
  ADVFramework::Node* popUpDownloadFailed = nullptr;
  ADVFramework::Node* popUpDownloadCompleted = nullptr;
  ADVFramework::Image* previewImage[5] = {};
  ADVFramework::Node* previewSlot[5] = {};
  StickerPackView* stickerPackView = nullptr;
  ADVFramework::Text* packCoinPrice = nullptr;
  ADVFramework::Text* packWatchPrice = nullptr;
  ADVFramework::Text* packInvitePrice = nullptr;
  ADVFramework::Text* packSharePrice = nullptr;
  ADVFramework::Text* packWatchProgress = nullptr;
  ADVFramework::Text* answeredCount = nullptr;
  ADVFramework::Text* packName = nullptr;
  ADVFramework::Text* downloadDescriptionText = nullptr;
  ADVFramework::Text* downloadPercentage = nullptr;
  ADVFramework::Text* completedDay = nullptr;
  ADVFramework::Text* title = nullptr;
  ADVFramework::Node* indicator = nullptr;
  ADVFramework::Node* indicatorCompleted = nullptr;
  ADVFramework::Node* coinIcon = nullptr;
  ADVFramework::Node* closeButton = nullptr;
  ADVFramework::Node* downloadBar = nullptr;
  ADVFramework::Node* btnCointoGet = nullptr;
  ADVFramework::Node* btnWatchtoGet = nullptr;
  ADVFramework::Node* btnSharetoGet = nullptr;
  ADVFramework::Node* btnInvitetoGet = nullptr;
  ADVFramework::Animator* videoColorButton = nullptr;
  ADVFramework::Animator* anim = nullptr;
  ADVFramework::Animator* iconAnim = nullptr;
  ADVFramework::Image* header = nullptr;
  ADVFramework::Node* progressFill = nullptr;

  PackHeaderData packData;
  GameState mode_ = GameState::PopUpPlay;
  // The last pack whose download failed, and why.
  int64_t failedPackId_ = -1;
  DownloadFailure failure_ = DownloadFailure::Unknown;
  bool isDownloading = false;
  bool isFakeDownloading = false;
  float maxWidthBar = 0;
  float fakeDtBuff = 0;
  int currentPackPrice = 0;
  bool isPlayPressed = false;
  bool closing_ = false;
  bool listening_ = false;
};
