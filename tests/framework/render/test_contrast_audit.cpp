// The contrast audit: WCAG's ratio, blending as the renderer blends, and what it sees in a
// small scene.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/render/ContrastAudit.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;
namespace C = ADVFramework::Contrast;

namespace {

Color Rgb(uint32_t hex, float a = 1) {
  return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, a};
}

TEST(ContrastMath, RatiosBlendsAndLargeText) {
  struct Pair {
    uint32_t a, b;
    double ratio;
  };
  // WCAG's own end points and figures anyone can check with a contrast checker.
  for (const Pair& p :
       {Pair{0xffffff, 0x000000, 21.0}, Pair{0x777777, 0x777777, 1.0}, Pair{0xffffff, 0x767676, 4.54},
        Pair{0xffffff, 0x3dc47e, 2.24}, Pair{0xffffff, 0xff7a59, 2.57}, Pair{0x2e3350, 0xfff3dc, 11.20}}) {
    EXPECT_NEAR(C::Ratio(Rgb(p.a), Rgb(p.b)), p.ratio, 0.01) << C::Hex(Rgb(p.a)) << " on " << C::Hex(Rgb(p.b));
    EXPECT_NEAR(C::Ratio(Rgb(p.b), Rgb(p.a)), p.ratio, 0.01);  // either way round
  }
  EXPECT_EQ(C::Hex(C::Over(Rgb(0x000000, 0.6f), Rgb(0xffffff))), "#666666");
  EXPECT_EQ(C::Hex(C::Over(Rgb(0xff0000, 0), Rgb(0x00ff00))), "#00ff00");

  struct Size {
    float size;
    const char* font;
    bool large;
  };
  for (const Size& s : {Size{47.9f, "default", false}, Size{48, "default", true}, Size{37, "bold", false},
                        Size{37.34f, "bold", true}, Size{40, "default", false}, Size{30, "bold", false}})
    EXPECT_EQ(C::IsLarge(s.size, s.font), s.large) << s.size << " " << s.font;

  EXPECT_TRUE(C::OnlyEmoji("\xF0\x9F\x90\xB1"));                       // a cat
  EXPECT_TRUE(C::OnlyEmoji("\xE2\x9D\xA4\xEF\xB8\x8F \xE2\xAD\x90"));  // a heart with its selector, a star
  EXPECT_FALSE(C::OnlyEmoji("\xF0\x9F\x93\x85 Daily mission"));
  EXPECT_FALSE(C::OnlyEmoji("x"));
  // Symbols drawn by the text font in the text's colour are checked like letters.
  EXPECT_FALSE(C::OnlyEmoji("\u2714"));        // a check mark
  EXPECT_FALSE(C::OnlyEmoji("\u2715"));        // a close cross
  EXPECT_FALSE(C::OnlyEmoji("\u2B50\uFE0E"));  // a star asked for as text
  EXPECT_TRUE(C::OnlyEmoji("\u2714\uFE0F"));   // the check asked for as emoji
  EXPECT_TRUE(C::OnlyEmoji("\u2728"));         // sparkles, emoji by default
}

// A small scene with one of each thing the audit must see through: translucent layers,
// tint, node alpha, a picture, a scroll view's clip, an inactive button, a rounded corner,
// text buttons and a key's shadow.
class AuditScene : public ::testing::Test {
 protected:
  AuditScene() { root.SetCanvasSize({750, 1334}); }
  Node* Panel(Node& parent, const std::string& name, Rect r, Color c, float radius = 0) {
    Node* n = parent.CreateChild(name);
    n->rect.anchorMin = n->rect.anchorMax = n->rect.pivot = {0, 0};
    n->rect.anchoredPosition = {r.x, r.y};
    n->rect.sizeDelta = {r.w, r.h};
    auto* img = n->AddBehaviour<Image>();
    img->color = c;
    img->cornerRadius = radius;
    return n;
  }
  Text* Label(Node& parent, const std::string& text, Color c, float size = 30, std::string font = "default") {
    Node* n = parent.CreateChild("Label");
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {1, 1};
    n->rect.sizeDelta = {0, 0};
    auto* t = n->AddBehaviour<Text>();
    t->text = text;
    t->color = c;
    t->fontSize = size;
    t->font = std::move(font);
    return t;
  }
  std::map<std::string, C::Check> Run() {
    std::map<std::string, C::Check> out;
    for (auto& c : C::Audit(root, root)) out[c.path] = c;
    return out;
  }
  Node root{"Canvas"};
};

