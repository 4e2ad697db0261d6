// Whether the user has just asked for something: a press of a mouse button or
// a key in a window's web view, as the window system delivered it (the page
// can neither make nor fake one), good for one request within a short time.
// Pure logic, no GTK.
#pragma once

#include <chrono>
#include <optional>

namespace ovrix {

class UserGesture {
 public:
  using Clock = std::chrono::steady_clock;
  // Long enough for the request a click starts (a payment page's address
  // asked of the server) to come back, short enough that a click is not an
  // open door for later.
  static constexpr std::chrono::seconds kValidity{10};

  // A press at `when`.
  void note(Clock::time_point when) { last_ = when; }
  // True once for a press within kValidity before `now`; the press is used up.
  bool take(Clock::time_point now) {
    if (!last_) return false;
    bool fresh = now >= *last_ && now - *last_ <= kValidity;
    last_.reset();
    return fresh;
  }

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace ovrix
