#include "platform/core/shell.h"

#include <gtk/gtk.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/bridge/command_bridge.h"
#include "platform/bridge/scopes.h"
#include "platform/core/app_core.h"
#include "platform/core/background.h"
#include "platform/core/fatal.h"
#include "platform/core/gui_queue.h"
#include "platform/core/process_info.h"
#include "platform/core/signals.h"
#include "platform/core/spawn.h"
#include "platform/window/asset_protocol.h"

namespace ovrix {

// ---- App ----

const AppContext& App::context() const { return core_->context; }
StateRegistry& App::state() const { return core_->state; }
EventBus& App::events() const { return core_->events; }
CommandRegistry& App::commands() const { return core_->commands; }
bool App::on_gui_thread() const { return std::this_thread::get_id() == core_->gui_thread; }

void App::post(std::function<void()> fn) const { invoke_on_gui(std::move(fn)); }

WebWindow* App::window(std::string_view label) const {
  auto it = core_->windows.find(label);
  return it == core_->windows.end() ? nullptr : it->second.get();
}

void App::with_window(std::string label, std::function<void(WebWindow&)> fn) const {
  auto core = core_;
  auto run = [core, label = std::move(label), fn = std::move(fn)] {
    auto it = core->windows.find(label);
    if (it != core->windows.end()) fn(*it->second);
  };
  if (on_gui_thread())
    run();
  else
    post(std::move(run));
}

void App::dispatch_menu_event(const MenuEvent& event, const std::function<void(const MenuEvent&)>& handler) const {
  App self(core_);
  if (core_->menu_handler) core_->menu_handler(self, event);
  if (handler) handler(event);
}

namespace {

void finish_loop(const std::shared_ptr<AppCore>& core) {
  if (!core->loop_running) return;
  App app(core);
  for (auto& s : core->services) s->exiting(app);
  for (auto& hook : core->exit_hooks) hook();
  core->loop_running = false;
  gtk_main_quit();
}

}  // namespace

bool App::exit(int status) const {
  if (core_->exiting.exchange(true)) return true;
  auto core = core_;
  core->exit_status = status;
  post([core] { finish_loop(core); });
  return true;
}

void App::at_exit(std::function<void()> fn) const { core_->exit_hooks.push_back(std::move(fn)); }

bool App::restart() const {
  if (core_->exiting.exchange(true)) return true;
  auto core = core_;
  core->exit_status = 0;
  core->restart = true;
  post([core] { finish_loop(core); });
  return true;
}

// ---- ShellBuilder ----

ShellBuilder& ShellBuilder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}
ShellBuilder& ShellBuilder::on_menu_event(MenuEventHandler handler) {
  menu_handler_ = std::move(handler);
  return *this;
}
ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
ShellBuilder& ShellBuilder::on_window_event(WindowEventHandler handler) {
  window_handler_ = std::move(handler);
  return *this;
}
ShellBuilder& ShellBuilder::test_automation(bool on) {
  test_automation_ = on;
  return *this;
}

namespace {

// How often the web process measures its own memory: WebKit reads all of
// /proc/self/smaps for it, which at WebKit's 30 s was most of what a window
// hidden in the tray cost. The console stays far below the limits this
// measurement guards.
constexpr double kMemoryPollSeconds = 300;

WebKitWebContext* new_web_context() {
  std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> memory(
      webkit_memory_pressure_settings_new(), &webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_poll_interval(memory.get(), kMemoryPollSeconds);
  return WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory.get(), nullptr));
}

// WebKit opens a remote inspector (WEBKIT_INSPECTOR_SERVER) or an HTTP one
// (WEBKIT_INSPECTOR_HTTP_SERVER) when its variables are set: a local TCP port
// through which anyone on the machine could drive the console.
void clear_inspector_environment() {
  std::vector<std::string> names;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with("WEBKIT_INSPECTOR")) names.emplace_back(entry.substr(0, entry.find('=')));
  }
  for (const auto& name : names) g_unsetenv(name.c_str());
}

