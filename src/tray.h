// The tray icon "main-tray": the unread badge, the availability check marks,
// the labels in the console's language, a tooltip with the availability (or
// that the live link is coming back), and the way out of the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/app.h"
#include "platform/core/result.h"
#include "platform/desktop/image.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/tray.h"

namespace ovrix {

inline constexpr const char* kTrayId = "main-tray";

// Run in the page at quit: removes the login keys from local storage.
inline constexpr std::string_view kLogoutScript =
    "try{['token','role','user_name','user_id','tenant_name','work_lang'].forEach(k=>localStorage.removeItem(k))}"
    "catch(e){}";
static_assert(kLogoutScript.size() == 118);

inline constexpr std::chrono::milliseconds kQuitDelay{200};
// The longest quit waits for the logout script.
inline constexpr std::chrono::milliseconds kQuitWait{5000};

// The menu texts of one UI language, in menu order, and the tooltip's word
// for a live link that is coming back.
struct TrayLabels {
  std::string_view open, online, busy, offline, quit, connecting;
  bool operator==(const TrayLabels&) const = default;
};

// The row of `code`, compared exactly; every code without a row of its own
// (and "zh-CN") gets the simplified-Chinese row.
const TrayLabels& tray_labels(std::string_view code);

// The badge image index for an unread count: 0-9 as is, 10 for "9+".
size_t tray_image_index(uint64_t count);
// The decoded 128 px badge image for an unread count; a badge that does not
// decode ends the process.
Image tray_icon_image(uint64_t count);
// The small sizes each badge is also drawn at, for the status area's 22-24 px.
inline constexpr int kTraySmallSizes[] = {22, 24, 32};
// The badge picture for an unread count at every size it is drawn at: 128 px
// first, then kTraySmallSizes (a badge that does not decode ends the process).
TrayPicture tray_icon_picture(uint64_t count);

// For a menu id of the form "avail-…": the availability it asks for (the
// prefix removed as often as it repeats, then a signed 32-bit decimal; 0 when
// unreadable). Nothing for every other id.
std::optional<int32_t> availability_choice(std::string_view id);

// Only a left-button release on the icon raises the window.
bool raises_window(const TrayEvent& event);

// What the tray shows of the agent's state: the availability last told (none
// before the console tells one), and whether the console's live link is
// coming back — then no availability is claimed.
struct TrayPresence {
  std::optional<int32_t> availability;
  bool connecting = false;
  // The mark to show: 0, 1 or 2, or none (no availability, another number,
  // or connecting).
  std::optional<int32_t> mark() const;
};

// The icon's tooltip: the product name, then " · " and the availability's
// label or the connecting word (nothing after the name without either).
std::string tray_tooltip(std::string_view product, const TrayLabels& labels, const TrayPresence& presence);

// The tray icon and its items, shared by the handlers under one lock.
struct TrayState {
  std::mutex mutex;
  std::shared_ptr<TrayIcon> tray;
  std::shared_ptr<MenuItem> open_item;
  std::shared_ptr<MenuItem> online_item;
  std::shared_ptr<MenuItem> busy_item;
  std::shared_ptr<MenuItem> offline_item;
  std::shared_ptr<MenuItem> quit_item;
  // What the marks and the tooltip show, and the labels in force.
  TrayPresence presence;
  const TrayLabels* labels = nullptr;
};

// The seven entries of the tray menu with their initial texts and mark.
struct TrayMenu {
  std::shared_ptr<Menu> menu;
  std::shared_ptr<MenuItem> open_item, online_item, busy_item, offline_item, quit_item;
};
Result<TrayMenu> tray_menu(const App& app);

// Start-up: the menu, the icon "main-tray" with image 0, then TrayState.
Result<void> create_tray(App& app);
// Start-up: the listeners of "app:unread", "app:availability", "app:lang" and "app:link".
Result<void> listen_tray_events(App& app);

void set_availability_checks(const App& app, int32_t n);
void on_tray_menu_event(const App& app, std::string_view id);
void on_tray_click(const App& app, const TrayEvent& event);
void on_app_unread(const App& app, std::string_view payload);
void on_app_availability(const App& app, std::string_view payload);
void on_app_lang(const App& app, std::string_view payload);
// "app:link": the JSON false while the console's live link is coming back,
// true (or anything else) once it is up.
void on_app_link(const App& app, std::string_view payload);

}  // namespace ovrix
