#pragma once
// A phone's share sheet on the desktop, where there is none: each share is kept in a folder
// instead of being sent, its attached file copied in (share-<n>.<ext>) and one line of JSON
// appended to shares.jsonl ({"text","subject","file"}, "file" the copy's name or ""), so QA can
// see what a player would have shared. Every share is answered as shared to "devkit"; one whose
// attachment cannot be read or kept fails with the reason.
//
// The folder and its files are the data folder's, which other programs can reach: nothing is
// written through a link (the folder, shares.jsonl or a copy's name), an attachment is copied
// only from a regular file of at most kMaxAttachmentBytes, and at kMaxLogBytes shares.jsonl
// becomes shares.jsonl.1 and a new one starts.
#include <cstdint>
#include <string>

#include "platform/NativePlugin.h"

namespace platform::devkit {

class LocalShareSheet {
 public:
  static constexpr std::uint64_t kMaxLogBytes = 1u << 20;
  static constexpr std::uint64_t kMaxAttachmentBytes = 32u << 20;

  explicit LocalShareSheet(std::string folder) : folder_(std::move(folder)) {}

  // True with the share's target in `result`, or false with the reason.
  bool Share(const NativeShare& share, std::string* result);
  const std::string& Folder() const { return folder_; }
  int Count() const { return count_; }

 private:
  std::string folder_;
  int count_ = 0;
};

}  // namespace platform::devkit
