// Taking a pack on the sample content served by the dev server, as a player does (the QA
// driver's play goes the player's way: its tile, its popup's buttons): a pack whose bundle is on
// disk needs no network, a pack paid for stays the player's when its download fails and comes
// again for nothing, and the pack popup stays on the popup stack whatever is above it when its
// questions arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "content/DownloadManager.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "home/PopUpPackView.h"
#include "home/PromosSystem.h"
#include "packs/Pack.h"
#include "support/ContentFixture.h"

// The states by name in failure messages.
[[maybe_unused]] static void PrintTo(GameState state, std::ostream* os) { *os << GameStateName(state); }

using contenttest::ContentDelivery;
using pellumo::tools::Fault;

namespace {

bool Ok(const std::string& answer) { return answer.find("\"ok\":true") != std::string::npos; }

// Once the boot's requests are over, so what follows is counted alone.
bool Idle(testsupport::GameHarness& g) {
  return g.RunUntil([&] {
    for (const Request& r : g.main().downloadManager->Requests())
      if (r.isActive) return false;
    return true;
  });
}

std::vector<GameState> PopUps(testsupport::GameHarness& g) {
  auto all = g.states().PopUps();
  return {all.begin(), all.begin() + g.states().PopUpCount()};
}

int PriceOf(testsupport::GameHarness& g, int64_t id) {
  return g.main().promosSystem.GetPromoPriceForPack(*g.main().packSystem.GetPackHeader(id));
}

}  // namespace

// Vehicles (33) ships with the app and is sold for coins: taking it, with the device online or
// not, asks the server for nothing; offline nothing at all is asked for.
TEST_F(ContentDelivery, APackWhoseBundleIsOnDiskIsTakenAndPlayedWithoutTheNetwork) {
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    auto g = Game();
    ASSERT_TRUE(g->BootToGame());
    ASSERT_TRUE(Idle(*g));
    pellumo::app::Driver d(*g->host);
    if (!online) d.Execute("internet 0");
    const uint64_t before = server_->RequestCount(), bundle = server_->RequestCount("/bundles/33");
    const int price = PriceOf(*g, 33);
    ASSERT_GT(price, 0);
    const std::string played = d.Execute("play 33");
    ASSERT_TRUE(Ok(played)) << played;
    EXPECT_NE(played.find(R"("pack":33,"level":1,"questions":20,"coins":)" + std::to_string(600 - price)),
              std::string::npos)
        << played;
    EXPECT_EQ(g->states().currentState, GameState::Gameplay);
    EXPECT_TRUE(g->main().packSystem.GetPack(33)->isPurchased);
    EXPECT_EQ(server_->RequestCount("/bundles/33"), bundle);
    if (!online) {
      EXPECT_EQ(server_->RequestCount(), before);
    }
  }
}

// A pack paid in coins whose download fails: it is the player's (after a restart too), the
// coins stay spent once, and asking for it again is free.
TEST_F(ContentDelivery, APaidPackWhoseDownloadFailedStaysOwnedAndComesAgainForNothing) {
  server_->AddFault({Fault::Kind::Status, "/bundles/7", 404});
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  auto d = std::make_unique<pellumo::app::Driver>(*g->host);
  const int price = PriceOf(*g, 7);
  const std::string failed = d->Execute("play 7");
  EXPECT_NE(failed.find(R"(pack 7 has no bundle here and could not download it (server error))"), std::string::npos)
      << failed;
  EXPECT_EQ(PopUps(*g), std::vector<GameState>{GameState::PopUpDownloadFailed});
  EXPECT_TRUE(g->main().packSystem.GetPack(7)->isPurchased);
  EXPECT_EQ(g->main().userData.coin, 600 - price);

  d.reset();
  g->Restart();
  ASSERT_TRUE(g->BootToGame());
  d = std::make_unique<pellumo::app::Driver>(*g->host);
  EXPECT_TRUE(g->main().packSystem.GetPack(7)->isPurchased);
  EXPECT_EQ(g->main().userData.coin, 600 - price);
  // Its tile opens the failed panel, whose button downloads it again.
  EXPECT_NE(d->Execute("open 7").find(R"(["PopUpDownloadFailed"])"), std::string::npos);
  d->Execute("back");
  server_->ClearFaults();
  const uint64_t asked = server_->RequestCount("/bundles/7");
  const std::string played = d->Execute("play 7");
  ASSERT_TRUE(Ok(played)) << played;
  EXPECT_GT(server_->RequestCount("/bundles/7"), asked);
  EXPECT_EQ(g->main().userData.coin, 600 - price);
  EXPECT_EQ(g->states().currentState, GameState::Gameplay);
}

