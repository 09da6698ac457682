// The floor of the game's start: a process that loads the same shared libraries as pellumo and
// opens the save store the way the game does, then exits. The boot benchmark compares the
// game's whole run to Home with this one.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/desktop/SqlitePreferenceStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pellumo-bare DATA_DIR\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  std::string error;
  auto store =
      platform::desktop::SqlitePreferenceStore::Open((std::filesystem::path(argv[1]) / "prefs.db").string(), &error);
  if (!store) {
    std::fprintf(stderr, "pellumo-bare: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
