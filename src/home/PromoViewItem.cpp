/*
 * Fills a carousel page from a promotion and draws its page dot as current or not. Init finds the
 * card's parts by their paths under the root and skips a part the template lacks. It may run again
 * on the same item with another promotion, as the texts, picture and colour are simply
 * overwritten.
 */
#include "home/PromoViewItem.h"

#include <iterator>

#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "home/PackViewItem.h"

using namespace ADVFramework;

namespace {
constexpr Color kDotOn{0xe0 / 255.0f, 0x5a / 255.0f, 0x3a / 255.0f, 1};
constexpr Color kDotOff{0x2e / 255.0f, 0x33 / 255.0f, 0x50 / 255.0f, 0.25f};
constexpr Color Hex(unsigned rgb) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
}
// The pack tiles' colours in deeper shades, one for one: a card's pitch is small white text,
// which needs 4.5:1 on it.
constexpr Color kCardColors[] = {Hex(0xc94b30), Hex(0x366edb), Hex(0x2a7f6a), Hex(0x8f6a12),
                                 Hex(0x8854e2), Hex(0xc8326e), Hex(0x1e7c9b)};
constexpr float kDotOnWidth = 34;
constexpr float kDotOffWidth = 14;

// Null when the node or its behaviour is missing, so a caller has to test the result before
// writing to it.
template <class B>
B* At(Node& root, const char* path) {
  Node* n = root.Find(path);
  return n ? n->GetBehaviour<B>() : nullptr;
}
}  // namespace

void PromoViewItem::Init(const CrossPromo& promo, const std::string& pictureKey, const std::string& pitch,
                         const std::string& cta) {
  promo_ = promo;
  Node& root = GetNode();
  root.SetName("Promo" + std::to_string(promo.promoId));
  const int64_t shade = promo.promoId + 3;  // the tile colour's place, as the tiles count
  // Promotion 5 gives shade 8, and 8 % 7 picks the second colour. A negative shade is turned
  // positive before the cast, which would otherwise make it a huge number.
  if (auto* card = At<Image>(root, "Card"))
    card->color = kCardColors[static_cast<size_t>(shade < 0 ? -shade : shade) % std::size(kCardColors)];
  if (auto* picture = At<Image>(root, "Card/Picture")) picture->sprite = pictureKey;
  if (auto* name = At<Text>(root, "Card/Name")) name->text = promo.promoName;
  if (auto* line = At<Text>(root, "Card/Pitch")) line->text = pitch;
  if (auto* label = At<Text>(root, "Card/Cta/Label")) label->text = cta;
  // A second listener after another Init would call onPress twice for one press.
  if (!bound_) {
    bound_ = true;
    if (auto* button = root.GetBehaviour<Button>())
      button->onClick.AddListener([this] {
        // Read at the moment of the press, so onPress may be set or replaced after Init.
        if (onPress) onPress(*this);
      });
  }
}

void PromoViewItem::SetWidth(float width) { GetNode().rect.sizeDelta.x = width; }

void BulletViewItem::Render(bool active) {
  active_ = active;
  Node& node = GetNode();
  node.rect.sizeDelta.x = active ? kDotOnWidth : kDotOffWidth;
  if (auto* image = node.GetBehaviour<Image>()) image->color = active ? kDotOn : kDotOff;
}
