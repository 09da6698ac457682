// The executable run headless to the point where the game is ready, as the boot benchmark runs
// it: it stops there, well before the default three simulated seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/TempDir.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome Pellumo(const std::string& args) {
  Outcome r;
  FILE* p = popen((std::string(PELLUMO_BINARY) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  for (int c; (c = std::fgetc(p)) != EOF;) r.out += static_cast<char>(c);
  r.status = pclose(p);
  return r;
}

TEST(HeadlessRun, UntilReadyStopsOnTheFrameTheGameIsReady) {
  testsupport::TempDir dir;
  const std::string offline = " --content-url file://" + dir.File("none/apiAmazon2.txt") + " --time-url file://" +
                              dir.File("none/time") + " --api-url file://" + dir.File("none/api") + " --data-dir " +
                              dir.File("data");
  for (const char* run : {"first", "warm"}) {
    const Outcome r = Pellumo("--headless --until-ready" + offline);
    EXPECT_EQ(r.status, 0) << run << ": " << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"((\d+) frames; screen Home, \d+ coins, game ready)")))
        << run << ": " << r.out;
    EXPECT_LT(std::stoi(m[1]), 180) << run << ": it ran on after the game was ready";
  }
  EXPECT_NE(Pellumo("--until-ready" + offline).status, 0) << "it is a headless option";
}

}  // namespace
