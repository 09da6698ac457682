// The QA driver: each command answers one JSON line; bad commands are answered, not fatal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Driver.h"
#include "framework/json/Value.h"
#include "support/GameHarness.h"
#include "support/QuizFixture.h"
#include "support/Signing.h"
#include "support/TempDir.h"

using testsupport::GameHarness;

namespace {

// The pellumo executable run with `args`, fed `input`; its standard output, one answer a line.
std::vector<std::string> RunDriver(const std::string& args, const std::string& input, const testsupport::TempDir& dir) {
  const std::string in = dir.File("commands.txt");
  // The temporary stream closes at the end of this statement, so the whole input is on disk before
  // the shell opens it. A later run in the same folder overwrites it.
  std::ofstream(in) << input;
  // Error output goes to its own file, because the callers index the answers by line and a stray
  // message in the pipe would shift them.
  const std::string cmd = std::string(PELLUMO_BINARY) + " " + args + " < " + in + " 2>" + dir.File("stderr.txt");
  std::vector<std::string> lines;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty result trips the callers' ASSERT on the number of lines before they index into it.
  if (!p) return lines;
  std::string current;
  // The character is held as an int because EOF lies outside the values fgetc returns for a byte.
  for (int c; (c = std::fgetc(p)) != EOF;) {
    // The clear is needed since a moved-from string has no specified content. Only text ended by a
    // newline becomes a line, so an unterminated last answer would be missing from the count.
    if (c == '\n') lines.push_back(std::move(current)), current.clear();
    else current += static_cast<char>(c);
  }
  // A non-zero exit fails the calling test but the lines are still returned. Runs that send a bad
  // command pass through here too, so such a command must not change the exit status.
  EXPECT_EQ(pclose(p), 0);
  return lines;
}

}  // namespace

