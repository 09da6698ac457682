// A frame is drawn only when something visible changed: each kind of change draws the next
// frame, an unchanged scene (or a change nobody can see) draws nothing, and a frame that is
// skipped leaves the last one on the target.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "framework/anim/Animator.h"
#include "framework/anim/AnimatorController.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/SdlRenderer.h"

using namespace ADVFramework;
using platform::desktop::SdlRenderer;

namespace {

// A small scene: a panel, a label, a sprite, a scrolling list, a pulsing badge (stopped) and
// an idle particle system.
struct Scene {
  // Declared before scene, so it is destroyed after the SceneRenderer that is built on it.
  std::unique_ptr<SdlRenderer> renderer;
  std::unique_ptr<SceneRenderer> scene;
  Node root{"Canvas"};
  // Needs root to be constructed first, and members are initialised in declaration order, so the
  // two must not be swapped.
  FrameLoop loop{root};
  // The raw pointers from here on point into the tree under root, which owns the nodes and their
  // behaviours. They stay valid as long as those nodes remain in the tree.
  Node* panel = nullptr;
  Image* panelImage = nullptr;
  Text* label = nullptr;
  Image* sprite = nullptr;
  ScrollView* scroll = nullptr;
  Animator* badge = nullptr;
  ParticleSystem* sparks = nullptr;
  Node* hidden = nullptr;

  Scene() {
    std::string error;
    platform::desktop::SdlRendererOptions options;
    options.assetsDir = PELLUMO_ASSETS_DIR;
    // The target is a fifth of the canvas: 750 / 5 = 150 and 1334 / 5 = 266.8, rounded up to 267.
    // One canvas unit is therefore about 0.2 of a pixel.
    renderer = SdlRenderer::CreateOffscreen(150, 267, options, &error);
    // Throwing from the constructor makes the test fail with the renderer's own message instead of
    // going on with a null pointer.
    if (!renderer) throw std::runtime_error(error);
    scene = std::make_unique<SceneRenderer>(*renderer);
    root.SetCanvasSize({750, 1334});
    loop.onLayout = [](Node& r) { LayoutSystem::Apply(r); };

    panel = Place(root, "Panel", {50, 50, 650, 300});
    panelImage = panel->AddBehaviour<Image>();
    panelImage->color = {0.9f, 0.4f, 0.3f, 1};
    label = Place(*panel, "Label", {20, 20, 600, 80})->AddBehaviour<Text>();
    label->text = "Score 10";
    label->fontSize = 48;
    sprite = Place(root, "Sprite", {50, 400, 200, 200})->AddBehaviour<Image>();
    sprite->sprite = "pixel";
    std::vector<uint8_t> png = OnePixelPng();
    if (!renderer->RegisterImage("pixel", png, &error)) throw std::runtime_error(error);

    Node* list = Place(root, "List", {300, 400, 400, 300});
    scroll = list->AddBehaviour<ScrollView>();
    // Six rows at a pitch of 150 fill the 900 exactly, and the list shows 300 of it, so the
    // content can scroll by 600 at most.
    Node* content = Place(*list, "Content", {0, 0, 400, 900});
    for (int i = 0; i < 6; ++i) {
      auto* row =
          Place(*content, ("Row" + std::to_string(i)).c_str(), {0, i * 150.0f, 400, 140})->AddBehaviour<Image>();
      // Green rises from 0.3 to 0.8 down the rows, so each row has its own colour and scrolling
      // changes what is seen.
      row->color = {0.2f, 0.3f + i * 0.1f, 0.8f, 1};
    }

    Node* badgeNode = Place(root, "Badge", {50, 800, 200, 100});
    badgeNode->AddBehaviour<Image>()->color = {1, 0.8f, 0.2f, 1};
    // Still has no tracks, so the animator alters nothing while it is in that state. Pulse takes
    // alpha from 1 to 0.4 at half a second and back to 1, then loops.
    auto controller = AnimatorController::FromJson(
        R"({"states":[{"name":"Still","clip":{"tracks":[]}},
                      {"name":"Pulse","loop":true,"clip":{"length":1,"tracks":[{"property":"alpha","keys":[[0,1],[0.5,0.4],[1,1]]}]}}]})",
        &error);
    if (!controller) throw std::runtime_error(error);
    badge = badgeNode->AddBehaviour<Animator>();
    badge->SetController(*controller);

    sparks = Place(root, "Sparks", {300, 800, 100, 100})->AddBehaviour<ParticleSystem>();
    // At the 1/60 step used by Frame, half a second is 30 frames. The bounds in the particle test
    // below depend on this number.
    sparks->lifetime = 0.5f;
    sparks->speed = {100, 100};

    hidden = Place(root, "Hidden", {50, 1000, 300, 100});
    hidden->AddBehaviour<Text>()->text = "unseen";
    hidden->SetActive(false);
  }

  // The rect is relative to the parent's top left corner: Label at (20, 20) inside Panel at (50,
  // 50) lies at (70, 70) on the canvas.
  static Node* Place(Node& parent, const char* name, Rect r) {
    Node* n = parent.CreateChild(name);
    n->rect = RectTransform::TopLeft({r.x, r.y}, {r.w, r.h});
    return n;
  }

  static std::vector<uint8_t> OnePixelPng() {
    SDL_Surface* px = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(px, nullptr, SDL_MapRGBA(px->format, 120, 120, 120, 255));
    // Far more room than a one pixel PNG takes. The stream writes straight into this buffer, so
    // the vector must not grow while rw is open.
    std::vector<uint8_t> out(4096);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    // The 0 keeps the stream open after saving, because its position is read next to learn how
    // many bytes were written. Closing it has to come after that.
    IMG_SavePNG_RW(px, rw, 0);
    out.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(px);
    return out;
  }

  // One frame of the loop, then the render check; whether it drew.
  bool Frame() {
    // The tick comes first so that layout, animation and particles have settled before Render
    // compares. The fixed step makes frame counts predictable.
    loop.Tick(1.0f / 60);
    return scene->Render(root);
  }
};

