// A pack's "questions.txt" comes inside a downloaded bundle: it is read as the game reads it (size,
// record, content limits) or refused cleanly; questions the game would keep write out and read
// back the same, as they do every time the pack is saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/ContentLimits.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ContentLimits::CheckQuestionsSize(size).empty()) return 0;
  auto questions = ADVFramework::Json::FromJson<QuestionArray>(text);
  if (!questions || !ContentLimits::CheckQuestions(*questions).empty()) return 0;
  Pack pack;
  pack.packId = 7;
  pack.questions = std::move(*questions);
  const std::string saved = ADVFramework::Json::ToJson(pack);
  auto back = ADVFramework::Json::FromJson<Pack>(saved);
  if (!back || ADVFramework::Json::ToJson(*back) != saved) std::abort();
  if (back->GetQuestionLength() != pack.GetQuestionLength()) std::abort();
  return 0;
}
