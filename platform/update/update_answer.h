// What the update service reads from a release server: the placeholders of
// the endpoint, the release answer (version, notes, publication date, the
// package for this build) and RFC 3339 dates. Pure logic, no I/O.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"
#include "platform/update/semver.h"

namespace ovrix {

// The values filled into an endpoint: {{target}}, {{arch}},
// {{current_version}} and {{bundle_type}}.
struct EndpointValues {
  std::string target;
  std::string arch;
  std::string current_version;
  std::string bundle_type;
};

// Replaces each placeholder both as written ("{{arch}}") and percent-encoded
// ("%7B%7Barch%7D%7D", either case of the hex digits).
std::string fill_endpoint(std::string_view endpoint, const EndpointValues& values);

// True for an RFC 3339 date-time ("2024-05-01T08:30:00Z",
// "2024-05-01t08:30:00.25+08:00"), with real calendar dates.
bool is_rfc3339(std::string_view text);

struct ReleaseInfo {
  std::string version;  // semantic-version text as the server wrote it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339 text
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
  nlohmann::json answer;  // the whole parsed answer
};

// Reads the body of a 200 answer. nullopt: the release is not newer than
// `current`. An error: the body is not a usable answer, or it has no package
// for any of `platform_keys` (looked up in order).
Result<std::optional<ReleaseInfo>> read_update_answer(std::string_view body, const SemVer& current,
                                                      std::span<const std::string> platform_keys);

// True only when the answer is an object whose top-level "force" is JSON true.
bool answer_forces_update(const nlohmann::json& answer);

}  // namespace ovrix
