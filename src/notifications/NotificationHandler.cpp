/*
 * Schedules the local reminders, brings received notifications to the screen, pays their coin
 * gifts and follows links to a pack or a web page. Init must come first: it sets the host the
 * other methods rely on and registers OnReceiveData with the notification manager, which Update
 * then drives. Gift amounts and links arrive as text from outside, so GiftCoins, ReadDeepLink and
 * IsWebLink check their form before PayGift, ParseDeepLinkData and OpenWebLink act on them. What
 * fails a check is logged and dropped.
 */
#include "notifications/NotificationHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "config/AppConfig.h"
#include "config/CopyManager.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameStates.h"
#include "core/SystemHost.h"
#include "data/UserData.h"
#include "notifications/NotificationManager.h"
#include "packs/Pack.h"
#include "packs/PackAccess.h"
#include "packs/PackHeaderData.h"
#include "social/NativeWrapper.h"

using ADVFramework::Notification::NotificationManager;

namespace {

// One reminder: the id it is scheduled under, the key of its text and its delay in seconds (86400
// is one day).
struct Reminder {
  int id;
  const char* copyKey;
  double delay;
};

constexpr Reminder kReminders[] = {
    {1, "STR_PN_1DAY(S)", 86400},  {2, "STR_PN_3DAY(S)", 259200},   {3, "STR_PN_5DAY(S)", 432000},
    {4, "STR_PN_7DAY(S)", 604800}, {5, "STR_PN_14DAY(S)", 1209600}, {6, "STR_PN_30DAY(S)", 2592000},
};

// For log lines: a link from outside may hold anything.
std::string Printable(std::string_view text) {
  // Cut to 200 bytes so a long link cannot flood the log. The loop works on bytes, so a character
  // of several UTF-8 bytes becomes several question marks.
  std::string out(text.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out;
}

}  // namespace

void NotificationHandler::Init(SystemHost& inMain) {
  ADV::Log(ADVLogType::GameDebug, "Initializing notificationhandler");
  // Set before the manager is initialized, because OnReceiveData, handed over below, uses it. The
  // callback also holds this handler's address, so the handler must live as long as it can be
  // called.
  main = &inMain;
  updateTick = 1;
  dtBuff = 0;
  packLink = std::string(packLinkPrefix);
  NotificationManager::Instance().Initialize(
      *inMain.Native(), [this](const PushNotifData& data) { return OnReceiveData(data); },
      ADVFramework::Config::AppConfig::Instance().GetNotificationBackgroundColor());
}

void NotificationHandler::Update(float dtSec) {
  dtBuff += dtSec;
  // The time is summed until a full tick of one second. With frames of 0.3 s the manager runs on
  // the fourth, at 1.2 s, and the count restarts from zero, so the extra 0.2 s is not carried
  // over.
  if (dtBuff < updateTick) return;
  NotificationManager::Instance().Update();
  dtBuff = 0;
}

void NotificationHandler::ScheduleLocalNotification() {
  // Cancelling comes before the test of the player's setting: with notifications switched off the
  // old reminders still go, and with them on a repeated call replaces the set instead of adding to
  // it.
  CancelAllLocalNotification();
  if (main->Player().notifOff) return;
  const std::string title = ADVFramework::AppManager::Platform().app->ProductName();
  std::string texts[std::size(kReminders)];
  for (size_t i = 0; i < std::size(kReminders); ++i) texts[i] = ADV::Copy().GetCopy(kReminders[i].copyKey);
  NotificationManager& notifications = NotificationManager::Instance();
  for (size_t i = 0; i < std::size(kReminders); ++i)
    notifications.ScheduleLocalNotification(kReminders[i].id, title, texts[i], kReminders[i].delay, false);
  // Saved once, after the whole set is in.
  notifications.SaveSchedule();
}

void NotificationHandler::CancelAllLocalNotification() {
  NotificationManager::Instance().CancelAllLocalNotifications();
}

// True means the notification is now on screen; false means it was not taken this time, because
// the game is busy, still loading or already showing one.
bool NotificationHandler::OnReceiveData(const PushNotifData& data) {
  ADV::Log(ADVLogType::GameNotif, "OnReceiveData");
  const GameStates& states = main->States();
  if (main->HasAnyProcess() || !main->GameReady()) return false;
  if (states.CurrentState() == GameState::None || states.CurrentState() == GameState::Loading) return false;
  const GameState top = states.GetCurrentPopUpState();
  // One notification at a time: a second one waits until the first is closed.
  if (top == GameState::PopUpLoading || top == GameState::PopUpNotification) return false;
  // The popup gets its data before it is pushed, so it never appears without content.
  if (!main->SetUpNotificationPopUp(data)) return false;
  main->States().PushStatePopUp(GameState::PopUpNotification);
  // A full stack (8 popups) takes no more; the record then waits for room.
  return main->States().GetCurrentPopUpState() == GameState::PopUpNotification;
}

void NotificationHandler::ClaimGift(const std::string& giftID) { NotificationManager::Instance().ClaimGiftID(giftID); }

void NotificationHandler::PayGift(const PushNotifData& data) {
  const int limit = main->Settings()->rewardConfig.GiftCoinLimit();
  // Text that is no valid amount gives an empty result, which is different from a valid gift of 0
  // coins: the first returns here and leaves the id unclaimed, the second goes on and claims it.
  const std::optional<int> coins = GiftCoins(data.gift, limit);
  if (!coins) {
    ADV::Log(ADVLogType::GameNotif, "gift {0} is not a whole number of coins ({1}): nothing paid",
             Printable(data.giftID), Printable(data.gift));
    return;
  }
  // Reports an amount that was cut down: a gift of "500" under a limit of 100 pays 100 and is
  // logged. A gift of exactly "100" is not.
  if (*coins == limit && data.gift != std::to_string(limit))
    ADVFramework::Logger::Error(platform::ErrorCategory::Service, "gift {0} of {1} coins pays the limit of {2}",
                                Printable(data.giftID), Printable(data.gift.substr(0, 24)), limit);
  // Two pushes of one gift id may both be queued (their texts differ): the id pays once.
  const auto& claimed = NotificationManager::Instance().Gifts().processedID;
  if (std::find(claimed.begin(), claimed.end(), data.giftID) != claimed.end()) {
    ADV::Log(ADVLogType::GameNotif, "gift {0} was claimed before: nothing paid", Printable(data.giftID));
    return;
  }
  // The id and the coins are one transaction: a kill leaves the gift claimed and paid, or
  // neither (and then it can be claimed again).
  SaveTransaction together(ADV::Save());
  // The transaction object lives until the end of the function, so the claim and the coins both
  // fall inside it. The null means there is no node for the coins to fly from.
  ClaimGift(data.giftID);
  main->AddCoin(*coins, nullptr);
}

void NotificationHandler::OpenWebLink(const std::string& url) {
  // Whatever lacks the pack prefix ends up here, so other schemes must be turned away before the
  // platform is asked to open the address.
  if (!IsWebLink(url)) {
    ADV::Log(ADVLogType::GameNotif, "link ignored: {0} is neither a pack link nor an http or https address",
             Printable(url));
    return;
  }
  main->Native()->OpenURL(url);
}

// Opening a link changes the current pack, so it must not happen under a popup where the player is
// dealing with one, or is being told that the coins do not suffice for it.
bool NotificationHandler::BlocksPackLink(int popUpState) {
  switch (static_cast<GameState>(popUpState)) {
    case GameState::PopUpPlay:
    case GameState::PopUpGetNow:
    case GameState::PopUpDownloadFailed:
    case GameState::PopUpCompleted:
    case GameState::PopUpNotEnoughCoin:
      return true;
    default:
      return false;
  }
}

void NotificationHandler::ParseDeepLinkData(const std::string& url, bool fromPushNotification) {
  const DeepLink link = ReadDeepLink(url);
  if (link.type == DeepLinkType::NormalURL) {
    OpenWebLink(url);
    return;
  }
  // The prefix was right but the id was not. Such a link is dropped here and is not tried as a web
  // address.
  if (!link.packId) {
    ADV::Log(ADVLogType::GameNotif, "pack link ignored: {0} is not a whole number", Printable(link.rest));
    return;
  }
  PackAccess& packs = main->Packs();
  // Both the pack and its header must exist before it is made current, as an id from a link may
  // name neither.
  if (!packs.GetPack(*link.packId) || !packs.GetPackHeader(*link.packId)) {
    ADV::Log(ADVLogType::GameNotif, "pack link ignored: no pack {0}", *link.packId);
    return;
  }
  // Before the home screen exists there is nothing to open the pack on.
  if (!main->GameReady()) {
    ADV::Log(ADVLogType::GameNotif, "pack link ignored: the game is not ready");
    return;
  }
  GameStates& states = main->States();
  const GameState top = states.GetCurrentPopUpState();
  if (fromPushNotification) {
    // A notification's link leaves gameplay for the home screen, but only with no popup open
    // there. At home it closes the top popup, unless that one blocks links, and in other states it
    // is dropped. A link from elsewhere changes no state and just respects the blocking popups.
    if (states.CurrentState() == GameState::Gameplay) {
      if (states.PopUpCount() > 0) return;
      states.ChangeState(GameState::Home);
    } else if (states.CurrentState() == GameState::Home) {
      if (BlocksPackLink(static_cast<int>(top))) return;
      if (states.PopUpCount() > 0) states.PopStatePopUp();
    } else {
      return;
    }
  } else if (BlocksPackLink(static_cast<int>(top))) {
    return;
  }
  // OpenPack works on the current pack, hence this order.
  packs.SetPack(*link.packId);
  packs.OpenPack();
}

// Splits off the pack prefix, matched with its exact case, and reads the rest as an id. A rest of
// "12" gives pack 12; "12x", an empty rest or a number too large for 64 bits leaves packId empty,
// while the text is kept for the log.
NotificationHandler::DeepLink NotificationHandler::ReadDeepLink(std::string_view url) {
  DeepLink link;
  if (url.substr(0, packLinkPrefix.size()) != packLinkPrefix) return link;
  link.type = DeepLinkType::Pack;
  link.rest = std::string(url.substr(packLinkPrefix.size()));
  int64_t id = 0;
  const char* begin = link.rest.data();
  const char* end = begin + link.rest.size();
  auto [ptr, ec] = std::from_chars(begin, end, id);
  if (!link.rest.empty() && ec == std::errc() && ptr == end) link.packId = id;
  return link;
}

bool NotificationHandler::IsWebLink(std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Spaces, control characters and non-ASCII bytes refuse the whole address, wherever they
    // stand.
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  // Schemes are compared in lower case, so "HTTPS" passes too.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  std::string_view authority = rest.substr(2);
  // The host part ends at the first slash, question mark or hash, or at the end of the text. If
  // nothing is left, as with three slashes after the scheme, the address is refused.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return !authority.empty();
}

std::optional<int> NotificationHandler::GiftCoins(std::string_view gift, int limit) {
  int coins = 0;
  auto [ptr, ec] = std::from_chars(gift.data(), gift.data() + gift.size(), coins);
  // The whole text must be the number: "12abc", "+5", "-5" and values too large for an int all
  // give no amount, rather than a partial one.
  if (gift.empty() || ec != std::errc() || ptr != gift.data() + gift.size() || coins < 0) return std::nullopt;
  // A negative limit counts as 0, so the result is never below zero.
  return std::min(coins, std::max(0, limit));
}
