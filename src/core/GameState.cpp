/*
 * Maps each screen and popup state to the text of its member name through a single switch.
 */
#include "core/GameState.h"

// The names are string literals, so the returned view stays valid for the whole run and nothing is
// allocated.
std::string_view GameStateName(GameState state) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point at a
  // new state missing here.
  switch (state) {
    case GameState::None: return "None";
    case GameState::Loading: return "Loading";
    case GameState::Home: return "Home";
    case GameState::Gameplay: return "Gameplay";
    case GameState::RewardSticker: return "RewardSticker";
    case GameState::DailyVideo: return "DailyVideo";
    case GameState::CrossPromo: return "CrossPromo";
    case GameState::MyPack: return "MyPack";
    case GameState::StickerBook: return "StickerBook";
    case GameState::PopUpPlay: return "PopUpPlay";
    case GameState::PopUpGetNow: return "PopUpGetNow";
    case GameState::PopUpDownloadProgress: return "PopUpDownloadProgress";
    case GameState::PopUpDownloadFailed: return "PopUpDownloadFailed";
    case GameState::PopUpCompleted: return "PopUpCompleted";
    case GameState::PopUpStickerReward: return "PopUpStickerReward";
    case GameState::PopUpStickerDesc: return "PopUpStickerDesc";
    case GameState::StatePopUpPackMarker: return "StatePopUpPackMarker";
    case GameState::PopUpRetry: return "PopUpRetry";
    case GameState::PopUpStickerMissing: return "PopUpStickerMissing";
    case GameState::PopUpStickerOwned: return "PopUpStickerOwned";
    case GameState::PopUpSettings: return "PopUpSettings";
    // The numbering jumps from 20 for PopUpSettings to 22 here, so the integer 21 matches no case
    // and yields the empty name.
    case GameState::PopUpFBConnect: return "PopUpFBConnect";
    case GameState::PopUpForceUpdate: return "PopUpForceUpdate";
    case GameState::PopUpNotEnoughCoin: return "PopUpNotEnoughCoin";
    case GameState::PopUpNoInternet: return "PopUpNoInternet";
    case GameState::PopUpTimeOut: return "PopUpTimeOut";
    case GameState::PopUpRate: return "PopUpRate";
    case GameState::PopUpGeneric: return "PopUpGeneric";
    case GameState::PopUpNotification: return "PopUpNotification";
    case GameState::PopUpLoading: return "PopUpLoading";
    case GameState::PopUpQuit: return "PopUpQuit";
    case GameState::PopUpAllowNotif: return "PopUpAllowNotif";
    case GameState::PopUpCloudFB: return "PopUpCloudFB";
  }
  // Reached only by a cast integer that is no member, such as 34, one past PopUpCloudFB at 33.
  return "";
}
