// Accelerator texts of the global-shortcut service: modifiers and one key
// joined by "+", such as "CmdOrCtrl+Shift+K". Pure logic, no display needed.
//
// Modifiers (any order, case-insensitive): "CmdOrCtrl", "CommandOrControl",
// "Ctrl", "Control" (all Ctrl here); "Alt", "Option"; "Shift"; "Super",
// "Meta", "Cmd", "Command". The key comes last: a letter, a digit, F1 to F24,
// a named key ("Enter", "PageUp", "ArrowLeft", "Space", "Plus", "MediaPlayPause"
// …, case-insensitive) or any other single character, such as the "!" or "Ä"
// a browser reports for a key; "CmdOrCtrl++" is Ctrl and the "+" key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/result.h"

namespace ovrix {

enum ModifierBits : unsigned {
  kModShift = 1u << 0,
  kModCtrl = 1u << 1,
  kModAlt = 1u << 2,
  kModSuper = 1u << 3,
};

struct Accelerator {
  unsigned modifiers = 0;  // ModifierBits
  uint32_t keysym = 0;     // X keysym of the key (letters in lower case)
  std::string key_name;    // the keysym's XKB name ("k", "F5", "Page_Up", "U00E4")

  bool operator==(const Accelerator& o) const { return modifiers == o.modifiers && keysym == o.keysym; }
  // The trigger as the desktop portal spells it, e.g. "CTRL+SHIFT+k".
  std::string portal_trigger() const;
};

Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace ovrix
