#include "social/ShareHandler.h"

#include "config/AppConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "platform/NativePlugin.h"

void ShareHandler::OnShareSuccess(std::string_view result) {
  processingShare = false;
  ++successes;
  ADV::Log(ADVLogType::GameShare, "Share success {0}", result);
}

void ShareHandler::OnShareFailed(std::string_view result) {
  processingShare = false;
  ADV::Log(ADVLogType::GameShare, "Share failed {0}", result);
}

void ShareHandler::SendSupportMail() {
  platform::INativePlugin* native = ADVFramework::AppManager::Platform().native;
  if (!native) return;
  const std::string version = ADVFramework::AppManager::Platform().app->Version();
  native->SendMail(ADVFramework::Config::AppConfig::Instance().GetEmailRecipient(), "Pellumo support",
                   "Hello! I play Pellumo " + version + " and would like to say:\n\n");
}
