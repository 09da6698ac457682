// The builder and the game share one table of content limits: a source over a limit is refused
// by the builder (build and check alike), and the same content, built past the limits on
// purpose, is refused by the game when served, naming the same limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Check.h"
#include "ContentBuilder.h"
#include "content/ContentLimits.h"
#include "core/GameState.h"
#include "support/ContentFixture.h"
#include "support/ErrorCapture.h"

namespace {

namespace fs = std::filesystem;
using namespace pellumo::content;

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A source of `packs` small packs (three questions each), the first named `firstName`.
void WriteSource(const fs::path& dir, size_t packs, const std::string& firstName = "Fruit") {
  std::string catalogue = R"({"version": "9", "androidVersion": "", "packs": [)";
  for (size_t i = 0; i < packs; ++i) {
    const std::string id = std::to_string(i + 1);
    catalogue += std::string(i ? "," : "") + R"({"id": )" + id + R"(, "name": ")" + (i ? "Pack " + id : firstName) +
                 R"(", "currency": "coin", "price": 0, "book": 1, "icon": "🍎", "previews": ["apple", "🍐"]})";
    Put(dir / "packs" / (id + ".json"), R"({"questions": [{"answer": "APPLE", "picture": "🍎"},
      {"answer": "BANANA", "picture": "🍌"}, {"answer": "PEAR", "picture": "🍐"}]})");
  }
  Put(dir / "catalogue.json", catalogue + R"(], "shipped": []})");
  Put(dir / "dailyMissions.json", R"({"missions": []})");
  Put(dir / "promos.json", R"({"promos": []})");
}

struct OverALimit {
  const char* name;
  size_t packs;
  std::string firstName;
  const char* limit;  // as the builder and the game both name it
  friend void PrintTo(const OverALimit& c, std::ostream* os) { *os << c.name; }
};

class BuilderLimits : public contenttest::ContentDelivery, public ::testing::WithParamInterface<OverALimit> {};

TEST_P(BuilderLimits, RefusedByTheBuilderAndByTheGame) {
  const OverALimit& c = GetParam();
  testsupport::TempDir tmp;
  WriteSource(tmp.Path() / "src", c.packs, c.firstName);
  BuildOptions o;
  o.source = tmp.Path() / "src", o.out = tmp.Path() / "out", o.baseUrl = server_->BaseUrl();
  o.signingKey = testsupport::DevSigningKey();
  o.pictureSize = o.iconSize = o.previewSize = o.stickerSize = o.promoSize = kMinPictureSize;
  std::string error;
  EXPECT_FALSE(BuildContent(o, &error));
  EXPECT_NE(error.find(c.limit), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(o.out)) << "a refused build writes nothing";
  EXPECT_FALSE(CheckContent(o.source, kDefaultEmojiFont, &error));
  EXPECT_NE(error.find(c.limit), std::string::npos) << error;

  // Built all the same, for measuring: it says what it passed, and the game refuses it.
  std::vector<std::string> said;
  o.pastGameLimits = true;
  o.progress = [&](const std::string& line) { said.push_back(line); };
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said[0].rfind("past the game's limits: ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find(c.limit), std::string::npos) << said[0];

  testsupport::ErrorCapture errors;
  const std::string path = std::string("/vexo/over-") + c.name + ".txt";
  Put(Out() / ("www" + path), contenttest::ReadFile(o.out / kCataloguePath));
  auto g = Game([url = Url(path)](pellumo::app::HostOptions& h) { h.contentUrl = url; });
  ASSERT_TRUE(g->BootToGame());
  EXPECT_EQ(g->states().currentState, GameState::Home);
  EXPECT_NE(g->main().ContentVersion(), "9") << "the catalogue over the limit is not taken";
  bool named = false;
  for (const std::string& m : errors.messages)
    named |= m.find("catalogue refused") != std::string::npos && m.find(c.limit) != std::string::npos;
  EXPECT_TRUE(named) << (errors.messages.empty() ? "no error reported" : errors.messages[0]);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, BuilderLimits,
                         ::testing::Values(OverALimit{"TooManyPacks", ContentLimits::CATALOGUE_PACKS.value + 1, "Fruit",
                                                      "(CATALOGUE_PACKS)"},
                                           OverALimit{"PackNameTooLong", 2,
                                                      std::string(ContentLimits::TEXT_LENGTH.value + 1, 'F'),
                                                      "(TEXT_LENGTH)"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