struct ChangeCase {
  // Also serves as the suffix of the generated test name, so it must be unique in the table and
  // made of letters, digits or underscores.
  const char* name;
  std::function<void(Scene&)> change;
  bool draws;
};

// GoogleTest finds this by argument type and prints the case by name; otherwise it would dump the
// raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Each entry is applied to a fresh Scene that has already gone quiet. Some are deliberately
// slight: NodeMoved shifts by one canvas unit, about 0.2 of a pixel, ImageSwapped names a picture
// that was not registered, and TextureReplaced registers the same bytes again. All three must
// still draw.
const ChangeCase kChanges[] = {
    {"Nothing", [](Scene&) {}, false},
    {"NodeMoved", [](Scene& s) { s.panel->rect.anchoredPosition.x += 1; }, true},
    {"NodeResized", [](Scene& s) { s.panel->rect.sizeDelta.y += 4; }, true},
    {"NodeDeactivated", [](Scene& s) { s.panel->SetActive(false); }, true},
    {"HiddenNodeActivated", [](Scene& s) { s.hidden->SetActive(true); }, true},
    {"TextChanged", [](Scene& s) { s.label->text = "Score 11"; }, true},
    {"FontSizeChanged", [](Scene& s) { s.label->fontSize = 50; }, true},
    {"ImageSwapped", [](Scene& s) { s.sprite->sprite = "other"; }, true},
    {"ColourChanged", [](Scene& s) { s.panelImage->color.g = 0.5f; }, true},
    {"AlphaChanged", [](Scene& s) { s.panel->alpha = 0.8f; }, true},
    {"TintChanged",
     [](Scene& s) {
       s.panel->tint = {0.5f, 0.5f, 0.5f, 1};
     },
     true},
    {"AnimatorPlays", [](Scene& s) { s.badge->Play("Pulse"); }, true},
    {"ParticlesEmitted", [](Scene& s) { s.sparks->Emit(5); }, true},
    {"Scrolled",
     [](Scene& s) {
       s.scroll->ScrollBy({0, -30});
     },
     true},
    {"CanvasResized",
     [](Scene& s) {
       // The nodes are anchored at the top left, so a wider canvas leaves their rects where they
       // were. The canvas size itself has to count as a change.
       s.root.SetCanvasSize({800, 1334});
     },
     true},
    {"TargetResized", [](Scene& s) { s.renderer->Resize(160, 284, nullptr); }, true},
    {"TextureReplaced", [](Scene& s) { s.renderer->RegisterImage("pixel", Scene::OnePixelPng(), nullptr); }, true},
    {"Invalidated", [](Scene& s) { s.scene->Invalidate(); }, true},
    // Changes nobody can see draw nothing.
    {"HiddenNodeTextChanged", [](Scene& s) { s.hidden->GetBehaviour<Text>()->text = "still unseen"; }, false},
    {"AlphaSetToItsValue", [](Scene& s) { s.panel->alpha = 1; }, false},
};

