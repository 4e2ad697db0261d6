/*
 * Adds script hashes to a policy text, inside its first "script-src" directive or in a new one at
 * the end; with no hashes the text comes back unchanged.
 */
#include "platform/window/csp.h"

namespace ovrix {

std::string policy_with_script_hashes(std::string_view csp, std::span<const std::string_view> hashes) {
  std::string extra;
  for (auto h : hashes) {
    if (h.empty()) continue;
    extra += ' ';
    extra += h;
  }
  std::string out(csp);
  if (extra.empty()) return out;
  // Find the "script-src" directive at the start of the policy or after a ';'.
  size_t pos = 0;
  while (true) {
    size_t start = out.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = out.find(';', start);
    std::string_view directive(out.data() + start, (end == std::string::npos ? out.size() : end) - start);
    // The tenth character is checked so that "script-src-elem" is not taken for "script-src".
    if (directive.substr(0, 10) == "script-src" && (directive.size() == 10 || directive[10] == ' ')) {
      size_t insert_at = start + directive.size();
      while (insert_at > start && out[insert_at - 1] == ' ') --insert_at;
      out.insert(insert_at, extra);
      return out;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  if (!out.empty() && out.back() != ';') out += ";";
  // "default-src 'self'" with the hash 'sha256-A' becomes "default-src 'self'; script-src 'self'
  // 'sha256-A'".
  out += " script-src 'self'" + extra;
  return out;
}

}  // namespace ovrix
