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

// True when the source would build. Otherwise `error` gets one line per problem, as the build
// gives them ("<file>: <field>: <what>", "<file>:<line>:<column>: not JSON: <what>").
bool CheckContent(const std::filesystem::path& source, const std::string& fontPath, std::string* error,
                  CheckSummary* summary = nullptr);

}  // namespace pellumo::content
