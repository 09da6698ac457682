/*
 * Carries the player's record through a session: starting or resetting it, booking coins, the
 * daily limit and delay on rewarded videos, settings and tutorial steps. It also joins two copies
 * of the record. The balance is held twice, as a plain number and as a ledger of earned and spent
 * totals per device, and the two are brought into agreement before the ledger is relied on. A
 * downloaded copy goes through Merged, which picks the newer generation or reconciles both copies
 * and joins them group by group. Init should run before coins are added, since it sorts the ledger
 * that later lookups search by halves.
 */
#include "data/UserData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "config/GameConfig.h"
#include "framework/json/Record.h"
#include "framework/json/Value.h"
#include "home/records/CrossPromo.h"

namespace {

// 128 random bits as hex: ids of two installs never meet.
std::string NewDeviceId() {
  std::random_device random;
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    // Four words of 32 bits, each written as eight hex digits from its lowest four bits up, make
    // 32 characters.
    uint32_t bits = random();
    for (int j = 0; j < 8; ++j, bits >>= 4) id += DIGITS[bits & 15];
  }
  return id;
}

// The ledger must be sorted by device id already, as the search is binary; a missing device is
// inserted at its place with zero totals, which keeps the order. The reference holds only until
// the ledger next grows.
CoinLedgerEntry& LedgerEntry(std::vector<CoinLedgerEntry>& ledger, const std::string& deviceId) {
  auto at = std::lower_bound(ledger.begin(), ledger.end(), deviceId,
                             [](const CoinLedgerEntry& e, const std::string& id) { return e.deviceId < id; });
  if (at == ledger.end() || at->deviceId != deviceId) at = ledger.insert(at, CoinLedgerEntry{deviceId, 0, 0});
  return *at;
}

// Passing through a set drops duplicates and fixes the order, so swapping the two lists gives the
// same result.
template <class T>
std::vector<T> SortedUnion(const std::vector<T>& a, const std::vector<T>& b) {
  std::set<T> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  return {all.begin(), all.end()};
}

// Counts positions from 1, with 0 for no step at all: 6 (binary 110) shifts to 3, 1, 0 and gives
// 3.
int HighestBit(TutorialState s) {
  int bit = 0;
  for (unsigned v = static_cast<unsigned>(s); v != 0; v >>= 1) ++bit;
  return bit;
}

// The tutorial further on (its highest step); at the same step, both sets of steps.
TutorialState FurtherTutorial(TutorialState a, TutorialState b) {
  // With a = 100 and b = 011 in binary, a is taken alone and b's lower steps are not added; with
  // 101 and 110 the result is 111.
  if (HighestBit(a) != HighestBit(b)) return HighestBit(a) > HighestBit(b) ? a : b;
  return a | b;
}

std::vector<CoinLedgerEntry> MergeLedgers(const std::vector<CoinLedgerEntry>& a,
                                          const std::vector<CoinLedgerEntry>& b) {
  // A device's totals only ever grow, so the larger of two is the later.
  std::map<std::string, CoinLedgerEntry> byDevice;
  for (const auto* ledger : {&a, &b})
    for (const CoinLedgerEntry& e : *ledger) {
      // The first copy seen of a device is taken whole; only a second one has to be compared.
      auto [at, fresh] = byDevice.try_emplace(e.deviceId, e);
      if (fresh) continue;
      // Earned and spent are compared apart: 100 earned, 30 spent against 80 earned, 50 spent
      // gives 100 and 50. Adding them instead would count the history both copies share twice.
      at->second.earned = std::max(at->second.earned, e.earned);
      at->second.spent = std::max(at->second.spent, e.spent);
    }
  std::vector<CoinLedgerEntry> out;
  out.reserve(byDevice.size());
  // The map walks in id order, so the result is sorted as LedgerEntry needs.
  for (auto& [id, e] : byDevice) out.push_back(e);
  return out;
}

