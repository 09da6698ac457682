#pragma once
// What an engine's connection offers beyond the store's calls: several writes in one
// transaction, so that they share one commit (and one flush to disk). The group-commit store
// builds on it; callers of the store never see it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApiStore.h"

namespace pellumo::api {

class StoreEngine : public ApiStore {
 public:
  // Runs each write in a savepoint of its own inside one transaction, then `beforeCommit` (when
  // set), then commits. A write calls this connection's store calls and answers whether its
  // changes stand: false rolls back to its savepoint, and the others keep theirs. "" when the
  // transaction committed; otherwise why, and nothing of it is kept (a write that answered true
  // was not done after all).
  virtual std::string InOneTransaction(const std::vector<std::function<bool()>>& writes,
                                       const std::function<void()>& beforeCommit) = 0;
};

struct OpenedEngine {
  std::unique_ptr<StoreEngine> engine;  // null when opening failed
  std::string error;
};

OpenedEngine OpenSqliteEngine(const std::string& path, const StoreOptions& options);
OpenedEngine OpenPostgresEngine(const std::string& conninfo, const StoreOptions& options);
// The location as OpenStore takes it.
OpenedEngine OpenEngine(const std::string& location, const StoreOptions& options);

}  // namespace pellumo::api
