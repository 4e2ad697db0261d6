// Blocking work (file writes, waits on other programs) off the GUI thread.
#pragma once

#include <functional>

namespace ovrix {

// Runs fn on a thread of its own, detached; returns at once. For the rare,
// short jobs the page asks for (saving a file, writing a store).
void run_in_background(std::function<void()> fn);

}  // namespace ovrix