// A record whose balance its ledger does not account for (one from before the ledger) counts
// the difference as coins held before devices were told apart.
UserData Reconciled(const UserData& u) {
  UserData out = u;
  out.ReconcileLedger();
  return out;
}

void MergeCounters(const UserData& a, const UserData& b, UserData& out) {
  out.offlineTime = std::max(a.offlineTime, b.offlineTime);
  out.answeredQuestion = std::max(a.answeredQuestion, b.answeredQuestion);
  out.rateCounter = std::max(a.rateCounter, b.rateCounter);
  out.currentCounterParameter = std::max(a.currentCounterParameter, b.currentCounterParameter);
  out.currentCounterInterstitialAds = std::max(a.currentCounterInterstitialAds, b.currentCounterInterstitialAds);
  out.requestStorageCount = std::max(a.requestStorageCount, b.requestStorageCount);
  out.currentDelayRewardedVideo = std::max(a.currentDelayRewardedVideo, b.currentDelayRewardedVideo);
  // The videos of the later day; on the same day, the more watched.
  const auto dayA = std::tuple(a.rvCurrentYear, a.rvCurrentMonth, a.rvCurrentDay);
  // Year, month and day compare in that order, so 31 December of one year comes before 1 January
  // of the next.
  const auto dayB = std::tuple(b.rvCurrentYear, b.rvCurrentMonth, b.rvCurrentDay);
  const UserData& later = dayB > dayA ? b : a;
  out.rvCurrentYear = later.rvCurrentYear;
  out.rvCurrentMonth = later.rvCurrentMonth;
  out.rvCurrentDay = later.rvCurrentDay;
  // On the same day the counts are not added up, since both copies may include the same videos.
  out.freeCoinUsedPerDay =
      dayA == dayB ? std::max(a.freeCoinUsedPerDay, b.freeCoinUsedPerDay) : later.freeCoinUsedPerDay;
  out.isSetRVCurrentDate = a.isSetRVCurrentDate || b.isSetRVCurrentDate;
}

void MergeFlags(const UserData& a, const UserData& b, UserData& out) {
  // Each of these is only ever set: once on either copy, it holds.
  out.facebookConnectedFirstTime = a.facebookConnectedFirstTime || b.facebookConnectedFirstTime;
  out.freebiesClaimed = a.freebiesClaimed || b.freebiesClaimed;
  out.isQuestionForVideoAchieved = a.isQuestionForVideoAchieved || b.isQuestionForVideoAchieved;
  out.hasAllowNotif = a.hasAllowNotif || b.hasAllowNotif;
  out.hasRate = a.hasRate || b.hasRate;
  out.updateUser = a.updateUser || b.updateUser;
  // The settings of the later change; changed at the same time (or never), off wins.
  out.settingsTime = std::max(a.settingsTime, b.settingsTime);
  // Both switches come from one copy, because they share a single time of change.
  if (a.settingsTime != b.settingsTime) {
    const UserData& later = a.settingsTime > b.settingsTime ? a : b;
    out.soundOff = later.soundOff;
    out.notifOff = later.notifOff;
  } else {
    out.soundOff = a.soundOff || b.soundOff;
    out.notifOff = a.notifOff || b.notifOff;
  }
}

void MergeIdentity(const UserData& a, const UserData& b, UserData& out) {
  // Whoever applies the merge keeps its own of these; the choice here only has to be the same
  // in either order.
  out.lastVersion = std::max(a.lastVersion, b.lastVersion);
  out.deviceId = std::max(a.deviceId, b.deviceId);
  const auto ra = std::tie(a.referralData.userId, a.referralData.referralIds, a.referralData.links);
  const auto rb = std::tie(b.referralData.userId, b.referralData.referralIds, b.referralData.links);
  // Compared field by field in the order tied above, so the choice rests on the contents and not
  // on which copy came first.
  out.referralData = rb > ra ? b.referralData : a.referralData;
}

