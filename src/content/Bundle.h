#pragma once
// Where one downloadable bundle and its manifest come from, with their CRC-32 texts.
#include <string>

#include "framework/json/Fields.h"

struct Bundle {
  std::string assetURL;
  std::string assetCRC;
  std::string manifestURL;
  std::string manifestCRC;
  ADV_FIELDS(Bundle, assetURL, assetCRC, manifestURL, manifestCRC)
};
