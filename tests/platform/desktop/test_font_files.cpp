// The text faces come from the system, not from the game's own files: a copy in the fonts
// folder first, then Debian's DejaVu folder, then fontconfig's match; and the texts are drawn
// with whichever was found.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop/FontFiles.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using platform::desktop::FindFontFile;
using platform::desktop::kBoldFace;
using platform::desktop::kSystemDejaVuFolder;
using platform::desktop::kTextFace;
using platform::desktop::MatchFontFile;
using platform::desktop::SdlRenderer;
using platform::desktop::SdlRendererOptions;

namespace {

const fs::path kSystemText = fs::path(kSystemDejaVuFolder) / kTextFace.file;

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_regular_file(kSystemText)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
};

TEST_F(FontFiles, TheFirstFolderThatHoldsTheFaceWins) {
  testsupport::TempDir own, empty;
  fs::copy_file(kSystemText, own.Path() / kTextFace.file);
  struct Case {
    const char* name;
    std::vector<std::string> folders;
    std::string found;
  };
  for (const Case& c :
       {Case{"own copy first", {own.File(""), kSystemDejaVuFolder}, (own.Path() / kTextFace.file).string()},
        Case{"past a folder without it", {empty.File(""), kSystemDejaVuFolder}, kSystemText.string()},
        Case{"a folder that is not there", {own.File("none"), kSystemDejaVuFolder}, kSystemText.string()},
        Case{"nowhere, fontconfig not asked", {empty.File("")}, ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::path(FindFontFile(kTextFace, c.folders, false)).lexically_normal(),
              fs::path(c.found).lexically_normal());
  }
}

TEST_F(FontFiles, FontconfigFindsTheFacesAndAnotherFamilyInstead) {
  testsupport::TempDir empty;
  // In no folder: fontconfig finds the installed DejaVu faces by family and weight.
  EXPECT_EQ(fs::path(FindFontFile(kTextFace, {empty.File("")})).filename(), kTextFace.file);
  EXPECT_EQ(fs::path(MatchFontFile(kBoldFace)).filename(), kBoldFace.file);
  // A family the system lacks: still some scalable face to draw with.
  const std::string other = MatchFontFile({"nofont.ttf", "No Such Family Of Pellumo", false});
  ASSERT_FALSE(other.empty());
  EXPECT_TRUE(fs::is_regular_file(other)) << other;
}

TEST_F(FontFiles, TheRendererDrawsWithTheSystemFacesWhenTheGameShipsNone) {
  testsupport::TempDir assets;  // no fonts folder: as installed
  for (const bool fontconfigOnly : {false, true}) {
    SCOPED_TRACE(fontconfigOnly ? "fontconfig only" : "the system folder");
    SdlRendererOptions opt;
    opt.assetsDir = assets.File("");
    if (fontconfigOnly) opt.textFontFolders.clear();
    std::string error;
    auto renderer = SdlRenderer::CreateOffscreen(750, 1334, opt, &error);
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_EQ(fs::path(renderer->FontFile("default")).filename(), kTextFace.file);
    EXPECT_EQ(fs::path(renderer->FontFile("bold")).filename(), kBoldFace.file);
    if (!fontconfigOnly) {
      EXPECT_EQ(renderer->FontFile("default"), kSystemText.string());
    }
    const auto plain = renderer->MeasureText("default", 30, "Pellumo", 0);
    const auto bold = renderer->MeasureText("bold", 30, "Pellumo", 0);
    EXPECT_GT(plain.w, 50);
    EXPECT_GT(bold.w, plain.w);
  }
}

}  // namespace