class UnchangedFrame : public ::testing::TestWithParam<ChangeCase> {};

// The second, quiet frame is what gives the last check its meaning: without it, a renderer that
// draws all the time would pass each case that expects a draw.
TEST_P(UnchangedFrame, DrawsOnlyWhenSomethingVisibleChanged) {
  const ChangeCase& c = GetParam();
  Scene s;
  EXPECT_TRUE(s.Frame()) << "the first frame is always drawn";
  EXPECT_FALSE(s.Frame()) << "an unchanged scene is not drawn again";
  c.change(s);
  EXPECT_EQ(s.Frame(), c.draws);
}

INSTANTIATE_TEST_SUITE_P(Changes, UnchangedFrame, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& tp) { return std::string(tp.param.name); });

TEST(UnchangedFrames, RunningAnimationsAndParticlesDrawEveryFrameUntilTheyStop) {
  Scene s;
  s.Frame();
  s.badge->Play("Pulse");
  // Twenty frames cover a third of a second, which is short of the key at 0.5, so alpha is still
  // falling and each frame differs from the one before.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(s.Frame()) << "pulse frame " << i;
  s.badge->Play("Still");
  // The result is left unchecked, since this frame may still have to show the change of state. The
  // next one must be quiet.
  s.Frame();
  EXPECT_FALSE(s.Frame());

  s.sparks->Emit(8);
  int drawn = 0;
  // Sixty frames are a full second, twice the sparks' lifetime, so the count takes in both the
  // moving and the still part. A drawn frame adds 1, a skipped one 0.
  for (int i = 0; i < 60; ++i) drawn += s.Frame();
  // The sparks live half a second: about 30 frames move, then the scene is still again.
  EXPECT_GE(drawn, 25);
  EXPECT_LE(drawn, 35);
  EXPECT_FALSE(s.Frame());
}

TEST(UnchangedFrames, ASkippedFrameLeavesTheLastOneOnTheTarget) {
  Scene s;
  s.Frame();
  // Taken after the first drawn frame and kept for both comparisons: equal after a skipped frame,
  // different after a drawn one.
  const platform::PixelBuffer before = s.renderer->ReadPixels();
  ASSERT_FALSE(s.Frame());
  EXPECT_EQ(s.renderer->ReadPixels().rgba, before.rgba);
  s.label->text = "Score 99";
  ASSERT_TRUE(s.Frame());
  EXPECT_NE(s.renderer->ReadPixels().rgba, before.rgba);
  const auto& cmds = s.scene->LastFrame().Commands();
  EXPECT_TRUE(std::any_of(cmds.begin(), cmds.end(), [](const platform::DrawCommand& c) {
    // get_if gives null for the other kinds of command, so the text is compared on text commands
    // alone.
    const auto* t = std::get_if<platform::TextCmd>(&c);
    return t && t->text == "Score 99";
  })) << "the last frame is the list drawn";
}