UserData MergedSameGeneration(const UserData& a0, const UserData& b0) {
  // The coins below come from the ledgers alone, so each balance must be in its ledger first. Two
  // copies with 50 and 80 coins and empty ledgers get 50 and 80 under the empty id, and join to
  // 80, not 130 or 0.
  const UserData a = Reconciled(a0), b = Reconciled(b0);
  // Starts from a fresh record: a field that neither this function nor its helpers set falls back
  // to its default on every merge, so a new field needs a rule here.
  UserData out;
  out.saveGeneration = a.saveGeneration;
  out.coinLedger = MergeLedgers(a.coinLedger, b.coinLedger);
  out.coin = out.LedgerBalance();
  MergeFlags(a, b, out);
  MergeCounters(a, b, out);
  MergeIdentity(a, b, out);
  out.tutorialState = FurtherTutorial(a.tutorialState, b.tutorialState);
  out.redeemedPromo = SortedUnion(a.redeemedPromo, b.redeemedPromo);
  out.invitedUsersId = SortedUnion(a.invitedUsersId, b.invitedUsersId);
  return out;
}

}  // namespace

void UserData::Init(const GeneralConfig& general, bool firstTimePlaying, const std::string& currentVersion) {
  if (firstTimePlaying) {
    // Copied out before the whole record is replaced, so a reset on the same install goes on under
    // the same id.
    const std::string device = deviceId;
    *this = UserData{};
    deviceId = device;
    coin = general.initialCoinValue;
    currentCounterParameter = 20;
    tutorialState = TutorialState::InitialState;
    // Set here so that the version check below does not take a first start for an update.
    lastVersion = currentVersion;
  }
  if (lastVersion != currentVersion) {
    updateUser = true;
    lastVersion = currentVersion;
  }
  if (deviceId.empty()) deviceId = NewDeviceId();
  // On a first start the initial coins are not in the ledger yet, so they are booked under the
  // empty id. Two new installs that merge therefore count them once.
  ReconcileLedger();
}

void UserData::BeginNewGeneration(const GeneralConfig& general, const std::string& currentVersion) {
  // Read before Init, which puts the whole record, this number included, back to its defaults. One
  // higher, say 3 after 2, makes Merged prefer this record to copies from before the reset.
  const int generation = saveGeneration;
  Init(general, true, currentVersion);
  saveGeneration = generation + 1;
}

int UserData::LedgerBalance() const {
  int64_t sum = 0;
  // Only the total is clamped, not each device's share: shares of 30 and -50 add up to -20 and
  // read as 0.
  for (const CoinLedgerEntry& e : coinLedger) sum += e.earned - e.spent;
  return ClampCoins(sum);
}

void UserData::ReconcileLedger() {
  // Sorted first, as LedgerEntry below searches by halves.
  std::sort(coinLedger.begin(), coinLedger.end(),
            [](const CoinLedgerEntry& x, const CoinLedgerEntry& y) { return x.deviceId < y.deviceId; });
  coin = ClampCoins(coin);
  // Leaving here when both agree makes a second call change nothing.
  if (coin == LedgerBalance()) return;
  int64_t sum = 0;
  for (const CoinLedgerEntry& e : coinLedger) sum += e.earned - e.spent;
  CoinLedgerEntry& before = LedgerEntry(coinLedger, "");
  // Measured from the unclamped sum, so a debt is covered too: 30 coins against a sum of -20 need
  // 50 more earned.
  const int64_t gap = coin - sum;
  // A negative gap raises spent instead of lowering earned: 10 coins against a sum of 25 add 15 to
  // spent. Totals thus only grow, which MergeLedgers counts on.
  if (gap > 0) before.earned += gap;
  else before.spent -= gap;
}

int UserData::ClampCoins(int64_t coins) { return static_cast<int>(std::clamp<int64_t>(coins, 0, MAX_COINS)); }