// The questions of a pack being downloaded arrive while another popup is on top: the pack popup
// moves on to play where it is on the stack (never as the full screen), the popup on top stays,
// and once it closes the pack popup is the one on top. Without a pack popup open (a pack bought
// by the QA shortcut) the popups are left as they are. The first row is the case players met: a
// download that fails puts the retry popup up, another pack's questions arrive under it.
TEST_F(ContentDelivery, QuestionsArrivingUnderAnotherPopupKeepThePackPopupOnTheStack) {
  struct Case {
    const char* name;
    GameState top;       // pushed while the download runs
    bool packPopupOpen;  // the pack was taken from its popup (else by `buy`)
    bool firstPack;      // the player owns no other pack
  } cases[] = {
      {"RetryAfterAFailedDownload", GameState::PopUpRetry, false, false},
      {"RetryOverThePackPopup", GameState::PopUpRetry, true, false},
      {"Settings", GameState::PopUpSettings, true, false},
      {"StickerReward", GameState::PopUpStickerReward, true, false},
      {"NoInternet", GameState::PopUpNoInternet, true, false},
      {"Generic", GameState::PopUpGeneric, true, false},
      {"Rate", GameState::PopUpRate, true, false},
      {"AllowNotifications", GameState::PopUpAllowNotif, true, false},
      {"SettingsOverTheFirstPack", GameState::PopUpSettings, true, true},
      {"SettingsWithNoPackPopup", GameState::PopUpSettings, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->ClearFaults();
    server_->AddFault({Fault::Kind::Status, "/bundles/7", 404});
    server_->AddFault({Fault::Kind::Delay, "/bundles/11", 600});
    auto g = Game();
    ASSERT_TRUE(g->BootToGame());
    pellumo::app::Driver d(*g->host);
    Main& main = g->main();
    auto* popup = main.uiManager->Get<PopUpPackView>();
    if (!c.firstPack) {
      ASSERT_TRUE(Ok(d.Execute("play 1")));
      d.Execute("back");  // home again
      g->host->Wait(0.5);
    }
    if (c.top == GameState::PopUpRetry && !c.packPopupOpen) {
      // buy 7, wait 2, buy 11, wait 3: 7's download fails, then 11's questions arrive.
      d.Execute("buy 7");
      ASSERT_TRUE(g->RunUntil([&] { return main.gameStateManager.GetCurrentPopUpState() == GameState::PopUpRetry; }));
      d.Execute("buy 11");
    } else if (c.packPopupOpen) {
      d.Execute("open 11");
      ASSERT_TRUE(Ok(d.Execute("tap PopUpGetNow/Panel/PopUpGetNow/BtnCoin")));
      ASSERT_EQ(PopUps(*g), std::vector<GameState>{GameState::PopUpDownloadProgress});
      main.gameStateManager.PushStatePopUp(c.top);
    } else {
      main.gameStateManager.PushStatePopUp(c.top);
      d.Execute("buy 11");
    }
    ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(11)->IsPackFilled(main.assetManager); }));
    g->host->Frames(5);
    EXPECT_EQ(main.gameStateManager.currentState, GameState::Home);
    const std::vector<GameState> expected =
        c.packPopupOpen ? std::vector<GameState>{GameState::PopUpPlay, c.top} : std::vector<GameState>{c.top};
    EXPECT_EQ(PopUps(*g), expected);
    EXPECT_EQ(popup->IsShown(), c.packPopupOpen);
    d.Execute("back");  // the popup on top closes
    g->host->Wait(0.5);
    if (c.packPopupOpen) {
      ASSERT_EQ(PopUps(*g), std::vector<GameState>{GameState::PopUpPlay});
      EXPECT_TRUE(popup->IsShown());
      d.Execute("back");  // and the pack popup, which is on the stack
      g->host->Wait(0.5);
    }
    EXPECT_TRUE(PopUps(*g).empty());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(main.gameStateManager.currentState, GameState::Home);
  }
}
