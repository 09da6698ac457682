/*
 * Fills a list with the promoted games, leaving out pack promos, and works either as a popup above
 * home or as a screen of its own. Showing it rebuilds the cards from the promo list and the
 * player's claims; a press on a card hands Rebuild to the promo system as a callback, so rewards,
 * marks and the badge can be drawn again. Closing reads the game state to tell which of the two
 * ways is in use.
 */
#include "home/PopUpCrossPromoView.h"

#include <algorithm>

#include "content/AssetManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "framework/anim/Animator.h"
#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "home/PromoViewItem.h"

using namespace ADVFramework;

bool PopUpCrossPromoView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* back = bind.Require<Button>("Header/Back");
  auto* title = bind.Require<Text>("Header/Title");
  badge_ = bind.Require<Text>("Header/Badge/Label");
  list_ = bind.RequireChild("List/Content");
  empty_ = bind.RequireChild("Empty");
  if (!bind.Check(error)) return false;
  title->text = "More games";
  back->onClick.AddListener([this] { Close(); });
  return true;
}

// With another popup on the stack this is false, even when the page is the current screen
// underneath.
bool PopUpCrossPromoView::IsTopmost() const {
  const GameStateManager& states = main_->gameStateManager;
  const GameState top = states.GetCurrentPopUpState();
  return top == GameState::CrossPromo || (top == GameState::None && states.currentState == GameState::CrossPromo);
}

// In any state but these two it does nothing, so a late second press cannot pop a popup that is
// not this one.
void PopUpCrossPromoView::Close() {
  GameStateManager& states = main_->gameStateManager;
  if (states.GetCurrentPopUpState() == GameState::CrossPromo) states.PopStatePopUp();
  else if (states.GetCurrentPopUpState() == GameState::None && states.currentState == GameState::CrossPromo)
    states.ChangeState(GameState::Home);
}

void PopUpCrossPromoView::Show() {
  // Read before GameView::Show changes it: showing the page again while it is up refreshes the
  // cards but does not start AfterShow a second time.
  const bool wasShown = IsShown();
  Rebuild();
  GameView::Show();
  // As a screen of its own it covers home, which can go once it is up; above home it keeps it.
  const GameStateManager& states = main_->gameStateManager;
  if (!wasShown && states.GetCurrentPopUpState() != GameState::CrossPromo &&
      states.currentState == GameState::CrossPromo)
    StartTask(AfterShow());
}

// Waits out the opening animation so home stays visible behind it; without an animator the wait is
// zero.
FrameTask PopUpCrossPromoView::AfterShow() {
  auto* animator = GetNode().GetBehaviour<Animator>();
  co_await Wait(animator ? animator->GetClipLength("In") : 0.0f);
  GameEvents::OnHideHomePage();
}

void PopUpCrossPromoView::Rebuild() {
  for (size_t i = 0; i < list_->ChildCount(); ++i) list_->Child(i)->Destroy();
  items_.clear();
  int open = 0;
  // A card across the list, no wider than a tablet's on a landscape screen (centred there).
  constexpr float kWidestCard = 1000;
  const float width = std::min(kWidestCard, list_->LocalRect().w);
  for (const CrossPromo& promo : main_->promosSystem.promos) {
    if (promo.IsPackPromo()) continue;
    std::string error;
    Node* node = ADV::Prefab().Library().Instantiate("promo_item", *list_, &error);
    if (!node) {
      Logger::Error(platform::ErrorCategory::View, "other games: {0}", error);
      return;
    }
    auto* item = node->AddBehaviour<PromoViewItem>();
    const bool claimed = main_->userData.IsPromoClaimed(promo);
    open += claimed ? 0 : 1;
    // A claimed game promises no coins again, and neither does one that pays nothing; an unclaimed
    // one paying 50 reads "Try it and win" with 50 and has "PLAY +50" on its button.
    const std::string pitch = claimed || promo.rewardCoin <= 0
                                  ? "Thanks for trying it! Play again any time."
                                  : "Try it and win \U0001FA99 " + std::to_string(promo.rewardCoin);
    item->Init(promo, AssetManager::SpriteKey(AssetManager::promosBundleName, promo.imageName), pitch,
               claimed || promo.rewardCoin <= 0 ? "PLAY \u2713" : "PLAY +" + std::to_string(promo.rewardCoin));
    item->SetWidth(width);
    item->onPress = [this](PromoViewItem& it) {
      main_->promosSystem.CrossPromoAction(*main_, it.Promo(), &it.GetNode(), [this] { Rebuild(); });
    };
    items_.push_back(item);
  }
  // How many games still wait to be tried; a coin beside the number read as a coin amount.
  badge_->text = open > 0 ? std::to_string(open) + " to try" : "\u2713 Tried";
  empty_->SetActive(items_.empty());
}
