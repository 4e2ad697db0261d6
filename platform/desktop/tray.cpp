#include "platform/desktop/tray.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/core/gobject_ptr.h"
#include "platform/core/gui_queue.h"

namespace ovrix {
namespace {

bool private_dir(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The directory under a private runtime directory, or nothing.
std::string runtime_icon_dir(const std::string& name) {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  struct stat st {};
  if (stat(runtime, &st) != 0 || !private_dir(st)) return {};
  std::string dir = std::string(runtime) + "/" + name;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

std::string pixel_digest(const TrayPicture& picture) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  for (const Image& image : picture) {
    const int32_t size[2] = {image.width, image.height};
    g_checksum_update(sum, reinterpret_cast<const guchar*>(size), sizeof size);
    g_checksum_update(sum, image.rgba.data(), static_cast<gssize>(image.rgba.size()));
  }
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex.substr(0, 16);
}

Result<void> write_png(const std::string& dir, const std::string& file, const Image& image) {
  auto png = encode_png(image);
  if (!png) return png.error();
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return Error{"cannot create " + dir};
  std::string path = dir + "/" + file;
  GErrorOut err;
  if (!g_file_set_contents_full(path.c_str(), reinterpret_cast<const char*>(png->data()),
                                static_cast<gssize>(png->size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600, err.out()))
    return Error{"cannot write the tray image: " + err.message()};
  return Ok();
}

// The icon theme of the directory: the sizes found in it, for hosts that read
// a theme only through its own index.
Result<void> write_theme_index(const std::string& theme, const TrayPicture& picture) {
  std::string dirs, sections;
  for (const Image& image : picture) {
    std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    dirs += (dirs.empty() ? "" : ",") + size + "/apps";
    sections += "\n[" + size + "/apps]\nSize=" + std::to_string(image.width) + "\nContext=Applications\nType=Fixed\n";
  }
  std::string text = "[Icon Theme]\nName=hicolor\nComment=tray images\nDirectories=" + dirs + "\n" + sections;
  GErrorOut err;
  std::string path = theme + "/index.theme";
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, err.out()))
    return Error{"cannot write the tray icon theme: " + err.message()};
  return Ok();
}

}  // namespace

Result<PrivateIconDir> private_icon_dir(const std::string& name) {
  if (std::string dir = runtime_icon_dir(name); !dir.empty()) return PrivateIconDir{dir, false};
  GErrorOut err;
  GCharPtr made(g_dir_make_tmp((name + "-XXXXXX").c_str(), err.out()));
  if (!made) return Error{"cannot create a directory for the tray images: " + err.message()};
  return PrivateIconDir{made.get(), true};
}

void remove_icon_dir(const std::string& path) {
  std::error_code ignored;  // what cannot be removed stays; nothing to tell at exit
  std::filesystem::remove_all(path, ignored);
}

Result<std::string> TrayIcon::icon_name_for(const TrayPicture& picture) {
  if (picture.empty()) return Error{"a tray picture needs an image"};
  std::string name = id_ + "-" + pixel_digest(picture);
  if (written_.contains(name)) return name;
  // The sizes first: the name appears (<name>.png) only once all of them are there.
  const std::string theme = icon_dir_ + "/hicolor";
  for (const Image& image : picture) {
    std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    if (auto ok = write_png(theme + "/" + size + "/apps", name + ".png", image); !ok) return ok.error();
  }
  if (written_.empty())
    if (auto ok = write_theme_index(theme, picture); !ok) return ok.error();
  if (auto ok = write_png(icon_dir_, name + ".png", picture.front()); !ok) return ok.error();
  written_.insert(name);
  return name;
}

Result<std::shared_ptr<TrayIcon>> TrayIcon::create(const App& app, Options options) {
  if (options.id.empty()) return Error{"a tray icon needs an id"};
  (void)app_indicator();  // none loads: fatal, before anything is made
  auto dir = private_icon_dir(app.context().config.identifier + "-tray");
  if (!dir) return dir.error();
  // A directory made for this run goes with it (the status area reads the
  // images until then).
  if (dir->made_for_run) app.at_exit([path = dir->path] { remove_icon_dir(path); });
  std::shared_ptr<TrayIcon> tray(new TrayIcon(options.id, dir->path));
  auto name = tray->icon_name_for(options.icon);
  if (!name) return name.error();

  tray->icon_name_ = *name;
  tray->on_click_ = std::move(options.on_click);
  if (options.menu) {
    tray->menu_ = std::move(options.menu);
    tray->menu_->set_handler(std::move(options.on_menu_event));
  }
  if (!tray->make_indicator()) return Error{"cannot create the tray icon " + tray->id_};
  tray->watch_registration();
  return tray;
}

bool TrayIcon::make_indicator() {
  const AppIndicatorApi& api = app_indicator();
  // The one it replaces goes first, so that its place on the bus is free:
  // disposed at once (its own callbacks still hold references to it).
  if (indicator_) {
    g_object_run_dispose(G_OBJECT(indicator_));
    g_object_unref(indicator_);
  }
  indicator_ =
      api.new_with_path(id_.c_str(), icon_name_.c_str(), AppIndicatorCategory::ApplicationStatus, icon_dir_.c_str());
  if (!indicator_) return false;
  if (menu_) api.set_menu(indicator_, menu_->gtk_menu());
  if (api.set_title && !tooltip_.empty()) api.set_title(indicator_, tooltip_.c_str());
  api.set_status(indicator_, AppIndicatorStatus::Active);
  return true;
}

namespace {

constexpr guint kRegistrationCheckMs = 2000;
constexpr int kMaxRemakes = 3;
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// The indicator's own report of whether the status area has its item.
std::optional<bool> indicator_connected(AppIndicatorInstance* indicator) {
  auto* object = G_OBJECT(indicator);
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(object), "connected")) return std::nullopt;
  gboolean connected = FALSE;
  g_object_get(object, "connected", &connected, nullptr);
  return connected != FALSE;
}

}  // namespace