// Looks at the raw text, where a value out of bounds can still be seen. No result means there is
// nothing to mend; otherwise the reason is given, with the bounded amount when the value was a
// number.
std::optional<UserData::CoinRepair> UserData::CheckStoredCoins(std::string_view recordText) {
  namespace Json = ADVFramework::Json;
  Json::Document doc;
  if (!doc.Parse(recordText, nullptr)) return std::nullopt;  // not a record at all: read as none elsewhere
  // The last "coin" member (a record the game wrote has one).
  Json::Value::Cursor cursor;
  std::string_view key;
  Json::Value member, value;
  bool found = false;
  if (doc.Root().BeginObject(cursor))
    while (doc.Root().NextMember(cursor, key, member))
      if (key == "coin") found = true, value = member;
  if (!found) return std::nullopt;
  const Json::Value::Scalar v = value.GetScalar();
  // The number it stands for, read as the record's reader reads it (a whole number, a
  // fraction cut, a number in a text); none for anything else.
  std::optional<double> number;
  switch (v.type) {
    case Json::Value::Type::Int:
    case Json::Value::Type::UInt:
    case Json::Value::Type::Double:
      number = v.d;
      break;
    case Json::Value::Type::String: {
      int64_t i = 0;
      double d = 0;
      // Whole numbers are tried first; a text such as "12.5" falls through to the second reading,
      // where infinities are refused.
      if (Json::detail::ParseInteger(v.s, i)) number = static_cast<double>(i);
      else if (Json::detail::ParseDouble(v.s, d) && std::isfinite(d)) number = d;
      break;
    }
    default:
      break;
  }
  CoinRepair repair;
  if (!number) {
    repair.why = "its coins are not a number";
    return repair;
  }
  // Within the bounds it reads as it is (a fraction cut as the reader cuts it).
  if (*number >= 0 && *number < static_cast<double>(MAX_COINS) + 1) return std::nullopt;
  // A value of -5 becomes 0 and one of MAX_COINS + 1 becomes MAX_COINS, while MAX_COINS + 0.5 has
  // already passed above because its fraction is cut.
  repair.coins = *number < 0 ? 0 : MAX_COINS;
  repair.why = "its coins are out of range, read as " + std::to_string(repair.coins);
  return repair;
}

void UserData::AddCoin(int val) {
  // Widened first: a large gift from outside must not wrap the total round.
  const int before = coin;
  coin = ClampCoins(static_cast<int64_t>(coin) + val);
  if (coin == before) return;
  if (deviceId.empty()) deviceId = NewDeviceId();
  // Books what really changed after clamping, not what was asked: taking 8 from 5 coins leaves 0
  // and adds 5 to spent. Ledger and balance so stay in step.
  CoinLedgerEntry& mine = LedgerEntry(coinLedger, deviceId);
  if (coin > before) mine.earned += coin - before;
  else mine.spent += before - coin;
}

void UserData::SetSoundOff(bool off, int64_t now) {
  soundOff = off;
  // The larger time is kept, so a clock set back does not make this copy look older in a merge.
  settingsTime = std::max(settingsTime, now);
}

void UserData::SetNotifOff(bool off, int64_t now) {
  notifOff = off;
  settingsTime = std::max(settingsTime, now);
}

void UserData::SetOfflineTime(int startOfflineTime) { offlineTime = startOfflineTime; }

void UserData::RedeemCrossPromo(const CrossPromo& promo) {
  if (!IsPromoClaimed(promo)) redeemedPromo.push_back(promo.promoId);
}

bool UserData::IsPromoClaimed(const CrossPromo& promo) const {
  return std::find(redeemedPromo.begin(), redeemedPromo.end(), promo.promoId) != redeemedPromo.end();
}

void UserData::SetRewardedVideoCurrentDate(const CalendarDate& currentTime) {
  // Only the first call sets the day; from then on CheckResetRewardedVideo moves it forward.
  if (isSetRVCurrentDate) return;
  isSetRVCurrentDate = true;
  rvCurrentDay = currentTime.day;
  rvCurrentMonth = currentTime.month;
  rvCurrentYear = currentTime.year;
}