// The commands run in one session and build on each other: the quit popup opened by `back` is the
// one `tree` then looks into, and the coins set in memory are read back through `pref`.
TEST(Driver, CommandsAnswerOneJsonLineEach) {
  GameHarness g;
  pellumo::app::Driver d(*g.host);
  // Nothing has asked for a frame yet, so no state has been entered. The fragment leaves the
  // object open because more fields follow.
  EXPECT_NE(d.Execute("state").find(R"({"ok":true,"state":"None")"), std::string::npos);
  EXPECT_NE(d.Execute("frames 30").find(R"({"ok":true,"frames":30})"), std::string::npos);
  d.Execute("wait 2");
  const std::string state = d.Execute("state");
  // One fragment covers six neighbouring fields, so it fixes their order as well as their values;
  // a field added between them fails here.
  EXPECT_NE(state.find(R"("state":"Home","popups":[],"coins":600,"pack":null,"level":null,"gameReady":true)"),
            std::string::npos)
      << state;
  EXPECT_NE(d.Execute("back").find(R"("ok":true)"), std::string::npos);
  EXPECT_NE(d.Execute("state").find(R"("popups":["PopUpQuit"])"), std::string::npos);
  const std::string tree = d.Execute("tree UI/PopUpCanvas/PopUpExitGame");
  EXPECT_NE(tree.find(R"("tree":{"name":"PopUpExitGame","active":true)"), std::string::npos) << tree;
  EXPECT_NE(tree.find(R"("interactable":true)"), std::string::npos);
  EXPECT_NE(d.Execute("pref noSuchKey").find(R"("value":null)"), std::string::npos);
  // The balance is changed only in memory. The pause has to come before `pref`, which is expected
  // to show the saved 610 and not the 600 seen above. The quotes are escaped in the match because
  // the record is JSON text inside a JSON string.
  g.main().userData.coin = 610;
  d.Execute("pause");
  EXPECT_NE(d.Execute("pref userData").find(R"(\"coin\":610)"), std::string::npos);
  EXPECT_NE(d.Execute("internet 0").find(R"("internet":false)"), std::string::npos);
  // Half a second answers 30 frames, which is 60 frames to the simulated second.
  EXPECT_NE(d.Execute("wait 0.5").find(R"("frames":30)"), std::string::npos);

  // Unknown names, missing, malformed or out-of-range arguments, absent nodes and ad commands
  // given while no ad is up must all get an error answer.
  for (const char* bad :
       {"jump", "frames", "frames x", "frames -1", "wait soon", "tap", "tap Nowhere/At/All", "internet 2", "pref",
        "tree Missing", "ad", "ad show", "ad show banner", "ad close", "ad finish", "ad close now", "ad spin"}) {
    const std::string answer = d.Execute(bad);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the message after it is left free.
    EXPECT_EQ(answer.rfind(R"({"ok":false,"error":")", 0), 0u) << bad << " -> " << answer;
  }
  EXPECT_FALSE(d.Finished());
  d.Execute("quit");
  EXPECT_TRUE(d.Finished());
}

// `help` lists each command once; every listed command is known, and a command that needs an
// argument answers without one with the usage its help entry shows.
TEST(Driver, HelpListsEveryCommandWithTheUsageItAnswers) {
  GameHarness g;
  pellumo::app::Driver d(*g.host);
  const std::string answer = d.Execute("help");
  ADVFramework::Json::Document doc;
  ASSERT_TRUE(doc.Parse(answer, nullptr)) << answer;
  bool ok = false;
  ASSERT_TRUE(doc.Root()["ok"].GetBool(ok));
  EXPECT_TRUE(ok);
  ADVFramework::Json::Value::Cursor cursor;
  ADVFramework::Json::Value entry;
  ASSERT_TRUE(doc.Root()["commands"].BeginArray(cursor));
  std::vector<std::string> names;
  while (doc.Root()["commands"].NextElement(cursor, entry)) {
    std::string_view name, args, help;
    ASSERT_TRUE(entry["name"].GetString(name) && entry["args"].GetString(args) && entry["help"].GetString(help));
    EXPECT_FALSE(help.empty()) << name;
    // The name is copied into a string of its own, so the checks after the loop do not depend on
    // views.
    names.emplace_back(name);
    if (name == "quit") continue;  // it would end the session
    // Each command really runs in the shared session, so its effects carry over to the next. For
    // this reason the answer is checked only for being a known command, unless an argument is
    // required.
    const std::string bare = d.Execute(std::string(name));
    EXPECT_EQ(bare.find("unknown command"), std::string::npos) << bare;
    // A leading bracket marks an optional argument, and such a command may succeed without it. For
    // a name `drag` with args `DX DY PATH`, the answer must be exactly the error `usage: drag DX
    // DY PATH`.
    if (!args.empty() && args.front() != '[') {
      EXPECT_EQ(bare, R"({"ok":false,"error":"usage: )" + std::string(name) + " " + std::string(args) + R"("})");
    }
  }
  // Sorting puts equal names side by side, so adjacent_find reaching the end proves there are no
  // duplicates.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // This list is a minimum: a new command passes without being added, while removing or renaming
  // one of these fails.
  for (const char* documented : {"frames", "wait", "state", "tap", "back", "pause", "resume", "quit", "tree", "pref",
                                 "internet", "screenshot", "buy", "downloads", "help"})
    EXPECT_NE(std::find(names.begin(), names.end(), documented), names.end()) << documented;
}

// Three processes in turn share one data folder, so whatever a later run knows of an earlier one
// has come through the files there.
TEST(Driver, AFirstRunBootsHomeSavesOnPauseAndASecondRunReadsItBack) {
  testsupport::TempDir dir;
  // No server: both addresses fail at once and the boot goes on offline.
  const std::string args = "--headless --drive --data-dir " + dir.File("data") + " --streaming-dir " +
                           dir.File("nothing-shipped") + " --content-url file://" + dir.File("none") +
                           " --time-url file://" + dir.File("none") + " --api-url file://" + dir.File("none");
  auto first = RunDriver(args, "wait 2\nstate\npause\npref userData\nquit\n", dir);
  // Five commands give five answers, and the index of an answer is the place of its command: 1 is
  // `state`, 3 is `pref`.
  ASSERT_EQ(first.size(), 5u);
  EXPECT_NE(first[1].find(R"("state":"Home")"), std::string::npos) << first[1];
  EXPECT_NE(first[1].find(R"("gameReady":true)"), std::string::npos);
  EXPECT_NE(first[3].find(R"(\"coin\":600)"), std::string::npos) << first[3];
  EXPECT_NE(first[3].find(R"(\"tutorialState\":1)"), std::string::npos);

  // The second run: another version, the stored coins; a resume during the boot asks nothing.
  auto second = RunDriver(args + " --app-version 2.0.0", "resume\nstate\nwait 1\nstate\nquit\n", dir);
  ASSERT_EQ(second.size(), 5u);
  // This state is asked for before any wait, right after the resume; the one at index 3 comes a
  // simulated second later.
  EXPECT_NE(second[1].find(R"("popups":[])"), std::string::npos) << second[1];
  EXPECT_NE(second[3].find(R"("coins":600)"), std::string::npos) << second[3];
  EXPECT_NE(second[3].find(R"("popups":[])"), std::string::npos);

  // The version is the same as in the second run, so the player no longer counts as updated.
  auto third = RunDriver(args + " --app-version 2.0.0", "pref userData\nbogus\nquit\n", dir);
  ASSERT_EQ(third.size(), 3u);
  EXPECT_NE(third[0].find(R"(\"lastVersion\":\"2.0.0\")"), std::string::npos) << third[0];
  EXPECT_NE(third[0].find(R"(\"updateUser\":false)"), std::string::npos);
  EXPECT_NE(third[1].find("unknown command bogus"), std::string::npos);
}

TEST(Driver, ATestInterstitialAndARewardedVideoFromStartToEndWithTheirScreenshots) {
  testsupport::TempDir dir;
  const std::string args = "--headless --drive --data-dir " + dir.File("data") + " --streaming-dir " +
                           dir.File("nothing-shipped") + " --content-url file://" + dir.File("none") +
                           " --time-url file://" + dir.File("none") + " --api-url file://" + dir.File("none") +
                           " --ad-delay 0.5";
  const std::string shots[] = {dir.File("banner.png"), dir.File("interstitial.png"), dir.File("video.png")};
  // There are 18 commands, numbered from 0 in the answers: the interstitial is shown at 3 and
  // closed at 5, the video is shown at 7, refused a close at 10, finished at 13 and closed at 15.
  auto lines = RunDriver(args,
                         "wait 4\nstate\nscreenshot " + shots[0] +
                             "\n"
                             "ad show interstitial\nscreenshot " +
                             shots[1] +
                             "\ntap AdOverlay/Interstitial/Close\nstate\n"
                             "ad show video\nwait 3\nscreenshot " +
                             shots[2] + "\nad close\nback\nstate\nad finish\nwait 2\nad close\nstate\nquit\n",
                         dir);
  ASSERT_EQ(lines.size(), 18u);
  // The wait of 4 s is ample for the 0.5 s ad delay, so all four kinds are loaded before the first
  // is shown.
  EXPECT_NE(lines[1].find(R"("ad":null,"adsLoaded":["Banner","Interstitial","RewardedVideo","Offerwall"])"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[3].find(R"("shown":true,"ad":"Interstitial")"), std::string::npos) << lines[3];
  EXPECT_NE(lines[5].find(R"("hit":true)"), std::string::npos) << lines[5];
  // The shown interstitial is used up. No time passes between closing it and this state, so its
  // replacement, 0.5 s away, cannot be there yet.
  EXPECT_NE(lines[6].find(R"("ad":null,"adsLoaded":["Banner","RewardedVideo","Offerwall"])"), std::string::npos)
      << lines[6];
  EXPECT_NE(lines[7].find(R"("shown":true,"ad":"RewardedVideo")"), std::string::npos) << lines[7];
  EXPECT_NE(lines[10].find(R"({"ok":false,"error":"the video is still playing)"), std::string::npos) << lines[10];
  // The back key during the countdown neither closes the video nor reaches the game.
  EXPECT_NE(lines[12].find(R"("popups":[])"), std::string::npos) << lines[12];
  EXPECT_NE(lines[12].find(R"("ad":"RewardedVideo")"), std::string::npos) << lines[12];
  // Its clip has played for those 3 s: the frames decoded (24 a second) and its sound counted.
  std::smatch video;
  // The match results point into the answer's text, so `lines` must stay unchanged while they are
  // read. Group 1 is the frame count and group 2 the sound samples.
  ASSERT_TRUE(std::regex_search(
      lines[12], video, std::regex(R"("video":\{"playing":true,"failed":false,"frames":(\d+),"soundSamples":(\d+))")))
      << lines[12];
  // 3 s at 24 frames a second make 72, and 3 times 22050 samples make 66150. Both are lower
  // bounds.
  EXPECT_GE(std::stoi(video[1]), 72);
  EXPECT_GE(std::stoi(video[2]), 3 * 22050);
  // Finishing the video grants the reward while the ad is still up, hence one reward and no close
  // yet.
  EXPECT_NE(lines[13].find(R"("videoRewards":1,"videoClosed":0)"), std::string::npos) << lines[13];
  // Closed after the end card: the reward counted once, the close once.
  EXPECT_NE(lines[15].find(R"("callbacks":{"interstitialClosed":1,"videoRewards":1,"videoClosed":1,"videoFailed":0})"),
            std::string::npos)
      << lines[15];
  // The interstitial has been loaded again during the waits since its close, and now the video
  // just closed is the kind that is missing.
  EXPECT_NE(lines[16].find(R"("ad":null,"adsLoaded":["Banner","Interstitial","Offerwall"],"video":null)"),
            std::string::npos)
      << lines[16];
  // file_size throws for a file that does not exist, so a screenshot that was never written fails
  // the test too.
  for (const auto& shot : shots) EXPECT_GT(std::filesystem::file_size(shot), 10000u) << shot;
}

TEST(Driver, AdOptionsReachTheTestNetwork) {
  testsupport::TempDir dir;
  const std::string base = "--headless --drive --data-dir " + dir.File("data") + " --streaming-dir " +
                           dir.File("nothing-shipped") + " --content-url file://" + dir.File("none") +
                           " --time-url file://" + dir.File("none") + " --api-url file://" + dir.File("none");
  // With a fill of 0 nothing loads even after 5 s, and a show is answered with `shown` false, not
  // with an error.
  auto none = RunDriver(base + " --ad-fill 0", "wait 5\nad show interstitial\nad show video\nquit\n", dir);
  ASSERT_EQ(none.size(), 4u);
  EXPECT_NE(none[1].find(R"("shown":false,"ad":null,"adsLoaded":[])"), std::string::npos) << none[1];
  EXPECT_NE(none[2].find(R"("shown":false,"ad":null)"), std::string::npos) << none[2];

  auto failing = RunDriver(base + " --ad-fail play --ad-delay 0", "wait 3.5\nad show video\nquit\n", dir);
  ASSERT_EQ(failing.size(), 3u);
  // A video that fails to play must not stay up as the current ad, and its failure is counted
  // once.
  EXPECT_NE(failing[1].find(R"("ad":null)"), std::string::npos) << failing[1];
  EXPECT_NE(failing[1].find(R"("videoFailed":1)"), std::string::npos) << failing[1];

  // The offerwall starts with the game, the other kinds when the remote values arrive (after
  // 1 s); each answer comes 10 s after its request.
  auto slow = RunDriver(base + " --ad-delay 10", "wait 10.5\nstate\nwait 1\nstate\nquit\n", dir);
  ASSERT_EQ(slow.size(), 5u);
  // The first state is taken at 10.5 s, between the offerwall's answer at 10 s and the others' at
  // 11 s. The second is taken at 11.5 s, after both.
  EXPECT_NE(slow[1].find(R"("adsLoaded":["Offerwall"])"), std::string::npos) << slow[1];
  EXPECT_NE(slow[3].find(R"("adsLoaded":["Banner","Interstitial","RewardedVideo","Offerwall"])"), std::string::npos)
      << slow[3];
}

// The home screen's groups by pack id, and a pack opened as its tile's tap opens it.
TEST(Driver, PacksListsTheTileGroupsAndOpenSelectsAPack) {
  // The callback fills in the shipped content through the host's options, so the catalogue has to
  // be written here, before the boot reads it.
  GameHarness g([](pellumo::app::HostOptions& o) {
    std::filesystem::create_directories(o.streamingDir);
    std::ofstream(o.streamingDir + "/bootupData.txt") << SignedCatalogue::Sign(
        R"({"version":"1","packHeaders":[{"flags":3,"packId":1,"stickerIds":[11],"stickerPosition":[5]},)"
        R"({"flags":0,"packId":2,"price":50,"stickerIds":[21],"stickerPosition":[5]},)"
        R"({"flags":0,"packId":3,"children":[2],"stickerIds":[31],"stickerPosition":[5]}]})",
        testsupport::DevSigningKey());
  });
  ASSERT_TRUE(g.BootToGame());
  pellumo::app::Driver d(*g.host);
  // Pack 1 is in all three shop rows, pack 2 only under browse, and pack 3, which has pack 2 as
  // its child, in none.
  EXPECT_EQ(
      d.Execute("packs"),
      R"({"ok":true,"new":[1],"popular":[1],"browse":[1,2],"mine":[],"haveAllPacks":false,"seeMore":false,"tutorial":1})");
  EXPECT_EQ(d.Execute("open 2"), R"({"ok":true,"popups":["PopUpGetNow"]})");
  EXPECT_EQ(g.main().packSystem.currentPack()->packId, 2);
  EXPECT_EQ(d.Execute("open 1").rfind(R"({"ok":false,"error":"a popup is open)", 0), 0u);
  // The popup has to go first: while it is open, `open` is refused for that reason, and the loop
  // below would pass without testing its arguments.
  d.Execute("back");
  for (const char* bad : {"open", "open x", "open 3", "open 99"})
    EXPECT_EQ(d.Execute(bad).rfind(R"({"ok":false,"error":")", 0), 0u) << bad;  // 3 is hidden
  EXPECT_EQ(d.Execute("drag 0 -300 UI/MainCanvas/HomeView/ViewPortScroll"), R"({"ok":true})");
  // The path is what follows the numbers, though "-300" holds "0" and "30".
  EXPECT_EQ(d.Execute("drag -300 0 UI/MainCanvas/HomeView/ViewPortScroll"), R"({"ok":true})");
  // Extra spaces between the numbers, before the path and after it are not part of the path.
  EXPECT_EQ(d.Execute("drag 30  -300   UI/MainCanvas/HomeView/ViewPortScroll  "), R"({"ok":true})");
  EXPECT_EQ(d.Execute("drag 0 x UI").rfind(R"({"ok":false,"error":"usage: drag DX DY PATH"})", 0), 0u);
}

// `state` names where `tap` reaches the screen and each popup, and `tap` takes a state's name for
// its view; a pack played to its end says so.
TEST(Driver, StateNamesTheViewsTapReachesAndAFinishedPack) {
  // A single pack of two questions, so two answers play it to its end.
  quiztest::QuizGame game({quiztest::MakePack(1, {"CAT", "DOG"})});
  // No pack is being played on the home screen, so `finished` is null, neither true nor false.
  const std::string home = game.Do("state");
  EXPECT_NE(home.find(R"("finished":null,"screenView":"UI/MainCanvas/HomeView","popupViews":[])"), std::string::npos)
      << home;
  game.Do("tap UI/MainCanvas/HomeView/TitleBar/Settings");
  const std::string settings = game.Do("state");
  EXPECT_NE(settings.find(R"("popups":["PopUpSettings"])"), std::string::npos) << settings;
  EXPECT_NE(settings.find(R"("popupViews":["UI/PopUpCanvas/PopUpSettingView"])"), std::string::npos) << settings;
  // The popup's state name stands for its view, so this reaches
  // UI/PopUpCanvas/PopUpSettingView/Panel/Close.
  EXPECT_NE(game.Do("tap PopUpSettings/Panel/Close").find(R"("hit":true)"), std::string::npos);
  game.Settle(0.5);
  EXPECT_EQ(game.main().gameStateManager.PopUpCount(), 0);
  // A screen's name stands for its view too; a state without a view is a path as it is.
  EXPECT_NE(game.Do("tap Home/TitleBar/Settings").find(R"("hit":true)"), std::string::npos);
  EXPECT_EQ(game.main().gameStateManager.GetCurrentPopUpState(), GameState::PopUpSettings);
  game.Do("back");
  game.Settle(0.5);
  // This popup is not open and its name is not replaced, so the error repeats the path just as it
  // was given.
  EXPECT_EQ(game.Do("tap PopUpStickerMissing/Panel"), R"({"ok":false,"error":"no node PopUpStickerMissing/Panel"})");

  game.Play(1);
  EXPECT_NE(game.Do("state").find(R"("finished":false,"screenView":"UI/MainCanvas/AnswerViewController")"),
            std::string::npos);
  // One pass for each word; the 3 s let the answered question finish before the next command.
  for (int q = 0; q < 2; ++q) {
    game.Do("answer");
    game.Settle(3);
  }
  const std::string done = game.Do("state");
  // The level stays at 2, the last question, and does not move on to 3, so only `finished` tells a
  // completed pack from one still at its second question.
  EXPECT_NE(done.find(R"("pack":1,"level":2,)"), std::string::npos) << done;
  EXPECT_NE(done.find(R"("finished":true)"), std::string::npos) << done;
}
