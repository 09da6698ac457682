// The static access points name the service that is missing instead of dereferencing null.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ADV.h"

namespace {

TEST(AccessPointsDeathTest, AServiceThatIsNotInstalledIsNamed) {
  // This style runs the test binary again for each death check instead of only forking, so threads
  // already running cannot upset the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void()> reach;
    const char* message;
  };
  // The messages are regular expressions, hence the escaped parentheses.
  const std::vector<Case> cases = {
      {"save", [] { ADV::Save(); }, R"(check failed \(save_ != nullptr\): ADV::Save\(\) used before a save store)"},
      {"copy", [] { ADV::Copy(); }, R"(ADV::Copy\(\) used with no copy texts installed)"},
      {"audio", [] { ADV::Audio(); }, R"(ADV::Audio\(\) used with no audio manager installed)"},
      {"input", [] { ADV::Input(); }, R"(ADV::Input\(\) used with no input manager installed)"},
      {"prefab", [] { ADV::Prefab(); }, R"(ADV::Prefab\(\) used with no view templates installed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block runs in the child process: emptying the services there leaves the parent's as they
    // were, and the next row starts unaffected.
    EXPECT_DEATH(
        {
          ADV::InstallSave(nullptr);
          ADV::InstallServices({});
          c.reach();
        },
        c.message);
  }
}

}  // namespace
