#pragma once
// The real game headless on a catalogue of a test's own packs: their bundles (questions.txt
// and a picture per question) are zip files written into the game's content folder, and the
// question screen is reached with the QA driver's `play`.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Driver.h"
#include "content/AssetManager.h"
#include "content/BootupData.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"
#include "platform/Checksum.h"
#include "platform/devkit/LocalEngagementService.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "quiz/AnswerViewController.h"
#include "quiz/AnswerViewItem.h"
#include "quiz/GameplayUIView.h"
#include "quiz/KeyboardViewController.h"
#include "quiz/KeyboardViewItem.h"
#include "support/GameHarness.h"
#include "support/Signing.h"

namespace quiztest {

// Every question's picture: a small solid magenta PNG, made once (a capture can find it).
inline const std::vector<uint8_t>& TinyPng() {
  static const std::vector<uint8_t> png = [] {
    std::vector<uint8_t> bytes;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return bytes;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 255, 255));
    // A name of this process's own: test processes run side by side and must not share the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pellumo-quiz-picture-" + std::to_string(getpid()) + ".png"))
            .string();
    if (IMG_SavePNG(s, path.c_str()) == 0) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    SDL_FreeSurface(s);
    std::filesystem::remove(path);
    return bytes;
  }();
  return png;
}

struct TestPack {
  int64_t id = 1;
  std::vector<std::pair<std::string, std::string>> questions;  // answer, decoys
  std::vector<int> stickerPositions;                           // one sticker each
  // How it is taken: for nothing unless a test says otherwise.
  int flags = 0;  // PackFlags bits
  PackCurrency currency = PackCurrency::Coin;
  int price = 0;
};

// Questions named Q1... with answers from a list; decoys "" unless given.
inline TestPack MakePack(int64_t id, std::vector<std::string> answers, std::vector<int> stickers = {}) {
  TestPack p;
  p.id = id;
  for (auto& a : answers) p.questions.emplace_back(std::move(a), "");
  p.stickerPositions = std::move(stickers);
  return p;
}

inline PackHeaderData HeaderOf(const TestPack& p) {
  PackHeaderData h;
  h.packId = p.id;
  h.packName = "Pack " + std::to_string(p.id);
  h.flags = p.flags;
  h.currency = static_cast<int>(p.currency);
  h.price = p.price;
  for (size_t i = 0; i < p.stickerPositions.size(); ++i) {
    h.stickerIds.push_back(static_cast<int>(p.id * 100 + static_cast<int64_t>(i) + 1));
    h.stickerPosition.push_back(p.stickerPositions[i]);
  }
  return h;
}

inline void WriteBundle(const TestPack& p, const std::string& path) {
  QuestionArray qs;
  for (size_t i = 0; i < p.questions.size(); ++i) {
    Question q;
    q.packId = p.id;
    q.answer = p.questions[i].first;
    q.garbage = p.questions[i].second;
    q.imageName = "q" + std::to_string(i + 1);
    q.shareId = std::to_string(p.id) + "-" + std::to_string(i + 1);
    qs.data.push_back(q);
  }
  const std::string text = ADVFramework::Json::ToJson(qs);
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  auto add = [&](const std::string& name, const void* data, size_t size) {
    zip_source_t* src = zip_source_buffer(za, data, size, 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, 0), 0) << zip_strerror(za);
  };
  add("questions.txt", text.data(), text.size());
  for (const Question& q : qs.data) add(q.imageName, TinyPng().data(), TinyPng().size());
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// The bundle's manifest beside it: any text, checked by its CRC like the bundle.
inline std::string ManifestText(int64_t id) { return "manifest of pack " + std::to_string(id) + "\n"; }

