// The tray service: one icon in the desktop's status area, shown through the
// application-indicator library (StatusNotifierItem on the session bus, with
// the menu exported over com.canonical.dbusmenu).
//
// The library takes icons by name from a directory, so every picture is
// written once as PNGs into a private directory ($XDG_RUNTIME_DIR/<identifier>-tray,
// or a fresh 0700 directory under the temp directory when there is no usable
// runtime directory, removed when the program ends through its loop) under a
// name derived from its pixels: the largest size
// as <name>.png, and every size in the directory's own icon theme
// (hicolor/<w>x<h>/apps/<name>.png), where the status area finds the one
// drawn for the size it shows instead of shrinking the large one.
//
// The indicator's item has no Activate method: hosts show the menu on a left
// click and report no clicks, so the click handler is never called by this
// backend; menu choices always work.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/result.h"
#include "platform/desktop/app_indicator.h"
#include "platform/desktop/image.h"
#include "platform/desktop/menu.h"

namespace ovrix {

// A pointer event on the icon, for hosts that report them.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Up;
};

// One picture at the sizes it is drawn at, the largest first (at least one).
using TrayPicture = std::vector<Image>;

class TrayIcon : public std::enable_shared_from_this<TrayIcon> {
 public:
  struct Options {
    std::string id;
    std::shared_ptr<Menu> menu;
    Menu::Handler on_menu_event;                     // after the global menu handler
    std::function<void(const TrayEvent&)> on_click;  // see above
    TrayPicture icon;
  };

  // GUI thread. Loads the indicator library (a fatal error when none loads).
  static Result<std::shared_ptr<TrayIcon>> create(const App& app, Options options);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return id_; }
  // Any thread; carried to the GUI thread. A failure keeps the previous picture.
  void set_image(TrayPicture picture);
  // Any thread; carried to the GUI thread, in call order with set_image. The
  // item's title, which status areas show as the icon's tooltip (nothing
  // where the indicator library cannot set one).
  void set_tooltip(std::string text);

 private:
  TrayIcon(std::string id, std::string icon_dir) : id_(std::move(id)), icon_dir_(std::move(icon_dir)) {}
  // GUI thread: writes the picture's files once and gives its icon name.
  Result<std::string> icon_name_for(const TrayPicture& picture);
  // GUI thread: a new indicator with the menu, the current image and status.
  bool make_indicator();
  // Looks, a short time after the indicator was made, whether it reached the
  // status area; see tray.cpp.
  void watch_registration();
  void check_registration();

  const std::string id_;
  const std::string icon_dir_;
  std::shared_ptr<Menu> menu_;
  std::function<void(const TrayEvent&)> on_click_;
  AppIndicatorInstance* indicator_ = nullptr;  // owned reference
  std::string icon_name_;                      // GUI thread: the current image's name
  std::string tooltip_;                        // GUI thread: the current title
  std::set<std::string> written_;              // GUI thread
  int remade_ = 0;                             // GUI thread: indicators made again
};

// The private directory for tray images: $XDG_RUNTIME_DIR/<name> when that
// runtime directory is absolute, ours and closed to others (kept: the next
// run uses it again, the session removes it); else a new directory with mode
// 0700 under the temp directory, made for this run (`made_for_run`).
struct PrivateIconDir {
  std::string path;
  bool made_for_run = false;
};
Result<PrivateIconDir> private_icon_dir(const std::string& name);
// Removes a directory made for the run and what the tray wrote into it.
void remove_icon_dir(const std::string& path);

}  // namespace ovrix
