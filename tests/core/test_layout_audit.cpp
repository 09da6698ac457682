// Every phone shape: every view, as the game shows it, fits the screen at each size of a table of
// real devices (a 9:16 phone, tall phones with a notch and a gesture bar, a tablet, a landscape
// screen): no text cut or running out of its box, no control off-screen, outside the safe area or
// covered by something drawn over it; and every text still readable against what is now behind it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Driver.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/render/ContrastAudit.h"
#include "framework/render/LayoutAudit.h"
#include "platform/Screen.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/EveryScreen.h"

using namespace ADVFramework;

namespace {

struct Device {
  const char* name;
  int width, height;
  int top, right, bottom, left;  // the safe area's insets, in pixels
};

// Sizes in pixels; the insets are those of the kind of device (a status bar and a notch or a
// camera hole, a gesture bar; a landscape phone's notch on a side).
const Device kDevices[] = {
    {"360x640 (9:16)", 360, 640, 0, 0, 0, 0},
    {"390x844 (9:19.5, notch)", 390, 844, 47, 0, 34, 0},
    {"412x915 (9:20)", 412, 915, 28, 0, 16, 0},
    {"432x960 (9:20)", 432, 960, 32, 0, 20, 0},
    {"1080x2400 (9:20, full resolution)", 1080, 2400, 96, 0, 54, 0},
    {"1080x2520 (9:21)", 1080, 2520, 96, 0, 54, 0},
    {"768x1024 (3:4 tablet)", 768, 1024, 20, 0, 16, 0},
    {"1280x720 (16:9 landscape)", 1280, 720, 0, 44, 21, 44},
};

class LayoutAuditTest : public ::testing::TestWithParam<Device> {};

TEST_P(LayoutAuditTest, EveryViewFits) {
  const Device d = GetParam();
  std::string error;
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = PELLUMO_ASSETS_DIR;
  // Text is measured at the pixel size the device draws it at.
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(d.width, d.height, ro, &error);
  ASSERT_NE(renderer, nullptr) << error;
  const platform::CanvasSize drawn = platform::CanvasFor({d.width, d.height});
  renderer->Draw(platform::DrawList{}, drawn.width, drawn.height);
  const LayoutAudit::Measure measure = [&](const std::string& font, float size, const std::string& text, float wrap) {
    const platform::TextSize s = renderer->MeasureText(font, size, text, wrap);
    return Vec2{s.w, s.h};
  };
  std::set<std::string> problems;  // one each, however many screens show it
  int visits = 0;
  std::map<std::string, int> seen;
  everyscreen::Walk(
      [&](const std::string& where, Node& canvas, Node& view) {
        ++visits;
        LayoutSystem::Apply(canvas);
        const std::string screen = where.substr(0, where.find(" scrolled"));
        for (const LayoutAudit::Problem& p : LayoutAudit::Audit(canvas, view, measure))
          problems.insert(screen + ": " + p.Describe());
        for (const Contrast::Check& c : Contrast::Audit(canvas, view))
          if (!c.Passes()) problems.insert(screen + ": below WCAG AA: " + c.Describe());
      },
      [&](pellumo::app::HostOptions& o) {
        o.screenWidth = d.width, o.screenHeight = d.height;
        o.safeTop = d.top, o.safeRight = d.right, o.safeBottom = d.bottom, o.safeLeft = d.left;
      },
      &seen);
  std::string text;
  for (const std::string& p : problems) text += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << d.name << ": " << problems.size() << " problems:" << text;
  for (const ViewEntry& row : ViewTable()) EXPECT_GT(seen[std::string(row.templateName)], 0) << row.templateName;
  EXPECT_GT(visits, 50);
}

INSTANTIATE_TEST_SUITE_P(Devices, LayoutAuditTest, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& tp) {
                           std::string n;
                           for (const char* c = tp.param.name; *c && *c != ' '; ++c) n += std::isalnum(*c) ? *c : '_';
                           return "Screen" + n;
                         });

}  // namespace

namespace {

// A phone turned while the game runs (the driver's screen command): the views follow, and come
// back as they were when it turns back.
TEST(ScreenTurn, TheHomeScreenFollowsThePhoneAroundAndBack) {
  using hometest::HomeGame;
  HomeGame h(hometest::Catalogue({{1, hometest::New | hometest::Free}, {2}, {3}},
                                 {{1, "Word Garden", "promo_1", "https://promo.example.invalid/garden", 50}}));
  pellumo::app::Driver driver(*h.g.host);
  const std::string content = std::string(HomeGame::kHome) + "ViewPortScroll/Content/";
  auto rect = [&](const std::string& path) { return h.Find(content + path)->WorldRect(); };
  auto promoWidth = [&] { return h.Find(content + "Promos/Pager/Items")->Child(0)->WorldRect().w; };
  EXPECT_EQ(rect("NewContent").x, 0);
  const float phoneNew = rect("NewContent").w;
  EXPECT_NEAR(promoWidth(), rect("Promos").w, 0.5);

  const std::string turned = driver.Execute("screen 1280x720 0,44,21,44");
  EXPECT_NE(turned.find(R"("width":1280,"height":720,"canvas":[2371.6,1334])"), std::string::npos) << turned;
  // Two panes: the pack rows beside the promotions, each page of the promotions as wide as its pane.
  EXPECT_GT(rect("NewContent").x, 1000);
  EXPECT_NEAR(rect("NewContent").w, rect("Promos").w, 0.5);
  EXPECT_NEAR(promoWidth(), rect("Promos").w, 0.5);
  EXPECT_LT(rect("Promos").w, 1300);

  driver.Execute("screen 432x960 32,0,20,0");
  EXPECT_EQ(rect("NewContent").x, 0);
  EXPECT_NEAR(rect("NewContent").w, phoneNew, 0.5);
  EXPECT_NEAR(promoWidth(), rect("Promos").w, 0.5);
  for (const char* bad : {"screen", "screen 9x9", "screen 432x960 1,2,3", "screen 432by960"})
    EXPECT_NE(driver.Execute(bad).find(R"("ok":false)"), std::string::npos) << bad;
}

}  // namespace
