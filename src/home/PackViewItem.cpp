/*
 * Shows one pack as a tile: its name, icon, price or progress, ribbon and animation.
 * CreatePackItem instantiates the template and calls SetData, which stores a copy of the header,
 * binds the child nodes and renders. The purchase and progress state is looked up in the
 * PackSystem at each render, so a change there appears only after Render or UpdateLevel runs
 * again. Child lookups may come back null and are tested before use, so templates can leave parts
 * out. The lasting animation is remembered by name, apart from the brief press, so it can be taken
 * up again.
 */
#include "home/PackViewItem.h"

#include <algorithm>
#include <array>

#include "content/AssetManager.h"
#include "core/ADV.h"
#include "framework/anim/Animator.h"
#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "packs/Pack.h"
#include "packs/PackSystem.h"

using namespace ADVFramework;

namespace {

// Splits 0xRRGGBB into channels from 0 to 1 with full alpha: 0xff8a5b becomes 1.0, 138/255 and
// 91/255.
constexpr Color Hex(unsigned rgb) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
}

// Bright, friendly tile colours; a pack keeps its colour wherever its tile appears.
constexpr std::array<Color, 7> kTileColors{Hex(0xff8a5b), Hex(0x5b8def), Hex(0x3dc4a0), Hex(0xffc233),
                                           Hex(0xa77bf3), Hex(0xff6fa5), Hex(0x4cc3ea)};
constexpr Color kFree = Hex(0x298656);
constexpr Color kCoin = Hex(0xffd23f);
constexpr Color kCoinText = Hex(0x7a4a00);
constexpr Color kVideo = Hex(0x7158f1);
constexpr Color kShare = Hex(0x3067de);
constexpr Color kWhite = Hex(0xffffff);
constexpr Color kDone = Hex(0x686d8b);  // the palette's soft ink: "DONE" is small white text
constexpr Color kNew = Hex(0xd91e48);
constexpr Color kHot = Hex(0xb35f00);

Node* FindIn(Node& root, const char* path) { return root.Find(path); }

// Gives null both when the path is missing and when the node lacks the behaviour.
template <class B>
B* BehaviourAt(Node& root, const char* path) {
  Node* n = root.Find(path);
  return n ? n->GetBehaviour<B>() : nullptr;
}

}  // namespace

// The colour depends on the id alone: 16 % 7 = 2 picks the third entry, and -16 picks the same
// one. Changing the number of colours would recolour most packs.
Color PackViewItem::TileColor(int64_t packId) {
  const auto n = static_cast<size_t>(packId < 0 ? -packId : packId);
  return kTileColors[n % kTileColors.size()];
}

// Runs its body once however often it is called, so callers may use it freely; a second pass would
// add another click listener and report each press twice.
void PackViewItem::Bind() {
  if (bound_) return;
  bound_ = true;
  Node& root = GetNode();
  animator_ = root.GetBehaviour<Animator>();
  top_ = BehaviourAt<Image>(root, "Body/Top");
  icon_ = BehaviourAt<Image>(root, "Body/Top/Icon");
  name_ = BehaviourAt<Text>(root, "Body/Name");
  price_ = FindIn(root, "Body/Price");
  priceLabel_ = BehaviourAt<Text>(root, "Body/Price/Label");
  ribbon_ = FindIn(root, "Body/Ribbon");
  ribbonLabel_ = BehaviourAt<Text>(root, "Body/Ribbon/Label");
  done_ = FindIn(root, "Body/Done");
  level_ = BehaviourAt<Text>(root, "Body/Level");
  progressFill_ = FindIn(root, "Body/Progress/Fill");
  glow_ = FindIn(root, "Glow");
  hand_ = FindIn(root, "Hand");
  if (auto* button = root.GetBehaviour<Button>()) button->onClick.AddListener([this] { Pressed(); });
}

