#include "social/ShareHandler.h"

#include "core/ADV.h"

void ShareHandler::OnShareSuccess(std::string_view result) {
  processingShare = false;
  ++successes;
  ADV::Log(ADVLogType::GameShare, "Share success {0}", result);
}

void ShareHandler::OnShareFailed(std::string_view result) {
  processingShare = false;
  ADV::Log(ADVLogType::GameShare, "Share failed {0}", result);
}
