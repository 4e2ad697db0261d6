/*
 * Turns raw page payloads into integers or text, with no way to report a bad one except through
 * the value returned. Both integer readers share one template that trims, checks each character by
 * hand and only then converts. The text reader trims the same way and then drops quotes. Trimming
 * moves the ends of a view over the caller's buffer, so nothing is copied until digits or text are
 * built.
 */
#include "src/payload.h"

#include <glib.h>

#include <charconv>

namespace ovrix {
namespace {

bool is_unicode_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

template <class T>
T read_integer(std::string_view payload, bool allow_minus) {
  std::string_view t = trim_unicode_space(payload);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    if (negative && !allow_minus) return 0;
    t.remove_prefix(1);
  }
  // Only decimal digits may follow the one optional sign.
  if (t.empty()) return 0;
  for (char c : t)
    if (c < '0' || c > '9') return 0;
  // from_chars takes a leading '-' but no '+', so only the minus is put back: "+7" is converted as
  // "7".
  std::string digits = negative ? "-" + std::string(t) : std::string(t);
  T value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number out of range gives 0, not the nearest limit: "2147483648" read as int32_t is 0.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  // g_utf8_get_char needs valid UTF-8, hence the check first; a NUL byte inside the text fails it
  // too.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // Not UTF-8: only ASCII white space can be recognised.
    size_t b = text.find_first_not_of(" \t\n\v\f\r");
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(" \t\n\v\f\r");
    return text.substr(b, e - b + 1);
  }
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && is_unicode_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // The front is already trimmed, so text of white space alone has begin == end here and yields an
  // empty view.
  while (end > begin) {
    const char* prev = g_utf8_find_prev_char(begin, end);
    if (!prev || !is_unicode_space(g_utf8_get_char(prev))) break;
    end = prev;
  }
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

uint64_t read_unsigned_payload(std::string_view payload) { return read_integer<uint64_t>(payload, false); }

int32_t read_signed_payload(std::string_view payload) { return read_integer<int32_t>(payload, true); }

std::string read_text_payload(std::string_view payload) {
  std::string_view t = trim_unicode_space(payload);
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return std::string(t);
}

}  // namespace ovrix
