/*
 * Maps each store problem to a short fixed text; the results are string literals, so nobody frees
 * them.
 */
#include "platform/PreferenceStore.h"

namespace platform {

const char* StoreProblemText(StoreProblem problem) {
  switch (problem) {
    case StoreProblem::None:
      return "ok";
    case StoreProblem::DiskFull:
      return "disk full";
    case StoreProblem::ReadOnly:
      return "read-only";
    case StoreProblem::Failed:
      return "write failed";
    case StoreProblem::Locked:
      return "locked";
  }
  // Reached only by a value outside the enumerators.
  return "write failed";
}

}  // namespace platform
