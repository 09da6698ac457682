/*
 * Render builds the whole frame into next_, compares it with frame_, and swaps the two after a
 * draw, so both lists are kept between calls. Build sets the starting alpha and view, then Visit
 * recurses through the tree, passing down the alpha so far and the part of the canvas still
 * visible, which it uses to leave out graphics that cannot be seen. Prepare walks the same tree
 * separately to gather picture names and emits no commands.
 */
#include "framework/render/SceneRenderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"

namespace ADVFramework {

namespace {

platform::RectF ToRect(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

// Rects that do not meet give a zero size rather than a negative one: x 0 to 100 against x 150 to
// 200 gives x0 = 150, x1 = 100 and a width of 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect Grown(const Rect& r, float by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

platform::Rgba ToRgba(const Color& c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

platform::TextHAlign ToH(HAlign a) {
  switch (a) {
    case HAlign::Center:
      return platform::TextHAlign::Center;
    case HAlign::Right:
      return platform::TextHAlign::Right;
    default:
      return platform::TextHAlign::Left;
  }
}

platform::TextVAlign ToV(VAlign a) {
  switch (a) {
    case VAlign::Middle:
      return platform::TextVAlign::Middle;
    case VAlign::Bottom:
      return platform::TextVAlign::Bottom;
    default:
      return platform::TextVAlign::Top;
  }
}

}  // namespace

void SceneRenderer::Build(const Node& root, platform::DrawList& out) {
  if (!root.ActiveInHierarchy()) return;
  // Visit multiplies in the root's own alpha, so only what lies above it is taken here; a subtree
  // built alone fades as it does within the full scene.
  float above = root.Parent() ? root.Parent()->WorldAlpha() : 1.0f;
  const Vec2 canvas = root.CanvasSize();
  Visit(root, above, Rect{0, 0, canvas.x, canvas.y}, out);
}

void SceneRenderer::Visit(const Node& node, float parentAlpha, const Rect& view, platform::DrawList& out) {
  if (!node.ActiveInHierarchy() || node.PendingDestroy()) return;
  float alpha = parentAlpha * node.alpha;
  // Alpha only multiplies down the tree, so nothing below a transparent node can show.
  if (alpha <= 0) return;

  bool clips = false;
  bool particles = false;
  Rect world{};
  Transform2D xf{};
  bool placed = false;
  // Geometry is fetched on first need and then shared by the graphics, particles and clip, so a
  // node with nothing to draw or clip never asks for it.
  auto place = [&] {
    if (!placed) world = node.WorldRect(), xf = node.WorldTransform(), placed = true;
  };

  for (auto& b : node.Behaviours()) {
    if (!b->IsActiveAndEnabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(b.get())) {
      platform::Rgba color = ToRgba(img->color * node.tint, alpha);
      if (color.a <= 0) continue;
      place();
      // The smaller scale is used, as there is one radius for both axes: 8 at a scale of (2, 1)
      // stays 8.
      float radius = img->cornerRadius * std::min(xf.scale.x, xf.scale.y);
      if (img->sprite.empty()) {
        const Insets& bleed = img->bleed;
        // Bleed is in the node's own units, so it is scaled too: a left bleed of 4 at scale 2
        // starts 8 units earlier. The view test uses this grown rect, which keeps a panel whose
        // bleed alone is visible.
        const Rect drawn{world.x - bleed.left * xf.scale.x, world.y - bleed.top * xf.scale.y,
                         world.w + (bleed.left + bleed.right) * xf.scale.x,
                         world.h + (bleed.top + bleed.bottom) * xf.scale.y};
        if (!drawn.Overlaps(view)) continue;
        out.FillRect(ToRect(drawn), color, radius);
        continue;
      }
      Vec2 spriteSize{};
      int w = 0, h = 0;
      // The size stays zero when the aspect is not preserved or the renderer cannot give one;
      // DrawRect receives that zero.
      if (img->preserveAspect && renderer_.TextureSize(img->sprite, &w, &h))
        spriteSize = {static_cast<float>(w), static_cast<float>(h)};
      const Rect drawn = img->DrawRect(world, spriteSize);
      if (!drawn.Overlaps(view)) continue;
      out.Image(img->sprite, ToRect(drawn), color, radius);
    } else if (auto* txt = dynamic_cast<const Text*>(b.get())) {
      platform::Rgba color = ToRgba(txt->color * node.tint, alpha);
      if (txt->text.empty() || color.a <= 0) continue;
      place();
      // Text can spill out of its box, so it is dropped only when the box grown by one scaled font
      // size per side misses the view: 30 units for size 20 at scale 1.5.
      if (!Grown(world, txt->fontSize * xf.scale.y).Overlaps(view)) continue;
      platform::TextCmd cmd;
      cmd.text = txt->text;
      cmd.font = txt->font;
      cmd.size = txt->fontSize * xf.scale.y;
      cmd.color = color;
      cmd.rect = ToRect(world);
      cmd.hAlign = ToH(txt->hAlign);
      cmd.vAlign = ToV(txt->vAlign);
      cmd.wrap = txt->wrap;
      cmd.fit = txt->fit;
      out.Text(std::move(cmd));
    } else if (dynamic_cast<const ScrollView*>(b.get())) {
      // Only noted here, since the clip is for the children: this node's own graphics stay
      // unclipped wherever the scroll view stands among its behaviours.
      clips = true;
    } else if (dynamic_cast<const ParticleSystem*>(b.get())) {
      particles = true;
    }
  }

  // Particles go over the node's own graphics, whatever order the behaviours were added in.
  if (particles) {
    for (auto& b : node.Behaviours())
      if (auto* ps = dynamic_cast<const ParticleSystem*>(b.get()); ps && ps->IsActiveAndEnabled() && ps->AliveCount()) {
        place();
        EmitParticles(*ps, world, xf, node.tint, alpha, out);
      }
  }

  Rect inner = view;
  if (clips) {
    place();
    out.PushClip(ToRect(world));
    // Nested scroll views narrow the view step by step, so descendants are tested against the area
    // common to all of them.
    inner = Intersect(view, world);
  }
  // Children are visited even when this node's own rect is out of view, because they may lie
  // outside it.
  for (auto& child : node.Children()) Visit(*child, alpha, inner, out);
  if (clips) out.PopClip();
}

// Particle positions are offsets from the rect's centre in the node's units. With the centre at
// (200, 150) and scale 2, a particle at (10, -5) of size 6 lands at (220, 140) in a 12 by 12 box.
void SceneRenderer::EmitParticles(const ParticleSystem& ps, const Rect& world, const Transform2D& xf, Color tint,
                                  float alpha, platform::DrawList& out) {
  Vec2 centre{world.x + world.w / 2, world.y + world.h / 2};
  for (auto& p : ps.Particles()) {
    platform::Rgba color = ToRgba(ps.ColorOf(p) * tint, alpha);
    float size = ps.SizeOf(p);
    if (color.a <= 0 || size <= 0) continue;
    Vec2 at = centre + xf.scale * p.pos;
    float w = size * xf.scale.x, h = size * xf.scale.y;
    platform::RectF box{at.x - w / 2, at.y - h / 2, w, h};
    if (ps.glyph.empty()) {
      // Half the shorter side is the full radius: a 12 by 12 box gets 6, a disc, at roundness 1
      // and 3 at 0.5.
      out.FillRect(box, color, std::clamp(ps.roundness, 0.0f, 1.0f) * std::min(w, h) / 2);
      continue;
    }
    platform::TextCmd cmd;
    cmd.text = ps.glyph;
    cmd.font = ps.font;
    cmd.size = h;
    cmd.color = color;
    cmd.rect = box;
    cmd.hAlign = platform::TextHAlign::Center;
    cmd.vAlign = platform::TextVAlign::Middle;
    out.Text(std::move(cmd));
  }
}

bool SceneRenderer::Render(const Node& root) {
  next_.Clear();
  Build(root, next_);
  const Rect canvas = root.WorldRect();
  const Vec2 size{canvas.w, canvas.h};
  // An equal list is not enough to skip drawing: pictures may still be arriving or have changed
  // under the same name, and the target or canvas size may differ.
  if (valid_ && !renderer_.AwaitingImages() && !renderer_.PicturesUpdated() &&
      drawnVersion_ == renderer_.TargetVersion() && drawnCanvas_ == size && next_ == frame_)
    return false;
  renderer_.Draw(next_, canvas.w, canvas.h);
  std::swap(frame_, next_);
  valid_ = true;
  // Read after Draw, so a version change made by drawing itself does not force another draw.
  drawnVersion_ = renderer_.TargetVersion();
  drawnCanvas_ = size;
  return true;
}

void SceneRenderer::Prepare(const Node& root) {
  std::vector<std::string> keys;
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    // Skips the whole subtree as well; activity and alpha are deliberately not tested.
    if (node->PendingDestroy()) continue;
    for (auto& b : node->Behaviours())
      if (auto* img = dynamic_cast<const Image*>(b.get()); img && !img->sprite.empty()) keys.push_back(img->sprite);
    for (auto& child : node->Children()) stack.push_back(child.get());
  }
  // std::unique removes only neighbouring duplicates, so the sort must come first: b, a, b becomes
  // a, b.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  renderer_.PrepareImages(keys);
}

Vec2 SceneRenderer::MeasureText(const Text& text, float wrapWidth) {
  auto size = renderer_.MeasureText(text.font, text.fontSize, text.text, text.wrap ? wrapWidth : 0);
  return {size.w, size.h};
}

}  // namespace ADVFramework
