#pragma once
// One pack tile: the home screen's rows, browse grid and own-pack strip, the owned-pack list and
// the tutorial's copy of the strip. It shows the pack's icon and name, and what the player can
// do with it (its price while not owned, its progress once owned); it bounces to draw the eye.
// A tile holds the pack's id and a copy of its header; the pack record is looked up each time,
// so a tile never holds on to a record the pack system may replace.
//
// Template children (all optional but Body): Body/Top (coloured by pack), Body/Top/Icon (image),
// Body/Name, Body/Price/Label, Body/Ribbon/Label, Body/Done, Body/Level, Body/Progress/Fill,
// Glow and Hand (the tutorial's), and an animator with the triggers "Idle", "Bounce",
// "Tutorial" and "Press".
#include <cstdint>
#include <functional>
#include <string>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"
#include "packs/PackHeaderData.h"

class PackSystem;
struct Pack;
namespace ADVFramework {
class Animator;
class Button;
class Image;
class Node;
class Text;
}  // namespace ADVFramework

class PackViewItem : public ADVFramework::Behaviour {
 public:
  std::function<void(PackViewItem&)> onSelect;
  // The price in force for a pack not owned (a promotion may lower it); the header's price
  // when unset.
  std::function<int(const PackHeaderData&)> priceFor;

  // A pack tile from the view template under `parent`, showing the pack with its icon from the
  // icons bundle; a press runs `inOnSelectPack`. Null (reported) when the template fails.
  static PackViewItem* CreatePackItem(PackSystem& packs, const PackHeaderData& data, ADVFramework::Node& parent,
                                      const std::string& templateName,
                                      std::function<void(PackViewItem&)> inOnSelectPack);

  // The pack, its header and the texture key of its icon; binds the template's children the
  // first time and renders.
  void SetData(PackSystem& packs, const PackHeaderData& header, const std::string& iconKey);
  int64_t PackId() const { return header_.packId; }
  const PackHeaderData& Header() const { return header_; }
  const std::string& IconKey() const { return iconKey_; }
  // The pack record; null when the pack system has none for the id.
  Pack* GetPack() const;

  // Refreshes what the tile shows: price or progress, ribbon, done mark, level.
  void Render();
  // The level text ("3/40") and progress bar of an owned pack.
  void UpdateLevel();
  // The bounce rule: the tutorial's bounce while it is on; else a gentle bounce for a pack
  // not owned yet that is new or popular; else still.
  void RenderAnimation();
  // The tutorial's bounce, with a glow and a pointing hand, until TutorialOff.
  void BounceTutorial();
  void TutorialOff();
  bool InTutorial() const { return tutorial_; }
  // The trigger the animation rule chose last ("Idle", "Bounce", "Tutorial").
  const std::string& AnimationShown() const { return animation_; }

  // The tile's colour for a pack, from the kit's bright tile colours.
  static ADVFramework::Color TileColor(int64_t packId);

 protected:
  void OnEnable() override;
  void Update(float dt) override;

 private:
  void Bind();
  void Pressed();
  void Trigger(const std::string& name);

  PackSystem* packs_ = nullptr;
  PackHeaderData header_;
  std::string iconKey_;
  bool bound_ = false;
  bool tutorial_ = false;
  bool resumeAfterPress_ = false;
  float nameSize_ = 0;  // the template's size of the name
  std::string animation_ = "Idle";

  ADVFramework::Animator* animator_ = nullptr;
  ADVFramework::Image* top_ = nullptr;
  ADVFramework::Image* icon_ = nullptr;
  ADVFramework::Text* name_ = nullptr;
  ADVFramework::Node* price_ = nullptr;
  ADVFramework::Text* priceLabel_ = nullptr;
  ADVFramework::Node* ribbon_ = nullptr;
  ADVFramework::Text* ribbonLabel_ = nullptr;
  ADVFramework::Node* done_ = nullptr;
  ADVFramework::Text* level_ = nullptr;
  ADVFramework::Node* progressFill_ = nullptr;
  ADVFramework::Node* glow_ = nullptr;
  ADVFramework::Node* hand_ = nullptr;
};