std::string js_string(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Events for the page are delivered only while the window shows the embedded
// console; a page from anywhere else never hears them.
void deliver_to_pages(const std::shared_ptr<AppCore>& core, const std::string& target, const std::string& name,
                      const std::string& payload) {
  std::string script =
      "window.__OVRIX_SHELL__&&window.__OVRIX_SHELL__.__deliver(" + js_string(name) + "," + js_string(payload) + ")";
  App(core).post([core, target, script] {
    for (auto& [label, window] : core->windows) {
      if (!target.empty() && label != target) continue;
      if (is_local_document(window->uri())) window->evaluate_script(script);
    }
  });
}

// ---- what the main view may show ----

// The address `uri` as the URL opener's scope lets it out (http and https),
// or nothing.
std::optional<std::string> outside_address(const std::shared_ptr<AppCore>& core, const std::string& uri) {
  auto scope = core->context.access.scopes.find(kUrlScope);
  if (scope == core->context.access.scopes.end()) return std::nullopt;
  auto url = check_url_scope(scope->second, uri);
  if (!url) return std::nullopt;
  return *url;
}

// The address a navigation action asks for ("" when it has none).
std::string requested_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

struct ViewGuard {
  std::weak_ptr<AppCore> core;
  std::optional<std::chrono::steady_clock::time_point> last_reload;
};

// An address the view does not follow opens outside the program only when
// the user asked for it: the engine must see a user gesture (a script on a
// timer of its own has none) and the window must hold an unspent press of
// the user's, which this open uses up, as the URL opener's page calls do
// (url_opener.h). The engine's flag stays set for the whole of a click's
// handler and for the timers it starts, so it alone would let one click open
// any number of addresses: one press, one address, whichever asks first. An
// address the scope refuses uses up nothing.
void open_outside_on_gesture(const std::weak_ptr<AppCore>& weak, WebKitWebView* view, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return;
  auto core = weak.lock();
  if (!core) return;
  auto url = outside_address(core, requested_uri(action));
  if (!url) return;
  auto window = std::find_if(core->windows.begin(), core->windows.end(),
                             [view](const auto& entry) { return entry.second->web_view() == view; });
  if (window == core->windows.end() || !window->second->take_user_gesture()) return;
  (void)open_with_default_app(*url);
}

// The view shows the embedded console and nothing else: a link, form or
// script that would take it elsewhere opens the address outside the program
// instead, and so does a request for a new window. Frames inside the console
// are the content policy's matter. In the tests' automation mode, WebDriver's
// own navigations (no link, no form, no user gesture) go ahead.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* guard = static_cast<ViewGuard*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (is_local_document(requested_uri(action))) return FALSE;
    auto kind = webkit_navigation_action_get_navigation_type(action);
    if (webkit_web_view_is_controlled_by_automation(view) && kind == WEBKIT_NAVIGATION_TYPE_OTHER &&
        !webkit_navigation_action_is_user_gesture(action))
      return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  open_outside_on_gesture(guard->core, view, action);
  return TRUE;
}

// A request for a new web view (window.open and the like) never gets one.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  open_outside_on_gesture(static_cast<ViewGuard*>(data)->core, view, action);
  return nullptr;
}

// A plain page that says the console stopped, with a link that loads it again.
constexpr const char* kCrashPage = R"(<!DOCTYPE html>
<html><head><meta charset="UTF-8"><title>ov-rix</title>
<style>body{font:15px/1.6 sans-serif;color:#1f2937;background:#f8fafc;display:flex;align-items:center;
justify-content:center;height:100vh;margin:0}main{text-align:center}a{display:inline-block;margin-top:16px;
padding:8px 20px;border-radius:6px;background:#2563eb;color:#fff;text-decoration:none}</style></head>
<body><main><p>页面意外停止运行。<br>The page stopped unexpectedly.</p>
<a id="retry" href="ovrix://localhost/index.html">重新加载 · Reload</a></main></body></html>)";

