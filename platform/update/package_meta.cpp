/*
 * Pulls the name and version out of the raw bytes of a Debian or RPM package and compares them
 * with an expected pair. For a Debian package, find_member runs twice: over the outer ar archive
 * to get the control tarball, then over that tarball to get the control file, whose text goes to
 * parse_control_fields. An RPM is walked by hand: a fixed lead, the signature header, then the
 * main header, where rpm_string looks up two tags. The package is handled in memory, and a failed
 * step ends the read with an Error.
 */
#include "platform/update/package_meta.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/update/update_libs.h"

namespace ovrix {
namespace {

// The control archive and the control file are small; anything far larger
// is not a package this program made.
constexpr size_t kMaxControlArchive = 16 * 1024 * 1024;
constexpr size_t kMaxControlFile = 1024 * 1024;

// The function table must outlive each ArchivePtr; archive_library keeps it in a static, so it
// does.
struct ArchiveDeleter {
  const ArchiveLibrary* api;
  void operator()(archive* a) const { api->read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Reads the current entry's data, at most `limit` bytes; nothing when it is
// larger or unreadable.
std::optional<std::vector<uint8_t>> read_entry(const ArchiveLibrary& api, archive* a, archive_entry* entry,
                                               size_t limit) {
  // A declared size is checked first, so an oversized entry is refused without reading it. An
  // entry need not declare one, so the loop below also counts the bytes that really arrive.
  if (api.entry_size_is_set(entry) && api.entry_size(entry) > static_cast<la_int64_t>(limit)) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buffer[16384];
  for (;;) {
    la_ssize_t n = api.read_data(a, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > limit) return std::nullopt;
    data.insert(data.end(), buffer, buffer + n);
  }
  return data;
}

// The member of `bytes` (an archive of the formats `open` enables) whose name
// `wanted` accepts.
template <class Open, class Wanted>
std::optional<std::vector<uint8_t>> find_member(const ArchiveLibrary& api, std::span<const uint8_t> bytes, Open open,
                                                Wanted wanted, size_t limit) {
  ArchivePtr a(api.read_new(), ArchiveDeleter{&api});
  if (!a) return std::nullopt;
  open(a.get());
  // libarchive reads straight from this memory without copying it, so `bytes` must stay valid
  // until `a` is freed.
  if (api.open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return std::nullopt;
  archive_entry* entry = nullptr;
  for (;;) {
    int rc = api.next_header(a.get(), &entry);
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return std::nullopt;  // the end, or unreadable
    const char* name = api.entry_pathname(entry);
    // The first accepted name decides: if that entry cannot be read, the search ends with nothing
    // instead of trying a later one.
    if (name && wanted(std::string_view(name))) return read_entry(api, a.get(), entry, limit);
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool same_field(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

}  // namespace

Result<PackageIdentity> parse_control_fields(std::string_view text) {
  PackageIdentity id;
  bool have_name = false, have_version = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (trim(line).empty()) break;  // end of the first paragraph
    // A line that starts with a blank continues the field above it, so text such as " Version: 9"
    // inside a description is not taken for a field.
    if (line.front() == ' ' || line.front() == '\t' || line.front() == '#') continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Error{"update: the package's control file is malformed"};
    std::string_view field = line.substr(0, colon);
    // The split is at the first colon only: "Version: 1:2.3" gives the value "1:2.3". A trailing
    // carriage return is trimmed away.
    std::string_view value = trim(line.substr(colon + 1));
    if (same_field(field, "Package")) {
      if (have_name) return Error{"update: the package's control file names two packages"};
      id.name = value;
      have_name = true;
    } else if (same_field(field, "Version")) {
      if (have_version) return Error{"update: the package's control file has two versions"};
      id.version = value;
      have_version = true;
    }
  }
  if (!have_name || !have_version || id.name.empty() || id.version.empty())
    return Error{"update: the package's control file has no name or version"};
  return id;
}

namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

constexpr uint8_t kRpmHeaderMagic[] = {0x8E, 0xAD, 0xE8, 0x01, 0, 0, 0, 0};
constexpr size_t kRpmLead = 96;

struct RpmHeader {
  size_t index = 0;  // offset of the first index entry
  uint32_t count = 0;
  size_t store = 0;  // offset of the data store
  uint32_t store_size = 0;
  size_t end = 0;
};

// Checks and measures the header at `at`: 8 magic bytes, a 4-byte entry count, a 4-byte store
// size, then 16-byte index entries and the data store. With `at` 96, 5 entries and a 100-byte
// store, index is 112, store is 112 + 80 = 192 and end is 292. A returned header lies wholly
// inside `bytes`, which rpm_string relies on.
std::optional<RpmHeader> rpm_header_at(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 16) return std::nullopt;
  if (std::memcmp(bytes.data() + at, kRpmHeaderMagic, sizeof kRpmHeaderMagic) != 0) return std::nullopt;
  RpmHeader h;
  h.count = be32(bytes.data() + at + 8);
  h.store_size = be32(bytes.data() + at + 12);
  h.index = at + 16;
  // Done in 64 bits because a 32-bit count times 16 could wrap a 32-bit size_t and then pass the
  // size check below.
  uint64_t store = uint64_t(h.index) + uint64_t(h.count) * 16;
  uint64_t end = store + h.store_size;
  if (h.count > 65536 || end > bytes.size()) return std::nullopt;
  h.store = static_cast<size_t>(store);
  h.end = static_cast<size_t>(end);
  return h;
}

// A string tag of the header (types 6 STRING and 9 I18NSTRING).
std::optional<std::string> rpm_string(std::span<const uint8_t> bytes, const RpmHeader& h, uint32_t tag) {
  for (uint32_t i = 0; i < h.count; ++i) {
    const uint8_t* e = bytes.data() + h.index + size_t(i) * 16;
    if (be32(e) != tag) continue;
    uint32_t type = be32(e + 4), offset = be32(e + 8);
    if ((type != 6 && type != 9) || offset >= h.store_size) return std::nullopt;
    const char* start = reinterpret_cast<const char*>(bytes.data() + h.store + offset);
    // The search stops at the end of the store, so a string without its terminator is refused
    // instead of running into the bytes behind it. An I18NSTRING can hold several strings; this
    // takes the first.
    const void* nul = std::memchr(start, 0, h.store_size - offset);
    if (!nul) return std::nullopt;
    return std::string(start, static_cast<const char*>(nul));
  }
  return std::nullopt;
}

}  // namespace

Result<PackageIdentity> read_deb_identity(std::span<const uint8_t> bytes) {
  auto loaded = archive_library();
  if (!loaded) return Error{"update: the archive library cannot be loaded: " + loaded.error().message};
  const ArchiveLibrary& api = **loaded;
  auto control_tar = find_member(
      api, bytes, [&api](archive* a) { api.support_format_ar(a); },
      [](std::string_view name) { return name == "control.tar" || name.starts_with("control.tar."); },
      kMaxControlArchive);
  if (!control_tar) return Error{"update: the package has no readable control archive"};
  auto control = find_member(
      api, *control_tar,
      [&api](archive* a) {
        // Compression is recognised from the data, not from the member's suffix, so one path
        // serves the plain tarball and each compressed form the library supports.
        api.support_filter_all(a);
        api.support_format_tar(a);
      },
      [](std::string_view name) { return name == "./control" || name == "control"; }, kMaxControlFile);
  if (!control) return Error{"update: the package has no readable control file"};
  return parse_control_fields(std::string_view(reinterpret_cast<const char*>(control->data()), control->size()));
}

Result<PackageIdentity> read_rpm_identity(std::span<const uint8_t> bytes) {
  if (!is_rpm_package(bytes)) return Error{"update: the package is not an RPM package"};
  auto signature = rpm_header_at(bytes, kRpmLead);
  if (!signature) return Error{"update: the RPM signature header is malformed"};
  // A signature header ending at 292 gives 299 rounded down to 296; an end that is already a
  // multiple of 8 stays where it is.
  size_t main_at = (signature->end + 7) & ~size_t(7);  // padded to 8 bytes
  auto main = rpm_header_at(bytes, main_at);
  if (!main) return Error{"update: the RPM header is malformed"};
  auto name = rpm_string(bytes, *main, 1000);
  auto version = rpm_string(bytes, *main, 1001);
  if (!name || !version || name->empty() || version->empty())
    return Error{"update: the RPM header has no name or version"};
  return PackageIdentity{*name, *version};
}

// Both texts are compared byte for byte, without semantic-version rules: a package at 1.2.0 fails
// against an expected 1.2.0+b1.
Result<void> check_package_identity(PackageKind kind, std::span<const uint8_t> bytes, std::string_view expected_name,
                                    std::string_view expected_version) {
  if (kind == PackageKind::AppImage) return Ok();
  // A kind other than AppImage and Deb is read as an RPM, so adding a PackageKind means adding a
  // branch here.
  auto id = kind == PackageKind::Deb ? read_deb_identity(bytes) : read_rpm_identity(bytes);
  if (!id) return id.error();
  if (id->name != expected_name)
    return Error{"update: the package is \"" + id->name + "\", not \"" + std::string(expected_name) + "\""};
  if (id->version != expected_version)
    return Error{"update: the package is version " + id->version + ", not the offered " +
                 std::string(expected_version)};
  return Ok();
}

}  // namespace ovrix