class QuizGame {
 public:
  explicit QuizGame(std::vector<TestPack> packs, std::function<void(pellumo::app::HostOptions&)> more = {})
      : packs_(std::move(packs)) {
    prepare_ = [this, more](pellumo::app::HostOptions& o) {
      BootupData doc;
      doc.version = "7";
      bundleDir_ = (std::filesystem::path(o.dataDir).parent_path() / "bundles").string() + "/";
      for (const TestPack& p : packs_) {
        PackHeaderData h = HeaderOf(p);
        // Made before the catalogue, which gives their CRCs: on disk they are the catalogue's
        // files, so taking the pack needs no download.
        const std::string bundle = BundleFile(p.id);
        std::filesystem::create_directories(std::filesystem::path(bundle).parent_path());
        WriteBundle(p, bundle);
        std::ofstream(bundle + ".manifest", std::ios::binary) << ManifestText(p.id);
        h.bundle.assetURL = "file:///nowhere/" + std::to_string(p.id);
        h.bundle.manifestURL = h.bundle.assetURL + ".manifest";
        h.bundle.assetCRC = platform::FileCrc32Hex(bundle).value_or("");
        h.bundle.manifestCRC = platform::FileCrc32Hex(bundle + ".manifest").value_or("");
        for (int id : h.stickerIds) {
          StickerHeaderData s;
          s.packId = p.id;
          s.stickerId = id;
          s.stickerName = "Sticker " + std::to_string(id);
          doc.stickerHeaders.push_back(s);
        }
        doc.packHeaders.push_back(std::move(h));
      }
      std::filesystem::create_directories(o.streamingDir);
      std::ofstream(o.streamingDir + "/bootupData.txt") << testsupport::SignedCatalogueText(doc);
      o.adFill = 0;  // no ads unless a test asks for them
      if (more) more(o);
    };
    g = std::make_unique<testsupport::GameHarness>(prepare_);
    driver = std::make_unique<pellumo::app::Driver>(*g->host);
    EXPECT_TRUE(g->BootToGame());
    for (const TestPack& p : packs_) {
      std::filesystem::create_directories(AssetManager::ContentFolder());
      const std::string into = AssetManager::ContentPath(std::to_string(p.id));
      std::filesystem::copy_file(BundleFile(p.id), into, std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(BundleFile(p.id) + ".manifest", into + ".manifest",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  // Where the pack's bundle is made before the game starts.
  std::string BundleFile(int64_t id) const { return bundleDir_ + std::to_string(id); }

  // Quits as the app does and starts again on the same data (the bundles stay on disk).
  void Restart() {
    driver.reset();
    g->Restart(prepare_);
    driver = std::make_unique<pellumo::app::Driver>(*g->host);
    EXPECT_TRUE(g->BootToGame());
  }

  Main& main() { return g->main(); }
  std::string Do(const std::string& command) { return driver->Execute(command); }
  // The pack's question screen, settled (keys in, slots in).
  void Play(int64_t id) {
    const std::string answer = Do("play " + std::to_string(id));
    ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
    Settle();
  }
  void Settle(double seconds = 1) { g->host->Wait(seconds); }
  AnswerViewController& Board() { return *main().uiManager->Get<AnswerViewController>(); }
  GameplayUIView& Screen() { return *Board().uiView; }
  KeyboardViewController& Keys() { return *Board().keyController; }
  Pack& CurrentPack() { return *main().packSystem.currentPack(); }
  const Question& CurrentQuestion() { return *CurrentPack().GetCurrentQuestion(); }
  // Presses the first visible key of that letter, as a tap does.
  void Press(char letter) {
    KeyboardViewItem* key = Keys().VisibleKey(static_cast<char16_t>(letter));
    ASSERT_NE(key, nullptr) << "no key " << letter;
    key->OnPressed();
  }
  void PressAll(const std::string& letters) {
    for (char c : letters) Press(c);
  }
  // What the slots show, '.' for an empty fillable slot.
  std::string Shown() {
    std::string s;
    for (const AnswerViewItem* slot : Board().Slots())
      s += slot->isSpecial     ? static_cast<char>(slot->letter)
           : slot->shownLetter ? static_cast<char>(slot->shownLetter)
                               : '.';
    return s;
  }
  std::vector<GameState> PopUps() {
    auto all = main().gameStateManager.PopUps();
    return {all.begin(), all.begin() + main().gameStateManager.PopUpCount()};
  }
  platform::headless::HeadlessNativePlugin& Native() { return *g->host->Native(); }
  // The engagement events of that name sent so far.
  int EventsNamed(std::string_view name) {
    int n = 0;
    for (const auto& record : g->host->Engagement()->SentEvents()) n += record.type == "event" && record.name == name;
    return n;
  }

  std::unique_ptr<testsupport::GameHarness> g;
  std::unique_ptr<pellumo::app::Driver> driver;

 private:
  std::vector<TestPack> packs_;
  std::string bundleDir_;
  std::function<void(pellumo::app::HostOptions&)> prepare_;
};

}  // namespace quiztest
