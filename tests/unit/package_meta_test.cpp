/*
 * These tests feed hand-made package metadata to the identity readers and check the name and
 * version that come back. Control text goes through a table of cases, while RPM files are built in
 * memory, header by header, and then cut short or damaged. The Debian cases here cover failing
 * input, and check_package_identity is run on the same bytes to compare them with an expected name
 * and version.
 */
#include "platform/update/package_meta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrix {
namespace {

struct ControlCase {
  const char* text;
  const char* name;  // nullptr: an error
  const char* version;
};

class ControlFields : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlFields, ReadsNameAndVersionOfTheFirstParagraph) {
  auto c = GetParam();
  auto id = parse_control_fields(c.text);
  // A null name marks a row that must fail. The return keeps the comparisons below from being
  // given the null pointers of such a row.
  if (!c.name) {
    EXPECT_FALSE(id) << c.text;
    return;
  }
  ASSERT_TRUE(id) << id.error().message;
  EXPECT_EQ(id->name, c.name);
  EXPECT_EQ(id->version, c.version);
}

// Field names match in either case, and blanks and a trailing carriage return are trimmed from
// values. A line that begins with a space continues the field above it, so " Version: 9.9.9" is
// part of the description and 1.0.0 wins. A repeated field, an empty value or a missing colon
// makes the whole text an error.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlFields,
    ::testing::Values(ControlCase{"Package: ovrix-desktop\nVersion: 2.0.0\nArchitecture: amd64\n", "ovrix-desktop",
                                  "2.0.0"},
                      ControlCase{"version:  1.2.3-beta.1 \r\npackage:\tx\r\n", "x", "1.2.3-beta.1"},
                      ControlCase{"Description: a\n Version: 9.9.9\nPackage: p\nVersion: 1.0.0\n", "p", "1.0.0"},
                      // Only the first paragraph counts.
                      ControlCase{"Package: p\n\nVersion: 9.9.9\n", nullptr, nullptr},
                      ControlCase{"Package: p\nVersion: 1.0.0\nVersion: 9.9.9\n", nullptr, nullptr},
                      ControlCase{"Package: p\nPackage: q\nVersion: 1.0.0\n", nullptr, nullptr},
                      ControlCase{"Package: p\nVersion:\n", nullptr, nullptr},
                      ControlCase{"Package p\nVersion: 1\n", nullptr, nullptr}, ControlCase{"", nullptr, nullptr}));

void put32(std::vector<uint8_t>& out, uint32_t v) {
  // The most significant byte goes first: 0x01020304 is written as 01 02 03 04. The shift has to
  // be signed, because the loop ends when it reaches -8.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A header structure: magic, the index entries (tag, type, offset, count), the store.
std::vector<uint8_t> rpm_header(const std::vector<std::pair<uint32_t, std::string>>& strings) {
  std::vector<uint8_t> out = {0x8E, 0xAD, 0xE8, 0x01, 0, 0, 0, 0};
  std::string store;
  std::vector<uint8_t> index;
  for (const auto& [tag, text] : strings) {
    put32(index, tag);
    put32(index, 6);
    // The offset is taken before the text is appended, so it points at the first byte of this
    // string. For "1", "ovrix-desktop" and "2.0.0" the offsets are 0, 2 and 16, each terminating
    // NUL included.
    put32(index, static_cast<uint32_t>(store.size()));
    put32(index, 1);
    store += text;
    store.push_back('\0');
  }
  // Both counts precede the index in the output but are known only after the loop, which is why
  // index and store are collected separately.
  put32(out, static_cast<uint32_t>(strings.size()));
  put32(out, static_cast<uint32_t>(store.size()));
  out.insert(out.end(), index.begin(), index.end());
  out.insert(out.end(), store.begin(), store.end());
  return out;
}

std::vector<uint8_t> rpm_package(const std::vector<std::pair<uint32_t, std::string>>& main) {
  std::vector<uint8_t> out = {0xED, 0xAB, 0xEE, 0xDB};
  out.resize(96, 0);
  auto sig = rpm_header({{1000, "abc"}});  // 16 + 16 + 4 bytes: padded to 40
  out.insert(out.end(), sig.begin(), sig.end());
  while (out.size() % 8) out.push_back(0);
  // The signature header ends at 96 + 36 = 132, so four zero bytes bring the main header to offset
  // 136, a multiple of 8.
  auto hdr = rpm_header(main);
  out.insert(out.end(), hdr.begin(), hdr.end());
  // The truncation and open-string tests subtract this same 64 to find the end of the main header,
  // so the numbers must change together.
  out.resize(out.size() + 64, 0x5A);  // the payload
  return out;
}

TEST(RpmIdentity, ReadsNameAndVersionTags) {
  // The tags are out of order with an unrelated one first, so a reader that went by position would
  // fail. The signature header also has a tag 1000, and reading that one would give "abc" as the
  // name.
  auto bytes = rpm_package({{1002, "1"}, {1000, "ovrix-desktop"}, {1001, "2.0.0"}});
  auto id = read_rpm_identity(bytes);
  ASSERT_TRUE(id) << id.error().message;
  EXPECT_EQ(id->name, "ovrix-desktop");
  EXPECT_EQ(id->version, "2.0.0");
  EXPECT_TRUE(check_package_identity(PackageKind::Rpm, bytes, "ovrix-desktop", "2.0.0"));
  EXPECT_FALSE(check_package_identity(PackageKind::Rpm, bytes, "ovrix-desktop", "9.9.9"));
  EXPECT_FALSE(check_package_identity(PackageKind::Rpm, bytes, "other", "2.0.0"));
}

TEST(RpmIdentity, DamagedHeadersAreErrors) {
  auto good = rpm_package({{1000, "p"}, {1001, "1.0"}});
  EXPECT_FALSE(read_rpm_identity(rpm_package({{1000, "p"}})));  // no version
  // Every truncation is an error, never a read past the end.
  for (size_t n = 0; n < good.size() - 64; ++n)
    EXPECT_FALSE(read_rpm_identity(std::span<const uint8_t>(good.data(), n))) << n;
  // A string without its terminating NUL.
  auto open_end = good;
  // Without the payload the last byte is the NUL that ends "1.0". Overwriting it leaves the
  // version string running up to the end of the data.
  open_end.resize(good.size() - 64);
  open_end.back() = 'x';
  EXPECT_FALSE(read_rpm_identity(open_end));
}

TEST(DebIdentity, BytesThatAreNoDebianPackageAreErrors) {
  // This archive has the right magic and first member but no control member, so it gets past a
  // check of the header and still has no identity to read.
  std::string ar = "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n";
  for (const std::string& text : {std::string(), std::string("not a package"), ar}) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    EXPECT_FALSE(read_deb_identity(bytes)) << text;
    EXPECT_FALSE(check_package_identity(PackageKind::Deb, bytes, "ovrix-desktop", "2.0.0"));
  }
  // An AppImage has no such record to compare.
  EXPECT_TRUE(check_package_identity(PackageKind::AppImage, {}, "ovrix-desktop", "2.0.0"));
}

}  // namespace
}  // namespace ovrix
