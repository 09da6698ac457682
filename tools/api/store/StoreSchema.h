#pragma once
// What the two engines share about their schema: how a store newer than the server is refused.
#include <string>

namespace pellumo::api {

// The refusal of a store whose schema version is newer than this server knows.
std::string NewerSchemaMessage(long long storeVersion);

}  // namespace pellumo::api
