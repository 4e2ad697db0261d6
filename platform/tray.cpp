/*
 * Shows a tray icon through the app indicator library, which is given an icon name and a directory
 * rather than pixels. Each image is therefore written as a PNG, named after a digest of its
 * pixels, into a directory kept to the user. create sets up the directory and the first image
 * before the indicator that refers to them; set_image later writes another image if needed and
 * switches the name, from the GUI queue.
 */
#include "platform/tray.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/gobject_ptr.h"
#include "platform/gui_queue.h"

namespace ovrix {
namespace {

// No bit may be set for group or others: 0700 passes, 0750 leaves 050 and fails.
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
  // With EEXIST the entry may be anything, so its kind and owner are checked here; lstat sees a
  // link as a link, which is then refused.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

std::string pixel_digest(const Image& image) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  const int32_t size[2] = {image.width, image.height};
  // The size goes in first, so a 2x8 and a 4x4 image with the same 64 bytes get different names.
  g_checksum_update(sum, reinterpret_cast<const guchar*>(size), sizeof size);
  g_checksum_update(sum, image.rgba.data(), static_cast<gssize>(image.rgba.size()));
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex.substr(0, 16);
}

}  // namespace

Result<std::string> private_icon_dir(const std::string& name) {
  if (std::string dir = runtime_icon_dir(name); !dir.empty()) return dir;
  GErrorOut err;
  // The fallback gets a random ending, so unlike the runtime directory it is a new one on each
  // call.
  GCharPtr made(g_dir_make_tmp((name + "-XXXXXX").c_str(), err.out()));
  if (!made) return Error{"cannot create a directory for the tray images: " + err.message()};
  return std::string(made.get());
}

Result<std::string> TrayIcon::icon_name_for(const Image& image) {
  std::string name = id_ + "-" + pixel_digest(image);
  if (written_.contains(name)) return name;
  auto png = encode_png(image);
  if (!png) return png.error();
  std::string path = icon_dir_ + "/" + name + ".png";
  GErrorOut err;
  if (!g_file_set_contents_full(path.c_str(), reinterpret_cast<const char*>(png->data()),
                                static_cast<gssize>(png->size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600, err.out()))
    return Error{"cannot write the tray image: " + err.message()};
  // Recorded only after a successful write, so an image that failed is tried again the next time
  // it is asked for.
  written_.insert(name);
  return name;
}

Result<std::shared_ptr<TrayIcon>> TrayIcon::create(const App& app, Options options) {
  if (options.id.empty()) return Error{"a tray icon needs an id"};
  const AppIndicatorApi& api = app_indicator();
  auto dir = private_icon_dir(app.context().config.identifier + "-tray");
  if (!dir) return dir.error();
  std::shared_ptr<TrayIcon> tray(new TrayIcon(options.id, *dir));
  auto name = tray->icon_name_for(options.icon);
  if (!name) return name.error();

  tray->indicator_ = api.new_with_path(tray->id_.c_str(), name->c_str(), AppIndicatorCategory::ApplicationStatus,
                                       tray->icon_dir_.c_str());
  if (!tray->indicator_) return Error{"cannot create the tray icon " + tray->id_};
  tray->on_click_ = std::move(options.on_click);
  if (options.menu) {
    tray->menu_ = std::move(options.menu);
    tray->menu_->set_handler(std::move(options.on_menu_event));
    api.set_menu(tray->indicator_, tray->menu_->gtk_menu());
  }
  api.set_status(tray->indicator_, AppIndicatorStatus::Active);
  return tray;
}

TrayIcon::~TrayIcon() {
  if (indicator_) unref_on_gui(indicator_);
}

void TrayIcon::set_image(Image image) {
  // The weak reference lets the tray go while an image is still queued; that image is then
  // dropped.
  std::weak_ptr<TrayIcon> weak = weak_from_this();
  queue_on_gui([weak, image = std::move(image)] {
    auto self = weak.lock();
    if (!self) return;
    auto name = self->icon_name_for(image);
    if (!name) return;  // the previous image stays
    app_indicator().set_icon_full(self->indicator_, name->c_str(), "");
  });
}

}  // namespace ovrix
