#pragma once
// Writing build outputs so that a reader (the content server, a test) never sees half a file.
#include <filesystem>
#include <set>
#include <string>

namespace pellumo::content {

enum class WriteResult { Written, Unchanged, Failed };

// Writes `bytes` to a temporary file beside `path` (made new, never through a link) and renames it
// over `path`. A regular file that already holds exactly those bytes is left alone, so its time
// stamp keeps telling caches it has not changed. Failed leaves no temporary file behind.
WriteResult WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error);

// The first half of WriteFileAtomically: the bytes written to a new temporary file beside `path`,
// named in `*staged`, for a later rename (CommitStaged) once the whole build is known to be good;
// Unchanged (nothing staged) when `path` holds those bytes already.
WriteResult StageFile(const std::filesystem::path& path, const std::string& bytes, std::filesystem::path* staged,
                      std::string* error);
// A temporary name beside `path` that no other build or thread uses (one of IsBuilderOutputName's).
std::filesystem::path StagingName(const std::filesystem::path& path);
// Renames a staged file over its target; false with why.
bool CommitStaged(const std::filesystem::path& staged, const std::filesystem::path& path, std::string* error);

// Whether `name` is one the builder gives a file of OUT/www/bundles (a pack id in decimal,
// "icons", "promos", each also with ".manifest"), or of OUT/streaming (those and the shipped
// catalogue) when `shipped`; or one of its temporary names for such a file.
bool IsBuilderOutputName(const std::string& name, bool shipped);

// Removes the regular files of `dir` (never through a link, `dir` included) whose names the
// builder gives (IsBuilderOutputName) and are not in `keep`; the count removed. Anything else
// there is someone else's and stays.
int RemoveStaleOutputs(const std::filesystem::path& dir, const std::set<std::string>& keep, bool shipped,
                       std::string* error);

}  // namespace pellumo::content
