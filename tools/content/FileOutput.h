#pragma once
// Writing build outputs so that a reader (the content server, a test) never sees half a file.
#include <filesystem>
#include <set>
#include <string>

namespace pellumo::content {

enum class WriteResult { Written, Unchanged, Failed };

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. A file that
// already holds exactly those bytes is left alone, so its time stamp keeps telling caches it
// has not changed. Failed leaves no temporary file behind.
WriteResult WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error);

// Removes the regular files in `dir` whose names are not in `keep`; the count removed.
int RemoveFilesExcept(const std::filesystem::path& dir, const std::set<std::string>& keep, std::string* error);

}  // namespace pellumo::content
