// The downloaded catalogue and download addresses are outside input. A catalogue text is taken
// apart as the game does (signature member, checked with the development key; content version;
// content limits) or refused cleanly; a record read writes out and reads back the same; a file
// name taken from an address is a plain name or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/BootupData.h"
#include "content/ContentLimits.h"
#include "content/DownloadManager.h"
#include "content/SignedCatalogue.h"
#include "framework/json/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The form of a signed text: what Split gives back attaches to the same signature.
  if (auto parts = SignedCatalogue::Split(text)) {
    if (parts->body.empty() || parts->body.back() != '}') std::abort();
    auto again = SignedCatalogue::Split(SignedCatalogue::Attach(parts->body, parts->signature));
    if (!again || again->body != parts->body || again->signature != parts->signature) std::abort();
  }
  // The development public key: almost no input holds, but the check must never misbehave.
  std::string why;
  (void)SignedCatalogue::Verify(text, "d6d7874ba2058898a9a7a3e8c20f0ec477a0dc102b7cef26ee9569d3074eae92", &why);
  if (auto doc = ADVFramework::Json::FromJson<BootupData>(text)) {
    (void)ContentLimits::CheckCatalogue(*doc);
    (void)SignedCatalogue::ContentVersion(doc->version);
    const std::string again = ADVFramework::Json::ToJson(*doc);
    auto back = ADVFramework::Json::FromJson<BootupData>(again);
    if (!back || ADVFramework::Json::ToJson(*back) != again) std::abort();
  }
  if (auto name = DownloadManager::FileNameFor(std::string(text))) {
    if (name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
      std::abort();
  }
  return 0;
}
