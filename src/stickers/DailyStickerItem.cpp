/*
 * Turns a mission's state into the look of its card: the state picks the backing colour, the
 * emblem and whether the pack picture takes the emblem's place, and the template's children are
 * then updated where they exist.
 */
#include "stickers/DailyStickerItem.h"

#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

namespace {
// Splits 0xRRGGBB into channels from 0 to 1: 0xffd23f gives 255/255 = 1, 210/255 = about 0.82 and
// 63/255 = about 0.25.
constexpr Color Hex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}
template <class B>
B* At(Node& root, const char* path) {
  Node* n = root.Find(path);
  return n ? n->GetBehaviour<B>() : nullptr;
}
}  // namespace

void DailyStickerItem::Render(DailyState state, int day, const std::string& packIconKey) {
  state_ = state;
  Node& root = GetNode();
  auto* back = At<Image>(root, "Back");
  auto* picture = At<Image>(root, "Picture");
  auto* emblem = At<Text>(root, "Emblem");
  if (auto* label = At<Text>(root, "Day")) label->text = "DAY " + std::to_string(day);
  std::string mark;
  Color colour = Hex(0xeceef4);
  bool showPicture = false;
  switch (state) {
    case DailyState::CLEARED:
      mark = "\U0001F3C5";
      colour = Hex(0xffd23f);
      break;
    case DailyState::FAILED:
      mark = "\U0001F3C5";
      colour = Hex(0xf3d6d9);
      break;
    case DailyState::CURRENT:
      colour = Hex(0xe05a3a);  // the title bar's colour
      showPicture = true;
      break;
    // A state not named above, NONE included, gets the lock on the pale default colour.
    default:
      mark = "\U0001F512";
      break;
  }
  if (back) back->color = colour;
  if (picture) {
    picture->sprite = packIconKey;
    // An empty key hides the picture rather than leaving an image with no sprite on show.
    picture->GetNode().SetActive(showPicture && !packIconKey.empty());
  }
  if (emblem) {
    emblem->text = mark;
    // A missed medal stays a faded shadow of itself.
    emblem->color =
        state == DailyState::FAILED ? Hex(0x2e3350, 0.25f) : Hex(0xffffff, state == DailyState::CLEARED ? 1 : 0.7f);
    emblem->GetNode().SetActive(!showPicture);
  }
}
