/*
 * Abstract source of the running app's version, product name, package id and platform, so callers
 * need no platform-specific code.
 */
#pragma once
#include <string>

namespace platform {

enum class RuntimePlatform { Android, IPhone, Desktop };

class IAppInfo {
 public:
  virtual ~IAppInfo() = default;
  virtual std::string Version() const = 0;  // e.g. "1.2.0"
  virtual std::string ProductName() const = 0;
  virtual std::string PackageId() const = 0;  // e.g. "com.company.game"
  virtual RuntimePlatform Platform() const = 0;
};

}  // namespace platform
