/*
 * Turns a shortcut text into modifier bits, an X keysym and its XKB name, or into an error that
 * quotes the offending text. parse_accelerator splits at the last "+", maps the parts before it to
 * bits and gives the last part to key_from_name, which tries a single character, then F keys, then
 * the name table. ASCII and Latin-1 letters are folded to lower case on the way, so "K" and "k"
 * compare equal. portal_trigger goes the other way and spells a parsed result for the portal.
 * Nothing here keeps state between calls.
 */
#include "platform/desktop/accelerator.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovrix {

namespace {

// key_from_name compares `name` with a token it has lowered and whose "numpad" prefix it has cut
// to "num". An entry with a capital, or one that starts with "numpad", would therefore never
// match.
struct NamedKey {
  const char* name;  // lower case
  uint32_t keysym;
  const char* xkb;
};

// Named keys; several names may give one key.
constexpr NamedKey kNamedKeys[] = {
    {"space", 0x0020, "space"},
    {"plus", 0x002b, "plus"},
    {"minus", 0x002d, "minus"},
    {"equal", 0x003d, "equal"},
    {"comma", 0x002c, "comma"},
    {"period", 0x002e, "period"},
    {"slash", 0x002f, "slash"},
    {"backslash", 0x005c, "backslash"},
    {"semicolon", 0x003b, "semicolon"},
    {"quote", 0x0027, "apostrophe"},
    {"backquote", 0x0060, "grave"},
    {"bracketleft", 0x005b, "bracketleft"},
    {"bracketright", 0x005d, "bracketright"},
    {"enter", 0xff0d, "Return"},
    {"return", 0xff0d, "Return"},
    {"tab", 0xff09, "Tab"},
    {"backspace", 0xff08, "BackSpace"},
    {"delete", 0xffff, "Delete"},
    {"del", 0xffff, "Delete"},
    {"insert", 0xff63, "Insert"},
    {"home", 0xff50, "Home"},
    {"end", 0xff57, "End"},
    {"pageup", 0xff55, "Page_Up"},
    {"pagedown", 0xff56, "Page_Down"},
    {"up", 0xff52, "Up"},
    {"arrowup", 0xff52, "Up"},
    {"down", 0xff54, "Down"},
    {"arrowdown", 0xff54, "Down"},
    {"left", 0xff51, "Left"},
    {"arrowleft", 0xff51, "Left"},
    {"right", 0xff53, "Right"},
    {"arrowright", 0xff53, "Right"},
    {"escape", 0xff1b, "Escape"},
    {"esc", 0xff1b, "Escape"},
    {"printscreen", 0xff61, "Print"},
    {"scrolllock", 0xff14, "Scroll_Lock"},
    {"pause", 0xff13, "Pause"},
    {"contextmenu", 0xff67, "Menu"},
    {"num0", 0xffb0, "KP_0"},
    {"num1", 0xffb1, "KP_1"},
    {"num2", 0xffb2, "KP_2"},
    {"num3", 0xffb3, "KP_3"},
    {"num4", 0xffb4, "KP_4"},
    {"num5", 0xffb5, "KP_5"},
    {"num6", 0xffb6, "KP_6"},
    {"num7", 0xffb7, "KP_7"},
    {"num8", 0xffb8, "KP_8"},
    {"num9", 0xffb9, "KP_9"},
    {"numadd", 0xffab, "KP_Add"},
    {"numsub", 0xffad, "KP_Subtract"},
    {"numsubtract", 0xffad, "KP_Subtract"},
    {"nummult", 0xffaa, "KP_Multiply"},
    {"nummultiply", 0xffaa, "KP_Multiply"},
    {"numdiv", 0xffaf, "KP_Divide"},
    {"numdivide", 0xffaf, "KP_Divide"},
    {"numdec", 0xffae, "KP_Decimal"},
    {"numdecimal", 0xffae, "KP_Decimal"},
    {"numenter", 0xff8d, "KP_Enter"},
    {"volumeup", 0x1008ff13, "XF86AudioRaiseVolume"},
    {"audiovolumeup", 0x1008ff13, "XF86AudioRaiseVolume"},
    {"volumedown", 0x1008ff11, "XF86AudioLowerVolume"},
    {"audiovolumedown", 0x1008ff11, "XF86AudioLowerVolume"},
    {"volumemute", 0x1008ff12, "XF86AudioMute"},
    {"audiovolumemute", 0x1008ff12, "XF86AudioMute"},
    {"mediaplaypause", 0x1008ff14, "XF86AudioPlay"},
    {"mediastop", 0x1008ff15, "XF86AudioStop"},
    {"mediaprevioustrack", 0x1008ff16, "XF86AudioPrev"},
    {"mediatrackprevious", 0x1008ff16, "XF86AudioPrev"},
    {"medianexttrack", 0x1008ff17, "XF86AudioNext"},
    {"mediatracknext", 0x1008ff17, "XF86AudioNext"},
};

// XKB names of the printable ASCII punctuation; a letter or digit is named
// by itself (a letter in lower case).
constexpr std::pair<char, const char*> kPunctuationNames[] = {
    {'!', "exclam"},      {'"', "quotedbl"},    {'#', "numbersign"},  {'$', "dollar"},     {'%', "percent"},
    {'&', "ampersand"},   {'\'', "apostrophe"}, {'(', "parenleft"},   {')', "parenright"}, {'*', "asterisk"},
    {'+', "plus"},        {',', "comma"},       {'-', "minus"},       {'.', "period"},     {'/', "slash"},
    {':', "colon"},       {';', "semicolon"},   {'<', "less"},        {'=', "equal"},      {'>', "greater"},
    {'?', "question"},    {'@', "at"},          {'[', "bracketleft"}, {'\\', "backslash"}, {']', "bracketright"},
    {'^', "asciicircum"}, {'_', "underscore"},  {'`', "grave"},       {'{', "braceleft"},  {'|', "bar"},
    {'}', "braceright"},  {'~', "asciitilde"},
};

std::string ascii_key_name(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) return std::string(1, c);
  if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
  for (const auto& [ch, name] : kPunctuationNames)
    if (ch == c) return name;
  // Not reached for 0x21 to 0x7e, the range key_from_character passes: letters, digits and the 32
  // punctuation marks cover it fully.
  return {};
}

