// Sleeping on the monotonic clock: a signal does not cut the sleep short
// (it goes on for the remaining time), and time the machine spends suspended
// does not count.
#pragma once

#include <chrono>

namespace ovrix {

void sleep_monotonic(std::chrono::nanoseconds duration);

}  // namespace ovrix
