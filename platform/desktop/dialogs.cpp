/*
 * Shows native GTK dialogs for the page: alert and confirm through a WebKit signal, file choosers
 * and messages through commands. None of them runs a nested loop: each function shows its dialog
 * and returns, and a later GTK callback delivers the answer. What that callback needs, such as the
 * reply or the WebKit dialog, is kept on the heap until the dialog is finished and is freed there.
 */
#include "platform/desktop/dialogs.h"

#include <gtk/gtk.h>

#include "platform/bridge/commands.h"
#include "platform/core/app.h"
#include "platform/core/gobject_ptr.h"
#include "platform/window/web_window.h"

namespace ovrix {
namespace {

using json = nlohmann::json;

// A missing key, a value of another type and an empty string all give "", so callers treat them
// alike.
std::string text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// ---- alert() and confirm() ----
// WebKit lets the page wait while the dialog is open (the script's call
// returns only when it is closed), so confirm() gives its answer
// synchronously although the native dialog runs without a nested loop.

struct ScriptDialog {
  WebKitScriptDialog* dialog;  // one reference, released when the box goes
  bool confirm;
};

void on_script_dialog_response(GtkDialog* box, gint response, gpointer data) {
  auto* d = static_cast<ScriptDialog*>(data);
  // The answer has to be set before the box is destroyed, because the destroy handler closes the
  // WebKit dialog and lets the script continue. Closing the box with Escape gives a response other
  // than OK and so counts as a refusal.
  if (d->confirm) webkit_script_dialog_confirm_set_confirmed(d->dialog, response == GTK_RESPONSE_OK);
  // Runs on_script_dialog_destroyed, which deletes `d`; nothing may use it after this line.
  gtk_widget_destroy(GTK_WIDGET(box));
}

// The one place that lets the page continue and frees the data. It also runs when the box goes
// with its parent window and no response was given.
void on_script_dialog_destroyed(GtkWidget*, gpointer data) {
  auto* d = static_cast<ScriptDialog*>(data);
  webkit_script_dialog_close(d->dialog);
  webkit_script_dialog_unref(d->dialog);
  delete d;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer title) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // prompt() and the before-unload question keep WebKit's own dialogs.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // The page's text is shown as plain text, never as markup.
  GtkWidget* box = gtk_message_dialog_new(
      GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), static_cast<const char*>(title));
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // The extra reference keeps WebKit's dialog alive after this handler returns, which is what
  // allows the answer to come later.
  auto* d = new ScriptDialog{webkit_script_dialog_ref(dialog), confirm};
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), d);
  g_signal_connect(box, "destroy", G_CALLBACK(on_script_dialog_destroyed), d);
  gtk_widget_show(box);
  // TRUE tells WebKit that the dialog is handled, so it does not show its own.
  return TRUE;
}

// ---- file dialogs ----

struct FileDialog {
  // Showing a native chooser does not keep it alive, so this reference has to last until the
  // response.
  GObjectPtr<GtkFileChooserNative> native;
  bool save;
  bool multiple;
  CommandReply reply;
};

void on_file_dialog_response(GtkNativeDialog*, gint response, gpointer data) {
  // Takes over what show_file_dialog allocated; it is freed on return, after the reply.
  std::unique_ptr<FileDialog> d(static_cast<FileDialog*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(d->native.get());
  // Stays null when the user cancels. An accepted dialog gives an array with `multiple`, even for
  // one file, and otherwise a single string.
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (d->multiple) {
      result = json::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* f = files; f; f = f->next) {
        // The JSON value copies the name, so the GTK string can be freed right after.
        result.push_back(static_cast<const char*>(f->data));
        g_free(f->data);
      }
      g_slist_free(files);
    } else if (GCharPtr name{gtk_file_chooser_get_filename(chooser)}) {
      result = name.get();
    }
  }
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(d->native.get()));
  d->reply(result);
}

// Expects a list such as [{"name": "Images", "extensions": ["png"]}]. Entries of the wrong type
// are skipped without an error.
void add_filters(GtkFileChooser* chooser, const json& args) {
  auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_arg(f, "name").c_str());
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array())
      for (const auto& e : *ext)
        if (e.is_string()) {
          std::string x = e.get<std::string>();
          // "png" becomes "*.png", while "*" stays as it is and matches names without an extension
          // too. The temporary string lives until the call ends.
          gtk_file_filter_add_pattern(filter, x == "*" ? "*" : ("*." + x).c_str());
        }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// The starting folder and name: a bare file name starts in the downloads
