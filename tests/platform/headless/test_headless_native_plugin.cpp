/*
 * Drives the headless plugin the way a game would and checks what it answers and reports back.
 * Each test builds its own plugin and changes it through setters and requests. An open alert or
 * the background flag can be read at once, while the matching report waits in a queue until Poll
 * hands it to the current receiver. Collect installs a receiver that records reports as pairs of
 * name and argument, which the tests compare in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/headless/HeadlessNativePlugin.h"

using platform::DevicePermission;
using platform::headless::HeadlessNativePlugin;
namespace cb = platform::native_callback;

namespace {

using Reports = std::vector<std::pair<std::string, std::string>>;

// The views are copied into strings because a string_view owns nothing. The receiver keeps a
// reference to the vector, so the vector must still exist at any later Poll.
void Collect(HeadlessNativePlugin& plugin, Reports& into) {
  plugin.SetCallbackReceiver(
      [&into](std::string_view m, std::string_view a) { into.emplace_back(std::string(m), std::string(a)); });
}

// The state a fresh plugin starts in is what the game's first-run rules depend on.
TEST(HeadlessNativePlugin, StartsOnlineInForegroundWithoutStoragePermission) {
  HeadlessNativePlugin plugin;
  EXPECT_TRUE(plugin.IsInternetAvailable());
  EXPECT_FALSE(plugin.HasPermission(DevicePermission::Storage));
  EXPECT_FALSE(plugin.IsFromBackground());
  plugin.SetInternetAvailable(true);  // no change, so no report
  EXPECT_EQ(plugin.PendingReports(), 0u);

  plugin.SetFromBackground(true);
  EXPECT_TRUE(plugin.IsFromBackground());
  plugin.ClearFromBackgroundFlag();
  EXPECT_FALSE(plugin.IsFromBackground());
}

TEST(HeadlessNativePlugin, ReportsArriveOnlyInPollInOrder) {
  HeadlessNativePlugin plugin;
  Reports got;
  Collect(plugin, got);

  plugin.SetInternetAvailable(false);
  plugin.ShowAlert("No connection", "Try again later", "OK");
  EXPECT_TRUE(plugin.AlertShowing());
  plugin.CloseAlert();
  EXPECT_FALSE(plugin.AlertShowing());
  plugin.CloseAlert();  // none open: nothing to report
  plugin.Share({"I solved it!", "Pellumo", "/tmp/shot.png"});
  // An answer is fixed when the request is made, not when Poll runs: the first share still reports
  // "shared" although this switch is off by then.
  plugin.SetShareSucceeds(false);
  plugin.Share({"again", "", ""});
  plugin.RequestPermission(DevicePermission::Storage);
  plugin.SetPermission(DevicePermission::Storage, true);
  plugin.RequestPermission(DevicePermission::Storage);
  plugin.Queue(std::string(cb::kReceiveURLScheme), "pellumo://pack/3");

  EXPECT_TRUE(got.empty());
  plugin.Poll();
  Reports want = {
      {std::string(cb::kInternetAvailabilityChanged), "0"},
      {std::string(cb::kNativeAlertClicked), "1"},
      {std::string(cb::kShareSuccess), "shared"},
      {std::string(cb::kShareFailed), "cancelled"},
      {std::string(cb::kPermissionRequested), "0"},
      {std::string(cb::kPermissionRequested), "1"},
      {std::string(cb::kReceiveURLScheme), "pellumo://pack/3"},
  };
  EXPECT_EQ(got, want);
  EXPECT_FALSE(plugin.IsInternetAvailable());
  EXPECT_EQ(plugin.PermissionRequests(), 2);
  ASSERT_EQ(plugin.Alerts().size(), 1u);
  EXPECT_EQ(plugin.Alerts()[0].message, "Try again later");
  ASSERT_EQ(plugin.Shares().size(), 2u);
  EXPECT_EQ(plugin.Shares()[0].imagePath, "/tmp/shot.png");

  // Emptied so that the second Poll shows the queue was drained and no report comes twice.
  got.clear();
  plugin.Poll();
  EXPECT_TRUE(got.empty());
}

// The receiver in place when a report runs gets it; reports queued while polling wait.
TEST(HeadlessNativePlugin, ReceiverSwappedDuringPollGetsTheRest) {
  HeadlessNativePlugin plugin;
  Reports first, second;
  // The lambda uses its captures after Collect has replaced it, so the plugin must keep a running
  // receiver alive past its own replacement.
  plugin.SetCallbackReceiver([&](std::string_view m, std::string_view a) {
    first.emplace_back(std::string(m), std::string(a));
    Collect(plugin, second);
    plugin.Queue("Later", "x");
  });
  plugin.Queue("A", "1");
  plugin.Queue("B", "2");
  plugin.Poll();
  EXPECT_EQ(first, (Reports{{"A", "1"}}));
  // "A" went to the first receiver, which swapped itself out; "B" followed in the same Poll to the
  // new one. "Later" was queued during that Poll, so it needs the next.
  EXPECT_EQ(second, (Reports{{"B", "2"}}));
  plugin.Poll();
  EXPECT_EQ(second, (Reports{{"B", "2"}, {"Later", "x"}}));
}

TEST(HeadlessNativePlugin, NotificationsAreKeptByIdAndCancelled) {
  HeadlessNativePlugin plugin;
  plugin.ScheduleLocalNotification("Daily", "Your reward waits", 3600, 1, 0xFF8800);
  plugin.ScheduleLocalNotification("Hints", "Free hint", 60, 2, 0);
  // Id 1 again: this replaces the first "Daily" entry instead of adding one. Cancelling 2 removes
  // the hint, and cancelling the unknown 99 changes nothing, which leaves one entry.
  plugin.ScheduleLocalNotification("Daily", "Come back!", 7200, 1, 0x00FF00);
  plugin.CancelLocalNotification(2);
  plugin.CancelLocalNotification(99);
  ASSERT_EQ(plugin.Scheduled().size(), 1u);
  const auto& daily = plugin.Scheduled().at(1);
  EXPECT_EQ(daily.message, "Come back!");
  EXPECT_EQ(daily.delaySeconds, 7200);
  EXPECT_EQ(daily.accentColorRgb, 0x00FF00);
  EXPECT_EQ(plugin.PendingReports(), 0u);
}

}  // namespace
