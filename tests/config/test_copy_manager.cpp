/*
 * Checks the game's texts at two levels: the shipped copy files, and CopyManager, which finds the
 * text for an id in the current language. The file tests parse the JSON themselves and keep
 * repeated ids, which a lookup table would hide. The manager tests write small tables into a
 * temporary folder and follow the order of sources: an override in the persistent folder, then the
 * packaged table, then the English compiled into the game. The fixture does not call Init in
 * SetUp, so a test can put its files in place first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "config/CopyManager.h"
#include "framework/json/Value.h"
#include "framework/log/Logger.h"
#include "support/TempDir.h"

using namespace ADVFramework;
using ADVFramework::Copy::CopyManager;
using ADVFramework::Copy::LangSupport;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parent folders are created because the tests name paths that do not exist yet. An existing file
// is replaced, and the temporary stream closes at the end of the statement, so the text is
// complete before the next read.
void WriteFile(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The entries of a copy file in file order, repeats included.
std::vector<std::pair<std::string, std::string>> Entries(const fs::path& path) {
  Json::Document doc;
  std::string error;
  const std::string text = ReadFile(path);
  EXPECT_TRUE(doc.Parse(text, &error)) << path << ": " << error;
  std::vector<std::pair<std::string, std::string>> out;
  Json::Value::Cursor c;
  if (!doc.Root()["contents"].BeginArray(c)) {
    // ADD_FAILURE is used because the ASSERT macros need a function that returns void.
    ADD_FAILURE() << path << " has no contents array";
    return out;
  }
  Json::Value e;
  Json::Value contents = doc.Root()["contents"];
  while (contents.NextElement(c, e)) {
    std::string_view id, copy;
    e["id"].GetString(id);
    e["copy"].GetString(copy);
    // The pair makes its own strings from the views, so the result does not depend on the
    // document, which ends with this function.
    out.emplace_back(id, copy);
  }
  return out;
}

const fs::path kAssets = PELLUMO_ASSETS_DIR;

}  // namespace

TEST(CopyFiles, BothLanguagesHoldTheSameKeysOnceWithText) {
  std::map<std::string, std::set<std::string>> keys;
  for (const char* lang : {"ENG", "IDN"}) {
    for (const auto& [id, copy] : Entries(kAssets / "Copy" / (std::string("copy_") + lang + ".json"))) {
      // insert reports false for an id already in the set, which is how a repeat is noticed.
      EXPECT_TRUE(keys[lang].insert(id).second) << lang << " repeats " << id;
      EXPECT_FALSE(copy.empty()) << lang << " " << id;
    }
  }
  EXPECT_EQ(keys["ENG"], keys["IDN"]);
  const char* required[] = {"STR_PU_VIDEOFAILED",
                            "STR_PU_NOSKIP",
                            "STR_MISC_SHARE4PACK_TITLE",
                            "STR_MISC_SHARE4PACK_DESC",
                            "STR_MISC_INVITE4PACK",
                            "STR_PN_1DAY(S)",
                            "STR_PN_3DAY(S)",
                            "STR_PN_5DAY(S)",
                            "STR_PN_7DAY(S)",
                            "STR_PN_14DAY(S)",
                            "STR_PN_30DAY(S)",
                            "STR_PU_NOINTERNET",
                            "STR_PU_TIMEOUT",
                            "STR_PU_RETRY",
                            "STR_PU_FORCEUPDATE",
                            "STR_PU_QUIT",
                            "STR_PU_LOADING",
                            "STR_BOOT_LOADING",
                            "STR_BTN_OK",
                            "STR_BTN_RETRY",
                            "STR_BTN_UPDATE",
                            "STR_BTN_YES",
                            "STR_BTN_NO",
                            "STR_BTN_CLOSE"};
  // Looking in English is enough, because the two key sets were compared just above.
  for (const char* key : required) EXPECT_TRUE(keys["ENG"].count(key)) << key;
}

TEST(CopyFiles, EveryKeyTheSourceUsesIsInBothLanguages) {
  std::set<std::string> eng, idn;
  for (const auto& e : Entries(kAssets / "Copy" / "copy_ENG.json")) eng.insert(e.first);
  for (const auto& e : Entries(kAssets / "Copy" / "copy_IDN.json")) idn.insert(e.first);
  // Matches only a complete key in quotes, so a key put together at run time is not seen. The
  // parentheses in the class admit keys such as STR_PN_1DAY(S).
  const std::regex quotedKey("\"(STR_[A-Za-z0-9_()]+)\"");
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(PELLUMO_SOURCE_DIR) / "src")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string text = ReadFile(entry.path());
    // The iterator points into text, which therefore has to be a named string that outlives the
    // loop.
    for (std::sregex_iterator m(text.begin(), text.end(), quotedKey), end; m != end; ++m) {
      const std::string key = (*m)[1];
      EXPECT_TRUE(eng.count(key)) << key << " (" << entry.path() << ") is not in copy_ENG.json";
      EXPECT_TRUE(idn.count(key)) << key << " (" << entry.path() << ") is not in copy_IDN.json";
    }
  }
}

// Gives each test a manager with two small packaged tables. STR_ONLY_BUILTIN exists only in the
// packaged English one, so its answer tells whether that table is in use.
class CopyManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::SetSink(&log);
    Logger::SetErrorSink([this](std::string_view m) { log.Write(ADVLogType::GameDebug, m); });
    WriteFile(builtIn / "Copy/copy_ENG.json",
              R"({"contents":[{"id":"STR_HELLO","copy":"Hello"},{"id":"STR_ONLY_BUILTIN","copy":"Packaged"}]})");
    WriteFile(builtIn / "Copy/copy_IDN.json", R"({"contents":[{"id":"STR_HELLO","copy":"Halo"}]})");
  }
  void TearDown() override {
    Logger::SetErrorSink(nullptr);
    Logger::SetSink(nullptr);
  }
  // Both arguments are strings, so swapping them would still compile but would turn the priority
  // of override and packaged table round.
  void Init() { copy.Init(persistent.string(), builtIn.string()); }
  size_t LinesWith(std::string_view fragment) const {
    size_t n = 0;
    // Adds 1 for a matching line, however often the fragment occurs in it.
    for (const auto& e : log.Entries()) n += e.line.find(fragment) != std::string::npos;
    return n;
  }

  // Must be declared before the two paths, which are initialised from it in member order.
  testsupport::TempDir dir;
  fs::path persistent = dir.Path() / "persistent";
  fs::path builtIn = dir.Path() / "builtin";
  MemoryLogSink log;
  CopyManager copy;
};

TEST_F(CopyManagerTest, ChangingToTheCurrentLanguageLoadsNothing) {
  Init();
  ASSERT_EQ(copy.CurrentLanguage(), LangSupport::ENG);
  // Written after Init, so the manager still holds the packaged text. Seeing "Changed" straight
  // away would mean that the file had been read again.
  WriteFile(persistent / "Copy/copy_ENG.json", R"({"contents":[{"id":"STR_HELLO","copy":"Changed"}]})");
  copy.ChangeLanguage(LangSupport::ENG);
  EXPECT_EQ(copy.GetCopy("STR_HELLO"), "Hello");
  // A real change of language does read the new file.
  copy.ChangeLanguage(LangSupport::IDN);
  copy.ChangeLanguage(LangSupport::ENG);
  EXPECT_EQ(copy.GetCopy("STR_HELLO"), "Changed");
}

TEST_F(CopyManagerTest, AnOverrideReplacesThePackagedTableEntirely) {
  WriteFile(persistent / "Copy/copy_ENG.json", R"({"contents":[{"id":"STR_HELLO","copy":"Hi there"}]})");
  Init();
  EXPECT_EQ(copy.GetCopy("STR_HELLO"), "Hi there");
  // The tables are not merged: an id missing from the override comes back as itself although the
  // packaged table has it.
  EXPECT_EQ(copy.GetCopy("STR_ONLY_BUILTIN"), "STR_ONLY_BUILTIN");
  // The Indonesian table has no override, so the packaged one is read.
  copy.ChangeLanguage(LangSupport::IDN);
  EXPECT_EQ(copy.GetCopy("STR_HELLO"), "Halo");
}

TEST_F(CopyManagerTest, EmptyIdIsNullAndAMissingKeyShowsItselfReportedOnce) {
  Init();
  EXPECT_EQ(copy.GetCopy(""), "null");
  EXPECT_EQ(copy.GetCopy("STR_NOWHERE"), "STR_NOWHERE");
  // Asked a second time so that the count below shows one report for the id, not one for each
  // lookup.
  EXPECT_EQ(copy.GetCopy("STR_NOWHERE"), "STR_NOWHERE");
  EXPECT_EQ(LinesWith("STR_NOWHERE"), 1u);
}

TEST_F(CopyManagerTest, SwitchesBetweenThePackagedLanguagesOfTheGame) {
  copy.Init(persistent.string(), kAssets.string());
  EXPECT_EQ(copy.GetCopy("STR_BTN_YES"), "Yes");
  copy.ChangeLanguage(LangSupport::IDN);
  EXPECT_EQ(copy.CurrentLanguage(), LangSupport::IDN);
  EXPECT_EQ(copy.GetCopy("STR_BTN_YES"), "Ya");
  EXPECT_EQ(copy.GetCopy("STR_BTN_CLOSE"), "Tutup");
  copy.ChangeLanguage(LangSupport::ENG);
  EXPECT_EQ(copy.GetCopy("STR_BTN_CLOSE"), "Close");
  // No override was written in this test, so the empty log also shows that a missing override is
  // normal and not reported.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CopyManagerTest, AnUnreadableOverrideIsReportedAndThePackagedTableUsed) {
  const char* overrides[] = {
      "not json",
      "[]",
      "{}",
      R"({"contents":[]})",
      R"({"contents":[{"id":"","copy":"no id"},{"id":"STR_HELLO","copy":""}]})",
  };
  for (const char* text : overrides) {
    SCOPED_TRACE(text);
    log.Clear();
    WriteFile(persistent / "Copy/copy_ENG.json", text);
    // The same manager is initialised again for each text, so Init has to read the files anew
    // instead of keeping the last table.
    Init();
    EXPECT_EQ(copy.GetCopy("STR_HELLO"), "Hello");
    EXPECT_EQ(copy.GetCopy("STR_ONLY_BUILTIN"), "Packaged");
    EXPECT_GE(LinesWith("copy_ENG.json"), 1u);
  }
}

TEST_F(CopyManagerTest, WithoutPackagedTablesTheEnglishCompiledIntoTheGameIsUsed) {
  std::string okText;
  for (const auto& [id, text] : Entries(kAssets / "Copy" / "copy_ENG.json"))
    if (id == "STR_BTN_OK") okText = text;
  // Without this check, an id missing from the shipped file would leave an empty expected text and
  // a misleading failure further down.
  ASSERT_FALSE(okText.empty());

  copy.Init(persistent.string(), (dir.Path() / "no-such-dir").string());
  EXPECT_EQ(copy.GetCopy("STR_BTN_OK"), okText);
  EXPECT_GE(LinesWith("compiled into the game"), 1u);
  // The compiled-in table is English only, so Indonesian falls back to the English text as well.
  copy.ChangeLanguage(LangSupport::IDN);
  EXPECT_EQ(copy.GetCopy("STR_BTN_OK"), okText);

  // A packaged table that cannot be read is no better than none.
  WriteFile(builtIn / "Copy/copy_ENG.json", "{\"contents\":[");
  Init();
  EXPECT_EQ(copy.GetCopy("STR_BTN_OK"), okText);
}

TEST_F(CopyManagerTest, ARepeatedIdKeepsTheFirstEntry) {
  WriteFile(builtIn / "Copy/copy_ENG.json",
            R"({"contents":[{"id":"STR_HELLO","copy":"First"},{"id":"STR_HELLO","copy":"Second"}]})");
  Init();
  EXPECT_EQ(copy.GetCopy("STR_HELLO"), "First");
  // The repeat is reported while the lookup adds no line of its own, so the id appears in one line
  // in all.
  EXPECT_EQ(LinesWith("STR_HELLO"), 1u);
}
