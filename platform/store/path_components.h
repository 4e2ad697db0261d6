// Reading a '/'-separated path one component at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ovrix {

// The next component of `path` from `pos` on, passing over empty ones and
// "."; `pos` moves past it. Nothing once the path is used up. ".." is a
// component like any other: what it means is the caller's matter.
inline std::optional<std::string_view> next_path_component(std::string_view path, size_t& pos) {
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view comp = path.substr(pos, end - pos);
    pos = end + 1;
    if (!comp.empty() && comp != ".") return comp;
  }
  return std::nullopt;
}

}  // namespace ovrix