TEST_F(AuditScene, SeesTheColoursTheRendererDraws) {
  Node* page = Panel(root, "Page", {0, 0, 750, 1334}, Rgb(0xffffff));
  // Grey text over a half-black veil over white: both blend to what shows.
  Node* veil = Panel(*page, "Veil", {0, 0, 750, 200}, Rgb(0x000000, 0.5f));
  Label(*veil, "veiled", Rgb(0x777777));
  // Black text on a white card that a tint turns red.
  Node* tinted = Panel(*page, "Tinted", {0, 200, 300, 100}, Rgb(0xffffff));
  tinted->tint = Rgb(0xcc0000);
  Label(*tinted, "tinted", Rgb(0x000000));
  // Dark text faded to 30 % on white.
  Node* faded = Panel(*page, "Faded", {300, 200, 300, 100}, Rgb(0xffffff));
  Label(*faded, "faded", Rgb(0x000000))->GetNode().alpha = 0.3f;
  // Text on a picture: nothing to compare with.
  Node* photo = Panel(*page, "Photo", {0, 300, 300, 100}, Rgb(0xffffff));
  photo->GetBehaviour<Image>()->sprite = "pictures/cat";
  Label(*photo, "on a photo", Rgb(0xffffff));
  // Large bold white on green: 3:1 is enough for a big button.
  Node* go = Panel(*page, "Go", {300, 300, 300, 100}, Rgb(0x2e8a57), 48);
  go->AddBehaviour<Button>();
  Label(*go, "Go", Rgb(0xffffff), 40, "bold");
  // A switched-off button's grey on grey is left out; so is text scrolled out of sight.
  Node* off = Panel(*page, "Off", {0, 400, 300, 100}, Rgb(0xc9ced6));
  off->AddBehaviour<Button>()->interactable = false;
  Label(*off, "off", Rgb(0x8a909a));
  Node* list = Panel(*page, "List", {300, 400, 300, 100}, Rgb(0xffffff));
  list->AddBehaviour<ScrollView>();
  Node* far = Panel(*list, "Far", {0, 500, 300, 100}, Rgb(0xffffff));
  Label(*far, "scrolled away", Rgb(0xeeeeee));
  // A pale button on a pale page has no edge to see; a circle's corner shows the page.
  Node* pale = Panel(*page, "Pale", {0, 600, 300, 100}, Rgb(0xeeeeee), 20);
  pale->AddBehaviour<Button>();
  Node* dot = Panel(*page, "Dot", {300, 600, 100, 100}, Rgb(0x000000), 50);
  Node* corner = dot->CreateChild("Corner");
  corner->rect.anchorMin = corner->rect.anchorMax = corner->rect.pivot = {0, 0};
  corner->rect.sizeDelta = {10, 10};
  corner->AddBehaviour<Text>()->text = "c";
  corner->GetBehaviour<Text>()->color = Rgb(0xffffff);

  // A pale pill whose words read on it and around it is a text button; with only an emoji
  // it has nothing but its edge to be seen by.
  Node* quiet = Panel(*page, "Quiet", {0, 700, 300, 100}, Rgb(0xeeeeee), 20);
  quiet->AddBehaviour<Button>();
  Label(*quiet, "Later", Rgb(0x2e3350));
  Node* icon = Panel(*page, "Icon", {300, 700, 300, 100}, Rgb(0xeeeeee), 20);
  icon->AddBehaviour<Button>();
  Label(*icon, "\xF0\x9F\x92\xA1", Rgb(0xffffff));
  // A key's own shadow beside it is not what it is seen against: the page is.
  Panel(*page, "Shadow", {0, 906, 300, 100}, Rgb(0x3559b8), 20);
  Node* key = Panel(*page, "Key", {0, 900, 300, 100}, Rgb(0x5b8def), 20);
  key->AddBehaviour<Button>();
  Label(*key, "K", Rgb(0xffffff), 52, "bold");

  auto got = Run();
  struct Want {
    const char* path;
    const char* fore;
    const char* back;
    double ratio;
    bool passes;
  };
  const Want wants[] = {
      {"Page/Veil/Label", "#777777", "#808080", 1.13, false},  {"Page/Tinted/Label", "#000000", "#cc0000", 3.57, false},
      {"Page/Faded/Label", "#b3b3b3", "#ffffff", 2.10, false}, {"Page/Go/Label", "#ffffff", "#2e8a57", 4.30, true},
      {"Page/Go", "#2e8a57", "#ffffff", 4.30, true},           {"Page/Pale", "#eeeeee", "#ffffff", 1.16, false},
      {"Page/Dot/Corner", "#ffffff", "#ffffff", 1.0, false},   {"Page/Quiet", "#eeeeee", "#ffffff", 1.16, true},
      {"Page/Quiet/Label", "#2e3350", "#eeeeee", 10.61, true}, {"Page/Icon", "#eeeeee", "#ffffff", 1.16, false},
      {"Page/Key", "#5b8def", "#ffffff", 3.23, true},          {"Page/Key/Label", "#ffffff", "#5b8def", 3.23, true},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.path);
    ASSERT_TRUE(got.count(w.path));
    const C::Check& c = got[w.path];
    EXPECT_EQ(C::Hex(c.fore), w.fore);
    EXPECT_EQ(C::Hex(c.back), w.back);
    EXPECT_NEAR(c.ratio, w.ratio, 0.015);
    EXPECT_EQ(c.Passes(), w.passes) << c.Describe();
  }
  ASSERT_TRUE(got.count("Page/Photo/Label"));
  EXPECT_TRUE(got["Page/Photo/Label"].unknownBack);
  EXPECT_FALSE(got["Page/Photo/Label"].Passes());
  EXPECT_NE(got["Page/Photo/Label"].Describe().find("a picture"), std::string::npos);
  for (const char* left : {"Page/Off", "Page/Off/Label", "Page/List/Far/Label"}) EXPECT_FALSE(got.count(left)) << left;
  EXPECT_EQ(got["Page/Tinted/Label"].Describe(),
            "Page/Tinted/Label \"tinted\": text #000000 on #cc0000 is 3.57:1, needs 4.5:1");
  EXPECT_EQ(got["Page/Icon"].Describe(),
            "Page/Icon \"\xF0\x9F\x92\xA1\": control #eeeeee against #ffffff is 1.16:1, needs 3.0:1 (or its words "
            "readable on both)");
  EXPECT_EQ(got.size(), std::size(wants) + 1);
}

}  // namespace
