#pragma once
// A game on a small catalogue of our own, shipped with the app (no bundles, no server), with
// some packs owned from the start: for the home screen, the pack popup and the sticker book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "data/SaveDataManager.h"
#include "framework/json/Record.h"
#include "framework/widgets/Text.h"
#include "home/HomeView.h"
#include "home/PackViewItem.h"
#include "home/PopUpPackView.h"
#include "support/GameHarness.h"
#include "support/Signing.h"

namespace hometest {

struct PackSpec {
  int64_t id = 0;
  int flags = 0;  // PackFlags bits
  PackCurrency currency = PackCurrency::Coin;
  int price = 0;
  int book = 1;
  std::vector<int64_t> children = {};
};

inline constexpr int New = static_cast<int>(PackFlags::New);
inline constexpr int Popular = static_cast<int>(PackFlags::Popular);
inline constexpr int Free = static_cast<int>(PackFlags::Free);
inline constexpr int Initial = static_cast<int>(PackFlags::InitialPack);

// Each pack awards two stickers, ids 10 × pack id + 1 and + 2.
inline BootupData Catalogue(const std::vector<PackSpec>& packs, std::vector<CrossPromo> promos = {},
                            std::vector<DailyMissionData> missions = {}) {
  BootupData doc;
  doc.version = "7";
  for (const PackSpec& p : packs) {
    PackHeaderData h;
    h.packId = p.id;
    h.flags = p.flags;
    h.currency = static_cast<int>(p.currency);
    h.price = p.price;
    h.book = p.book;
    h.children = p.children;
    h.packName = "Pack " + std::to_string(p.id);
    h.iconName = "pack_" + std::to_string(p.id);
    h.stickerIds = {static_cast<int>(p.id * 10 + 1), static_cast<int>(p.id * 10 + 2)};
    h.stickerPosition = {5, 10};
    h.previewIcons = {"a", "b", "c"};
    h.bundle.assetURL = "file:///nowhere/" + std::to_string(p.id);
    doc.packHeaders.push_back(h);
    for (int id : h.stickerIds) {
      StickerHeaderData s;
      s.packId = p.id;
      s.stickerId = id;
      s.stickerName = "Sticker " + std::to_string(id);
      s.imageName = "sticker_" + std::to_string(id);
      doc.stickerHeaders.push_back(s);
    }
  }
  doc.promos = std::move(promos);
  doc.dailyMissions = std::move(missions);
  return doc;
}

class HomeGame {
 public:
  // Boots on `doc`; packs in `owned` are the player's (with the stored owned order `order`),
  // set up in a first run and read by a second one, as a returning player's would be.
  explicit HomeGame(BootupData doc, std::vector<int64_t> owned = {}, std::vector<int64_t> order = {},
                    std::function<void(pellumo::app::HostOptions&)> more = {})
      : doc_(std::move(doc)), more_(std::move(more)), g(Prepare()) {
    EXPECT_TRUE(g.BootToGame());
    if (owned.empty() && order.empty()) return;
    for (int64_t id : owned) {
      Pack p;
      p.packId = id;
      p.isPurchased = true;
      p.currentLevel = 1;
      p.purchaseDate = static_cast<int>(id);
      ADV::Save().SetData("pack_" + std::to_string(id), p);
    }
    OwnedPackOrder o;
    o.packId = order;
    ADV::Save().SetData("ownedPackOrder", o);
    Reboot();
  }

  // A new run on the same data, without the quit (which would store the strip's order).
  void Reboot() {
    g.Start(Prepare());
    EXPECT_TRUE(g.BootToGame());
  }
  // Quits (storing the strip's order) and starts again.
  void Restart() {
    g.Restart(Prepare());
    EXPECT_TRUE(g.BootToGame());
  }

  Main& main() { return g.main(); }
  GameStateManager& states() { return g.states(); }
  HomeView& home() { return *g.main().uiManager->Get<HomeView>(); }
  PopUpPackView& popup() { return *g.main().uiManager->Get<PopUpPackView>(); }
  template <class V>
  V& view() {
    return *g.main().uiManager->Get<V>();
  }
  ADVFramework::Node* Find(const std::string& path) { return g.host->FindNode(path); }
  bool Active(const std::string& path) {
    ADVFramework::Node* n = Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n && n->ActiveInHierarchy();
  }
  std::string TextAt(const std::string& path);
  // A player's tap at the node; whether its button took it. A frame follows.
  bool Tap(const std::string& path) {
    bool hit = false;
    std::string error;
    EXPECT_TRUE(g.host->Tap(path, &hit, &error)) << error;
    g.host->Frame();
    return hit;
  }
  // The current pack bought as the pack popup does, without a download.
  void Buy(int64_t id) {
    main().packSystem.SetPack(id);
    main().packSystem.BuyPack(false);
  }

  static std::vector<int64_t> Ids(const std::vector<PackViewItem*>& tiles) {
    std::vector<int64_t> ids;
    for (const PackViewItem* t : tiles) ids.push_back(t->PackId());
    return ids;
  }

  static constexpr const char* kHome = "UI/MainCanvas/HomeView/";
  static constexpr const char* kPopup = "UI/PopUpCanvas/PopUpPackView/Panel/";

 private:
  std::function<void(pellumo::app::HostOptions&)> Prepare() {
    return [this](pellumo::app::HostOptions& o) {
      std::filesystem::create_directories(o.streamingDir);
      std::ofstream(o.streamingDir + "/bootupData.txt") << testsupport::SignedCatalogueText(doc_);
      if (more_) more_(o);
    };
  }

  BootupData doc_;
  std::function<void(pellumo::app::HostOptions&)> more_;

 public:
  testsupport::GameHarness g;
};

inline std::string HomeGame::TextAt(const std::string& path) {
  ADVFramework::Node* n = Find(path);
  auto* t = n ? n->GetBehaviour<ADVFramework::Text>() : nullptr;
  return t ? t->text : "<missing " + path + ">";
}

}  // namespace hometest
