#include "framework/render/SceneRenderer.h"

#include <algorithm>

#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"

namespace ADVFramework {

namespace {

platform::RectF ToRect(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

platform::Rgba ToRgba(const Color& c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

platform::TextHAlign ToH(HAlign a) {
  switch (a) {
    case HAlign::Center: return platform::TextHAlign::Center;
    case HAlign::Right: return platform::TextHAlign::Right;
    default: return platform::TextHAlign::Left;
  }
}

platform::TextVAlign ToV(VAlign a) {
  switch (a) {
    case VAlign::Middle: return platform::TextVAlign::Middle;
    case VAlign::Bottom: return platform::TextVAlign::Bottom;
    default: return platform::TextVAlign::Top;
  }
}

}  // namespace

void SceneRenderer::Build(const Node& root, platform::DrawList& out) {
  if (!root.ActiveInHierarchy()) return;
  float above = root.Parent() ? root.Parent()->WorldAlpha() : 1.0f;
  Visit(root, above, out);
}

void SceneRenderer::Visit(const Node& node, float parentAlpha, platform::DrawList& out) {
  if (!node.ActiveInHierarchy() || node.PendingDestroy()) return;
  float alpha = parentAlpha * node.alpha;
  // Alpha only multiplies down the tree, so nothing below a transparent node can show.
  if (alpha <= 0) return;

  bool clips = false;
  Rect world{};
  Transform2D xf{};
  bool placed = false;
  auto place = [&] {
    if (!placed) world = node.WorldRect(), xf = node.WorldTransform(), placed = true;
  };

  for (auto& b : node.Behaviours()) {
    if (!b->IsActiveAndEnabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(b.get())) {
      platform::Rgba color = ToRgba(img->color * node.tint, alpha);
      if (color.a <= 0) continue;
      place();
      float radius = img->cornerRadius * std::min(xf.scale.x, xf.scale.y);
      if (img->sprite.empty()) {
        out.FillRect(ToRect(world), color, radius);
        continue;
      }
      Vec2 spriteSize{};
      int w = 0, h = 0;
      if (img->preserveAspect && renderer_.TextureSize(img->sprite, &w, &h))
        spriteSize = {static_cast<float>(w), static_cast<float>(h)};
      out.Image(img->sprite, ToRect(img->DrawRect(world, spriteSize)), color, radius);
    } else if (auto* txt = dynamic_cast<const Text*>(b.get())) {
      platform::Rgba color = ToRgba(txt->color * node.tint, alpha);
      if (txt->text.empty() || color.a <= 0) continue;
      place();
      platform::TextCmd cmd;
      cmd.text = txt->text;
      cmd.font = txt->font;
      cmd.size = txt->fontSize * xf.scale.y;
      cmd.color = color;
      cmd.rect = ToRect(world);
      cmd.hAlign = ToH(txt->hAlign);
      cmd.vAlign = ToV(txt->vAlign);
      cmd.wrap = txt->wrap;
      out.Text(std::move(cmd));
    } else if (dynamic_cast<const ScrollView*>(b.get())) {
      clips = true;
    }
  }

  if (clips) {
    place();
    out.PushClip(ToRect(world));
  }
  for (auto& child : node.Children()) Visit(*child, alpha, out);
  if (clips) out.PopClip();
}

void SceneRenderer::Render(const Node& root) {
  frame_.Clear();
  Build(root, frame_);
  Rect canvas = root.WorldRect();
  renderer_.Draw(frame_, canvas.w, canvas.h);
}

Vec2 SceneRenderer::MeasureText(const Text& text, float wrapWidth) {
  auto size = renderer_.MeasureText(text.font, text.fontSize, text.text, text.wrap ? wrapWidth : 0);
  return {size.w, size.h};
}

}  // namespace ADVFramework
