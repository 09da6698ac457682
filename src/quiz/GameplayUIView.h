#pragma once
// The question screen around the answer board: the title bar with the pack, the level and the
// coin counter fed by flying coins; the path of the pack's question points; the question's
// picture; the remove control; the two booster panels that slide out (reveal on the left, skip
// and instant resolve on the right) with their prices, video buttons and nudges; the pack's
// end; and the room for the footer banner. It lives on the same node as the board
// (AnswerViewController), which runs the quiz and calls it; its controls lead back to the board
// as their QuestionBoard.
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "framework/scene/Behaviour.h"
#include "quiz/BoosterType.h"

class AssetManager;
class QuestionBoard;
class StickerPackView;
class Main;
struct Pack;
namespace ADVFramework {
class Animator;
class Button;
class Image;
class Node;
class ParticleSystem;
class Text;
class ViewBinding;
}  // namespace ADVFramework

class GameplayUIView : public ADVFramework::Behaviour {
 public:
  // A panel's animation is running (its end lets the next toggle through).
  bool isAnimating = false;
  float dtBuff = 0;
  int wrongCounter = 0;

  // Binds the screen's children with the board's binding (one message names all missing): a
  // panel for each row of the board's booster table, its controls leading to the board.
  void Bind(Main& main, QuestionBoard& board, std::span<const Booster> boosters, ADVFramework::ViewBinding& bind);

  // The question now current in `pack`: its title, level, picture (from the pack's bundle) and
  // path.
  void SetNextLevel(const Pack& pack, const AssetManager& assetManager);
  // Redraws the path for `currentLevel` (1-based).
  void RenderJourney(int currentLevel);
  // Marks the point of `level` as solved, with a pop.
  void ChangeCurrentPointCond(int level);
  void ShowRemove(bool shown);
  // The pack is solved: the picture makes room for the pack's end card, with the coins the
  // pack paid, its stickers and the next pack to play.
  void ShowPackComplete(const Pack& pack);
  // The pack the end card offers next; 0 when none is left to play.
  int64_t NextPackOffered() const { return nextPackId_; }
  // A short line over the picture for a few seconds (what came of a share).
  void ShowNotice(const std::string& text);
  bool NoticeShown() const;
  const std::string& NoticeText() const;

  // The booster panels, one for each row of the booster table. A toggle opens its panel (or
  // closes it), closing another open one first; the three below are the rows' toggles by name.
  void OnBoosterToggled(BoosterType type);
  void OnRevealPressed() { OnBoosterToggled(BoosterType::RevealLetter); }
  void OnSkipPressed() { OnBoosterToggled(BoosterType::Skip); }
  void OnInstantResolvedPressed() { OnBoosterToggled(BoosterType::InstantResolve); }
  void OnAreaTouched();
  void HideAnyShownBooster();
  void HideAnotherBooster(BoosterType current);
  void OnBooster(BoosterType type, bool shouldShow);
  void ResetBoosterCondition();
  void SetAnimating(bool animating) { isAnimating = animating; }
  // Its panel is open.
  bool BoosterShown(BoosterType type) const;
  bool AnyBoosterShown() const;
  // The back key: closes open panels first (instant resolve and skip, then reveal); with none
  // open, leaves the question through the board.
  void OnBackKey();
  // The video buttons (of the boosters paid by video) take taps exactly when `available`.
  void SetVideoButtons(bool available);
  bool VideoButtonsInteractable() const;
  // The prices from the configuration, as plain integers.
  void RefreshPrices();

  // The question picture's animation states ("NextOut", "NextIn", "SkipOut", "SkipIn").
  void SetPictureTrigger(const char* trigger);
  float PictureClipLength(const char* clip) const;
  void PlaySparkles();

