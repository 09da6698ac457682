#pragma once
// Why a pack's download ended without the pack, as the player is told.
enum class DownloadFailure {
  Unknown,      // nothing more to say (every slot busy)
  Offline,      // no answer from the content server, or the transfer broke off
  ServerError,  // the server answered with an error status
  BadFile,      // what arrived is not the pack: wrong CRC, a refused bundle or address
  NotSaved,     // it arrived but could not be written on the device
};

// "offline", "server error", "bad file", "not saved", "unknown".
const char* DownloadFailureName(DownloadFailure failure);
// The copy text that tells the player, e.g. "STR_DL_FAILED_OFFLINE"; "STR_PU_RETRY" for Unknown.
const char* DownloadFailureCopyKey(DownloadFailure failure);
