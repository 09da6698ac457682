#pragma once
// Every screen and popup of the game; stored and compared as its integer value.
#include <string_view>

enum class GameState : int {
  None = 0,
  Loading = 1,
  Home = 2,
  Gameplay = 3,
  RewardSticker = 4,
  DailyVideo = 5,
  CrossPromo = 6,
  MyPack = 7,
  StickerBook = 8,
  PopUpPlay = 9,
  PopUpGetNow = 10,
  PopUpDownloadProgress = 11,
  PopUpDownloadFailed = 12,
  PopUpCompleted = 13,
  PopUpStickerReward = 14,
  PopUpStickerDesc = 15,
  StatePopUpPackMarker = 16,
  PopUpRetry = 17,
  PopUpStickerMissing = 18,
  PopUpStickerOwned = 19,
  PopUpSettings = 20,
  PopUpFBConnect = 22,
  PopUpForceUpdate = 23,
  PopUpNotEnoughCoin = 24,
  PopUpNoInternet = 25,
  PopUpTimeOut = 26,
  PopUpRate = 27,
  PopUpGeneric = 28,
  PopUpNotification = 29,
  PopUpLoading = 30,
  PopUpQuit = 31,
  PopUpAllowNotif = 32,
  PopUpCloudFB = 33,
};

// Popups are the states from PopUpPlay on: they open on the popup stack. The states below are
// full screens.
constexpr bool IsPopUpState(GameState state) { return state >= GameState::PopUpPlay; }
// The pack popup's five modes (play, get it now, download progress, download failed, completed).
constexpr bool IsPackPopUpMode(GameState state) {
  return state >= GameState::PopUpPlay && state <= GameState::PopUpCompleted;
}

// The member name ("PopUpPlay"); "" for a value that is not a member.
std::string_view GameStateName(GameState state);
