#pragma once
// The sample content built once per suite into a temp folder and served on loopback by the dev
// server; games on it, in their own temp folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "ContentBuilder.h"
#include "DevServer.h"
#include "core/AppManager.h"
#include "support/GameHarness.h"
#include "support/Signing.h"
#include "support/TempDir.h"

namespace contenttest {

namespace fs = std::filesystem;
using pellumo::tools::DevServer;
using testsupport::GameHarness;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One build of the sample content for the whole suite, served by one server.
class ContentDelivery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    fs::create_directories(dir_->Path() / "out/www");
    std::string error;
    server_ = DevServer::Start({(dir_->Path() / "out/www").string(), 0, {}}, &error).release();
    ASSERT_NE(server_, nullptr) << error;
    pellumo::content::BuildOptions o;
    o.source = fs::path(PELLUMO_SOURCE_DIR) / "content";
    o.out = dir_->Path() / "out";
    o.baseUrl = server_->BaseUrl();
    o.signingKey = testsupport::DevSigningKey();
    o.cacheDir = PELLUMO_TEST_PICTURE_CACHE;
    ASSERT_TRUE(pellumo::content::BuildContent(o, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  void TearDown() override { server_->ClearFaults(); }

  static fs::path Out() { return dir_->Path() / "out"; }
  static std::string Url(const std::string& path) { return server_->BaseUrl() + path; }

  // A game on the served content (the shipped files are the build's).
  std::unique_ptr<GameHarness> Game(std::function<void(pellumo::app::HostOptions&)> more = {}) {
    return std::make_unique<GameHarness>([more](pellumo::app::HostOptions& o) {
      o.streamingDir = (Out() / "streaming").string();
      o.contentUrl = Url("/vexo/android/live/apiAmazon2.txt");
      o.timeUrl = Url("/time");
      if (more) more(o);
    });
  }
  static fs::path DataDir() { return ADVFramework::AppManager::Platform().folders->PersistentDataPath(); }
  static fs::path ContentDir() { return DataDir() / "content"; }

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline DevServer* server_ = nullptr;
};

}  // namespace contenttest
