// Global shortcuts through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), for Wayland sessions where no
// client may grab keys. A registration opens a portal session and binds the
// shortcuts to it; the desktop may ask the user to confirm, so the outcome
// arrives later: a refusal leaves the program without a shortcut. Unregistering
// closes the session.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/gobject_ptr.h"
#include "platform/desktop/global_shortcut.h"

namespace ovrix {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

// Holds the wanted shortcuts in entries_ and mirrors them into one portal session at a time. Each
// grab replaces the session: CreateSession is requested, its Response leads to session_created,
// which requests BindShortcuts, whose Response reaches shortcuts_bound. From then on, activation
// signals for that session run the handlers. Since answers arrive later, each request remembers
// the generation it was made in.
class PortalShortcuts : public ShortcutBackend {
 public:
  PortalShortcuts(GDBusConnection* bus, std::string description)
      : bus_(GObjectPtr<GDBusConnection>::retain(bus)), description_(std::move(description)) {
    // Subscribed once for the backend's lifetime; on_activation filters by session, so replacing a
    // session needs no new subscription.
    activated_ =
        g_dbus_connection_signal_subscribe(bus, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, &PortalShortcuts::on_activation, this, nullptr);
    deactivated_ =
        g_dbus_connection_signal_subscribe(bus, kPortalName, kShortcutsInterface, "Deactivated", kPortalPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, &PortalShortcuts::on_activation, this, nullptr);
  }
  // The subscriptions and calls carry raw pointers to this object or its requests, so all of them
  // must be ended before the members go away.
  ~PortalShortcuts() override {
    ungrab_all();
    g_cancellable_cancel(cancellable_.get());
    g_dbus_connection_signal_unsubscribe(bus_.get(), activated_);
    g_dbus_connection_signal_unsubscribe(bus_.get(), deactivated_);
    // Not done through forget(), which erases from pending_ and would upset this loop.
    for (auto& p : pending_) g_dbus_connection_signal_unsubscribe(bus_.get(), p->subscription);
  }

  Result<void> grab(const Accelerator& accelerator, ShortcutHandler handler) override {
    for (const auto& e : entries_)
      if (e.accelerator == accelerator) return Error{"the combination is registered already"};
    entries_.push_back({"shortcut-" + std::to_string(++next_id_), accelerator, std::move(handler), false});
    // A portal session's shortcuts are bound once: start a new session for the new set.
    close_session();
    create_session();
    // Success here means only that the request is under way; a later refusal is not reported to
    // the caller.
    return Ok();
  }

  void ungrab_all() override {
    entries_.clear();
    close_session();
  }

 private:
  struct Entry {
    std::string id;
    Accelerator accelerator;
    ShortcutHandler handler;
    // True between a reported press and its release.
    bool down;
  };

  using ResponseFn = void (PortalShortcuts::*)(uint32_t code, GVariant* results);

  struct PendingRequest {
    PortalShortcuts* self;
    uint64_t generation;
    ResponseFn on_response;
    guint subscription;
  };

  std::string new_token() { return "ovrix" + std::to_string(++next_token_); }

  // The object path on which the portal answers a request made with `token`.
  std::string request_path(const std::string& token) const {
    // A unique name of ":1.42" with token "ovrix1" gives
    // "/org/freedesktop/portal/desktop/request/1_42/ovrix1". The token must be the handle_token
    // sent in the options, or the Response is never heard.
    std::string sender = g_dbus_connection_get_unique_name(bus_.get());
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (auto& c : sender)
      if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
  }