// directory (like a browser's download), a path in its own folder.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
  // With "report.pdf", saving starts in the downloads folder with that name filled in; opening
  // uses just the folder. Home stands in when there is no downloads directory.
  if (path.empty() || path.find('/') == std::string::npos) {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const char* folder = downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR) ? downloads : g_get_home_dir();
    gtk_file_chooser_set_current_folder(chooser, folder);
    if (save && !path.empty()) gtk_file_chooser_set_current_name(chooser, path.c_str());
    return;
  }
  // Tested before the path is split, or "/home/me/docs" would open "/home/me" with "docs" as the
  // file name.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  GCharPtr base(g_path_get_basename(path.c_str()));
  // If the folder does not exist, the chooser keeps its own starting folder, and a save still gets
  // the suggested name.
  if (g_file_test(dir.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.get());
  // A name to save under need not exist yet; for opening, a file is preselected only if it is
  // there.
  if (save)
    gtk_file_chooser_set_current_name(chooser, base.get());
  else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
    gtk_file_chooser_set_filename(chooser, path.c_str());
}

void show_file_dialog(const CommandCall& call, CommandReply reply, bool save) {
  const json& a = call.args;
  // Both options apply to opening alone; a save ignores them and gives one path.
  bool directory = !save && a.value("directory", false);
  bool multiple = !save && a.value("multiple", false);
  GtkFileChooserAction action =
      save ? GTK_FILE_CHOOSER_ACTION_SAVE
           : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
  WebWindow* parent = call.app.window(call.window);
  std::string title = text_arg(a, "title");
  auto native = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), parent ? parent->gtk_window() : nullptr, action, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native.get()), TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // Restricts the choice to local files, since the result is read as file names and not as URIs.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, a);
  apply_default_path(chooser, text_arg(a, "defaultPath"), save);
  // `native` is copied, not moved, because the lines below still use it. The response handler owns
  // `d` from here on.
  auto* d = new FileDialog{native, save, multiple, std::move(reply)};
  g_signal_connect(native.get(), "response", G_CALLBACK(on_file_dialog_response), d);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native.get()));
}

void show_message(const CommandCall& call, CommandReply reply) {
  std::string kind = text_arg(call.args, "kind");
  // Any other kind, or none, shows as information.
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                        : kind == "error" ? GTK_MESSAGE_ERROR
                                          : GTK_MESSAGE_INFO;
  WebWindow* parent = call.app.window(call.window);
  GtkWidget* box =
      gtk_message_dialog_new(parent ? parent->gtk_window() : nullptr,
                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                             GTK_BUTTONS_OK, "%s", text_arg(call.args, "message").c_str());
  std::string title = text_arg(call.args, "title");
  gtk_window_set_title(GTK_WINDOW(box), title.empty() ? call.app.context().config.product_name.c_str() : title.c_str());
  // The reply goes when the box goes, however it is closed.
  g_object_set_data_full(G_OBJECT(box), "ovrix-reply", new CommandReply(std::move(reply)), [](gpointer p) {
    // Runs when GTK releases the box's data, sends the null reply and frees the stored copy.
    std::unique_ptr<CommandReply> r(static_cast<CommandReply*>(p));
    (*r)(json(nullptr));
  });
  // The handler just destroys the box, whichever response came; the reply follows from that.
  g_signal_connect(box, "response",
                   G_CALLBACK(+[](GtkDialog* self, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(self)); }), nullptr);
  gtk_widget_show(box);
}

}  // namespace

Result<void> DialogService::start(App& app) {
  CommandRegistry& c = app.commands();
  c.add("dialog", "save", [](const CommandCall& call, CommandReply reply) { show_file_dialog(call, reply, true); });
  c.add("dialog", "open", [](const CommandCall& call, CommandReply reply) { show_file_dialog(call, reply, false); });
  c.add("dialog", "message", [](const CommandCall& call, CommandReply reply) { show_message(call, reply); });
  return Ok();
}

// Connects each new window's web view, so that its alert and confirm calls reach on_script_dialog.
// The signal gets a bare pointer into the product name, which must therefore not be changed while
// windows exist.
void DialogService::window_created(App& app, WebWindow& window) {
  // The title lives as long as the context, which outlives every window.
  g_signal_connect(window.web_view(), "script-dialog", G_CALLBACK(on_script_dialog),
                   const_cast<char*>(app.context().config.product_name.c_str()));
}

}  // namespace ovrix
