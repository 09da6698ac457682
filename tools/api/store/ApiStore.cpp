/*
 * Picks a database engine from the prefix of a store's location, for plain stores and for the
 * group-commit store's writer alike, and tests the PostgreSQL prefixes again when a location is to
 * be logged.
 */
#include "ApiStore.h"

#include "StoreEngine.h"
#include "StoreSchema.h"

namespace pellumo::api {

std::string NewerSchemaMessage(long long storeVersion) {
  return "the store's schema is version " + std::to_string(storeVersion) + ", newer than this server's " +
         std::to_string(kStoreSchemaVersion) + ": run a newer pellumo-api on it (nothing was changed)";
}

OpenedEngine OpenEngine(const std::string& location, const StoreOptions& options) {
  // The "//" addresses are tested first because libpq takes them whole; the "postgresql:" test
  // would cut off their scheme. "postgresql:host=/run/pg" loses its first 11 characters and
  // arrives as "host=/run/pg".
  if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
    return OpenPostgresEngine(location, options);
  }
  if (location.starts_with("postgresql:")) return OpenPostgresEngine(location.substr(11), options);
  if (location.starts_with("sqlite:")) return OpenSqliteEngine(location.substr(7), options);
  return OpenSqliteEngine(location, options);
}

OpenedStore OpenStore(const std::string& location, const StoreOptions& options) {
  OpenedEngine opened = OpenEngine(location, options);
  return {std::move(opened.engine), std::move(opened.error)};
}

std::string StoreLocationForLog(const std::string& location) {
  if (location.starts_with("postgresql://") || location.starts_with("postgres://"))
    return PostgresConninfoForLog(location);
  if (location.starts_with("postgresql:")) return "postgresql:" + PostgresConninfoForLog(location.substr(11));
  return location;
}

}  // namespace pellumo::api
