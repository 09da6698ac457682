// The error channel's log file: one line a report with UTC time and category, rotated at 1 MiB
// with one previous file kept, whole lines from any number of threads.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "framework/log/Logger.h"
#include "platform/Diagnostics.h"
#include "support/ErrorCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using platform::ErrorCategory;

namespace {

// Splits at "\n" only, so a raw "\r" would stay inside a line, where the "." of kLine does not
// match it. A missing file gives no lines.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// "<time> [<category>] <message>"
const std::regex kLine(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3}Z \[([A-Za-z]+)\] (.*)$)");

// The log folder is set through a free function and outlives a single test, so TearDown has to let
// go of it. That runs before the members are destroyed, while the temporary folder still exists.
class ErrorLog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::SetErrorLogFolder(dir.File("logs"))); }
  void TearDown() override { platform::SetErrorLogFolder(""); }
  fs::path File() const { return dir.Path() / "logs" / platform::kErrorLogName; }
  fs::path Previous() const { return dir.Path() / "logs" / platform::kErrorLogPreviousName; }

  testsupport::TempDir dir;
  testsupport::ErrorCapture capture;  // the handler replaces standard error, not the file
};

TEST_F(ErrorLog, EachReportIsOneLineWithUtcTimeAndCategory) {
  const auto before = std::chrono::system_clock::now();
  platform::ReportError(ErrorCategory::Store, "preference store: write of \"userData\" failed: disk I/O error");
  platform::ReportError("no category given");
  ADVFramework::Logger::Error(ErrorCategory::View, "template {0} does not load", "popup_rate");
  ADVFramework::Logger::Error("pool {0} is empty", "rows");
  // A hostile name cannot start a line of its own in the file.
  platform::ReportError(ErrorCategory::Content, "refused \"a\nb\r\x01.zip\"");
  // 10000 bytes, of which the log keeps the first 4096 and names the rest: 10000 - 4096 = 5904,
  // the count in the expected line.
  platform::ReportError(ErrorCategory::Web, std::string(10000, 'x'));

  EXPECT_EQ(capture.messages.size(), 6u);  // the handler still hears every report
  EXPECT_EQ(platform::ErrorLogPath(), File().string());
  const auto lines = Lines(File());
  // Must stop the test on a mismatch: the loop below runs over the lines and indexes want with the
  // same number.
  ASSERT_EQ(lines.size(), 6u);
  struct Want {
    const char* category;
    std::string message;
  };
  const Want want[] = {
      {"Store", "preference store: write of \"userData\" failed: disk I/O error"},
      {"General", "no category given"},
      {"View", "template popup_rate does not load"},
      {"General", "pool rows is empty"},
      {"Content", "refused \"a\\nb\\r\\x01.zip\""},
      {"Web", std::string(platform::kErrorLogMaxMessageBytes, 'x') + " [5904 more bytes]"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, kLine)) << lines[i];
    EXPECT_EQ(m[7].str(), want[i].category);
    EXPECT_EQ(m[8].str(), want[i].message);
    // The time is UTC and now.
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2. timegm then reads
    // the fields as UTC, where mktime would apply the local time zone.
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    const auto at = std::chrono::system_clock::from_time_t(timegm(&tm));
    // The parsed time has lost its milliseconds, so the start is cut to whole seconds too. A start
    // at 10.7 s and a report at 10.9 s would otherwise compare as 10 against 10.7 and fail.
    EXPECT_GE(at, std::chrono::floor<std::chrono::seconds>(before));
    EXPECT_LE(at, std::chrono::system_clock::now());
  }
}

TEST_F(ErrorLog, RotatesAtOneMebibyteKeepingOnePreviousFile) {
  // Numbered lines of about 1 kB: the line that would pass 1 MiB starts a new file.
  const std::string pad(1000, 'p');
  auto report = [&](int n) { platform::ReportError(ErrorCategory::Content, "line " + std::to_string(n) + " " + pad); };
  // Around a thousand of these lines fill 1 MiB, so the bound of 5000 only ends the loop when no
  // rotation happens.
  int n = 0;
  while (!fs::exists(Previous()) && n < 5000) report(n++);
  ASSERT_TRUE(fs::exists(Previous()));
  const int firstRotation = n - 1;  // the line that went to the new file
  const auto previousSize = fs::file_size(Previous());
  EXPECT_LE(previousSize, platform::kErrorLogRotateBytes);
  // A line here is under 1100 bytes with its time and category. A previous file within that
  // distance of the limit shows that rotation came only when the next line no longer fitted.
  EXPECT_GT(previousSize, platform::kErrorLogRotateBytes - 1100);
  auto lines = Lines(File());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("line " + std::to_string(firstRotation) + " "), std::string::npos);
  EXPECT_NE(Lines(Previous()).back().find("line " + std::to_string(firstRotation - 1) + " "), std::string::npos);

  // The second rotation replaces the previous file: only one is ever kept.
  while (fs::file_size(File()) + 1100 < platform::kErrorLogRotateBytes) report(n++);
  while (Lines(File()).size() > 1) report(n++);
  // The first loop above fills the current file to within a line or so of the limit; the second
  // goes on until a rotation leaves a single line. The previous file must then begin with the line
  // that opened the second file, so the first file's lines are gone.
  EXPECT_NE(Lines(Previous()).front().find("line " + std::to_string(firstRotation) + " "), std::string::npos);
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.Path() / "logs")) ++files, (void)e;
  EXPECT_EQ(files, 2);
}

TEST_F(ErrorLog, ReportsFromManyThreadsAreWholeLines) {
  // 1600 short lines stay far below 1 MiB, so no rotation happens and every line is in the current
  // file.
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        platform::ReportError(ErrorCategory::Device, "thread " + std::to_string(t) + " report " + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  const auto lines = Lines(File());
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
  std::set<std::string> distinct;
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    distinct.insert(m[8].str());
  }
  // Each thread and report number pair is unique, so equal counts mean no report was written twice
  // in place of another.
  EXPECT_EQ(distinct.size(), lines.size());
}

TEST_F(ErrorLog, AFolderThatCannotBeMadeLeavesNoFileAndReportsStillReachTheHandler) {
  std::ofstream(dir.File("plain")) << "a file, not a folder";
  std::string error;
  EXPECT_FALSE(platform::SetErrorLogFolder(dir.File("plain/logs"), &error));
  EXPECT_NE(error.find("plain/logs"), std::string::npos) << error;
  // The folder from SetUp is given up as well: a failed change does not fall back to it.
  EXPECT_EQ(platform::ErrorLogPath(), "");
  platform::ReportError(ErrorCategory::Store, "still heard");
  ASSERT_EQ(capture.messages.size(), 1u);
  EXPECT_EQ(capture.messages[0], "still heard");
  // File() lies in the folder SetUp set with success, so this also shows that setting a folder
  // creates no log file by itself.
  EXPECT_FALSE(fs::exists(File()));
}

}  // namespace