// The web process ended under the console: it is loaded again, once in a
// short interval; a second end within it shows the plain page instead, from
// which the user loads the console when they choose.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* guard = static_cast<ViewGuard*>(data);
  constexpr auto kReloadInterval = std::chrono::seconds(30);
  auto now = std::chrono::steady_clock::now();
  if (!guard->last_reload || now - *guard->last_reload >= kReloadInterval) {
    guard->last_reload = now;
    webkit_web_view_load_uri(view, (std::string(kAssetOrigin) + "/index.html").c_str());
    return;
  }
  webkit_web_view_load_alternate_html(view, kCrashPage, "about:blank", nullptr);
}

void guard_view(const std::shared_ptr<AppCore>& core, WebWindow& window) {
  auto* guard = new ViewGuard{core, std::nullopt};
  WebKitWebView* view = window.web_view();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), guard);
  g_signal_connect(view, "create", G_CALLBACK(on_create), guard);
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), guard,
      [](gpointer p, GClosure*) { delete static_cast<ViewGuard*>(p); }, G_CONNECT_DEFAULT);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  auto it = core->windows.find("main");
  return it == core->windows.end() ? nullptr : it->second->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, core->context.config.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

void replace_lost_window(const std::shared_ptr<AppCore>& core, const std::string& label);

// Creates the window of `settings` with its web view on the console, guarded,
// shown to the services (before it is first shown, so that a restored size
// and position apply from the first frame), and shown when `show`. A window
// of that label already there (one that was lost) is destroyed once the new
// one has taken its place.
WebWindow* open_window(const std::shared_ptr<AppCore>& core, const WindowSettings& settings, bool show) {
  auto handler = core->window_handler;
  auto window = WebWindow::create(settings, core->context.default_window_icon, core->web_context.get(),
                                  core->user_content.get(), core->automation, [handler](WebWindow& w, WindowEvent& e) {
                                    if (handler) handler(w, e);
                                  });
  if (!window) return nullptr;
  std::weak_ptr<AppCore> weak = core;
  window->set_lost_handler([weak](WebWindow& lost) {
    // Called while the X event is read: the new window is made right after,
    // before anything else the loop has to do (drawing included).
    queue_on_gui(
        [weak, label = lost.label()] {
          if (auto c = weak.lock()) replace_lost_window(c, label);
        },
        G_PRIORITY_HIGH);
  });
  WebWindow* w = window.get();
  std::unique_ptr<WebWindow> replaced;
  auto it = core->windows.find(settings.label);
  if (it != core->windows.end()) {
    replaced = std::move(it->second);
    it->second = std::move(window);
  } else {
    core->windows.emplace(settings.label, std::move(window));
  }
  guard_view(core, *w);
  w->load(std::string(kAssetOrigin) + "/" + settings.url);
  App app(core);
  for (auto& s : core->services) s->window_created(app, *w);
  if (show) w->show();
  return w;
}

// A window whose window-system window was destroyed from outside: a new one
// of the same label takes its place, its web view loading the console again
// (what the page keeps, its sign-in included, lives in the web context's
// storage and is still there). It is not shown: like a window closed to the
// tray, it comes back when it is called (the tray's "open", the shortcut, a
// second launch).
void replace_lost_window(const std::shared_ptr<AppCore>& core, const std::string& label) {
  auto it = core->windows.find(label);
  if (it == core->windows.end() || !it->second->lost()) return;
  const auto& windows = core->context.config.windows;
  auto settings = std::find_if(windows.begin(), windows.end(), [&](const auto& s) { return s.label == label; });
  if (settings == windows.end() || !core->loop_running || core->exiting || !open_window(core, *settings, false))
    core->windows.erase(it);  // no replacement: the lost one goes all the same
}

}  // namespace

