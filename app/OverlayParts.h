#pragma once
// Small builders the devkit overlays (test ads, test social dialogs) draw their nodes with.
#include <string>

#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

namespace pellumo::app::overlay {

constexpr ADVFramework::Color Hex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

// Anchored at `anchor` of the parent, its `pivot` at `pos` from there.
inline ADVFramework::RectTransform At(ADVFramework::Vec2 anchor, ADVFramework::Vec2 pivot, ADVFramework::Vec2 pos,
                                      ADVFramework::Vec2 size) {
  return {anchor, anchor, pivot, pos, size, {1, 1}};
}
// A band across the parent's width, `top` from its top edge.
inline ADVFramework::RectTransform Band(float top, float height, float margin = 0) {
  return {{0, 0}, {1, 0}, {0, 0}, {margin, top}, {-2 * margin, height}, {1, 1}};
}
// A band across the parent's width, `bottom` up from its bottom edge.
inline ADVFramework::RectTransform BandFromBottom(float bottom, float height, float margin = 0) {
  return {{0, 1}, {1, 1}, {0, 1}, {margin, -bottom}, {-2 * margin, height}, {1, 1}};
}

inline ADVFramework::Image* AddPanel(ADVFramework::Node& node, ADVFramework::Color color, float radius = 0,
                                     bool catchesTaps = false) {
  auto* image = node.AddBehaviour<ADVFramework::Image>();
  image->color = color;
  image->cornerRadius = radius;
  image->raycastTarget = catchesTaps;
  return image;
}

inline ADVFramework::Node* Panel(ADVFramework::Node& parent, const std::string& name,
                                 const ADVFramework::RectTransform& rect, ADVFramework::Color color, float radius = 0,
                                 bool catchesTaps = false) {
  ADVFramework::Node* node = parent.CreateChild(name);
  node->rect = rect;
  AddPanel(*node, color, radius, catchesTaps);
  return node;
}

inline ADVFramework::Text* Label(ADVFramework::Node& parent, const std::string& name,
                                 const ADVFramework::RectTransform& rect, const std::string& text, float size,
                                 ADVFramework::Color color, const char* font = "default",
                                 ADVFramework::HAlign h = ADVFramework::HAlign::Center, bool wrap = false) {
  ADVFramework::Node* node = parent.CreateChild(name);
  node->rect = rect;
  auto* label = node->AddBehaviour<ADVFramework::Text>();
  label->text = text;
  label->fontSize = size;
  label->color = color;
  label->font = font;
  label->hAlign = h;
  label->vAlign = ADVFramework::VAlign::Middle;
  label->wrap = wrap;
  return label;
}

}  // namespace pellumo::app::overlay
