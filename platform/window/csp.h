// Content-security policy of the start page.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ovrix {

// The policy with the script hashes added to its script sources (a
// "script-src" directive is added when the policy has none).
std::string policy_with_script_hashes(std::string_view csp, std::span<const std::string_view> hashes);

}  // namespace ovrix
