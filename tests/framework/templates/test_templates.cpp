/*
 * Checks that JSON templates turn into working node trees, that broken ones are refused with a
 * precise message, and that "@" names take their values from a palette. The path under test runs
 * from a file in a folder, through a parsed template the library caches, to nodes built under a
 * canvas. One fixture owns that canvas, a library over the test data and a list of captured error
 * lines, and a derived fixture adds a temporary folder for palettes and templates written by the
 * test itself. The last tests in each half run over the game's own assets.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/anim/Animator.h"
#include "framework/layout/ContentSizeFitter.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/HorizontalLayoutGroup.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/Palette.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "support/TempDir.h"

using namespace ADVFramework;

namespace {

const std::string kUi = std::string(PELLUMO_TEST_DATA) + "/ui";

// Keeps the expected failures out of the test output, and lets tests see what was logged.
struct TemplateTest : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so the captured lines, the canvas and the
  // library's cache start empty and no test depends on another having run.
  TemplateTest() {
    // The line arrives as a view, so emplace_back copies it into a string that stays valid after
    // the call. The lambda holds this, which ties the sink to the fixture's lifetime.
    Logger::SetErrorSink([this](std::string_view line) { logged.emplace_back(line); });
    root.SetCanvasSize({1000, 1000});
  }
  // The sink must go before the members do: it writes to logged through this, and an error
  // reported after the fixture is gone would reach a destroyed vector.
  ~TemplateTest() override { Logger::SetErrorSink(nullptr); }
  std::vector<std::string> logged;
  Node root{"Canvas"};
  TemplateLibrary library{kUi};
};

TEST_F(TemplateTest, InstantiateBuildsTheDescribedTree) {
  std::string error;
  Node* card = library.Instantiate("card", root, &error);
  // ASSERT rather than EXPECT, because the lines below dereference the card. The streamed error
  // says why the load failed.
  ASSERT_NE(card, nullptr) << error;
  EXPECT_EQ(card->Parent(), &root);
  EXPECT_EQ(card->Name(), "Card");
  EXPECT_EQ(card->WorldRect(), (Rect{10, 20, 200, 120}));
  // Three settings that must stay apart: the node's alpha of 0.5, the node's opaque tint, and the
  // image's own colour with alpha 128/255. None is folded into another.
  EXPECT_FLOAT_EQ(card->alpha, 0.5f);
  EXPECT_EQ(card->tint, (Color{1, 128 / 255.0f, 0, 1}));
  ASSERT_NE(card->GetBehaviour<CanvasGroup>(), nullptr);
  EXPECT_FALSE(card->GetBehaviour<CanvasGroup>()->interactable);

  auto* image = card->GetBehaviour<Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite, "ui/card_bg");
  EXPECT_EQ(image->color, (Color{1, 128 / 255.0f, 0, 128 / 255.0f}));
  EXPECT_FLOAT_EQ(image->cornerRadius, 12);
  EXPECT_TRUE(image->preserveAspect);
  EXPECT_TRUE(image->raycastTarget);  // left at the widget's default

  auto* title = card->Find("Title")->GetBehaviour<Text>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Hello");
  EXPECT_EQ(title->font, "bold");
  EXPECT_FLOAT_EQ(title->fontSize, 30);
  EXPECT_EQ(title->color, (Color{0, 0.5f, 1, 1}));
  EXPECT_EQ(title->hAlign, HAlign::Center);
  EXPECT_EQ(title->vAlign, VAlign::Bottom);
  EXPECT_TRUE(title->wrap);
  // The title fills its parent, so both world rects are {10, 20, 200, 120}.
  EXPECT_EQ(card->Find("Title")->WorldRect(), card->WorldRect());

  Node* play = card->Find("Play");
  EXPECT_FALSE(play->ActiveSelf());
  EXPECT_EQ(play->rect.sizeDelta, (Vec2{80, 40}));
  EXPECT_EQ(play->rect.localScale, (Vec2{2, 2}));
  EXPECT_FALSE(play->GetBehaviour<Button>()->interactable);
  ASSERT_NE(play->GetBehaviour<Animator>(), nullptr);
  // The template leaves this node inactive, so it is switched on before the animator is asked for
  // its state.
  play->SetActive(true);
  EXPECT_TRUE(play->GetBehaviour<Animator>()->IsInState("Idle"));
}

// The card refers to the badge template twice. One reference gives a name and a position, the
// other gives neither and shows the badge's own values, so comparing the two separates what was
// overridden from what was inherited.
TEST_F(TemplateTest, AReferenceOverridesOnlyWhatItGives) {
  Node* card = library.Instantiate("card", root);
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->ChildCount(), 4u);
  Node* renamed = card->Child(2);
  Node* plain = card->Child(3);
  EXPECT_EQ(renamed->Name(), "NewBadge");
  EXPECT_EQ(plain->Name(), "Badge");
  EXPECT_EQ(renamed->rect.anchoredPosition, (Vec2{5, 6}));
  EXPECT_EQ(plain->rect.anchoredPosition, (Vec2{1, 2}));
  // The size, the image's flag and the Count child below all come from the badge, since overriding
  // the name and position must leave them as they were.
  EXPECT_EQ(renamed->rect.sizeDelta, (Vec2{24, 24}));
  EXPECT_FALSE(renamed->GetBehaviour<Image>()->raycastTarget);
  EXPECT_EQ(renamed->Find("Count")->GetBehaviour<Text>()->text, "1");
  // The overridden position is relative to the card: 10 + 5 and 20 + 6 give the corner, and the
  // size stays 24 by 24.
  EXPECT_EQ(renamed->WorldRect(), (Rect{15, 26, 24, 24}));
}

TEST_F(TemplateTest, TemplatesAreParsedOnceAndEachInstanceIsItsOwn) {
  auto first = library.Load("card");
  ASSERT_NE(first, nullptr);
  // Compares pointers, not contents: a second load must return the same parsed object.
  EXPECT_EQ(library.Load("card"), first);
  // The card's third child is a badge reference, and it points at the same cached object a direct
  // load returns, so nested templates go through the cache too.
  EXPECT_EQ(library.Load("badge"), first->root.children[2].ref);

  Node* a = library.Instantiate("badge", root);
  Node* b = library.Instantiate("badge", root);
  // Changes one instance only. If instances shared nodes or behaviours, b would read "9" as well.
  a->Find("Count")->GetBehaviour<Text>()->text = "9";
  EXPECT_EQ(b->Find("Count")->GetBehaviour<Text>()->text, "1");
}

TEST_F(TemplateTest, ComponentsAndLayoutsComeOutWorking) {
  Node* list = library.Instantiate("list", root);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Name(), "list");  // no name given: the template's
  auto* grid = list->Find("Viewport/Items/Tiles")->GetBehaviour<GridLayoutGroup>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(grid->constraintCount, 3);
  EXPECT_FLOAT_EQ(grid->padding.right, 2);
  ASSERT_NE(list->Find("Viewport/Items/Row")->GetBehaviour<HorizontalLayoutGroup>(), nullptr);

  // The rects below are results of the layout pass, so it has to run before they are read.
  LayoutSystem::Apply(root);
  Node* items = list->Find("Viewport/Items");
  // 10 + 50 + 5 + 50 + 5 + 100 + 5 + 30 + 10
  EXPECT_EQ(items->WorldRect(), (Rect{0, 0, 300, 265}));
  // The second item starts below the top padding, the first item and one gap: 10 + 50 + 5 = 65.
  EXPECT_EQ(items->Child(1)->WorldRect(), (Rect{0, 65, 300, 50}));

  auto* scroll = list->GetBehaviour<ScrollView>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->Content(), items);
  // The items are 265 high and the range is 65, which corresponds to a viewport 200 high. Nothing
  // is left to scroll sideways.
  EXPECT_EQ(scroll->ScrollRange(), (Vec2{0, 65}));
}

TEST_F(TemplateTest, EveryProblemIsReportedWithTheFileAndThePath) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;  // each must appear in the message
  };
  // A message names the file, then the path from the root node with child indices counted from
  // zero: children[2].rect.size is the size of the third child. A problem on the root has no such
  // prefix, as in text.colour. A bad reference is reported with both the place that refers and the
  // cause, and a cycle as the chain of names up to the one that repeats.
  const Case cases[] = {
      {"home", {"home.json: children[2].rect.size: expected [w,h]"}},
      {"unknown_component", {"unknown_component.json: children[0].slider: unknown key"}},
      {"unknown_field", {"unknown_field.json: text.colour: unknown key"}},
      {"wrong_type", {"wrong_type.json: button.interactable: expected true or false"}},
      {"bad_enum", {"bad_enum.json: text.hAlign: expected one of left, center, right"}},
      {"bad_color", {"bad_color.json: image.color: expected \"#rrggbb\""}},
      {"two_layouts", {"two_layouts.json: grid: a node has at most one of hlayout, vlayout, grid"}},
      {"no_name", {"no_name.json: children[0]: has no \"name\""}},
      {"not_json", {"not_json.json: not valid JSON"}},
      {"missing_ref",
       {"missing_ref.json: children[0].template: cannot use \"nowhere\"", "nowhere.json: no such template"}},
      {"ref_extra", {"ref_extra.json: children[0].children: not allowed on a template reference"}},
      {"bad_animator", {"bad_animator.json: animator: transition 0: unknown state \"Nope\""}},
      {"several",
       {"several.json: name: expected a string", "several.json: alpha: expected a number",
        "several.json: children[0].grid.constraintCount: expected a whole number"}},
      {"cycle_a", {"cycle_a.json: template reference cycle: cycle_a -> cycle_b -> cycle_a"}},
      {"self_ref", {"self_ref.json: template reference cycle: self_ref -> self_ref"}},
  };
  TemplateLibrary invalid(kUi + "/invalid");
  for (auto& c : cases) {
    std::string error;
    // Emptied for each case, because the comparison below expects this load's message and nothing
    // else.
    logged.clear();
    EXPECT_EQ(invalid.Load(c.name, &error), nullptr) << c.name;
    for (auto& fragment : c.expected) EXPECT_NE(error.find(fragment), std::string::npos) << c.name << ": " << error;
    // One load logs one entry equal to the returned error, even for "several", where three
    // problems share the message. This is checked before Instantiate, which may log again.
    EXPECT_EQ(logged, std::vector<std::string>{error}) << c.name;
    EXPECT_EQ(invalid.Instantiate(c.name, root), nullptr) << c.name;
  }
  // A refused template must not leave a half-built tree behind, so after all the cases the canvas
  // is still empty.
  EXPECT_EQ(root.ChildCount(), 0u);
  EXPECT_NE(invalid.Load("target"), nullptr);  // what the bad reference pointed at is fine
}

TEST_F(TemplateTest, ValidateNamesEveryMissingChild) {
  std::string error;
  EXPECT_TRUE(library.Validate("card", {"Title", "Play", "NewBadge/Count", "Badge/Count"}, &error)) << error;
  EXPECT_FALSE(library.Validate("card", {"Title", "Panel/Close", "NewBadge/Icon", "Play"}, &error));
  // Only the absent paths are listed, in the order they were asked for. Title and Play exist and
  // are left out.
  EXPECT_EQ(error, "card.json: missing required children: Panel/Close, NewBadge/Icon");
  // With no children required, the failure can only come from the template itself.
  EXPECT_FALSE(library.Validate("nowhere", {}, &error));
  EXPECT_NE(error.find("nowhere.json"), std::string::npos);
}

TEST_F(TemplateTest, ViewBindingCollectsAllMissingChildren) {
  Node* card = library.Instantiate("card", root);
  ViewBinding bind(*card);
  Text* title = bind.Require<Text>("Title");
  Button* play = bind.Require<Button>("Play");
  EXPECT_NE(title, nullptr);
  EXPECT_NE(play, nullptr);
  // Nothing has failed yet, so this check passes and must log nothing; the comparison of logged at
  // the end relies on that.
  EXPECT_TRUE(bind.Check());

  // The node exists but has no Button. That is reported as "component missing", while a path with
  // no node is listed bare.
  EXPECT_EQ(bind.Require<Button>("Title"), nullptr);
  EXPECT_EQ(bind.RequireChild("Panel/Close"), nullptr);
  EXPECT_NE(bind.RequireChild("NewBadge/Count"), nullptr);
  std::string error;
  EXPECT_FALSE(bind.Check(&error));
  EXPECT_EQ(error, "Card: missing Title (component missing), Panel/Close");
  // Failed requirements are gathered and logged together by Check, not one by one as they fail.
  EXPECT_EQ(logged, std::vector<std::string>{error});
}

TEST_F(TemplateTest, TheGamesOwnTemplatesLoad) {
  TemplateLibrary assets(std::string(PELLUMO_ASSETS_DIR) + "/ui");
  auto names = assets.Available();
  // Without this, an empty or misplaced folder would pass, as the loop would have nothing to
  // check.
  EXPECT_FALSE(names.empty());
  for (auto& name : names) {
    std::string error;
    EXPECT_NE(assets.Instantiate(name, root, &error), nullptr) << error;
  }
}

// --- the palette ---

// A ui folder with a style folder beside it, as assets/ui and assets/style.
struct PaletteTest : TemplateTest {
  // The folder is ready here although dir is declared last: members are constructed before the
  // constructor's body runs.
  PaletteTest() { std::filesystem::create_directories(dir.Path() / "ui"); }
  void WritePalette(const std::string& text) {
    std::filesystem::create_directories(dir.Path() / "style");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // library reads it.
    std::ofstream(dir.Path() / "style" / "palette.json") << text;
  }
  void WriteTemplate(const std::string& name, const std::string& text) {
    std::ofstream(dir.Path() / "ui" / (name + ".json")) << text;
  }
  // Built from the same folder the libraries are given, because the expected messages quote this
  // path in full.
  std::string PalettePath() const { return (dir.Path() / "style" / "palette.json").string(); }
  testsupport::TempDir dir;
};

// Size names sit under a font but are used without it, as in "@title", which is why one name may
// not appear under two fonts.
const char* const kPalette = R"({
  "about": "for the tests", "canvas": [750, 1334],
  "colors": { "accent": "#3dc47e", "veil": "#00000099" },
  "fonts": { "default": { "font": "default", "sizes": { "body": 30 } },
             "heading": { "font": "bold", "sizes": { "title": 56 } } },
  "looks": { "ignored": { "color": "accent" } } })";

// The same card twice: once by palette names, once with the values written out.
std::string Card(const char* accent, const char* veil, const char* font, const char* size) {
  // Colours get their quotes here, while font and size are inserted as passed. The caller
  // therefore quotes "@title" but can pass 56 bare, as a JSON number.
  std::string a = std::string("\"") + accent + "\"", v = std::string("\"") + veil + "\"";
  return R"({ "name": "Card", "tint": )" + v + R"(, "image": { "color": )" + a + R"( },
    "children": [ { "name": "Title", "text": { "text": "Hi", "font": )" +
         font + R"(, "fontSize": )" + size + R"(, "color": )" + a + R"( } },
                  { "name": "Fx", "particles": { "startColor": )" +
         a + R"(, "endColor": )" + v + " } } ] }";
}

TEST_F(PaletteTest, NamesTakeThePalettesValues) {
  WritePalette(kPalette);
  WriteTemplate("named", Card("@accent", "@veil", "\"@heading\"", "\"@title\""));
  WriteTemplate("literal", Card("#3dc47e", "#00000099", "\"bold\"", "56"));
  TemplateLibrary lib(dir.Path() / "ui");
  std::string error;
  Node* named = lib.Instantiate("named", root, &error);
  ASSERT_NE(named, nullptr) << error;
  Node* literal = lib.Instantiate("literal", root, &error);
  ASSERT_NE(literal, nullptr) << error;

  // The palette's hex pairs by hand: 3d, c4 and 7e are 61, 196 and 126, and a missing fourth pair
  // means alpha 1. The veil's 99 is 153. Checking both cards against these values also catches an
  // error the two would share.
  const Color accent{61 / 255.0f, 196 / 255.0f, 126 / 255.0f, 1}, veil{0, 0, 0, 153 / 255.0f};
  for (Node* card : {named, literal}) {
    EXPECT_EQ(card->tint, veil);
    EXPECT_EQ(card->GetBehaviour<Image>()->color, accent);
    auto* title = card->Find("Title")->GetBehaviour<Text>();
    EXPECT_EQ(title->color, accent);
    EXPECT_EQ(title->font, "bold");
    EXPECT_FLOAT_EQ(title->fontSize, 56);
    auto* fx = card->Find("Fx")->GetBehaviour<ParticleSystem>();
    EXPECT_EQ(fx->startColor, accent);
    EXPECT_EQ(fx->endColor, veil);
  }
}

TEST_F(PaletteTest, AnUnknownNameOrAMissingPaletteIsALoadError) {
  struct Case {
    const char* name;
    const char* palette;  // nullptr: no palette file
    const char* node;     // the template's first child
    std::string expected;
  };
  const std::string at = "t.json: children[0].";
  // Names are looked up by kind, so "@accent" is a colour but not a font size. Faults inside the
  // palette file are reported with its path and the key in it.
  const Case cases[] = {
      {"unknown colour", kPalette, R"({ "name": "A", "image": { "color": "@acent" } })",
       at + "image.color: \"@acent\" is not a colour in " + PalettePath()},
      {"unknown size", kPalette, R"({ "name": "A", "text": { "fontSize": "@huge" } })",
       at + "text.fontSize: \"@huge\" is not a font size in " + PalettePath()},
      {"unknown font", kPalette, R"({ "name": "A", "text": { "font": "@italic" } })",
       at + "text.font: \"@italic\" is not a font preset in " + PalettePath()},
      {"a colour is not a size", kPalette, R"({ "name": "A", "text": { "fontSize": "@accent" } })",
       at + "text.fontSize: \"@accent\" is not a font size"},
      {"size of the wrong type", kPalette, R"({ "name": "A", "text": { "fontSize": true } })",
       at + "text.fontSize: expected a number or \"@name\""},
      {"no palette file", nullptr, R"({ "name": "A", "tint": "@accent" })",
       at + "tint: \"@accent\" needs the palette: " + PalettePath() + ": cannot be read"},
      {"palette colour not hex", R"({ "colors": { "accent": "green" } })", R"({ "name": "A", "tint": "@accent" })",
       at + "tint: \"@accent\" needs the palette: " + PalettePath() + ": colors.accent: expected \"#rrggbb\""},
      {"palette size name twice",
       R"({ "fonts": { "a": { "font": "default", "sizes": { "body": 30 } }, "b": { "font": "bold", "sizes": { "body": 40 } } } })",
       R"({ "name": "A", "text": { "fontSize": "@body" } })",
       PalettePath() + ": fonts.b.sizes.body: the size name \"body\" is already in fonts.a"},
  };
  for (auto& c : cases) {
    // The previous case's palette must go first, or the case without one would find it.
    std::filesystem::remove_all(dir.Path() / "style");
    if (c.palette) WritePalette(c.palette);
    WriteTemplate("t", std::string(R"({ "name": "T", "children": [ )") + c.node + " ] }");
    // A new library for each case, since a library keeps what it has read and t.json and the
    // palette change every time.
    TemplateLibrary lib(dir.Path() / "ui");
    std::string error;
    EXPECT_EQ(lib.Load("t", &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
  }

  // Without "@", no palette is needed.
  std::filesystem::remove_all(dir.Path() / "style");
  WriteTemplate("plain", R"({ "name": "P", "image": { "color": "#3dc47e" } })");
  TemplateLibrary lib(dir.Path() / "ui");
  std::string error;
  EXPECT_NE(lib.Load("plain", &error), nullptr) << error;
}

TEST_F(PaletteTest, ThePaletteIsReadOncePerLibraryUntilTheCacheIsCleared) {
  WritePalette(R"({ "colors": { "accent": "#ff0000" } })");
  WriteTemplate("a", R"({ "name": "A", "image": { "color": "@accent" } })");
  WriteTemplate("b", R"({ "name": "B", "image": { "color": "@accent" } })");
  TemplateLibrary lib(dir.Path() / "ui");
  auto colourOf = [&](const char* name) { return lib.Instantiate(name, root)->GetBehaviour<Image>()->color; };
  EXPECT_EQ(colourOf("a"), (Color{1, 0, 0, 1}));
  WritePalette(R"({ "colors": { "accent": "#0000ff" } })");
  // "b" is parsed for the first time here, after the file turned blue, and still comes out red. So
  // the palette itself is cached, not just the templates.
  EXPECT_EQ(colourOf("b"), (Color{1, 0, 0, 1}));  // the palette as first read
  lib.ClearCache();
  EXPECT_EQ(colourOf("b"), (Color{0, 0, 1, 1}));
}

// The shipped templates name the kit's colours instead of repeating them, so the palette alone
// restyles the game.
TEST(ShippedTemplates, WriteNoPaletteColourAsALiteral) {
  std::string error;
  auto palette = Palette::Load(std::string(PELLUMO_ASSETS_DIR) + "/style/palette.json", &error);
  ASSERT_NE(palette, nullptr) << error;
  // Matches a whole quoted string of six or eight hex digits. The first group drops the quotes but
  // keeps the "#" that the parser is given.
  const std::regex hex("\"(#[0-9a-fA-F]{6}([0-9a-fA-F]{2})?)\"");
  TemplateLibrary assets(std::string(PELLUMO_ASSETS_DIR) + "/ui");
  for (auto& name : assets.Available()) {
    std::ifstream in(assets.Folder() / (name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    // The iterator and its matches point into this string, so it needs a name and must outlive the
    // loop.
    std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), hex), end; it != end; ++it) {
      Color c = *Palette::ParseHex((*it)[1].str());
      // Compares parsed colours, not spelling: a literal ending in ff equals the same palette
      // colour written without alpha, while one with a different alpha does not match.
      for (auto& [entry, value] : palette->colors)
        EXPECT_NE(c, value) << name << ".json writes " << (*it)[1] << " instead of \"@" << entry << "\"";
    }
  }
}

}  // namespace
