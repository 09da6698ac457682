#include "data/SaveDataManager.h"

namespace ADVFramework::Utilities {

bool SaveDataManager::SetInteger(std::string_view keyword, int val) {
  return store_->SetInt(keyword, val) && store_->Flush();
}

int SaveDataManager::GetInteger(std::string_view keyword) const { return store_->GetInt(keyword).value_or(0); }

bool SaveDataManager::HasKey(std::string_view keyword) const { return store_->HasKey(keyword); }

bool SaveDataManager::SetString(std::string_view keyword, std::string_view value) {
  return store_->SetString(keyword, value) && store_->Flush();
}

std::string SaveDataManager::GetString(std::string_view keyword) const {
  return store_->GetString(keyword).value_or(std::string());
}

void SaveDataManager::Remove(std::string_view keyword) {
  if (!store_->HasKey(keyword)) return;
  if (store_->DeleteKey(keyword)) store_->Flush();
}

void SaveDataManager::RemoveAll() {
  if (store_->DeleteAll()) store_->Flush();
}

void SaveDataManager::ResetAllData() { store_->DeleteAll(); }

void SaveDataManager::KeepUnreadable(std::string_view keyword, const std::string& text,
                                     const std::string& error) {
  std::string side(keyword);
  side += CORRUPT_SUFFIX;
  // Keep the text first; only once it is safe is the damaged record taken away.
  bool kept = SetString(side, text);
  if (kept) Remove(keyword);
  Logger::Error(platform::ErrorCategory::Store, "saved record \"{0}\" could not be read ({1}); {2}", keyword, error,
                kept ? "its text is kept under \"" + side + "\"" : std::string("it is left in place"));
}

}  // namespace ADVFramework::Utilities
