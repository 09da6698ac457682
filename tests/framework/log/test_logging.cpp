/*
 * Checks how log text is formatted and where it goes. The formatter is compared directly with a
 * table of results. A sink is then set on Logger, and what ADV::Log sent is read back from it,
 * while the on-screen logger is tried by itself.
 */
#include <gtest/gtest.h>

#include "core/ADV.h"
#include "framework/log/Logger.h"

using namespace ADVFramework;

TEST(Format, PositionalPlaceholders) {
  struct Case {
    std::string got, want;
  };
  // A bool prints as True and an enum as its number. An index with no argument, an unclosed brace
  // or a non-numeric name leaves the text as written.
  const Case cases[] = {
      {Format("{0} has {1} coins", "Ana", 600), "Ana has 600 coins"},
      {Format("{1} before {0}", 'a', 2.5), "2.5 before a"},
      {Format("{0}{0}", true), "TrueTrue"},
      {Format("missing {2} stays", 1), "missing {2} stays"},
      {Format("{{literal}} {0}", 3), "{literal} 3"},
      {Format("unclosed {0", 3), "unclosed {0"},
      {Format("{0:D2} format part ignored", 7), "7 format part ignored"},
      {Format("no args"), "no args"},
      {Format("{x}", 1), "{x}"},
      {Format("{0}", ADVLogType::GameDebug), "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Logging, AdvLogReachesTheSinkWithItsTypeAndTheReleaseSinkDiscards) {
  MemoryLogSink sink;
  Logger::SetSink(&sink);
  ADV::Log(ADVLogType::MgrDownload, "download {0} of {1}", 2, "pack_3");
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries()[0].type, ADVLogType::MgrDownload);
  EXPECT_EQ(sink.Entries()[0].line, "download 2 of pack_3");
  ReleaseLogSink release;
  Logger::SetSink(&release);
  ADV::Log(ADVLogType::GameDebug, "dropped");
  // Both sinks are locals that Logger reaches by address, so it is reset before they go out of
  // scope.
  Logger::SetSink(nullptr);
  EXPECT_EQ(sink.Entries().size(), 1u);
}

TEST(Logging, OnScreenLoggerPrefixesAndCutsAtHundredCharacters) {
  EXPECT_EQ(OnScreenLogger::FormatLine("hello"), "#LOGGER : hello");
  std::string longAscii(150, 'a');
  EXPECT_EQ(OnScreenLogger::FormatLine(longAscii), "#LOGGER : " + std::string(100, 'a'));
  // 120 two-byte characters: the cut keeps 100 whole characters, 200 bytes.
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(OnScreenLogger::FormatLine(accents).size(), 10u + 200u);
  // Room for two lines: the third Add pushes out "one", which leaves "two" at the front.
  OnScreenLogger logger(2);
  logger.Add("one");
  logger.Add("two");
  logger.Add("three");
  ASSERT_EQ(logger.Lines().size(), 2u);
  EXPECT_EQ(logger.Lines().front(), "#LOGGER : two");
}