// A picture from a bundle that is still loading: the unchanged scene is drawn again each frame
// until the picture is there, then rests.
TEST(UnchangedFrames, APictureNotThereYetIsAskedForAgainUntilItArrives) {
  std::vector<uint8_t> bytes;  // empty: the bundle is still on its way
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  // Captures bytes by reference, so filling the vector later changes what the source returns
  // without touching the scene. A key outside the bundle gets nullopt, while a bundle key gets an
  // empty vector for as long as the picture is on its way.
  options.imageSource = [&](const std::string& key) -> std::optional<std::vector<uint8_t>> {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    if (key.rfind("bundle:", 0) != 0) return std::nullopt;
    return bytes;
  };
  std::string error;
  auto renderer = SdlRenderer::CreateOffscreen(150, 267, options, &error);
  ASSERT_NE(renderer, nullptr) << error;
  SceneRenderer scene(*renderer);
  Node root{"Canvas"};
  root.SetCanvasSize({750, 1334});
  Node* icon = Scene::Place(root, "Icon", {100, 100, 300, 300});
  icon->AddBehaviour<Image>()->sprite = "bundle:icons/pack_1";
  // There is no FrameLoop here to run layout, so it is applied once by hand; no node moves
  // afterwards.
  LayoutSystem::Apply(root);

  EXPECT_TRUE(scene.Render(root));
  EXPECT_TRUE(scene.Render(root)) << "the picture was not there: asked again";
  const platform::PixelBuffer without = renderer->ReadPixels();
  // No node changes here. The next render draws because the missing picture is asked for again,
  // and the one after it rests because nothing is outstanding.
  bytes = Scene::OnePixelPng();
  EXPECT_TRUE(scene.Render(root));
  EXPECT_NE(renderer->ReadPixels().rgba, without.rgba) << "the picture is drawn once it is there";
  EXPECT_FALSE(scene.Render(root));
}

// What the list's clip or the canvas hides is left out of the draw list, and comes into it as it
// scrolls in; a label whose glyphs may run into the clip is kept.
TEST(DrawListCulling, LeavesOutWhatTheClipAndTheCanvasHide) {
  Scene s;
  // The canvas is 750 wide, so a node starting at x = 800 lies wholly beyond its right edge.
  Node* off = Scene::Place(s.root, "OffCanvas", {800, 100, 100, 100});
  off->AddBehaviour<Image>()->color = {0, 0, 0, 1};
  Node* content = s.scroll->Content();
  // 310 down the content is 710 on the canvas, 10 below the end of the clip at 700 and within the
  // font size of 30.
  Text* near = Scene::Place(*content, "Near", {0, 310, 400, 40})->AddBehaviour<Text>();
  near->text = "just below";
  near->fontSize = 30;
  // Draws one frame and reads its command list. Rows are picked out by x = 300 and width 400,
  // which the other fills in the scene do not share; the off-canvas check runs on each call.
  auto rows = [&] {
    s.Frame();
    std::vector<float> ys;  // the rows drawn, by their top on the canvas
    bool offDrawn = false, nearDrawn = false;
    for (const auto& cmd : s.scene->LastFrame().Commands()) {
      if (auto* f = std::get_if<platform::FillRectCmd>(&cmd)) {
        if (f->rect.x == 300 && f->rect.w == 400) ys.push_back(f->rect.y);
        offDrawn |= f->rect.x == 800;
      }
      if (auto* t = std::get_if<platform::TextCmd>(&cmd)) nearDrawn |= t->text == "just below";
    }
    EXPECT_FALSE(offDrawn) << "a fill wholly off the canvas was drawn";
    return std::pair{ys, nearDrawn};
  };
  // The list shows 400..700 on the canvas; rows are 140 high every 150.
  auto [top, nearAtTop] = rows();
  EXPECT_EQ(top, (std::vector<float>{400, 550}));  // the third row starts where the clip ends
  EXPECT_TRUE(nearAtTop) << "10 below the clip, within its font size";
  // Moves the content up by 200. The first row now spans 200 to 340 and drops out, while the next
  // three start at 350, 500 and 650, the first and last of them partly clipped.
  s.scroll->ScrollBy({0, -200});
  auto [scrolled, nearScrolled] = rows();
  EXPECT_EQ(scrolled, (std::vector<float>{350, 500, 650}));
  EXPECT_TRUE(nearScrolled);
  // The total is now 600, the end of the range. The fourth row spans 250 to 390 and ends above the
  // clip at 400; Near spans 110 to 150, too far up for its glyphs to reach in.
  s.scroll->ScrollBy({0, -400});
  auto [bottom, nearGone] = rows();
  EXPECT_EQ(bottom, (std::vector<float>{400, 550}));  // the last two rows
  EXPECT_FALSE(nearGone) << "wholly above the clip";
}

}  // namespace
