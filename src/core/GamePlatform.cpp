/*
 * Keeps one process-wide copy of the platform; a function-local static creates it on first use.
 */
#include "core/GamePlatform.h"

namespace {

GamePlatform& TheInstalled() {
  static GamePlatform installed;
  return installed;
}

}  // namespace

const GamePlatform& GamePlatform::Installed() { return TheInstalled(); }

void GamePlatform::Install(const GamePlatform& platform) { TheInstalled() = platform; }