// May be called again to give the same tile another pack. It does not choose an animation;
// RenderAnimation has to follow for that.
void PackViewItem::SetData(PackSystem& packs, const PackHeaderData& header, const std::string& iconKey) {
  packs_ = &packs;
  header_ = header;
  iconKey_ = iconKey;
  Bind();
  if (top_) top_->color = TileColor(header.packId);
  if (icon_) icon_->sprite = iconKey;
  if (name_) {
    name_->text = header.packName;
    // Long names get a smaller size rather than running out of the tile.
    if (nameSize_ == 0) nameSize_ = name_->fontSize;
    const size_t n = header.packName.size();
    // Scaling starts from the template's size kept in nameSize_, not from the current one, or a
    // reused tile would shrink at each call. At size 30, a length of 11 stays at 30, 14 gives 25.5
    // and 15 gives 21.6.
    name_->fontSize = n <= 11 ? nameSize_ : n <= 14 ? nameSize_ * 0.85f : nameSize_ * 0.72f;
  }
  Render();
}

Pack* PackViewItem::GetPack() const { return packs_ ? packs_->GetPack(header_.packId) : nullptr; }

// Trigger leaves animation_ alone for "Press", so the next line still reads the lasting state. The
// handler comes last because it may change that state, as the tutorial tile's handler in
// MyPacksView does; Update then resumes whatever animation_ holds by that time.
void PackViewItem::Pressed() {
  Trigger("Press");
  resumeAfterPress_ = animation_ != "Idle";
  if (onSelect) onSelect(*this);
}

// The label is chosen by the first case that fits: finished, owned, free or initial, then the
// currency. A finished pack therefore shows "DONE" and never a price.
void PackViewItem::Render() {
  Bind();
  const Pack* pack = GetPack();
  const bool owned = pack && pack->isPurchased;
  const bool finished = pack && pack->isFinished;
  if (done_) done_->SetActive(finished);
  if (priceLabel_ && price_) {
    auto* pill = price_->GetBehaviour<Image>();
    Color fill = kFree;
    Color ink = kWhite;
    std::string text;
    if (finished) {
      text = "DONE";
      fill = kDone;
    } else if (owned) {
      const int total = pack->GetQuestionLength();
      // The total is tested first because clamp needs its upper bound to be no lower than 1. With
      // 10 questions, level 0 shows as 1/10 and level 11 as 10/10.
      text = total > 0
                 ? "\u25B6 " + std::to_string(std::clamp(pack->currentLevel, 1, total)) + "/" + std::to_string(total)
                 : "PLAY \u25B6";
    } else if (header_.isFree() || header_.isInitialPack()) {
      text = "FREE";
    } else {
      // The priceFor hook can replace the header's price, and the ribbon below compares the two.
      const int price = priceFor ? priceFor(header_) : header_.price;
      switch (header_.GetCurrency()) {
        case PackCurrency::Coin:
          text = "\U0001FA99 " + std::to_string(price);
          fill = kCoin;
          ink = kCoinText;
          break;
        case PackCurrency::Video:
          text = "\U0001F3AC \u00D7" + std::to_string(price);
          fill = kVideo;
          break;
        case PackCurrency::Share:
          text = "\U0001F4E3 SHARE";
          fill = kShare;
          break;
        case PackCurrency::Invite:
          text = "\U0001F465 \u00D7" + std::to_string(price);
          fill = kShare;
          break;
      }
    }
    priceLabel_->text = text;
    priceLabel_->color = ink;
    if (pill) pill->color = fill;
  }
  if (ribbon_ && ribbonLabel_) {
    // A sale means the hook's price is below the header's, such as 80 against 100. SALE outranks
    // NEW, which outranks HOT, and an owned pack has no ribbon.
    const bool sale = !owned && priceFor && priceFor(header_) < header_.price;
    const bool show = !owned && (sale || header_.isNew() || header_.isPopular());
    ribbon_->SetActive(show);
    if (show) {
      ribbonLabel_->text = sale ? "SALE" : header_.isNew() ? "NEW" : "HOT";
      if (auto* img = ribbon_->GetBehaviour<Image>()) img->color = sale ? kVideo : header_.isNew() ? kNew : kHot;
    }
  }
  UpdateLevel();
}

