/*
 * Shows the settings rows and keeps them in step with the user data and the login state. The
 * handlers change that state or start a request, and Refresh redraws the rows from it, so a
 * handler does not set a row's look itself. The cloud row starts a chain of callbacks: ShowCloud
 * uploads and then lists the saves, DownloadCloud restores, and both report through Message in the
 * shared generic popup. After a successful restore, that popup's button resets the game.
 */
#include "popups/PopUpSettingView.h"

#include <cstdio>
#include <vector>

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameClock.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "online/OnlineHandler.h"
#include "popups/PopUpGenericView.h"

using namespace ADVFramework;

namespace {

// The kit's primary, secondary and disabled looks (assets/style/palette.json).
constexpr Color kOnColor{0x29 / 255.0f, 0x86 / 255.0f, 0x56 / 255.0f, 1};
constexpr Color kOnText{1, 1, 1, 1};
// A switch that is off is still a live control: the soft ink, solid, so it reads as clearly as
// one that is on. Only a button that can't be used takes the disabled look.
constexpr Color kSwitchOff{0x68 / 255.0f, 0x6d / 255.0f, 0x8b / 255.0f, 1};
constexpr Color kOffColor{0xc9 / 255.0f, 0xce / 255.0f, 0xd6 / 255.0f, 1};
constexpr Color kOffText{0x8a / 255.0f, 0x90 / 255.0f, 0x9a / 255.0f, 1};
constexpr Color kBrand{0x3b / 255.0f, 0x5b / 255.0f, 0xdb / 255.0f, 1};
constexpr Color kQuiet{1, 1, 1, 1};
constexpr Color kQuietText{0x30 / 255.0f, 0x67 / 255.0f, 0xde / 255.0f, 1};
// The icon of a setting that is off: grey behind the muted glyph.
constexpr Color kIconOff{0xc9 / 255.0f, 0xce / 255.0f, 0xd6 / 255.0f, 1};

}  // namespace

bool PopUpSettingView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  // All four rows share this binding. For "Sound" the button and the image both come from
  // Panel/Sound/Toggle, and the caption from its Label child.
  auto bindToggle = [&](Toggle& t, const std::string& row) {
    t.button = bind.Require<Button>("Panel/" + row + "/Toggle");
    t.image = bind.Require<Image>("Panel/" + row + "/Toggle");
    t.label = bind.Require<Text>("Panel/" + row + "/Toggle/Label");
  };
  bindToggle(sound_, "Sound");
  bindToggle(notifications_, "Notifications");
  auto bindIcon = [&](Toggle& t, const std::string& row, const char* on, const char* off) {
    t.iconBack = bind.Require<Image>("Panel/" + row + "/Icon");
    t.icon = bind.Require<Text>("Panel/" + row + "/Icon/Glyph");
    t.onGlyph = on;
    t.offGlyph = off;
    // The template's colour is kept before ShowToggle can grey it, so switching on brings it back.
    // The null test is needed because a failed lookup is reported only by the Check further down.
    if (t.iconBack) t.onBack = t.iconBack->color;
  };
  bindIcon(sound_, "Sound", "\U0001F50A", "\U0001F507");                  // speaker, muted speaker
  bindIcon(notifications_, "Notifications", "\U0001F514", "\U0001F515");  // bell, bell struck through
  bindToggle(facebook_, "Facebook");
  bindToggle(cloud_, "Cloud");
  reward_ = bind.RequireChild("Panel/Reward");
  rewardLabel_ = bind.Require<Text>("Panel/Reward/Label");
  hint_ = bind.Require<Text>("Panel/Hint");
  auto* version = bind.Require<Text>("Panel/Version");
  auto* close = bind.Require<Button>("Panel/Close");
  auto* closeLabel = bind.Require<Text>("Panel/Close/Label");
  if (!bind.Check(error)) return false;

  closeLabel->text = ADV::Copy().GetCopy("STR_BTN_CLOSE");
  const GamePlatform& platform = AppManager::Platform();
  version->text = "Pellumo " + (platform.app ? platform.app->Version() : std::string()) +
                  (main.ContentVersion().empty() ? "" : " \u00B7 content " + main.ContentVersion());
  sound_.button->onClick.AddListener([this] { ToggleSound(); });
  notifications_.button->onClick.AddListener([this] { ToggleNotifications(); });
  facebook_.button->onClick.AddListener([this] { OnFacebookPressed(); });
  cloud_.button->onClick.AddListener([this] { OnCloudPressed(); });
  close->onClick.AddListener([this] { main_->gameStateManager.PopStatePopUp(); });
  Refresh();
  return true;
}

