// The pictures of the views, handed to the renderer ahead as the window does: on the sample
// content, the sticker book opened from Home decodes none of its pictures in its own frames, as
// they were decoded on the renderer's workers while Home stood.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <variant>

#include "GameHost.h"
#include "core/GameState.h"
#include "core/Main.h"
#include "framework/render/SceneRenderer.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/ContentFixture.h"

using contenttest::ContentDelivery;

namespace {

// An offscreen renderer on the game's pictures, drawn after each frame as the window draws.
struct Drawn {
  explicit Drawn(pellumo::app::GameHost& h) : host(h) {
    platform::desktop::SdlRendererOptions o;
    o.assetsDir = ADVFramework::AppManager::Platform().assetsDir;
    o.imageSource = [&h](const std::string& key) { return h.GetMain().assetManager.SpriteForKey(key); };
    std::string error;
    renderer = platform::desktop::SdlRenderer::CreateOffscreen(375, 667, o, &error);
    EXPECT_NE(renderer, nullptr) << error;
    scene = std::make_unique<ADVFramework::SceneRenderer>(*renderer);
  }
  // `n` frames; the views' pictures handed ahead when `prepare` says so.
  void Frames(int n, bool prepare) {
    for (int i = 0; i < n; ++i) {
      host.Frame();
      pellumo::app::HandGameImages(*renderer, &had);
      if (prepare) host.PrepareViewPictures(*scene, prepared);
      scene->Render(host.Root());
    }
  }
  // The bundle pictures the last frame drew.
  std::set<std::string> BundlePictures() const {
    std::set<std::string> keys;
    for (const auto& cmd : scene->LastFrame().Commands())
      if (const auto* im = std::get_if<platform::ImageCmd>(&cmd); im && im->texture.rfind("bundle:", 0) == 0)
        keys.insert(im->texture);
    return keys;
  }

  pellumo::app::GameHost& host;
  std::unique_ptr<platform::desktop::SdlRenderer> renderer;
  std::unique_ptr<ADVFramework::SceneRenderer> scene;
  std::set<std::string> had;
  pellumo::app::PreparedPictures prepared;
};

}  // namespace

TEST_F(ContentDelivery, TheStickerBookOpensWithItsPicturesDecodedAhead) {
  for (const bool prepare : {true, false}) {
    SCOPED_TRACE(prepare ? "prepared" : "not prepared");
    auto g = Game();
    ASSERT_TRUE(g->BootToGame());
    Drawn d(*g->host);
    ASSERT_NE(d.renderer, nullptr);
    d.Frames(120, prepare);  // Home, its entrance over
    d.renderer->WaitForPrepared();
    const std::set<std::string> home = d.BundlePictures();
    const uint64_t atDraw = d.renderer->Decodes().atDraw;
    if (prepare) {
      EXPECT_EQ(atDraw, 0u) << "Home's own pictures were handed ahead too";
    }

    g->main().gameStateManager.ChangeState(GameState::StickerBook);
    d.Frames(60, /*prepare=*/false);  // nothing handed while the book opens
    ASSERT_EQ(g->main().gameStateManager.currentState, GameState::StickerBook);
    std::set<std::string> fresh;
    for (const std::string& key : d.BundlePictures())
      if (!home.count(key)) fresh.insert(key);
    ASSERT_FALSE(fresh.empty()) << "the book shows pictures Home does not";
    if (prepare) {
      EXPECT_EQ(d.renderer->Decodes().atDraw, atDraw);
    } else {
      EXPECT_GE(d.renderer->Decodes().atDraw - atDraw, fresh.size());  // what this test would catch
    }
  }
}
