/*
 * Builds the tray icon with its menu and keeps both in step with the page. create_tray makes the
 * menu, the icon and lastly TrayState; listen_tray_events ties page events to handlers, which
 * leave the tray alone while no TrayState is registered. The handlers work on TrayState under its
 * mutex, and the check marks and the tooltip are both derived from its TrayPresence. Menu choices
 * go the other way: a picked availability is sent to the page and marked at once, and quit runs
 * the logout script before the program ends.
 */
#include "src/tray.h"

#include <charconv>
#include <cstdlib>
#include <span>

#include "platform/core/fatal.h"
#include "platform/core/gui_queue.h"
#include "platform/window/web_window.h"
#include "src/payload.h"
#include "src/window.h"

// The eleven badge PNGs compiled into the executable (icons/tray-0.png … tray-10.png),
// and the same at the small sizes (icons/tray-<n>-<size>.png: eleven of 22 px, then 24, then 32).
std::span<const std::span<const uint8_t>> tray_badge_pngs();
std::span<const std::span<const uint8_t>> tray_small_badge_pngs();

namespace ovrix {
namespace {

struct LabelRow {
  std::string_view code;
  TrayLabels labels;
};

// Used for the menu's first texts, for unknown language codes, and for the tooltip until a
// language has been told.
constexpr TrayLabels kSimplifiedChinese{"显示主窗口", "在线", "忙碌", "离线", "退出", "连接中…"};

// The rows live as long as the program, which lets TrayState keep a plain pointer to one row's
// labels.
constexpr LabelRow kLabelRows[] = {
    {"zh-TW", {"顯示主視窗", "線上", "忙碌", "離線", "結束", "連線中…"}},
    {"en", {"Show window", "Online", "Busy", "Offline", "Quit", "Connecting…"}},
    {"ar", {"إظهار النافذة", "متصل", "مشغول", "غير متصل", "خروج", "جارٍ الاتصال…"}},
    {"es", {"Mostrar ventana", "En línea", "Ocupado", "Desconectado", "Salir", "Conectando…"}},
    {"ja", {"ウィンドウを表示", "オンライン", "取り込み中", "オフライン", "終了", "接続中…"}},
    {"ko", {"창 표시", "온라인", "다른 용무 중", "오프라인", "종료", "연결 중…"}},
    {"ru", {"Показать окно", "В сети", "Занят", "Не в сети", "Выход", "Подключение…"}},
    {"fr", {"Afficher la fenêtre", "En ligne", "Occupé", "Hors ligne", "Quitter", "Connexion…"}},
    {"de", {"Fenster anzeigen", "Online", "Beschäftigt", "Offline", "Beenden", "Verbindung wird hergestellt…"}},
    {"zh-CN", kSimplifiedChinese},
};

constexpr std::string_view kAvailPrefix = "avail-";

// A signed 32-bit decimal with an optional '+' or '-' and nothing else; 0 otherwise.
int32_t read_strict_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  // White space is not trimmed here, unlike in read_signed_payload: " 1" gives 0.
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  // The minus is converted together with the digits because 2147483648 alone does not fit, while
  // "-2147483648" does.
  std::string digits = negative ? "-" + std::string(text) : std::string(text);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

// Runs fn with TrayState locked; nothing when it is not registered.
template <class F>
void with_tray_state(const App& app, F fn) {
  auto state = app.state().get<TrayState>();
  if (!state) return;
  // The mutex is not recursive: fn must not call anything that locks TrayState again, such as
  // set_availability_checks.
  std::lock_guard lock(state->mutex);
  fn(*state);
}

// With TrayState locked: the check marks (when `marks`) and the tooltip from its presence.
void show_presence(const App& app, TrayState& s, bool marks) {
  if (marks) {
    // An empty mark equals none of the three numbers, so it clears every check. All three items
    // are set each time, which also removes the previous mark.
    auto mark = s.presence.mark();
    s.online_item->set_checked(mark == 0);
    s.busy_item->set_checked(mark == 1);
    s.offline_item->set_checked(mark == 2);
  }
  const TrayLabels& labels = s.labels ? *s.labels : kSimplifiedChinese;
  s.tray->set_tooltip(tray_tooltip(app.context().config.product_name, labels, s.presence));
}

}  // namespace

const TrayLabels& tray_labels(std::string_view code) {
  for (const auto& row : kLabelRows)
    if (row.code == code) return row.labels;
  return kSimplifiedChinese;
}

// Compared at full 64-bit width before the cast, so a huge count gives 10 even where size_t is
// narrower.
size_t tray_image_index(uint64_t count) { return count >= 10 ? 10 : static_cast<size_t>(count); }

namespace {

// The badges are compiled in, so a missing or undecodable one cannot be mended at run time and is
// fatal.
Image badge_image(std::span<const std::span<const uint8_t>> badges, size_t index) {
  if (index >= badges.size()) fatal("托盘图标解析失败", "badge image " + std::to_string(index) + " is missing");
  auto image = decode_png(badges[index]);
  if (!image) fatal("托盘图标解析失败", image.error().message);
  return std::move(image).value();
}

}  // namespace

Image tray_icon_image(uint64_t count) { return badge_image(tray_badge_pngs(), tray_image_index(count)); }

TrayPicture tray_icon_picture(uint64_t count) {
  const size_t index = tray_image_index(count);
  // The small pictures: one run of badges (as many as the large ones) per size.
  const size_t per_size = tray_badge_pngs().size();
  TrayPicture picture{tray_icon_image(count)};
  // The small badges lie size after size. With eleven per size, an unread count of 3 takes entries
  // 3 (22 px), 14 (24 px) and 25 (32 px).
  for (size_t size = 0; size < std::size(kTraySmallSizes); ++size)
    picture.push_back(badge_image(tray_small_badge_pngs(), size * per_size + index));
  return picture;
}

// An empty result means "not an availability entry", which differs from an unreadable number:
// "quit" gives nothing, "avail-x" gives 0 and "avail-avail-2" gives 2.
std::optional<int32_t> availability_choice(std::string_view id) {
  if (!id.starts_with(kAvailPrefix)) return std::nullopt;
  while (id.starts_with(kAvailPrefix)) id.remove_prefix(kAvailPrefix.size());
  return read_strict_i32(id);
}

bool raises_window(const TrayEvent& event) {
  return event.kind == TrayEvent::Kind::Click && event.button == TrayEvent::Button::Left &&
         event.state == TrayEvent::ButtonState::Up;
}

std::optional<int32_t> TrayPresence::mark() const {
  // Connecting hides the availability without erasing it: a stored 1 gives no mark now and 1 again
  // afterwards. The range check lets callers tell only 0, 1 and 2 apart; a stored 7 gives no mark.
  if (connecting || !availability || *availability < 0 || *availability > 2) return std::nullopt;
  return availability;
}

std::string tray_tooltip(std::string_view product, const TrayLabels& labels, const TrayPresence& presence) {
  std::string_view state;
  if (presence.connecting) {
    state = labels.connecting;
  } else if (auto mark = presence.mark()) {
    state = *mark == 0 ? labels.online : *mark == 1 ? labels.busy : labels.offline;
  }
  std::string text(product);
  // With the English labels, availability 1 adds " · Busy" to the product name; availability 7 has
  // no mark and adds nothing, not even the separator.
  if (!state.empty()) {
    text += " · ";
    text += state;
  }
  return text;
}

Result<TrayMenu> tray_menu(const App& app) {
  const TrayLabels& labels = kSimplifiedChinese;
  TrayMenu m;
  m.open_item = MenuItem::plain("open", std::string(labels.open));
  // The number in each id is what availability_choice reads back when the entry is picked, so ids
  // and availability numbers must change together. Online starts checked although TrayPresence
  // holds no availability yet.
  m.online_item = MenuItem::check("avail-0", std::string(labels.online), true);
  m.busy_item = MenuItem::check("avail-1", std::string(labels.busy), false);
  m.offline_item = MenuItem::check("avail-2", std::string(labels.offline), false);
  m.quit_item = MenuItem::plain("quit", std::string(labels.quit));
  auto menu = Menu::create(app, {m.open_item, MenuItem::separator(), m.online_item, m.busy_item, m.offline_item,
                                 MenuItem::separator(), m.quit_item});
  if (!menu) return menu.error();
  m.menu = std::move(menu).value();
  return m;
}

Result<void> create_tray(App& app) {
  auto menu = tray_menu(app);
  if (!menu) return menu.error();
  TrayIcon::Options options;
  options.id = kTrayId;
  options.menu = menu->menu;
  // The callbacks hold their own copy of the app handle because they run after this function has
  // returned.
  options.on_menu_event = [app](const MenuEvent& event) { on_tray_menu_event(app, event.id); };
  options.on_click = [app](const TrayEvent& event) { on_tray_click(app, event); };
  options.icon = tray_icon_picture(0);
  auto tray = TrayIcon::create(app, std::move(options));
  if (!tray) return tray.error();

  // Filled in completely before it is registered: a handler that runs earlier finds no state and
  // does nothing, instead of meeting null items.
  auto state = std::make_shared<TrayState>();
  state->tray = std::move(tray).value();
  state->open_item = menu->open_item;
  state->online_item = menu->online_item;
  state->busy_item = menu->busy_item;
  state->offline_item = menu->offline_item;
  state->quit_item = menu->quit_item;
  app.state().manage(std::move(state));
  return Ok();
}

Result<void> listen_tray_events(App& app) {
  const struct {
    const char* name;
    void (*handler)(const App&, std::string_view);
  } listeners[] = {
      {"app:unread", on_app_unread},
      {"app:availability", on_app_availability},
      {"app:lang", on_app_lang},
      {"app:link", on_app_link},
  };
  for (const auto& l : listeners) {
    // The handler pointer is copied into the closure, since the table is local and gone when an
    // event arrives.
    auto id =
        app.events().listen(l.name, [app, handler = l.handler](const std::string& payload) { handler(app, payload); });
    if (!id) return id.error();
  }
  return Ok();
}

// While the console's link is coming back no mark is shown; the
// availability is kept and its mark returns with the link.
void set_availability_checks(const App& app, int32_t n) {
  with_tray_state(app, [&app, n](TrayState& s) {
    // Kept as given, even out of range: with the link up, 7 clears all three checks and leaves the
    // bare product name as tooltip.
    s.presence.availability = n;
    show_presence(app, s, true);
  });
}

void on_tray_menu_event(const App& app, std::string_view id) {
  if (id == "open") {
    show_main_window(app);
  } else if (id == "quit") {
    // The page's sign-in is removed first: the program ends kQuitDelay after
    // the logout script has run (so the page's storage has it), not after a
    // fixed time that a busy machine may not give the script; a page that
    // never answers ends it after kQuitWait all the same.
    App handle = app;
    // std::exit is the fallback for when the app handle does not accept the exit request.
    auto quit = [handle] {
      if (!handle.exit(0)) std::exit(0);
    };
    app.run_on_gui([&app, quit] {
      const auto delay = static_cast<guint>(kQuitDelay.count());
      WebWindow* main = app.window("main");
      // Without a window there is no page to sign out, so only the short delay applies.
      if (!main) return queue_on_gui_after(delay, quit);
      main->evaluate_script(std::string(kLogoutScript), [quit, delay] { queue_on_gui_after(delay, quit); });
      // Queued alongside the script, not after it, so the earlier timer ends the program: 200 ms
      // after the script reports back, or 5000 ms from now if that comes first.
      queue_on_gui_after(static_cast<guint>(kQuitWait.count()), quit);
    });
  } else if (auto n = availability_choice(id)) {
    (void)app.events().emit_to("main", "tray:set-availability", std::to_string(*n));
    // Marked here without waiting for the page to answer with "app:availability".
    set_availability_checks(app, *n);
  }
}

void on_tray_click(const App& app, const TrayEvent& event) {
  if (raises_window(event)) show_main_window(app);
}

void on_app_unread(const App& app, std::string_view payload) {
  // The PNGs are decoded before the lock is taken, so other handlers wait only for the image to be
  // set. An unreadable count shows badge 0.
  TrayPicture picture = tray_icon_picture(read_unsigned_payload(payload));
  with_tray_state(app, [&picture](TrayState& s) { s.tray->set_image(std::move(picture)); });
}

void on_app_availability(const App& app, std::string_view payload) {
  // An unreadable payload is read as 0 and therefore marks Online.
  set_availability_checks(app, read_signed_payload(payload));
}

void on_app_lang(const App& app, std::string_view payload) {
  // The payload is JSON text, so its quotes must go before the exact comparison: "en" in quotes
  // finds the English row, while "en-US" falls back to simplified Chinese.
  const TrayLabels& labels = tray_labels(read_text_payload(payload));
  with_tray_state(app, [&app, &labels](TrayState& s) {
    s.open_item->set_text(std::string(labels.open));
    s.online_item->set_text(std::string(labels.online));
    s.busy_item->set_text(std::string(labels.busy));
    s.offline_item->set_text(std::string(labels.offline));
    s.quit_item->set_text(std::string(labels.quit));
    // Must be set before show_presence, which takes the tooltip's words from it. The checks are
    // left alone there, as a language change does not alter the availability.
    s.labels = &labels;
    // The tooltip speaks the new language once there is a state to tell.
    if (s.presence.availability || s.presence.connecting) show_presence(app, s, false);
  });
}

void on_app_link(const App& app, std::string_view payload) {
  // Just the word false counts as connecting, quoted or not. With Busy stored, it clears the
  // checks and puts the connecting word in the tooltip; a later true brings the Busy check and
  // label back.
  const bool connecting = read_text_payload(payload) == "false";
  with_tray_state(app, [&app, connecting](TrayState& s) {
    s.presence.connecting = connecting;
    // Before any availability was told, the start's mark stays while the link is up.
    show_presence(app, s, connecting || s.presence.availability.has_value());
  });
}

}  // namespace ovrix
