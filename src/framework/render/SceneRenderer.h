#pragma once
// Turns the live scene tree into the platform's draw list: depth first in tree order, so later
// siblings draw over earlier ones and children over their parent. Per node, the graphics of its
// behaviours (Image panels and sprites, Text) in the order they were attached, then the
// particles of its ParticleSystems (discs and rounded squares as filled rects, glyphs as text
// runs); a ScrollView clips everything below it to its own rect. A graphic's colour is
// multiplied by its node's tint, and its alpha by the node's world alpha (which carries canvas
// groups' alpha).
//
// A frame is drawn only when something visible changed: Render builds the list and compares
// it with the one drawn last, so any change of a node's geometry, activity, text, image,
// colour or alpha, a running animator, particles or a scroll shows up as a different list,
// whichever view or behaviour made it. Nothing else is needed to have a new view benefit.
#include "framework/scene/Geometry.h"
#include "platform/Renderer.h"

namespace ADVFramework {

class Node;
class ParticleSystem;
class Text;

class SceneRenderer {
 public:
  explicit SceneRenderer(platform::IRenderer& renderer) : renderer_(renderer) {}

  // The draw list for `root` and what is below it (nothing when it is inactive).
  void Build(const Node& root, platform::DrawList& out);
  // Builds the frame of the canvas `root` (its rect is the canvas) and draws it unless it is
  // the frame drawn last on a target that still shows it; returns whether it drew.
  bool Render(const Node& root);
  // Hands the renderer every picture below `root`, shown or not (views are built ahead and
  // hidden), so that it can decode them before they first draw.
  void Prepare(const Node& root);
  // The next Render draws, changed or not.
  void Invalidate() { valid_ = false; }
  // The size, in canvas units, `text` takes with its font and size; wrapped at wrapWidth when
  // the label wraps and wrapWidth > 0.
  Vec2 MeasureText(const Text& text, float wrapWidth = 0);

  const platform::DrawList& LastFrame() const { return frame_; }

 private:
  void Visit(const Node& node, float parentAlpha, const Rect& view, platform::DrawList& out);
  void EmitParticles(const ParticleSystem& ps, const Rect& world, const Transform2D& xf, Color tint, float alpha,
                     platform::DrawList& out);

  platform::IRenderer& renderer_;
  platform::DrawList frame_;  // the last list drawn
  platform::DrawList next_;
  bool valid_ = false;  // frame_ is on the target as drawn
  uint64_t drawnVersion_ = 0;
  Vec2 drawnCanvas_{};
};

}  // namespace ADVFramework
