/*
 * Registers the one clipboard command, which checks the page's text and hands it to GTK.
 */
#include "platform/desktop/clipboard.h"

#include <gtk/gtk.h>

#include "platform/bridge/commands.h"
#include "platform/core/app.h"

namespace ovrix {

Result<void> ClipboardService::start(App& app) {
  app.commands().add("clipboard", "write_text", [](const CommandCall& call, CommandReply reply) {
    std::string text = call.args.at("text").get<std::string>();
    // GTK expects UTF-8 here. With an explicit length, the check also refuses text that contains a
    // zero byte.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
      return reply(Error{"invalid arguments: the text is not UTF-8"});
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    reply(nlohmann::json(nullptr));
  });
  return Ok();
}

}  // namespace ovrix
