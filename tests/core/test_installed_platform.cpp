// The platform the framework root installs is the one the process-wide services below it take
// their kits from, and a destroyed root leaves none behind for the next run.
#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "core/GamePlatform.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "social/NativeWrapper.h"

namespace {

using ADVFramework::AppManager;

TEST(InstalledPlatform, TheServicesTakeTheRootsPlatformUntilTheRootIsDestroyed) {
  platform::headless::HeadlessNativePlugin plugin;
  GamePlatform gp;
  gp.native = &plugin;
  gp.assetsDir = "assets of this run";
  AppManager::InstallPlatform(gp);
  EXPECT_EQ(GamePlatform::Installed().native, &plugin);
  EXPECT_EQ(&AppManager::Platform(), &GamePlatform::Installed());
  EXPECT_EQ(AppManager::Platform().assetsDir, "assets of this run");

  // The native bridge reaches the device through it.
  NativeWrapper bridge;
  bridge.Init();
  EXPECT_TRUE(bridge.IsInternetAvailable());
  plugin.SetInternetAvailable(false);
  EXPECT_FALSE(bridge.IsInternetAvailable());
  plugin.SetInternetAvailable(true);

  AppManager::Destroy();
  EXPECT_EQ(GamePlatform::Installed().native, nullptr);
  EXPECT_EQ(AppManager::Platform().assetsDir, "");
  NativeWrapper late;
  late.Init();
  EXPECT_FALSE(late.IsInternetAvailable());  // no device: offline, though the old one is online
}

}  // namespace
