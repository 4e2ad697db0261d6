#include "platform/core/sleep.h"

#include <cerrno>
#include <ctime>

namespace ovrix {

void sleep_monotonic(std::chrono::nanoseconds duration) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  auto total = std::chrono::nanoseconds(deadline.tv_nsec) + duration;
  deadline.tv_sec += static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(total).count());
  deadline.tv_nsec = static_cast<long>((total % std::chrono::seconds(1)).count());
  // An absolute deadline: after an interruption the wait resumes for exactly
  // the time that is left.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace ovrix
