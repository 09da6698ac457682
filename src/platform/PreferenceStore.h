#pragma once
// The persistent key-value store of strings and integers. A key holds one value, either an
// integer or a text; asking for the other kind answers nothing.
//
// Every Set/Delete returns false when the write did not reach the store (the implementation
// logs the reason); the value in memory is then unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why writes fail, as the player is told: a full disk and a read-only one are named as such.
enum class StoreProblem { None, DiskFull, ReadOnly, Failed };

// "disk full", "read-only", "write failed" (None: "ok").
const char* StoreProblemText(StoreProblem problem);

class IPreferenceStore {
 public:
  virtual ~IPreferenceStore() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual std::optional<std::string> GetString(std::string_view key) const = 0;
  virtual std::optional<int> GetInt(std::string_view key) const = 0;
  virtual bool SetString(std::string_view key, std::string_view value) = 0;
  virtual bool SetInt(std::string_view key, int value) = 0;
  virtual bool DeleteKey(std::string_view key) = 0;
  virtual bool DeleteAll() = 0;
  // Makes every earlier write durable. Stores whose writes are durable on return do nothing.
  virtual bool Flush() = 0;
  virtual std::vector<std::string> Keys() const = 0;
  // Why the last write failed; None once a write succeeded again. A store opened on a disk that
  // cannot take writes says so from the start.
  virtual StoreProblem LastWriteProblem() const { return StoreProblem::None; }
};

}  // namespace platform
