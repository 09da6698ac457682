#pragma once
// A parsed, validated view template: the description of a node tree that
// TemplateLibrary::Instantiate builds. Each node keeps only what its file said, so a
// reference to another template can override just the fields it gives.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Node;
struct ViewTemplate;

struct RectFields {
  std::optional<Vec2> anchorMin, anchorMax, pivot, pos, size, scale;
  void ApplyTo(RectTransform& rect) const {
    if (anchorMin) rect.anchorMin = *anchorMin;
    if (anchorMax) rect.anchorMax = *anchorMax;
    if (pivot) rect.pivot = *pivot;
    if (pos) rect.anchoredPosition = *pos;
    if (size) rect.sizeDelta = *size;
    if (scale) rect.localScale = *scale;
  }
};

struct TemplateNode {
  std::string name;  // empty on a reference that keeps the referenced root's name
  std::optional<bool> active;
  RectFields rect;
  std::optional<float> alpha;
  std::optional<Color> tint;
  // Each adds one component to the node and sets it up.
  std::vector<std::function<void(Node&)>> components;
  std::vector<TemplateNode> children;
  std::shared_ptr<const ViewTemplate> ref;  // set when this node is another template

  const std::string& EffectiveName() const;
  bool EffectiveActive() const;
  // A descendant by a '/'-separated path of names, looking into referenced templates.
  const TemplateNode* Find(std::string_view path) const;
};

struct ViewTemplate {
  std::string name;  // the file's stem
  std::string file;  // the file's name, for messages
  TemplateNode root;
};

inline const std::string& TemplateNode::EffectiveName() const {
  return name.empty() && ref ? ref->root.EffectiveName() : name;
}

inline bool TemplateNode::EffectiveActive() const {
  if (active) return *active;
  return ref ? ref->root.EffectiveActive() : true;
}

inline const TemplateNode* TemplateNode::Find(std::string_view path) const {
  const TemplateNode* n = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const TemplateNode* body = n;  // a reference's children are its template's
    while (body->ref) body = &body->ref->root;
    const TemplateNode* next = nullptr;
    for (auto& c : body->children)
      if (c.EffectiveName() == part) {
        next = &c;
        break;
      }
    if (!next) return nullptr;
    n = next;
  }
  return n;
}

}  // namespace ADVFramework
