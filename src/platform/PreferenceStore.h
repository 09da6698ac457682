#pragma once
// The persistent key-value store of strings and integers. A key holds one value, either an
// integer or a text; asking for the other kind answers nothing.
//
// Every Set/Delete/Commit returns false when the write did not reach the store (the
// implementation logs the reason); the values in memory are then unchanged.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why writes fail, as the player is told: a full disk, a read-only one and a store another
// process holds locked are named as such.
enum class StoreProblem { None, DiskFull, ReadOnly, Failed, Locked };

// "disk full", "read-only", "write failed", "locked" (None: "ok").
const char* StoreProblemText(StoreProblem problem);

// One change of a batch: a text or an integer put under a key, or the key removed.
struct PreferenceChange {
  enum class Kind { Text, Int, Delete };
  Kind kind = Kind::Text;
  std::string key;
  std::string text;
  int number = 0;
};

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
  // Writes every change, in order, together: all of them reach the store or none does (a kill
  // at any moment leaves the one state or the other). Durable on return as a single write is.
  // An empty batch writes nothing and succeeds.
  virtual bool Commit(std::span<const PreferenceChange> changes) = 0;
  // Makes every earlier write durable. Stores whose writes are durable on return do nothing.
  virtual bool Flush() = 0;
  virtual std::vector<std::string> Keys() const = 0;
  // Why the last write failed; None once a write succeeded again. A store opened on a disk that
  // cannot take writes says so from the start.
  virtual StoreProblem LastWriteProblem() const { return StoreProblem::None; }
  // How long a write may wait for a lock another process holds, in milliseconds. 0 (the
  // default): not at all, the write fails at once as Locked, so that no frame waits on it; the
  // caller keeps the values and tries again later. Stores without locks ignore it.
  virtual void SetLockWait(int milliseconds) { (void)milliseconds; }
  // Where a store found unusable at open was moved to before a new one was started; empty when
  // nothing was set aside.
  virtual std::string SetAsidePath() const { return {}; }
};

}  // namespace platform