std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// The result points into the caller's buffer, so it lives no longer than that text. A line break
// is not trimmed and makes the part unknown.
std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The one code point of a UTF-8 text, or nothing when the text holds more
// or less than one well-formed code point.
std::optional<uint32_t> single_code_point(std::string_view s) {
  if (s.empty()) return std::nullopt;
  auto b = static_cast<unsigned char>(s[0]);
  // The high bits of the first byte give the sequence length; 0 marks a byte that cannot start
  // one. For "Ä" (C3 84), 0xC3 >> 5 is 6, so the length is 2.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
  // A longer token such as "F5" leaves here, since "F" announces one byte and the text has two;
  // key_from_name then goes on to the names.
  if (len == 0 || s.size() != len) return std::nullopt;
  uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  for (size_t i = 1; i < len; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if ((c >> 6) != 0x2) return std::nullopt;
    // Each continuation byte adds six bits: for C3 84 the start value 3 becomes (3 << 6) | 4 =
    // 0xC4.
    cp = (cp << 6) | (c & 0x3f);
  }
  // Smallest code point that needs each length, indexed by length. It refuses overlong forms: C1
  // 81 would decode to 0x41, below the 0x80 that two bytes require. Surrogates and values above
  // 0x10ffff are refused too.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  return cp;
}

std::string unicode_name(uint32_t cp) {
  char buf[16];
  // At least four hex digits, so 0xE4 gives "U00E4"; even eight digits with the "U" and the final
  // zero fit the buffer.
  std::snprintf(buf, sizeof buf, "U%04X", static_cast<unsigned>(cp));
  return buf;
}

// Leaves `modifiers` at 0, also for characters typed with Shift: "!" yields the exclam keysym and
// no Shift bit.
std::optional<Accelerator> key_from_character(uint32_t cp) {
  Accelerator a;
  if (cp >= 0x21 && cp <= 0x7e) {
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    a.keysym = cp;
    a.key_name = ascii_key_name(static_cast<char>(cp));
    return a;
  }
  // Letters, marks and symbols beyond ASCII; no control characters or blanks.
  if (cp < 0xa1 || cp == 0xad || (cp >= 0x2000 && cp <= 0x200f) || cp == 0x3000 || cp == 0xfeff) return std::nullopt;
  if (cp <= 0xff) {
    // Latin-1 keysyms equal the code point; upper-case letters are folded.
    if (cp >= 0xc0 && cp <= 0xde && cp != 0xd7) cp += 0x20;
    // "Ä" (0xC4) has become 0xE4 by now. The fold skips 0xD7, the multiplication sign, which sits
    // among the capitals but has no lower case.
    a.keysym = cp;
  } else {
    // Beyond Latin-1, X forms the keysym by adding 0x01000000 to the code point: "€" (0x20AC)
    // becomes 0x010020AC.
    a.keysym = 0x01000000u | cp;
  }
  a.key_name = unicode_name(cp);
  return a;
}

