#pragma once
// A page of the home screen's promotion carousel, and its page dot.
//
// Promo template children: Card (coloured), Card/Picture (image), Card/Name, Card/Pitch,
// Card/Cta/Label; a button on the root.
// Dot template: an image on the root (and an optional Fill child).
#include <functional>
#include <string>

#include "framework/scene/Behaviour.h"
#include "home/records/CrossPromo.h"

namespace ADVFramework {
class Image;
class Text;
}  // namespace ADVFramework

class PromoViewItem : public ADVFramework::Behaviour {
 public:
  std::function<void(PromoViewItem&)> onPress;

  // The promotion, its picture's texture key, and the words on its button.
  void Init(const CrossPromo& promo, const std::string& pictureKey, const std::string& pitch, const std::string& cta);
  void SetWidth(float width);
  const CrossPromo& Promo() const { return promo_; }

 private:
  CrossPromo promo_;
  bool bound_ = false;
};

class BulletViewItem : public ADVFramework::Behaviour {
 public:
  PromoViewItem* item = nullptr;  // the page it stands for

  // The page shown is drawn as a wide pill in the accent colour, the others as small dots.
  void Render(bool active);
  bool IsActive() const { return active_; }

 private:
  bool active_ = false;
};