// The indicator library looks up the session bus and watches the status
// area's name at the same time. When the name is found first (the status area
// runs already and the bus answer is late), it builds its proxy without a
// connection and its item never appears, for the whole session. So a short
// time after an indicator is made: if it is still not connected while a
// status area owns its name, it is made again; a few times at most.
void TrayIcon::watch_registration() {
  queue_on_gui_after(kRegistrationCheckMs, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->check_registration();
  });
}

void TrayIcon::check_registration() {
  auto connected = indicator_connected(indicator_);
  if (!connected || *connected || remade_ >= kMaxRemakes) return;
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return;
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        std::unique_ptr<std::weak_ptr<TrayIcon>> weak(static_cast<std::weak_ptr<TrayIcon>*>(p));
        GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
        if (!answer) return;
        gboolean owned = FALSE;
        g_variant_get(answer.get(), "(b)", &owned);
        auto self = weak->lock();
        if (!self || !owned) return;
        auto connected = indicator_connected(self->indicator_);
        if (!connected || *connected) return;
        ++self->remade_;
        if (self->make_indicator()) self->watch_registration();
      },
      new std::weak_ptr<TrayIcon>(weak_from_this()));
}

TrayIcon::~TrayIcon() {
  if (indicator_) unref_on_gui(indicator_);
}

void TrayIcon::set_image(TrayPicture picture) {
  std::weak_ptr<TrayIcon> weak = weak_from_this();
  queue_on_gui([weak, picture = std::move(picture)] {
    auto self = weak.lock();
    if (!self) return;
    auto name = self->icon_name_for(picture);
    if (!name) return;  // the previous image stays
    self->icon_name_ = *name;
    app_indicator().set_icon_full(self->indicator_, name->c_str(), "");
  });
}

void TrayIcon::set_tooltip(std::string text) {
  std::weak_ptr<TrayIcon> weak = weak_from_this();
  queue_on_gui([weak, text = std::move(text)] {
    auto self = weak.lock();
    if (!self || self->tooltip_ == text) return;
    self->tooltip_ = text;
    if (auto set_title = app_indicator().set_title) set_title(self->indicator_, text.c_str());
  });
}

}  // namespace ovrix
