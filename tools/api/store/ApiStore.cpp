#include "ApiStore.h"

#include "StoreSchema.h"

namespace pellumo::api {

std::string NewerSchemaMessage(long long storeVersion) {
  return "the store's schema is version " + std::to_string(storeVersion) + ", newer than this server's " +
         std::to_string(kStoreSchemaVersion) + ": run a newer pellumo-api on it (nothing was changed)";
}

OpenedStore OpenStore(const std::string& location, const StoreOptions& options) {
  if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
    return OpenPostgresStore(location, options);
  }
  if (location.starts_with("postgresql:")) return OpenPostgresStore(location.substr(11), options);
  if (location.starts_with("sqlite:")) return OpenSqliteStore(location.substr(7), options);
  return OpenSqliteStore(location, options);
}

std::string StoreLocationForLog(const std::string& location) {
  if (location.starts_with("postgresql://") || location.starts_with("postgres://"))
    return PostgresConninfoForLog(location);
  if (location.starts_with("postgresql:")) return "postgresql:" + PostgresConninfoForLog(location.substr(11));
  return location;
}

}  // namespace pellumo::api
