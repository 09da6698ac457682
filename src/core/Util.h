#pragma once
// Small helpers the game's subsystems share.
#include <string>

class Main;

class Util {
 public:
  // Copies a shipped file into the persistent folder (over an older copy); false when the
  // source is missing or the copy failed. The copy replaces the target whole and durably
  // (platform::CopyFileAtomically), so an interrupted copy never leaves a truncated file behind.
  static bool CopyFile(const std::string& from, const std::string& to, std::string* error = nullptr);
};