Result<Shell> ShellBuilder::build(AppContext context) {
  // Before GTK and WebKit start any thread or helper process (see signals.h).
  block_termination_signals();
  // Before anything here starts a process: children found now were started
  // by the image this one replaced (an update's restart).
  reap_inherited_children();
  if (!test_automation_) clear_inspector_environment();
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  auto core = std::make_shared<AppCore>();
  core->context = std::move(context);
  core->gui_thread = std::this_thread::get_id();
  core->menu_handler = std::move(menu_handler_);
  core->setup = std::move(setup_);
  core->window_handler = std::move(window_handler_);
  core->csp = core->context.config.csp;
  // The test-only automation mode: WebDriver may drive the window; only test
  // executables switch it on. The web view keeps the program's own data store
  // (local storage survives a restart as it does for a user); the tests give
  // every run a private home.
  core->automation = test_automation_;

  core->web_context = GObjectPtr<WebKitWebContext>::adopt(new_web_context());
  // One page, loaded from memory: no cache of documents and resources.
  webkit_web_context_set_cache_model(core->web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  core->user_content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (core->automation) {
    webkit_web_context_set_automation_allowed(core->web_context.get(), TRUE);
    g_signal_connect(core->web_context.get(), "automation-started", G_CALLBACK(on_automation_started), core.get());
  }
  register_asset_protocol(core->web_context.get(), core->context.assets, &core->csp);
  install_command_bridge(core);
  // The page scripts go into the embedded console only; a document from any
  // other address gets no shell object (and the bridge refuses it anyway).
  const std::string local_pages = std::string(kAssetOrigin) + "/*";
  const char* const allow_list[] = {local_pages.c_str(), nullptr};
  for (const auto& script : core->context.page_scripts) {
    WebKitUserScript* s = webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(core->user_content.get(), s);
    webkit_user_script_unref(s);
  }
  std::weak_ptr<AppCore> weak = core;
  core->events.set_page_sink([weak](const std::string& target, const std::string& name, const std::string& payload) {
    if (auto c = weak.lock()) deliver_to_pages(c, target, name, payload);
  });

  // The services start in registration order; the single-instance service is
  // first, so a second launch hands over and ends before anything else starts.
  core->services = std::move(services_);
  App app(core);
  for (auto& s : core->services) {
    auto started = s->start(app);
    if (!started) return Error{std::string(s->name()) + ": " + started.error().message};
  }
  return Shell(core);
}

// ---- Shell ----

namespace {

void restart_process() {
  std::vector<std::string> args = own_command_line();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The executable's path, not /proc/self/exe: after an update has replaced
  // the file, the link still names the old, deleted one. The termination
  // signals stay blocked across exec: one that comes meanwhile waits for the
  // new image's handlers instead of killing it half started.
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    std::string exe(path, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    execv(exe.c_str(), argv.data());
  }
  execv("/proc/self/exe", argv.data());
}

}  // namespace

void Shell::run() {
  auto core = core_;
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer p) -> gboolean {
        auto core = *static_cast<std::shared_ptr<AppCore>*>(p);
        App app(core);
        // The window layer follows the desktop's light or dark preference.
        core->color_scheme = std::make_unique<ColorSchemeFollower>();
        for (const auto& settings : core->context.config.windows) {
          if (!open_window(core, settings, settings.visible))
            fatal("Failed to setup app", "cannot create window " + settings.label);
        }
        if (core->setup) {
          auto r = core->setup(app);
          if (!r) fatal("Failed to setup app", r.error().message);
        }
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<AppCore>(core), [](gpointer p) { delete static_cast<std::shared_ptr<AppCore>*>(p); });
  // A termination signal ends the program like the tray's quit, through the
  // loop (the services save their state), without the page's logout.
  watch_termination_signals([core] { App(core).exit(0); });
  core->loop_running = true;
  gtk_main();
  // What the page asked to be written is written before the process goes.
  finish_background_work();
  std::fflush(nullptr);
  if (core->restart) restart_process();
  std::_Exit(core->exit_status);
}

}  // namespace ovrix
