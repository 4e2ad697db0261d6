/*
 * Builds the request address for a release server and judges the JSON it sends back. fill_endpoint
 * puts the build's values into the placeholders. read_update_answer checks the version and the
 * optional texts, stops early when the release is not newer, and only then picks the package entry
 * and copies its URL and signature into a ReleaseInfo. answer_forces_update can be asked later
 * about the parsed JSON kept in that ReleaseInfo. The functions share no state.
 */
#include "platform/update/update_answer.h"

#include <glib.h>

#include "platform/core/bounded_json.h"

namespace ovrix {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Skipping past the inserted text keeps this pass from matching inside it, which could
    // otherwise loop forever if `to` contained `from`.
    pos += to.size();
  }
}

// Replaces "%7B%7Bname%7D%7D" with the hex digits in either case.
void replace_encoded(std::string& s, std::string_view name, std::string_view to) {
  auto lower = [](std::string_view t) {
    std::string r(t);
    for (auto& c : r) c = static_cast<char>(g_ascii_tolower(c));
    return r;
  };
  const std::string needle = lower("%7B%7B" + std::string(name) + "%7D%7D");
  size_t pos = 0;
  // Written as a sum because s.size() - needle.size() would wrap to a huge value for a text
  // shorter than the needle.
  while (pos + needle.size() <= s.size()) {
    if (lower(std::string_view(s).substr(pos, needle.size())) == needle) {
      s.replace(pos, needle.size(), to);
      pos += to.size();
    } else {
      ++pos;
    }
  }
}

// Reads exactly `n` decimal digits at `pos`, with no sign or blanks. `out` is written only on
// success, and a range past the end of the text is a plain failure, so callers can probe without
// checking the length first.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// `month` must already be 1 to 12, since it indexes the table. 1900 is divisible by 100 but not by
// 400, so its February has 28 days; 2000 has 29.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An optional string member: absent or null gives nothing; another type makes
// the answer unusable.
Result<std::optional<std::string>> optional_string(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return Error{std::string("answer: \"") + key + "\" is not a string"};
  return std::optional<std::string>(it->get<std::string>());
}

bool absolute_url(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  bool ok = g_uri_get_host(uri) && *g_uri_get_host(uri);
  g_uri_unref(uri);
  return ok;
}

// `obj` is either one entry of "platforms" or the whole answer, since both carry the package under
// the same two keys.
Result<void> read_package(const nlohmann::json& obj, ReleaseInfo& release) {
  auto url = obj.find("url");
  auto signature = obj.find("signature");
  if (url == obj.end() || !url->is_string()) return Error{"answer: no package URL"};
  if (signature == obj.end() || !signature->is_string()) return Error{"answer: no package signature"};
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  if (!absolute_url(release.url)) return Error{"answer: the package URL is not absolute"};
  return Ok();
}

}  // namespace

std::string fill_endpoint(std::string_view endpoint, const EndpointValues& values) {
  std::string s(endpoint);
  const std::pair<const char*, const std::string*> names[] = {{"target", &values.target},
                                                              {"arch", &values.arch},
                                                              {"current_version", &values.current_version},
                                                              {"bundle_type", &values.bundle_type}};
  for (const auto& [name, value] : names) {
    replace_all(s, "{{" + std::string(name) + "}}", *value);
    replace_encoded(s, name, *value);
  }
  return s;
}

bool is_rfc3339(std::string_view s) {
  // full-date "T" partial-time time-offset
  int year, month, day, hour, minute, second;
  // The order matters: the length test comes before the first direct index, and the short-circuit
  // keeps s[4] to s[16] from being read in a shorter text.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day))
    return false;
  if (s[10] != 'T' && s[10] != 't') return false;
  if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
    return false;
  // The month is tested before days_in_month uses it as an index.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  // Second 60 is allowed because RFC 3339 permits leap seconds.
  if (hour > 23 || minute > 59 || second > 60) return false;
  size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    // A dot must be followed by at least one digit.
    if (pos == start) return false;
  }
  if (pos >= s.size()) return false;
  if (s[pos] == 'Z' || s[pos] == 'z') return pos + 1 == s.size();
  if (s[pos] != '+' && s[pos] != '-') return false;
  int off_hour, off_minute;
  if (!digits(s, pos + 1, 2, off_hour) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
      !digits(s, pos + 4, 2, off_minute))
    return false;
  // The offset must end the text. In "2024-05-01t08:30:00.25+08:00" the fraction leaves `pos` at
  // 22, and 22 + 6 is the full length of 28.
  return pos + 6 == s.size() && off_hour <= 23 && off_minute <= 59;
}

Result<std::optional<ReleaseInfo>> read_update_answer(std::string_view body, const SemVer& current,
                                                      std::span<const std::string> platform_keys) {
  auto parsed_answer = parse_bounded_json(body);
  if (!parsed_answer) return Error{"answer: " + parsed_answer.error().message};
  nlohmann::json answer = std::move(*parsed_answer);
  if (!answer.is_object()) return Error{"answer: not a JSON object"};

  ReleaseInfo release;
  auto version = answer.find("version");
  if (version == answer.end() || !version->is_string()) return Error{"answer: no version"};
  release.version = version->get<std::string>();
  auto parsed = SemVer::parse(release.version);
  if (!parsed) return Error{"answer: the version is not a semantic version"};

  auto notes = optional_string(answer, "notes");
  if (!notes) return notes.error();
  release.notes = std::move(*notes);
  auto pub_date = optional_string(answer, "pub_date");
  if (!pub_date) return pub_date.error();
  if (*pub_date && !is_rfc3339(**pub_date)) return Error{"answer: pub_date is not an RFC 3339 date-time"};
  release.pub_date = std::move(*pub_date);

  // Decided before the package is looked up, so a release that is not newer is no error even when
  // it lists nothing for this platform. A malformed version, notes or pub_date is still reported,
  // because those were read above.
  if (!(*parsed > current)) return std::optional<ReleaseInfo>();

  auto platforms = answer.find("platforms");
  if (platforms != answer.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return Error{"answer: platforms is not an object"};
    const nlohmann::json* chosen = nullptr;
    // The first key found wins, even if its entry then proves unusable; callers put the most
    // specific key first.
    for (const auto& key : platform_keys) {
      auto it = platforms->find(key);
      if (it != platforms->end()) {
        chosen = &*it;
        break;
      }
    }
    if (!chosen) return Error{"answer: no package for this platform"};
    if (!chosen->is_object()) return Error{"answer: the platform entry is not an object"};
    auto r = read_package(*chosen, release);
    if (!r) return r.error();
  } else {
    auto r = read_package(answer, release);
    if (!r) return r.error();
  }
  // Moved last: `platforms`, `chosen` and the other iterators point into `answer`, and the strings
  // taken from it are already copied.
  release.answer = std::move(answer);
  return std::optional<ReleaseInfo>(std::move(release));
}

bool answer_forces_update(const nlohmann::json& answer) {
  if (!answer.is_object()) return false;
  auto it = answer.find("force");
  // The string "true" and the number 1 do not count.
  return it != answer.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace ovrix