// Can be called alone to refresh the level text and the bar without redoing the price and ribbon.
void PackViewItem::UpdateLevel() {
  Bind();
  const Pack* pack = GetPack();
  const int total = pack ? pack->GetQuestionLength() : 0;
  // The inner max keeps clamp's upper bound from falling below its lower one.
  const int level = pack ? std::clamp(pack->currentLevel, 0, std::max(total, 0)) : 0;
  // The question being played; a finished pack counts every question.
  const int solved = pack && pack->isFinished ? total : std::max(0, level - 1);
  // The label names the current question while the bar counts those before it: level 4 of 10 reads
  // "4/10" with the bar at 3/10.
  if (level_) level_->text = total > 0 ? std::to_string(std::max(level, 1)) + "/" + std::to_string(total) : "PLAY";
  if (progressFill_) {
    const Node* track = progressFill_->Parent();
    const float width = track ? track->LocalRect().w : 0;
    const float fraction = total > 0 ? static_cast<float>(solved) / static_cast<float>(total) : 0;
    // A started bar is at least 14 wide so that it stays visible: 1 of 40 on a track of 200 would
    // be 5 and becomes 14. With nothing solved the fill is hidden. The width is the track's at
    // this call, so a later resize needs another one.
    progressFill_->rect.sizeDelta.x = std::max(fraction * width, fraction > 0 ? 14.0f : 0.0f);
    progressFill_->SetActive(fraction > 0);
  }
}

// The tutorial wins over the bounce, and a new or popular pack stops bouncing once owned, at the
// next call.
void PackViewItem::RenderAnimation() {
  const Pack* pack = GetPack();
  const bool owned = pack && pack->isPurchased;
  if (tutorial_) Trigger("Tutorial");
  else if (!owned && (header_.isNew() || header_.isPopular())) Trigger("Bounce");
  else Trigger("Idle");
}

// The flag is set before RenderAnimation, which reads it to pick "Tutorial".
void PackViewItem::BounceTutorial() {
  tutorial_ = true;
  Bind();
  if (glow_) glow_->SetActive(true);
  if (hand_) hand_->SetActive(true);
  RenderAnimation();
}

void PackViewItem::TutorialOff() {
  tutorial_ = false;
  if (glow_) glow_->SetActive(false);
  if (hand_) hand_->SetActive(false);
  // The body returns to its normal scale here, whatever the stopped animation had left it at.
  if (Node* body = GetNode().Find("Body")) body->rect.localScale = {1, 1};
  RenderAnimation();
}

void PackViewItem::Trigger(const std::string& name) {
  // The name is stored even without an animator, and "Press" is left out because it is not a state
  // to return to.
  if (name != "Press") animation_ = name;
  if (!animator_) return;
  // Pending triggers are cleared first, so one that was set but not yet used cannot fire after the
  // new one.
  for (const char* t : {"Idle", "Bounce", "Tutorial", "Press"}) animator_->ResetTrigger(t);
  animator_->SetTrigger(name);
}

void PackViewItem::OnEnable() {
  // An animator starts over when it is enabled: the tile's own rule picks its state again.
  if (animator_ && animation_ != "Idle") animator_->SetTrigger(animation_);
}

void PackViewItem::Update(float) {
  // The press plays out into "Idle"; a bouncing tile then takes up its bounce again.
  if (!resumeAfterPress_ || !animator_ || !animator_->IsInState("Idle")) return;
  resumeAfterPress_ = false;
  Trigger(animation_);
}

// Returns null after logging when the template cannot be made, so callers have to test the result.
// The new node hangs under parent, and destroying that node removes the tile.
PackViewItem* PackViewItem::CreatePackItem(PackSystem& packs, const PackHeaderData& data, ADVFramework::Node& parent,
                                           const std::string& templateName,
                                           std::function<void(PackViewItem&)> inOnSelectPack) {
  std::string error;
  ADVFramework::Node* node = ADV::Prefab().Library().Instantiate(templateName, parent, &error);
  if (!node) {
    ADVFramework::Logger::Error(platform::ErrorCategory::View, "pack tile {0}: {1}", data.packId, error);
    return nullptr;
  }
  node->SetName("Pack" + std::to_string(data.packId));
  auto* item = node->AddBehaviour<PackViewItem>();
  item->onSelect = std::move(inOnSelectPack);
  item->SetData(packs, data, AssetManager::SpriteKey(AssetManager::iconsBundleName, data.iconName));
  return item;
}
