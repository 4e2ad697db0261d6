// Readers of the payloads that the page sends to the shell. They work on the
// raw JSON text and never fail: anything unreadable becomes 0 or the rest of
// the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovrix {

// White space as Unicode defines it, stripped at both ends.
std::string_view trim_unicode_space(std::string_view text);

// "app:unread": an unsigned 64-bit decimal with an optional '+'; else 0.
uint64_t read_unsigned_payload(std::string_view payload);
// "app:availability": a signed 32-bit decimal with an optional '+' or '-'; else 0.
int32_t read_signed_payload(std::string_view payload);
// "app:lang", "app:shortcut": white space, then every '"', stripped at both ends.
std::string read_text_payload(std::string_view payload);

}  // namespace ovrix
