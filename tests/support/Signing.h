#pragma once
// The development key pair of the catalogue signature (config/), for tests that build content or
// make catalogues of their own: what the game reads must be signed by it.
#include <string>

#include "ContentBuilder.h"
#include "content/BootupData.h"
#include "content/SignedCatalogue.h"
#include "framework/json/Record.h"

namespace testsupport {

inline std::string DevSigningKey() {
  std::string key, error;
  pellumo::content::ReadKeyFile(std::string(PELLUMO_SOURCE_DIR) + "/config/catalogue.dev.key", &key, &error);
  return key;
}

// The catalogue as the content builder would serve it.
inline std::string SignedCatalogueText(const BootupData& doc) {
  return SignedCatalogue::Sign(ADVFramework::Json::ToJson(doc), DevSigningKey());
}

}  // namespace testsupport
