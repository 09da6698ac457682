/*
 * Runs one share at a time: ShareAskFriend keeps the caller's callback in `pending`, and
 * OnShareSuccess or OnShareFailed later lowers the busy flag and hands that callback the outcome.
 * Support mail goes straight to the native plug-in and touches none of this state.
 */
#include "social/ShareHandler.h"

#include "config/AppConfig.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/SystemHost.h"
#include "platform/NativePlugin.h"
#include "social/NativeWrapper.h"

void ShareHandler::ShareAskFriend(const std::string& imagePath, const std::string& shareId, Done done) {
  const std::string link = main->Settings()->generalConfig.shareLink + shareId;
  const std::string text = "Can you guess this picture? Help me out in Pellumo! " + link;
  ADV::Log(ADVLogType::GameShare, "Share ask friend {0}", shareId);
  // A share still waiting for its answer has lost its caller to this one.
  if (auto old = std::exchange(pending, nullptr)) old(false, "replaced");
  processingShare = true;
  // Stored before Share is called, so an answer arriving during that call, or the failure reported
  // just below, finds its callback.
  pending = std::move(done);
  if (!main->Native()->Share(text, "Pellumo", imagePath)) OnShareFailed("no share sheet");
}

void ShareHandler::OnShareSuccess(std::string_view result) {
  processingShare = false;
  ++successes;
  ADV::Log(ADVLogType::GameShare, "Share success {0}", result);
  // Emptied before the call, so a callback that starts another share does not have its new
  // `pending` wiped afterwards.
  if (auto done = std::exchange(pending, nullptr)) done(true, std::string(result));
}

void ShareHandler::OnShareFailed(std::string_view result) {
  processingShare = false;
  ADV::Log(ADVLogType::GameShare, "Share failed {0}", result);
  if (auto done = std::exchange(pending, nullptr)) done(false, std::string(result));
}

void ShareHandler::SendSupportMail() {
  platform::INativePlugin* native = ADVFramework::AppManager::Platform().native;
  if (!native) return;
  const std::string version = ADVFramework::AppManager::Platform().app->Version();
  native->SendMail(ADVFramework::Config::AppConfig::Instance().GetEmailRecipient(), "Pellumo support",
                   "Hello! I play Pellumo " + version + " and would like to say:\n\n");
}
