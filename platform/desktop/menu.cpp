/*
 * Builds GTK menus from shared items and routes a user's choice to the app. An activation runs the
 * item's on_choice_, which the owning Menu has set, and that passes the item's id to
 * dispatch_menu_event with the menu's handler. Changes to labels and marks are queued to the GUI
 * thread, each with its own widget reference.
 */
#include "platform/desktop/menu.h"

#include "platform/core/gui_queue.h"

namespace ovrix {

MenuItem::MenuItem(Kind kind, std::string id, GtkWidget* widget)
    : kind_(kind), id_(std::move(id)), widget_(GTK_WIDGET(g_object_ref_sink(widget))) {
  if (kind_ != Kind::Separator)
    activate_handler_ = g_signal_connect(widget_, "activate", G_CALLBACK(&MenuItem::on_activate), this);
  gtk_widget_show(widget_);
}

MenuItem::~MenuItem() {
  // The widget can outlive the item, for instance while a GTK menu still holds it, and the signal
  // carries a raw pointer to this item.
  if (activate_handler_) g_signal_handler_disconnect(widget_, activate_handler_);
  unref_on_gui(widget_);
}

std::shared_ptr<MenuItem> MenuItem::plain(std::string id, const std::string& text) {
  return std::shared_ptr<MenuItem>(
      new MenuItem(Kind::Plain, std::move(id), gtk_menu_item_new_with_label(text.c_str())));
}

std::shared_ptr<MenuItem> MenuItem::check(std::string id, const std::string& text, bool checked) {
  GtkWidget* w = gtk_check_menu_item_new_with_label(text.c_str());
  // Set before the choice handler is connected: the initial mark is no choice.
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), checked);
  return std::shared_ptr<MenuItem>(new MenuItem(Kind::Check, std::move(id), w));
}

std::shared_ptr<MenuItem> MenuItem::separator() {
  return std::shared_ptr<MenuItem>(new MenuItem(Kind::Separator, {}, gtk_separator_menu_item_new()));
}

void MenuItem::on_activate(GtkMenuItem*, gpointer self) {
  auto* item = static_cast<MenuItem*>(self);
  if (item->on_choice_) item->on_choice_();
}

void MenuItem::set_text(std::string text) {
  if (kind_ == Kind::Separator) return;
  // The queued call may run after this item is gone, so it holds its own widget reference and
  // drops it when done. It never touches the item itself.
  GtkWidget* w = GTK_WIDGET(g_object_ref(widget_));
  queue_on_gui([w, text = std::move(text)] {
    gtk_menu_item_set_label(GTK_MENU_ITEM(w), text.c_str());
    g_object_unref(w);
  });
}

void MenuItem::set_checked(bool checked) {
  if (kind_ != Kind::Check) return;
  GtkWidget* w = GTK_WIDGET(g_object_ref(widget_));
  gulong handler = activate_handler_;
  queue_on_gui([w, handler, checked] {
    // GTK reports a changed mark as an activation; that is not a user's choice.
    g_signal_handler_block(w, handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), checked);
    g_signal_handler_unblock(w, handler);
    g_object_unref(w);
  });
}

Result<std::shared_ptr<Menu>> Menu::create(const App& app, std::vector<std::shared_ptr<MenuItem>> items) {
  // The items are checked before anything is built, so an error leaves them all unchanged.
  for (const auto& item : items) {
    if (!item) return Error{"menu item missing"};
    if (gtk_widget_get_parent(item->widget_) || item->on_choice_)
      return Error{"menu item \"" + item->id_ + "\" already belongs to a menu"};
  }
  auto* gtk = GTK_MENU(g_object_ref_sink(gtk_menu_new()));
  std::shared_ptr<Menu> menu(new Menu(app, gtk, std::move(items)));
  // The menu owns the items and the items own these callbacks; a shared pointer here would form a
  // cycle and the menu would never be freed.
  std::weak_ptr<Menu> weak = menu;
  for (const auto& item : menu->items_) {
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk), item->widget_);
    if (item->kind_ == MenuItem::Kind::Separator) continue;
    item->on_choice_ = [weak, id = item->id_] {
      auto m = weak.lock();
      if (!m) return;
      // The handler may end the program; keep the menu alive meanwhile.
      m->app_.dispatch_menu_event(MenuEvent{id}, m->handler_);
    };
  }
  return menu;
}

Menu::~Menu() {
  // Callers may still hold the items. Clearing the callback makes a later activation do nothing.
  for (const auto& item : items_) item->on_choice_ = nullptr;
  unref_on_gui(menu_);
}

}  // namespace ovrix
