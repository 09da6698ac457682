#pragma once
// The player's record: coins, settings, pacing counters, the free-coins video cool-down, the
// tutorial progress, redeemed promotions and referral data. Saved under "userData". Its rules
// take what they need as arguments and neither save nor raise events: the caller does.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameState.h"
#include "framework/json/Fields.h"
#include "home/records/TutorialState.h"

struct AdsConfig;
struct GeneralConfig;
struct CrossPromo;
namespace ADVFramework {
class Node;
}

struct ReferralData {
  std::string userId;
  std::string referralIds;
  std::vector<std::string> links;
  ADV_FIELDS(ReferralData, userId, referralIds, links)
};

// Coins one device has added to and taken from the balance, over the record's life. The balance
// of a record is the sum of earned less the sum of spent over its devices, so two devices' coins
// can be joined without counting a coin twice or dropping one.
struct CoinLedgerEntry {
  std::string deviceId;  // "" stands for the coins held before devices were told apart
  int64_t earned = 0;
  int64_t spent = 0;
  ADV_FIELDS(CoinLedgerEntry, deviceId, earned, spent)
};

// A calendar day, as the video day counter compares them.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;
};

class UserData {
 public:
  // The most coins a player can hold: well inside an int, so no sum of a balance and a payment
  // wraps round.
  static constexpr int MAX_COINS = 999'999'999;
  // A balance within 0..MAX_COINS: the one rule for coins, wherever they are added or read.
  static int ClampCoins(int64_t coins);
  // A stored record whose "coin" is not a whole number within the bounds ("abc", 1e300, 2^40,
  // -5): the coins it is read as (0, or the bound it passed) and why. Nothing for a record whose
  // coins read as they are, or that has none.
  struct CoinRepair {
    int coins = 0;
    std::string why;
  };
  static std::optional<CoinRepair> CheckStoredCoins(std::string_view recordText);

  int coin = 0;
  bool facebookConnectedFirstTime = false;
  bool freebiesClaimed = false;
  bool isQuestionForVideoAchieved = false;
  bool hasAllowNotif = false;
  int offlineTime = 0;
  int answeredQuestion = 0;
  int rateCounter = 0;
  int currentCounterParameter = 20;
  bool hasRate = false;
  bool soundOff = false;
  bool notifOff = false;
  int currentCounterInterstitialAds = 0;
  int freeCoinUsedPerDay = 0;
  float currentDelayRewardedVideo = 0;
  int requestStorageCount = 0;
  bool isSetRVCurrentDate = false;
  int rvCurrentDay = 0;
  int rvCurrentMonth = 0;
  int rvCurrentYear = 0;
  TutorialState tutorialState = TutorialState::None;  // a stored record without it has no step
  std::vector<int64_t> redeemedPromo;
  std::vector<std::string> invitedUsersId;
  bool updateUser = false;
  std::string lastVersion;
  ReferralData referralData;
  // This install's id, made once; the coins it earns and spends are booked under it.
  std::string deviceId;
  // Per device, sorted by id; see CoinLedgerEntry.
  std::vector<CoinLedgerEntry> coinLedger;
  // Raised by a deliberate reset: a copy of a higher generation replaces one of a lower.
  int saveGeneration = 0;
  // Online time (Unix seconds) of the last change of soundOff or notifOff.
  int64_t settingsTime = 0;

  // A first run takes every first-run value (the coins from `general`); a version change sets
  // updateUser and lastVersion.
  void Init(const GeneralConfig& general, bool firstTimePlaying, const std::string& currentVersion);
  // Adds (or, negative, spends) coins; never below 0 nor above MAX_COINS. Main::AddCoin is the
  // game's way to pay: it also tracks, shows the coins and saves.
  // The amount actually moved is booked to this device's ledger entry.
  void AddCoin(int val);
  // The settings, stamped with the online time `now` so the latest change wins a cloud merge.
  void SetSoundOff(bool off, int64_t now);
  void SetNotifOff(bool off, int64_t now);
  // A deliberate reset: a first run again, one generation on, on the same device.
  void BeginNewGeneration(const GeneralConfig& general, const std::string& currentVersion);
  // Books a balance that differs from the ledger's (a record from before the ledger, a first
  // run's coins, a repaired balance) to the "" entry, so that the two agree again.
  void ReconcileLedger();
  // The balance the ledger stands for, within 0..MAX_COINS.
  int LedgerBalance() const;
  void SetOfflineTime(int startOfflineTime);
  void RedeemCrossPromo(const CrossPromo& promo);
  bool IsPromoClaimed(const CrossPromo& promo) const;
  void SetRewardedVideoCurrentDate(const CalendarDate& currentTime);
  void CheckResetRewardedVideo(const CalendarDate& currentTime);
  bool CanWatchRewardedVideo(const AdsConfig& ads) const;
  void FinishWatchVideoRewardedVideo(const AdsConfig& ads);
  // The free-coins video cool-down falls by `dt` seconds, down to 0; true when this call ended
  // it (reached 0) (the caller raises OnFreeCoinsVideoUpdated). Nothing for dt <= 0: a clock that went
  // back never lengthens it.
  bool UpdateRewardedVideo(float dt);
  // Tracks the connection (through `track`); the first one opens the reward popup (through
  // `pushPopUp`). The record acts on nothing itself.
  void CheckFacebookConnect(const std::function<void(const std::string& event)>& track,
                            const std::function<void(GameState popUp)>& pushPopUp);
  bool IsInTutorialState(TutorialState checkState) const;
  void SetTutorialState(TutorialState newState);
  void UnsetTutorialState(TutorialState newState);
  void SetReferralData(const std::string& userId, const std::vector<std::string>& links);
  // The join of two copies of the record, the same in either order (see data/CloudSaveMerge.h,
  // which also counts the answers the packs hold).
  static UserData Merged(const UserData& a, const UserData& b);
  // Merges the downloaded record into this one; keeps its own
  // updateUser, lastVersion, referralData and deviceId.
  void OnCloudSaveDownloaded(const UserData& onlineData);

  ADV_FIELDS(UserData, coin, facebookConnectedFirstTime, freebiesClaimed, isQuestionForVideoAchieved, hasAllowNotif,
             offlineTime, answeredQuestion, rateCounter, currentCounterParameter, hasRate, soundOff, notifOff,
             currentCounterInterstitialAds, freeCoinUsedPerDay, currentDelayRewardedVideo, requestStorageCount,
             isSetRVCurrentDate, rvCurrentDay, rvCurrentMonth, rvCurrentYear, tutorialState, redeemedPromo,
             invitedUsersId, updateUser, lastVersion, referralData, deviceId, coinLedger, saveGeneration, settingsTime)
};

struct OwnedPackOrder {
  std::vector<int64_t> packId;
  ADV_FIELDS(OwnedPackOrder, packId)
};
