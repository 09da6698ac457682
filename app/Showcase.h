#pragma once
// The UI kit showcase: the view built from assets/ui/showcase.json and the small bit of code
// that makes its buttons answer taps. Header-only so the tests can build the same view with the
// same required paths without linking the executable.
#include <string>
#include <vector>

#include "framework/anim/Animator.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/Text.h"

namespace pellumo::app {

inline constexpr const char* kShowcaseTemplate = "showcase";
inline constexpr int kShowcaseTileColumns = 6;
inline constexpr int kShowcaseTileCount = 12;

// Every child the controller binds, relative to the showcase's root.
inline const std::vector<std::string>& ShowcasePaths() {
  static const std::vector<std::string> paths = {
      "TitleBar/CoinBadge",
      "TitleBar/CoinBadge/Amount",
      "Picture/EmojiTile/Emoji",
      "Slots/Slot3",
      "Slots/Slot3/Letter",
      "Tiles",
      "Buttons/Primary",
      "Buttons/Primary/Label",
      "Buttons/Secondary",
      "Buttons/Secondary/Label",
      "Buttons/Disabled",
      "Packs/List",
      "Packs/List/Content",
      "Locked",
      "Picture/Hint",
      "Picture/EmojiTile/Sparkles",
      "CoinBurst",
  };
  return paths;
}

class ShowcaseController : public ADVFramework::Behaviour {
 public:
  int checks = 0;
  int hints = 0;
  int coins = 250;

  // Binds the view's children and hooks up its buttons; false (with `error`) when the view
  // lacks something.
  bool Bind(ADVFramework::Node& view, std::string* error) {
    using namespace ADVFramework;
    ViewBinding bind(view);
    badge_ = bind.Require<Animator>("TitleBar/CoinBadge");
    amount_ = bind.Require<Text>("TitleBar/CoinBadge/Amount");
    slot_ = bind.Require<Image>("Slots/Slot3");
    slotLetter_ = bind.Require<Text>("Slots/Slot3/Letter");
    hint_ = bind.Require<Text>("Picture/Hint");
    coinBurst_ = bind.Require<ParticleSystem>("CoinBurst");
    auto* primary = bind.Require<Button>("Buttons/Primary");
    primaryLabel_ = bind.Require<Text>("Buttons/Primary/Label");
    auto* secondary = bind.Require<Button>("Buttons/Secondary");
    secondaryLabel_ = bind.Require<Text>("Buttons/Secondary/Label");
    Node* tiles = bind.RequireChild("Tiles");
    if (!bind.Check(error)) return false;

    primary->onClick.AddListener([this] { OnCheck(); });
    secondary->onClick.AddListener([this] {
      ++hints;
      secondaryLabel_->text = "Hint " + std::to_string(hints);
      Place("T");
    });
    for (const auto& tile : tiles->Children()) {
      auto* b = tile->GetBehaviour<Button>();
      auto* t = tile->GetBehaviourInChildren<Text>();
      if (b && t) b->onClick.AddListener([this, t] { Place(t->text); });
    }
    return true;
  }

 private:
  void Place(const std::string& letter) {
    slotLetter_->text = letter;
    slot_->color = {1, 1, 1, 1};
  }
  void OnCheck() {
    ++checks;
    primaryLabel_->text = "Check " + std::to_string(checks);
    if (slotLetter_->text == "T") {
      coins += 10;
      hint_->text = "CAT! +10 coins";
      badge_->Play("In");  // the badge pops and coins fly out of it to show the reward
      coinBurst_->Play();
    } else {
      hint_->text = slotLetter_->text.empty() ? "Pick a letter" : "Not quite, try again";
    }
    amount_->text = "\xF0\x9F\xAA\x99 " + std::to_string(coins);
  }

  ADVFramework::Animator* badge_ = nullptr;
  ADVFramework::ParticleSystem* coinBurst_ = nullptr;
  ADVFramework::Text* amount_ = nullptr;
  ADVFramework::Image* slot_ = nullptr;
  ADVFramework::Text* slotLetter_ = nullptr;
  ADVFramework::Text* hint_ = nullptr;
  ADVFramework::Text* primaryLabel_ = nullptr;
  ADVFramework::Text* secondaryLabel_ = nullptr;
};

}  // namespace pellumo::app
