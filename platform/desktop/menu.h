// The menu service: plain items, check items and separators in a GTK menu.
// A choice reaches the program's global menu handler and then the handler of
// whoever shows the menu (App::dispatch_menu_event). Texts and check marks
// may be changed from any thread: the change is carried to the GUI thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/result.h"

namespace ovrix {

class MenuItem {
 public:
  enum class Kind { Plain, Check, Separator };

  // GUI thread. Every item is enabled and has no accelerator.
  static std::shared_ptr<MenuItem> plain(std::string id, const std::string& text);
  static std::shared_ptr<MenuItem> check(std::string id, const std::string& text, bool checked);
  static std::shared_ptr<MenuItem> separator();
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& id() const { return id_; }
  Kind kind() const { return kind_; }

  // Any thread; the change happens later on the GUI thread, in call order.
  // Separators have no text and only check items a mark: those calls do nothing.
  void set_text(std::string text);
  // Sets the mark without reporting a choice.
  void set_checked(bool checked);

 private:
  friend class Menu;
  MenuItem(Kind kind, std::string id, GtkWidget* widget);
  static void on_activate(GtkMenuItem*, gpointer self);

  const Kind kind_;
  const std::string id_;
  GtkWidget* const widget_;  // one reference of our own (sunk)
  gulong activate_handler_ = 0;
  std::function<void()> on_choice_;  // GUI thread; set by the menu
};

class Menu {
 public:
  using Handler = std::function<void(const MenuEvent&)>;

  // GUI thread. The items in order; an item can belong to one menu only.
  static Result<std::shared_ptr<Menu>> create(const App& app, std::vector<std::shared_ptr<MenuItem>> items);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // GUI thread. The handler that hears this menu's choices after the global one.
  void set_handler(Handler handler) { handler_ = std::move(handler); }
  GtkMenu* gtk_menu() const { return menu_; }

 private:
  Menu(App app, GtkMenu* menu, std::vector<std::shared_ptr<MenuItem>> items)
      : app_(std::move(app)), menu_(menu), items_(std::move(items)) {}

  App app_;
  GtkMenu* const menu_;  // one reference of our own (sunk)
  std::vector<std::shared_ptr<MenuItem>> items_;
  Handler handler_;
};

}  // namespace ovrix