void PopUpSettingView::Show() {
  // The login or the user data may have changed while the panel was hidden, so the rows are
  // redrawn before it appears.
  Refresh();
  GameView::Show();
}

void PopUpSettingView::ToggleSound() {
  main_->userData.SetSoundOff(!main_->userData.soundOff, main_->timeManager.GetRealTime());
  // Saved at once, so the choice does not depend on how the panel is closed.
  main_->SaveUserData();
  Refresh();
}

void PopUpSettingView::ToggleNotifications() {
  // The user data stores "off", so Refresh negates the flag to get the state it draws.
  main_->userData.SetNotifOff(!main_->userData.notifOff, main_->timeManager.GetRealTime());
  main_->SaveUserData();
  Refresh();
}

void PopUpSettingView::OnFacebookPressed() {
  FBHandler& fb = *main_->gameSupport->fbHandler;
  // Logging out is handled before the connection test, so an offline player is not sent to the
  // no-internet popup for it.
  if (fb.IsLoggedIn()) {
    fb.Logout();
    Refresh();
    return;
  }
  if (!main_->internetAvailable) {
    main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
    return;
  }
  // The result is ignored because Refresh asks the handler for the login state itself; success and
  // failure take the same path.
  fb.Login([this](bool) { Refresh(); });
}

void PopUpSettingView::OnCloudPressed() {
  // A player without the Facebook login gets the offer to connect. With that login but no
  // playfabHandler login the press does nothing, in line with the disabled button.
  if (!main_->gameSupport->fbHandler->IsLoggedIn()) main_->gameStateManager.PushStatePopUp(GameState::PopUpCloudFB);
  else if (main_->gameSupport->playfabHandler->isLoggedIn) ShowCloud();
}

std::string PopUpSettingView::VersionLine(int64_t version, int64_t savedAt, int64_t bytes) {
  // Keeps the result in 0 to 86399 for times before the epoch too: in C++ -1 % 86400 is -1, and
  // adding a day gives 86399, shown as 23:59.
  const int64_t secondsOfDay = ((savedAt % 86400) + 86400) % 86400;
  char tail[64];
  // For 45296 seconds, 45296 / 3600 is 12 and 754 minutes % 60 is 34, so the time reads 12:34. A
  // size of 1536 bytes reads 1.5 KB.
  std::snprintf(tail, sizeof tail, " %02d:%02d \u00B7 %.1f KB", static_cast<int>(secondsOfDay / 3600),
                static_cast<int>(secondsOfDay / 60 % 60), static_cast<double>(bytes) / 1024.0);
  return std::to_string(version) + " \u00B7 " + GameClock::DateText(savedAt) + tail;
}

// Returns null when the generic popup can't be reached, so callers test the result. SetText clears
// onButton, which is why they set their own action on the returned popup afterwards.
PopUpGenericView* PopUpSettingView::Message(const std::string& text, const std::string& button) {
  auto* generic = main_->uiManager ? main_->uiManager->Get<PopUpGenericView>() : nullptr;
  if (!generic) return nullptr;
  generic->SetText(text, button);
  // If the generic popup is already on top, only its text changes; a second push would stack the
  // same popup twice.
  if (main_->gameStateManager.GetCurrentPopUpState() != GameState::PopUpGeneric)
    main_->gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
  return generic;
}

void PopUpSettingView::ShowCloud() {
  OnlineHandler& online = *main_->gameSupport->onlineHandler;
  online.UploadCloudSave();  // what this device has goes up first (after its first sync)
  online.ListCloudSaves([this](bool ok, const std::vector<CloudSaveVersion>& versions) {
    if (!ok) {
      Message(ADV::Copy().GetCopy("STR_CLOUD_FAILED"), ADV::Copy().GetCopy("STR_BTN_OK"));
      return;
    }
    if (versions.empty()) {
      Message(ADV::Copy().GetCopy("STR_CLOUD_NONE"), ADV::Copy().GetCopy("STR_BTN_OK"));
      return;
    }
    std::string text = ADV::Copy().GetCopy("STR_CLOUD_LIST");
    constexpr size_t kShown = 3;  // what the message box holds below its title
    // Takes the versions in the order they were delivered: of five, the first three are listed,
    // and a shorter list is shown whole.
    for (size_t i = 0; i < versions.size() && i < kShown; ++i)
      text += "\n" + VersionLine(versions[i].version, versions[i].savedAt, versions[i].size);
    // The generic popup closes before it runs onButton, so the outcome of the download is pushed
    // as a fresh message.
    if (PopUpGenericView* list = Message(text, ADV::Copy().GetCopy("STR_BTN_CLOUD_DOWNLOAD")))
      list->onButton = [this] { DownloadCloud(); };
  });
}

