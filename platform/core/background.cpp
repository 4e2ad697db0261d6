#include "platform/core/background.h"

#include <thread>

namespace ovrix {

void run_in_background(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

}  // namespace ovrix
