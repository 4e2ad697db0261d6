// Termination signals: SIGINT, SIGTERM and SIGHUP end the program through its
// event loop, like the tray's quit, instead of killing it on the spot.
//
// The three are blocked in the GUI thread before GTK and WebKit start, so
// every thread and every WebKit helper process started later inherits the
// block: a Ctrl+C to the whole process group, or a session end that signals
// every process, leaves WebKit's network process alive until the program's
// connection to it closes, after it has written what the page stored. One
// thread of the program's own keeps them unblocked, so the program itself
// always receives them; the handlers then run on the GUI thread's loop.
#pragma once

#include <functional>

namespace ovrix {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in what it
// starts later). Safe to call more than once.
void block_termination_signals();

// From now on SIGINT, SIGTERM and SIGHUP call `on_signal` on the GUI thread
// (the default main context). A signal that the program was started with
// ignored (nohup, a shell's background job) stays ignored. Call once, from
// the GUI thread, after block_termination_signals.
void watch_termination_signals(std::function<void()> on_signal);

}  // namespace ovrix
