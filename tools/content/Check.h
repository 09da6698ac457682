#pragma once
// `pellumo-content check`: a content source read and checked as a build does it, with nothing
// rendered or written.
#include <filesystem>
#include <string>

#include "Pictures.h"

namespace pellumo::content {

struct CheckSummary {
  int packs = 0;
  int questions = 0;
  int stickers = 0;
  int promos = 0;
  int missions = 0;
};

// The address a check measures the catalogue's bundle addresses with when it is given none: a
// short local one, as the dev server's.
inline constexpr const char* kCheckBaseUrl = "http://127.0.0.1:8765";

// True when the source would build, served from `baseUrl`. Otherwise `error` gets one line per
// problem, as the build gives them ("<file>: <field>: <what>", "<file>:<line>:<column>: not
// JSON: <what>", and what the game's content limits would refuse, in the game's words).
bool CheckContent(const std::filesystem::path& source, const std::string& fontPath, std::string* error,
                  CheckSummary* summary = nullptr, const std::string& baseUrl = kCheckBaseUrl);

}  // namespace pellumo::content
