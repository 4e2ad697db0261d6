// Whether the user has just asked for something: a press of a mouse button or
// a key in a window's web view, as the window system delivered it (the page
// can neither make nor fake one), good for one request within a short time.
// A key held down is one press: its automatic repeats are none.
// Pure logic, no GTK.
#pragma once

#include <chrono>

namespace ovrix {

class UserGesture {
 public:
  using Clock = std::chrono::steady_clock;
  // Long enough for the request a click starts (a payment page's address
  // asked of the server) to come back, short enough that a click is not an
  // open door for later.
  static constexpr std::chrono::seconds kValidity{10};

  // A press at `when`.
  void note(Clock::time_point when) {
    pressed_ = true;
    last_ = when;
  }
  // A press of the key `key` (the keyboard's own code for it) at `when`. The
  // same key again without its release in between is its automatic repeat,
  // which asks for nothing new: held Enter on a link is one press.
  void note_key(unsigned key, Clock::time_point when) {
    if (holding_ && held_ == key) return;
    holding_ = true;
    held_ = key;
    note(when);
  }
  // The key `key` went up.
  void key_released(unsigned key) {
    if (held_ == key) holding_ = false;
  }
  // What is held is no longer known (the keyboard focus left the view and a
  // release may go elsewhere): the next press of any key is a new one.
  void forget_keys() { holding_ = false; }
  // True once for a press within kValidity before `now`; the press is used up.
  bool take(Clock::time_point now) {
    if (!pressed_) return false;
    pressed_ = false;
    return now >= last_ && now - last_ <= kValidity;
  }

 private:
  bool pressed_ = false;  // an unspent press, made at last_
  Clock::time_point last_{};
  bool holding_ = false;  // the key last pressed, held_, is down
  unsigned held_ = 0;
};

}  // namespace ovrix
