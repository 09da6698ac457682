/*
 * Holds the one process-wide context, built on the first call.
 */
#include "framework/tasks/FrameContext.h"

namespace ADVFramework {

FrameContext& FrameContext::Current() {
  static FrameContext context;
  return context;
}

}  // namespace ADVFramework
