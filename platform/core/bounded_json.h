// JSON read from outside the program (files, page calls, release answers)
// with a bound on nesting: a value nested deeper is refused before it is
// built, so no copy, comparison or dump of it can run out of stack.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

#include "platform/core/result.h"

namespace ovrix {

// Deeper than any file or call of the program's needs (its own are two or
// three levels), far below what a thread's stack takes.
inline constexpr size_t kMaxJsonDepth = 64;

// The JSON value of `text`: an error when it is not JSON ("not JSON") or
// when arrays and objects nest more than `max_depth` levels ("nested more
// than N levels deep").
Result<nlohmann::json> parse_bounded_json(std::string_view text, size_t max_depth = kMaxJsonDepth);

}  // namespace ovrix
