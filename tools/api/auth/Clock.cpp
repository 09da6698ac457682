/*
 * Turns a millisecond clock into whole seconds, with the system clock as one source.
 */
#include "Clock.h"

#include <chrono>

namespace pellumo::api {

int64_t Clock::NowSeconds() const {
  const int64_t ms = NowMs();
  // Plain division would round -1 ms up to 0; this gives -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

int64_t SystemClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace pellumo::api
