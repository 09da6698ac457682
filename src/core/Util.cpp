/*
 * Forwards copying to the platform layer, passing its error text through.
 */
#include "core/Util.h"

#include "platform/AtomicFile.h"

bool Util::CopyFile(const std::string& from, const std::string& to, std::string* error) {
  return platform::CopyFileAtomically(from, to, error);
}