void PopUpSettingView::DownloadCloud() {
  main_->gameSupport->onlineHandler->RestoreCloudSave(0, [this](bool ok) {
    // Both outcomes use the same popup, but only a success gives its button an action; after a
    // failure the button just closes it.
    PopUpGenericView* done =
        Message(ADV::Copy().GetCopy(ok ? "STR_CLOUD_RESTORED" : "STR_CLOUD_FAILED"), ADV::Copy().GetCopy("STR_BTN_OK"));
    // The views are built again on the merged state.
    if (done && ok) done->onButton = [game = main_] { game->Reset(true); };
  });
}

void PopUpSettingView::Refresh() {
  // Before the rows are bound there is nothing to draw on.
  if (!main_ || !sound_.label) return;
  ShowToggle(sound_, !main_->userData.soundOff);
  ShowToggle(notifications_, !main_->userData.notifOff);
  // A missing support object is treated like a service that is not available, so the rows are
  // disabled rather than the call failing.
  const FBHandler* fb = main_->gameSupport ? main_->gameSupport->fbHandler.get() : nullptr;
  const bool available = fb && fb->IsAvailable();
  const bool loggedIn = fb && fb->IsLoggedIn();
  ShowAction(facebook_, loggedIn ? "Log out" : "Connect", !loggedIn, available);
  // The reward is advertised only while it can still be earned. PopUpFBConnectView sets this flag
  // when it pays, and the badge then stays hidden even after a logout.
  const bool firstReward = available && !loggedIn && !main_->userData.facebookConnectedFirstTime;
  reward_->SetActive(firstReward);
  rewardLabel_->text = "+" + std::to_string(main_->gameConfig->rewardConfig.facebookConnectCoinReward);
  const bool signedIn = main_->gameSupport && main_->gameSupport->playfabHandler->isLoggedIn;
  // Cloud saves need both logins. With only the Facebook one the row reads "Unavailable" and is
  // disabled; with neither it reads "Connect" and works as long as Facebook is available.
  if (loggedIn) ShowAction(cloud_, signedIn ? ADV::Copy().GetCopy("STR_CLOUD_BUTTON") : "Unavailable", false, signedIn);
  else ShowAction(cloud_, "Connect", false, available);
  // The order matters: the case with both logins is tested before the Facebook login alone, which
  // would otherwise match it as well.
  if (!available) hint_->text = "Facebook is not available on this device.";
  else if (loggedIn && signedIn) hint_->text = "Connected as a Facebook player. Your progress is kept in the cloud.";
  else if (loggedIn)
    hint_->text = "Connected as a Facebook player. Cloud saves need the game's online service, which can't be reached.";
  else hint_->text = "Connect Facebook to play with friends and win coins!";
}

void PopUpSettingView::ShowToggle(const Toggle& toggle, bool on) {
  toggle.label->text = on ? "On" : "Off";
  toggle.label->color = kOnText;
  toggle.image->color = on ? kOnColor : kSwitchOff;
  // A row without an icon is finished once its switch is drawn.
  if (!toggle.icon) return;
  toggle.icon->text = on ? toggle.onGlyph : toggle.offGlyph;
  toggle.iconBack->color = on ? toggle.onBack : kIconOff;
}

void PopUpSettingView::ShowAction(const Toggle& toggle, const std::string& text, bool primary, bool enabled) {
  toggle.label->text = text;
  toggle.button->interactable = enabled;
  // Disabled is tested first and wins over primary, so a "Connect" that can't be used is grey
  // instead of the brand colour.
  toggle.image->color = !enabled ? kOffColor : primary ? kBrand : kQuiet;
  toggle.label->color = !enabled ? kOffText : primary ? kOnText : kQuietText;
  // Longer captions are drawn smaller to fit the button: "Connect" has 7 characters and gets 28,
  // "Unavailable" has 11 and gets 22. The size counts bytes, so a caption with non-ASCII letters
  // reaches the limit sooner.
  toggle.label->fontSize = text.size() > 8 ? 22 : 28;
}
