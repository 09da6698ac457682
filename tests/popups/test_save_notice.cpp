// The line that says saves are not reaching the disk (or that the saved game was set aside) fits
// its band in every language, at the pixel sizes phones draw it at: no word of it cut.
#include <gtest/gtest.h>

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/FirstScene.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/render/LayoutAudit.h"
#include "platform/Screen.h"
#include "platform/desktop/SdlRenderer.h"
#include "popups/SaveNotice.h"
#include "support/GameHarness.h"

using namespace ADVFramework;

class SaveNoticeText : public ::testing::TestWithParam<platform::ScreenSize> {};

TEST_P(SaveNoticeText, EveryMessageFitsInEveryLanguage) {
  const platform::ScreenSize screen = GetParam();
  testsupport::GameHarness g(
      [&](pellumo::app::HostOptions& o) { o.screenWidth = screen.width, o.screenHeight = screen.height; });
  ASSERT_TRUE(g.BootToGame());
  std::string error;
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = PELLUMO_ASSETS_DIR;
  // Text is measured at the pixel size the screen draws it at: its lines break differently.
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(screen.width, screen.height, ro, &error);
  ASSERT_NE(renderer, nullptr) << error;
  const platform::CanvasSize canvas = platform::CanvasFor(screen);
  renderer->Draw(platform::DrawList{}, canvas.width, canvas.height);
  const LayoutAudit::Measure measure = [&](const std::string& font, float size, const std::string& text, float wrap) {
    const platform::TextSize s = renderer->MeasureText(font, size, text, wrap);
    return Vec2{s.w, s.h};
  };
  SaveNotice& notice = *g.host->Scene().saveNotice;
  for (auto lang : {Copy::LangSupport::ENG, Copy::LangSupport::IDN}) {
    ADV::Copy().ChangeLanguage(lang);
    for (const char* key :
         {"STR_SAVE_DISK_FULL", "STR_SAVE_READ_ONLY", "STR_SAVE_FAILED", "STR_SAVE_LOCKED", SaveNotice::kSetAsideKey}) {
      SCOPED_TRACE(std::string(key) + (lang == Copy::LangSupport::IDN ? " IDN" : " ENG"));
      EXPECT_NE(ADV::Copy().GetCopy(key), key) << "no text for the key";
      notice.Show(key);
      LayoutSystem::Apply(g.host->Root());
      for (const LayoutAudit::Problem& p : LayoutAudit::Audit(g.host->Root(), notice.GetNode(), measure))
        ADD_FAILURE() << p.Describe();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SaveNoticeText,
                         ::testing::Values(platform::ScreenSize{360, 640}, platform::ScreenSize{750, 1334},
                                           platform::ScreenSize{1080, 2400}),
                         [](const auto& tp) {
                           return "Screen" + std::to_string(tp.param.width) + "x" + std::to_string(tp.param.height);
                         });