  // Listens for the Response of the request before it is made, so that no
  // answer can be missed, then calls the method.
  void call_with_response(const char* interface, const char* method, GVariant* args, const std::string& token,
                          ResponseFn on_response) {
    auto owned = std::make_unique<PendingRequest>(PendingRequest{this, generation_, on_response, 0});
    PendingRequest* pending = owned.get();
    pending->subscription = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortalName, kRequestInterface, "Response", request_path(token).c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalShortcuts::on_request_response, pending, nullptr);
    pending_.push_back(std::move(owned));
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, interface, method, args, G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &PortalShortcuts::on_call_done, pending);
  }

  static void on_call_done(GObject* source, GAsyncResult* result, gpointer data) {
    // After a cancellation this pointer may refer to a freed request, so it is not read until that
    // case has been ruled out.
    auto* pending = static_cast<PendingRequest*>(data);
    GErrorOut error;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    // The reply only says the request was accepted; its outcome comes with the Response signal.
    if (reply) return;
    // Cancelled: the backend is gone. Otherwise there is no portal, or it
    // refused the call, and no answer will come: no shortcut.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    pending->self->forget(pending);
  }

  static void on_request_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                                  GVariant* parameters, gpointer data) {
    auto* pending = static_cast<PendingRequest*>(data);
    PortalShortcuts* self = pending->self;
    // Any non-zero code counts as a failure, so a Response of an unexpected type is treated as a
    // refusal with no results.
    uint32_t code = 2;
    GVariant* results = nullptr;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
      g_variant_get(parameters, "(u@a{sv})", &code, &results);
    // The "@" format returned a new reference; holding it keeps results valid through the
    // callbacks below.
    GVariantPtr owned(results);
    // Everything needed from pending is copied out before forget() frees it. Example: a first grab
    // sends its request in generation 1, and a second grab moves to 2 before the answer comes.
    // That answer is then stale, and the session it brings is closed instead of used.
    bool current = pending->generation == self->generation_;
    ResponseFn fn = pending->on_response;
    self->forget(pending);
    if (current)
      (self->*fn)(code, results);
    else if (code == 0 && fn == &PortalShortcuts::session_created && results) {
      // A session created for a set that has been replaced meanwhile.
      std::string session = session_handle(results);
      if (!session.empty()) self->close(session);
    }
  }

  void forget(PendingRequest* pending) {
    g_dbus_connection_signal_unsubscribe(bus_.get(), pending->subscription);
    std::erase_if(pending_, [pending](const auto& p) { return p.get() == pending; });
  }

  // Accepts the handle as a string or as an object path. Empty means there is no usable handle,
  // and both callers check for that.
  static std::string session_handle(GVariant* results) {
    GVariantPtr v(g_variant_lookup_value(results, "session_handle", nullptr));
    if (!v) return {};
    if (g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(v.get(), G_VARIANT_TYPE_OBJECT_PATH))
      return g_variant_get_string(v.get(), nullptr);
    return {};
  }

  void create_session() {
    if (entries_.empty()) return;
    std::string token = new_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // A second token, distinct from the request's: in a new backend the request takes "ovrix1",
    // the session "ovrix2" and the later bind request "ovrix3".
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(new_token().c_str()));
    call_with_response(kShortcutsInterface, "CreateSession", g_variant_new("(a{sv})", &options), token,
                       &PortalShortcuts::session_created);
  }

  void session_created(uint32_t code, GVariant* results) {
    if (code != 0 || !results) return;
    session_ = session_handle(results);
    // The "o" format used below needs a valid object path, so a malformed handle is dropped as if
    // no session existed.
    if (session_.empty() || !g_variant_is_object_path(session_.c_str())) {
      session_.clear();
      return;
    }
    std::string token = new_token();
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    // Binds the whole set, not just the newest entry, since the new session starts with none.
    // Every entry carries the same description, and its id is what comes back in activation
    // signals.
    for (const auto& e : entries_) {
      GVariantBuilder props;
      g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(description_.c_str()));
      g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                            g_variant_new_string(e.accelerator.portal_trigger().c_str()));
      g_variant_builder_add(&shortcuts, "(sa{sv})", e.id.c_str(), &props);
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    call_with_response(kShortcutsInterface, "BindShortcuts",
                       g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token,
                       &PortalShortcuts::shortcuts_bound);
  }

  // On refusal the entries stay in entries_, so the next successful grab tries to bind them again
  // together with the new one.
  void shortcuts_bound(uint32_t code, GVariant*) {
    // Refused or cancelled by the user: no shortcut until the next registration.
    if (code != 0) close_session();
  }

  // Sends the request without waiting for an answer. It takes no cancellable, because the
  // destructor closes the session just before cancelling cancellable_. It leaves session_ alone,
  // so it also serves sessions that never became current.
  void close(const std::string& session) {
    g_dbus_connection_call(bus_.get(), kPortalName, session.c_str(), kSessionInterface, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  void close_session() {
    ++generation_;  // answers to earlier requests no longer count
    if (!session_.empty()) close(session_);
    session_.clear();
    // The closed session will report no release, and a key left marked as down would make its next
    // press look like a repeat.
    for (auto& e : entries_) e.down = false;
  }

  static void on_activation(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                            GVariant* parameters, gpointer data) {
    auto* self = static_cast<PortalShortcuts*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* id = nullptr;
    // The "&" strings are borrowed from parameters and need no freeing; the timestamp and options
    // are skipped.
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
    // Ignores signals still arriving from a replaced session, as well as those for sessions that
    // are not ours.
    if (self->session_.empty() || self->session_ != session) return;
    bool pressed = std::string(signal) == "Activated";
    for (auto& e : self->entries_) {
      if (e.id != id) continue;
      if (e.down == pressed) return;  // a repeated press of a held key
      e.down = pressed;
      // Copied because the handler may call grab or ungrab_all, which can move or destroy this
      // entry while it runs. For the same reason the loop returns without touching entries_ again.
      auto handler = e.handler;
      auto accelerator = e.accelerator;
      if (handler) handler(accelerator, pressed ? ShortcutState::Pressed : ShortcutState::Released);
      return;
    }
  }

  GObjectPtr<GDBusConnection> bus_;
  std::string description_;
  guint activated_ = 0;
  guint deactivated_ = 0;
  GObjectPtr<GCancellable> cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // Held by pointer so that a request's address, which GDBus keeps as callback data, stays the
  // same when the vector grows or shrinks.
  std::vector<std::unique_ptr<PendingRequest>> pending_;
  std::vector<Entry> entries_;
  // Empty while no session is open, including while one is being requested.
  std::string session_;
  uint64_t generation_ = 0;
  uint64_t next_id_ = 0;
  uint64_t next_token_ = 0;
};

}  // namespace

// The backend takes its own reference to the bus, so the caller may drop its own afterwards.
std::unique_ptr<ShortcutBackend> make_portal_shortcuts(GDBusConnection* bus, std::string description) {
  return std::make_unique<PortalShortcuts>(bus, std::move(description));
}

}  // namespace ovrix