std::optional<Accelerator> key_from_name(std::string_view token) {
  // One character is settled here, even when it is refused, so "f" is the letter and never the
  // start of a function key.
  if (auto cp = single_code_point(token)) return key_from_character(*cp);
  std::string name = lower_ascii(token);
  // No table name of two or three letters starts with "f", so a failure inside this branch can
  // return at once without a look at the table.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      n = n * 10 + (name[i] - '0');
    }
    // A leading zero is refused, so "F05" is not another spelling of F5. With two digits at most,
    // `n` cannot exceed 99 before this check.
    if (name[1] == '0' || n < 1 || n > 24) return std::nullopt;
    Accelerator a;
    // F1 is 0xffbe and the others follow without gaps: F5 is 0xffbe + 4 = 0xffc2.
    a.keysym = 0xffbe + static_cast<uint32_t>(n - 1);
    a.key_name = "F" + std::to_string(n);
    return a;
  }
  // The numeric keypad as browsers name it: "Numpad0", "NumpadAdd" …
  if (name.rfind("numpad", 0) == 0) name = "num" + name.substr(6);
  for (const auto& k : kNamedKeys) {
    if (name == k.name) {
      Accelerator a;
      a.keysym = k.keysym;
      a.key_name = k.xkb;
      return a;
    }
  }
  return std::nullopt;
}

// "CmdOrCtrl" means Ctrl, whereas "Cmd" alone means Super. parse_accelerator also uses this to
// notice a modifier standing where the key belongs.
std::optional<unsigned> modifier_from_name(std::string_view token) {
  std::string name = lower_ascii(token);
  if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control") return kModCtrl;
  if (name == "alt" || name == "option") return kModAlt;
  if (name == "shift") return kModShift;
  if (name == "super" || name == "meta" || name == "cmd" || name == "command") return kModSuper;
  return std::nullopt;
}

}  // namespace

// The order is fixed, so "Shift+Ctrl+K" and "Ctrl+Shift+K" both give "CTRL+SHIFT+k".
std::string Accelerator::portal_trigger() const {
  std::string s;
  if (modifiers & kModCtrl) s += "CTRL+";
  if (modifiers & kModAlt) s += "ALT+";
  if (modifiers & kModShift) s += "SHIFT+";
  if (modifiers & kModSuper) s += "LOGO+";
  return s + key_name;
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  text = trim_spaces(text);
  if (text.empty()) return Error{"empty accelerator"};

  // The key is the last part; "…++" (or a lone "+") names the "+" key.
  std::string_view modifiers_text;
  std::string_view key_text;
  if (text == "+") {
    key_text = text;
  } else if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
    // For "Ctrl++" the key is the final "+" and the modifiers are "Ctrl"; a plain split at the
    // last "+" would find an empty key.
    key_text = text.substr(text.size() - 1);
    modifiers_text = text.substr(0, text.size() - 2);
    if (modifiers_text.empty()) return Error{"empty part in accelerator \"" + std::string(text) + "\""};
  } else {
    size_t plus = text.rfind('+');
    // "Ctrl+Shift+K" splits at index 10 into "Ctrl+Shift" and "K". Without a "+" the whole text is
    // the key, and an accelerator with no modifiers is accepted.
    key_text = plus == std::string_view::npos ? text : text.substr(plus + 1);
    if (plus != std::string_view::npos) {
      modifiers_text = text.substr(0, plus);
      if (modifiers_text.empty()) return Error{"empty part in accelerator \"" + std::string(text) + "\""};
    }
  }

  unsigned modifiers = 0;
  if (!modifiers_text.empty()) {
    for (size_t start = 0;;) {
      size_t plus = modifiers_text.find('+', start);
      std::string_view part = trim_spaces(
          modifiers_text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
      // Catches a gap between parts: "Ctrl++K" leaves "Ctrl+" as modifiers, whose second part is
      // empty.
      if (part.empty()) return Error{"empty part in accelerator \"" + std::string(text) + "\""};
      auto m = modifier_from_name(part);
      if (!m) {
        // Only the message depends on this test: "A+K" reports more than one key, "Foo+K" an
        // unknown modifier.
        if (key_from_name(part)) return Error{"more than one key in accelerator \"" + std::string(text) + "\""};
        return Error{"unknown modifier \"" + std::string(part) + "\""};
      }
      // Repeats have no effect: "Ctrl+Control+K" sets the same bit twice.
      modifiers |= *m;
      if (plus == std::string_view::npos) break;
      start = plus + 1;
    }
  }

  key_text = trim_spaces(key_text);
  if (key_text.empty()) return Error{"no key in accelerator \"" + std::string(text) + "\""};
  // "Ctrl+Shift" ends in a modifier, so it is reported as lacking a key, not as having an unknown
  // key "Shift".
  if (modifier_from_name(key_text)) return Error{"no key in accelerator \"" + std::string(text) + "\""};
  auto key = key_from_name(key_text);
  if (!key) return Error{"unknown key \"" + std::string(key_text) + "\""};
  key->modifiers = modifiers;
  return std::move(*key);
}

}  // namespace ovrix
