/*
 * Answers questions about the app from plain values given at construction, of which only the
 * version can be replaced later.
 */
#pragma once
#include "platform/AppInfo.h"

namespace platform::headless {

class StaticAppInfo final : public IAppInfo {
 public:
  // The strings are taken by value and moved into the members, so the object keeps no reference to
  // the caller's.
  StaticAppInfo(std::string version = "1.0.0", std::string product = "Pellumo",
                std::string packageId = "com.pellumo.game", RuntimePlatform platform = RuntimePlatform::Android)
      : version_(std::move(version)),
        product_(std::move(product)),
        package_(std::move(packageId)),
        platform_(platform) {}
  std::string Version() const override { return version_; }
  std::string ProductName() const override { return product_; }
  std::string PackageId() const override { return package_; }
  RuntimePlatform Platform() const override { return platform_; }
  // Affects later Version() calls; strings returned earlier are copies and keep the old value.
  void SetVersion(std::string v) { version_ = std::move(v); }

 private:
  std::string version_, product_, package_;
  RuntimePlatform platform_;
};

}  // namespace platform::headless