void UserData::CheckResetRewardedVideo(const CalendarDate& currentTime) {
  // The largest unit that differs decides. An equal or earlier date changes nothing, so turning
  // the clock back does not renew the day's videos.
  const bool later = currentTime.year != rvCurrentYear     ? currentTime.year > rvCurrentYear
                     : currentTime.month != rvCurrentMonth ? currentTime.month > rvCurrentMonth
                                                           : currentTime.day > rvCurrentDay;
  if (!later) return;
  rvCurrentDay = currentTime.day;
  rvCurrentMonth = currentTime.month;
  rvCurrentYear = currentTime.year;
  freeCoinUsedPerDay = 0;
}

bool UserData::CanWatchRewardedVideo(const AdsConfig& ads) const {
  return currentDelayRewardedVideo == 0 && freeCoinUsedPerDay < ads.watchVideoQuantityInOneDay &&
         isQuestionForVideoAchieved;
}

void UserData::FinishWatchVideoRewardedVideo(const AdsConfig& ads) {
  ++freeCoinUsedPerDay;
  currentDelayRewardedVideo = static_cast<float>(ads.watchVideoDurationDelay);
}

bool UserData::UpdateRewardedVideo(float dt) {
  if (currentDelayRewardedVideo <= 0 || dt <= 0) return false;
  currentDelayRewardedVideo -= dt;
  // Landing exactly on 0 ends it too (whole offline seconds against a whole-second delay).
  if (currentDelayRewardedVideo > 0) return false;
  // Set to exactly 0 because CanWatchRewardedVideo tests for that. With 2.5 left, a step of 3 ends
  // the delay and answers true once; the next call answers false.
  currentDelayRewardedVideo = 0;
  return true;
}

void UserData::CheckFacebookConnect(const std::function<void(const std::string& event)>& track,
                                    const std::function<void(GameState popUp)>& pushPopUp) {
  track("Facebook.connected");
  // The flag is only read here, so the pop-up is asked for at each call until something else sets
  // it.
  if (!facebookConnectedFirstTime) pushPopUp(GameState::PopUpFBConnect);
}

bool UserData::IsInTutorialState(TutorialState checkState) const {
  // Every step in checkState must be set, not just one: 101 against 110 in binary is false.
  return (static_cast<int>(tutorialState) & static_cast<int>(checkState)) == static_cast<int>(checkState);
}

void UserData::SetTutorialState(TutorialState newState) { tutorialState = tutorialState | newState; }

void UserData::UnsetTutorialState(TutorialState newState) { tutorialState = tutorialState & ~newState; }

void UserData::SetReferralData(const std::string& userId, const std::vector<std::string>& links) {
  referralData.userId = userId;
  referralData.links = links;
}

void UserData::OnCloudSaveDownloaded(const UserData& d) {
  // Merged before the moves below, which empty this record's own fields.
  UserData merged = Merged(*this, d);
  merged.updateUser = updateUser;
  merged.lastVersion = std::move(lastVersion);
  merged.referralData = std::move(referralData);
  // Keeping its own id matters for the ledger: coins booked under another device's id would be
  // lost in a later merge, which takes the larger total instead of adding.
  merged.deviceId = std::move(deviceId);
  *this = std::move(merged);
}

UserData UserData::Merged(const UserData& a, const UserData& b) {
  if (a.saveGeneration != b.saveGeneration) {
    // What the older generation did before the reset does not come back.
    const UserData& newer = a.saveGeneration > b.saveGeneration ? a : b;
    // Joined with itself, the newer copy still gets its ledger reconciled and its lists sorted, as
    // any other result does.
    return MergedSameGeneration(newer, newer);
  }
  return MergedSameGeneration(a, b);
}