  // What flying coins aim at, and the counter they feed.
  ADVFramework::Node* CoinTarget() const { return coinIcon_; }
  int ShownCoins() const { return shownCoins_; }
  // The top of the area a question capture starts at.
  ADVFramework::Node* CheckPoint() const { return checkPoint; }
  // The footer banner's room: shown when ads are not removed, the banner (or its fake) is
  // configured and the device is online.
  void OnToggleAds(bool adsRemoved);
  bool AdsRemoved() const { return adsRemoved_; }
  bool BannerRoomShown() const;
  // The picture's key in the image bank, empty when the question has none that could be read.
  const std::string& PictureKey() const { return pictureKey_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  void OnAddCoins(int coin);
  void OnParticleFinished();
  void OnWrongAnswer();
  void OnInternetChanged(bool online);
  void OnAdsRemoved(bool adsRemoved) { OnToggleAds(adsRemoved); }
  void SetCoinText(int coins);
  // 0 nudges ask friends; 1 and on the boosters, in table order.
  void Nudge(int which);
  ADVFramework::Node* MakePoint();
  ADVFramework::FrameTask HideNoticeAfter(int serial, float seconds);

  Main* main_ = nullptr;
  QuestionBoard* board_ = nullptr;
  ADVFramework::Text* title_ = nullptr;
  ADVFramework::Text* level_ = nullptr;
  ADVFramework::Text* coinAmount_ = nullptr;
  ADVFramework::Node* coinIcon_ = nullptr;
  ADVFramework::Animator* coinAnim_ = nullptr;
  ADVFramework::Node* points_ = nullptr;
  ADVFramework::Node* track_ = nullptr;
  ADVFramework::Node* progress_ = nullptr;
  std::vector<ADVFramework::Node*> pointNodes_;
  int journeyStart_ = 1;
  int64_t packId_ = 0;  // the pack the path shows (looked up again: the pack records may be replaced)
  ADVFramework::Node* checkPoint = nullptr;
  ADVFramework::Animator* iconAnim_ = nullptr;
  ADVFramework::Image* picture_ = nullptr;
  ADVFramework::Node* missing_ = nullptr;
  ADVFramework::ParticleSystem* sparkles_ = nullptr;
  // Each booster row's parts, in table order, and whether its panel is open.
  struct BoosterPanel {
    const Booster* booster = nullptr;
    ADVFramework::Animator* panel = nullptr;
    ADVFramework::Node* flyout = nullptr;
    ADVFramework::Text* price = nullptr;
    ADVFramework::Button* video = nullptr;  // null for a booster paid in coins only
    bool shown = false;
  };
  std::vector<BoosterPanel> boosters_;
  const BoosterPanel* PanelOf(BoosterType type) const;
  BoosterPanel* PanelOf(BoosterType type) {
    return const_cast<BoosterPanel*>(static_cast<const GameplayUIView*>(this)->PanelOf(type));
  }
  // The panel of ask friends, and every side panel once (ask friends' first, then the boosters').
  ADVFramework::Animator* askPanel_ = nullptr;
  std::vector<ADVFramework::Animator*> sidePanels_;
  void PutAwayFlyouts();
  ADVFramework::Node* areaTouch_ = nullptr;
  ADVFramework::Node* removeControl_ = nullptr;
  ADVFramework::Node* keyboard_ = nullptr;
  ADVFramework::Node* packComplete_ = nullptr;
  ADVFramework::Text* completeMessage_ = nullptr;
  ADVFramework::Node* completeEarned_ = nullptr;
  ADVFramework::Text* completeEarnedLabel_ = nullptr;
  ADVFramework::Node* completeStickers_ = nullptr;
  ADVFramework::Text* completeStickersCaption_ = nullptr;
  StickerPackView* completeStickerStrip_ = nullptr;
  ADVFramework::Node* completeNext_ = nullptr;
  ADVFramework::Text* completeNextLabel_ = nullptr;
  ADVFramework::Node* completeHome_ = nullptr;
  ADVFramework::Image* completeHomeImage_ = nullptr;
  ADVFramework::Text* completeHomeLabel_ = nullptr;
  int64_t nextPackId_ = 0;
  float homeBelowNext_ = 0, nextAt_ = 0, cardHeight_ = 0;
  ADVFramework::Node* adsBanner_ = nullptr;
  ADVFramework::Node* notice_ = nullptr;
  ADVFramework::Text* noticeLabel_ = nullptr;
  int noticeSerial_ = 0;  // a newer line keeps its full time
  std::string pictureKey_;
  int shownCoins_ = 0;
  bool adsRemoved_ = false;
  bool listening_ = false;
  std::mt19937 random_{std::random_device{}()};
};
