/*
 * Flattens the tree under the root into lists of painted rectangles, texts and buttons in drawing
 * order, then measures contrast from those lists. Each text or button fill is sampled at its
 * centre, and the colour behind it is rebuilt from the paints that came earlier. The whole root is
 * collected even when only a subject is checked, since the background may belong to nodes outside
 * it. The lists hold raw node pointers, so the tree must not change during an audit.
 */
#include "framework/render/ContrastAudit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "platform/EmojiText.h"

namespace ADVFramework::Contrast {

namespace {

double Linear(float channel) {
  double c = std::clamp(static_cast<double>(channel), 0.0, 1.0);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rects that do not meet give zero width or height instead of a negative size.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Inside the rect with its corners rounded as the renderer rounds them.
bool InsideRounded(const Rect& r, float radius, Vec2 p) {
  if (!r.Contains(p)) return false;
  // Limiting the radius to half of each side also keeps the clamp bounds below in order.
  radius = std::min({radius, r.w / 2, r.h / 2});
  if (radius <= 0) return true;
  // The nearest point of the inner rect that holds the corner centres. Away from the corners it is
  // p itself, at distance 0. For a 100 by 40 rect at the origin with radius 10, p = (2,2) gives
  // (10,10), and 64 + 64 > 100 puts it outside.
  float cx = std::clamp(p.x, r.x + radius, r.x + r.w - radius);
  float cy = std::clamp(p.y, r.y + radius, r.y + r.h - radius);
  float dx = p.x - cx, dy = p.y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

bool Covers(const Rect& outer, const Rect& inner) {
  // Half a unit of tolerance, so layout rounding does not disqualify a panel that matches the
  // inner rect.
  const float slack = 0.5f;
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}

// One drawn image; its position in Scene::paints is its drawing order.
struct Paint {
  const Node* node;
  Rect rect;
  Rect clip;
  float radius;
  Color color;  // with the node's tint and world alpha
  bool picture;
};

struct Label {
  const Node* node;
  const Text* text;
  Rect rect;
  Rect clip;
  Color color;
  float size;
  // How many paints were recorded before this text; only those can lie behind it.
  size_t paintsBefore;
};

struct Scene {
  std::vector<Paint> paints;
  std::vector<Label> labels;
  std::vector<size_t> controlPaint;  // per control in `controls`: its fill's index, or npos
  std::vector<const Node*> controls;

  // Records a node's own graphics before its children's, which gives the drawing order. Alpha is
  // multiplied down the path, so an invisible node ends its whole branch.
  void Visit(const Node& node, float parentAlpha, Rect clip) {
    if (!node.ActiveInHierarchy() || node.PendingDestroy()) return;
    float alpha = parentAlpha * node.alpha;
    if (alpha <= 0) return;
    const Rect world = node.WorldRect();
    const float scale = std::min(node.WorldTransform().scale.x, node.WorldTransform().scale.y);
    bool clips = false;
    std::optional<size_t> fill;
    for (auto& b : node.Behaviours()) {
      if (!b->IsActiveAndEnabled()) continue;
      if (auto* img = dynamic_cast<const Image*>(b.get())) {
        Color c = img->color * node.tint;
        c.a *= alpha;
        if (c.a <= 0 || world.w <= 0 || world.h <= 0) continue;
        // The first flat image on the node is taken as its fill. The index is read before the
        // push, so it names the entry added next.
        if (!fill && img->sprite.empty()) fill = paints.size();
        paints.push_back({&node, world, clip, img->cornerRadius * scale, c, !img->sprite.empty()});
      } else if (auto* txt = dynamic_cast<const Text*>(b.get())) {
        Color c = txt->color * node.tint;
        c.a *= alpha;
        const float size = txt->fontSize * node.WorldTransform().scale.y;
        if (txt->text.empty() || c.a <= 0 || size <= 0 || world.w <= 0 || world.h <= 0) continue;
        labels.push_back({&node, txt, world, clip, c, size, paints.size()});
      } else if (dynamic_cast<const ScrollView*>(b.get())) {
        clips = true;
      }
    }
    if (auto* button = node.GetBehaviour<Button>(); button && button->IsActiveAndEnabled()) {
      controls.push_back(&node);
      controlPaint.push_back(fill.value_or(std::string::npos));
    }
    // Narrowed only after the node's own graphics were recorded, so a scroll view clips its
    // children but not itself.
    if (clips) clip = Intersect(clip, world);
    for (auto& child : node.Children()) Visit(*child, alpha, clip);
  }

  // What shows at `p` once the first `count` paints are drawn; nothing when a picture is there.
  // With `whole`, only what lies under the whole of that rect counts (the surface a control
  // sits on, not a shadow or halo drawn beside it).
  std::optional<Color> Behind(Vec2 p, size_t count, Color clear, const Rect* whole = nullptr) const {
    std::vector<Color> over;
    Color base = clear;
    // Runs from the topmost paint downwards and stops at the first opaque one, so a picture hidden
    // beneath an opaque panel does not make the colour unknown.
    for (size_t i = count; i-- > 0;) {
      const Paint& q = paints[i];
      if (!q.clip.Contains(p) || !InsideRounded(q.rect, q.radius, p)) continue;
      if (whole && !Covers(q.rect, *whole)) continue;
      if (q.picture) return std::nullopt;
      if (q.color.a >= 0.999f) {
        base = q.color;
        break;
      }
      over.push_back(q.color);
    }
    // `over` was filled from top to bottom, so it is blended from its end: each layer must go over
    // the result of those below it.
    for (size_t i = over.size(); i-- > 0;) base = Over(over[i], base);
    base.a = 1;
    return base;
  }
};

bool IsUnder(const Node& node, const Node& subject) {
  for (const Node* n = &node; n; n = n->Parent())
    if (n == &subject) return true;
  return false;
}

// The nearest button at or above `node`, up to `subject`, has its own switch off, or a canvas
// group above it has turned its part of the screen off.
bool InInactiveControl(const Node& node, const Node& subject) {
  // A group that is not interactable at any level up to the subject is enough, even with an
  // interactable button nearer the node. Groups above the subject are not consulted.
  for (const Node* n = &node; n; n = n->Parent()) {
    if (auto* g = n->GetBehaviour<CanvasGroup>(); g && g->IsActiveAndEnabled() && !g->interactable) return true;
    if (n == &subject) break;
  }
  for (const Node* n = &node; n; n = n->Parent()) {
    // The nearest button decides alone: an enabled button inside a disabled one counts as active.
    if (auto* b = n->GetBehaviour<Button>()) return !b->interactable;
    if (n == &subject) break;
  }
  return false;
}

std::string FirstLabel(const Node& node) {
  if (auto* t = node.GetBehaviour<Text>(); t && !t->text.empty()) return t->text;
  for (auto& c : node.Children())
    if (c->ActiveInHierarchy())
      if (auto s = FirstLabel(*c); !s.empty()) return s;
  return {};
}

}  // namespace

double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double Ratio(Color a, Color b) {
  double la = Luminance(a), lb = Luminance(b);
  // The order of the arguments does not matter. The 0.05 terms keep the divisor above zero, so
  // black against white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color Over(Color top, Color below) {
  float a = std::clamp(top.a, 0.0f, 1.0f);
  float outA = a + below.a * (1 - a);
  // Channels are not premultiplied, so each is weighted by alpha and divided by the resulting
  // alpha. White at 0.5 over opaque black gives 0.5; two fully transparent colours give 0 without
  // a division by zero.
  auto mix = [&](float t, float b) { return outA > 0 ? (t * a + b * below.a * (1 - a)) / outA : 0.0f; };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), outA};
}

std::string Hex(Color c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  // Exactly a hash sign, six digits and the terminator; the clamp in `byte` keeps each channel to
  // two digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

bool IsLarge(float size, std::string_view font) {
  // The small tolerance absorbs float rounding at the limits. At 40 units bold text is large and
  // other text is not.
  return size >= kLargeText - 1e-3f || (font == "bold" && size >= kLargeBoldText - 1e-3f);
}

// Decodes one code point at `i` and moves past it.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length; a stray continuation byte or an invalid lead counts
  // as one byte. E2 82 AC has length 3 and builds 0x2, 0x82, 0x20AC.
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  // May step past the end when the last sequence is cut short, so callers must test the index with
  // < before reading again.
  i += static_cast<size_t>(len);
  return cp;
}

// Texts drawn wholly from the colour emoji font (untinted), as the renderers pick emoji out.
bool OnlyEmoji(std::string_view s) {
  bool lastEmoji = false;
  for (size_t i = 0; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    // Peeks with a copy of the index, because how a character is drawn can depend on the one after
    // it.
    size_t after = i;
    const char32_t next = after < s.size() ? NextCodePoint(s, after) : 0;
    if (cp == ' ' || cp == '\n' || cp == '\t' || cp == platform::emoji::kTextPresentation) continue;
    // A joiner counts only after an emoji has been seen; on its own it makes the text ordinary.
    if (platform::emoji::DrawnAsEmoji(cp, next) || (lastEmoji && platform::emoji::IsJoiner(cp))) {
      lastEmoji = true;
      continue;
    }
    return false;
  }
  // Also reached by text holding only spaces, which has nothing to compare.
  return true;
}

std::string Check::Describe() const {
  std::string out = path + " \"" + label.substr(0, 40) + "\": " + (kind == Kind::Text ? "text " : "control ") +
                    Hex(fore) + (kind == Kind::Text ? " on " : " against ");
  if (unknownBack) return out + "a picture: the colour behind it is unknown";
  char buf[64];
  std::snprintf(buf, sizeof buf, " is %.2f:1, needs %.1f:1", ratio, needed);
  return out + Hex(back) + buf + (kind == Kind::Control ? " (or its words readable on both)" : "");
}

std::vector<Check> Audit(const Node& root, const Node& subject, const Options& options) {
  Scene scene;
  // Visit multiplies in the root's own alpha, so only what lies above the root is passed.
  const float parentAlpha = root.Parent() ? root.Parent()->WorldAlpha() : 1.0f;
  scene.Visit(root, parentAlpha, root.WorldRect());  // nothing shows off the canvas

  std::vector<Check> checks;
  for (const Label& l : scene.labels) {
    if (!IsUnder(*l.node, subject) || InInactiveControl(*l.node, subject) || OnlyEmoji(l.text->text)) continue;
    const Vec2 centre{l.rect.x + l.rect.w / 2, l.rect.y + l.rect.h / 2};
    if (!l.clip.Contains(centre)) continue;  // scrolled out of sight
    Check c;
    c.kind = Check::Kind::Text;
    c.path = l.node->Path();
    c.label = l.text->text;
    // Judged by the size after world scaling, not the font size set on the widget.
    c.needed = IsLarge(l.size, l.text->font) ? kLargeTextRatio : kTextRatio;
    auto back = scene.Behind(centre, l.paintsBefore, options.clear);
    if (!back) {
      c.unknownBack = true;
      c.fore = l.color;
    } else {
      c.back = *back;
      // A translucent text is compared as it appears once blended, which lowers its contrast.
      c.fore = Over(l.color, *back);
      c.ratio = Ratio(c.fore, c.back);
    }
    checks.push_back(std::move(c));
  }

  for (size_t i = 0; i < scene.controls.size(); ++i) {
    const Node& node = *scene.controls[i];
    const size_t fillAt = scene.controlPaint[i];
    if (!IsUnder(node, subject) || fillAt == std::string::npos || InInactiveControl(node, subject)) continue;
    const Paint& fill = scene.paints[fillAt];
    const Rect r = fill.rect;
    const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    if (!fill.clip.Contains(centre)) continue;
    Check c;
    c.kind = Check::Kind::Control;
    c.path = node.Path();
    c.needed = kControlRatio;
    // Passing the fill's own index as the count leaves out the fill and everything drawn later,
    // including the control's label.
    auto back = scene.Behind(centre, fillAt, options.clear, &r);
    if (!back) continue;  // on a picture: the picture is what it is seen against
    c.back = *back;
    c.fore = Over(fill.color, *back);  // a translucent fill as seen over its surface
    c.ratio = Ratio(c.fore, c.back);
    // Its first words: when they read on its fill and on its surroundings alike, the control
    // is told by them, as a text button is, and its fill is decoration.
    for (const Label& l : scene.labels) {
      if (!IsUnder(*l.node, node) || OnlyEmoji(l.text->text)) continue;
      c.label = l.text->text;
      const double needed = IsLarge(l.size, l.text->font) ? kLargeTextRatio : kTextRatio;
      // Black words on an #eeeeee fill over white: the fill's edge reaches only about 1.16:1, but
      // the words reach about 18:1 on the fill and 21:1 on white, so the control passes by its
      // label.
      c.toldByLabel = Ratio(Over(l.color, c.fore), c.fore) + 1e-9 >= needed &&
                      Ratio(Over(l.color, c.back), c.back) + 1e-9 >= needed;
      // Only the first label that is not all emoji decides; later ones are not tried.
      break;
    }
    // Reached with an empty label when no such words were found, so an emoji can still name the
    // control in the report.
    if (c.label.empty()) c.label = FirstLabel(node);
    checks.push_back(std::move(c));
  }
  return checks;
}

}  // namespace ADVFramework::Contrast
