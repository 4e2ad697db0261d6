// Endpoint building, release answers and the update service's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/update/updater.h"
#include "src/update.h"

namespace ovrix {
namespace {

// In order of preference: the key for the packaging kind comes before the general one.
const std::vector<std::string> kDebKeys = {"linux-x86_64-deb", "linux-x86_64"};

// The running version and package that the tests below assume; its values reappear in the expected
// URLs and in kDebKeys.
UpdaterConfig deb_config() {
  UpdaterConfig c;
  c.current_version = "1.0.1";
  c.arch = "x86_64";
  c.kind = PackageKind::Deb;
  return c;
}

// Slashes are removed from the end of the server address only, so a path such as "/base" stays. An
// address made of nothing but slashes leaves no server, and therefore no template.
TEST(UpdateEndpoint, TrailingSlashesAreRemovedAndPlaceholdersFilled) {
  struct Case {
    std::string server_addr;
    std::optional<std::string> url;  // after filling; nullopt: no check
  };
  const std::string q = "/api/desktop/latest?platform=linux&arch=x86_64&version=1.0.1";
  const Case cases[] = {
      {"https://cs.example.com", "https://cs.example.com" + q},
      {"https://cs.example.com/", "https://cs.example.com" + q},
      {"https://cs.example.com///", "https://cs.example.com" + q},
      {"https://cs.example.com/base//", "https://cs.example.com/base" + q},
      {" https://cs.example.com ", " https://cs.example.com " + q},  // nothing but "/" is trimmed
      {"", std::nullopt},
      {"/", std::nullopt},
      {"////", std::nullopt},
  };
  for (const auto& c : cases) {
    auto tmpl = update_endpoint_template(c.server_addr);
    // Stops the test on a mismatch, so that past the next line both the template and the expected
    // URL are known to hold a value.
    ASSERT_EQ(tmpl.has_value(), c.url.has_value()) << c.server_addr;
    if (!tmpl) continue;
    EXPECT_EQ(fill_endpoint(*tmpl, deb_config().endpoint_values()), *c.url) << c.server_addr;
  }
}

TEST(UpdateEndpoint, PercentEncodedPlaceholdersAreFilledToo) {
  // Positional: target, arch, current_version, bundle_type.
  EndpointValues v{"linux", "x86_64", "1.0.1", "deb"};
  // The braces are recognised plain and percent-encoded, with upper-case and lower-case hex
  // digits, also mixed within one URL.
  EXPECT_EQ(
      fill_endpoint("https://h/%7B%7Btarget%7D%7D/%7b%7barch%7d%7d?v=%7B%7Bcurrent_version%7D%7D&b={{bundle_type}}", v),
      "https://h/linux/x86_64?v=1.0.1&b=deb");
  // Fills repeated placeholders, not just the first; an unknown name stays in the URL as written.
  EXPECT_EQ(fill_endpoint("https://h/{{target}}{{target}}", v), "https://h/linuxlinux");
  EXPECT_EQ(fill_endpoint("https://h/{{unknown}}", v), "https://h/{{unknown}}");
}

// Refusal happens when the updater is built, before any request. The refused rows cover other
// schemes, a missing scheme, an empty host and a host with "%zz", which is no valid percent
// escape.
TEST(UpdateEndpoint, OnlyHttpsEndpointsAreBuilt) {
  const std::string path(kUpdateEndpointPath);
  struct Case {
    std::string endpoint;
    bool built;
  };
  const Case cases[] = {
      {"https://cs.example.com" + path, true},
      {"HTTPS://cs.example.com" + path, true},  // URL schemes are case-insensitive
      {"https://127.0.0.1:8443/sub" + path, true},
      {"http://cs.example.com" + path, false},
      {"ftp://cs.example.com" + path, false},
      {"file:///etc/passwd", false},
      {"cs.example.com" + path, false},
      {"https://" + path, false},  // no host
      {"https://bad%zz.example" + path, false},
  };
  for (const auto& c : cases) {
    auto u = Updater::build(deb_config(), c.endpoint);
    EXPECT_EQ(u.ok(), c.built) << c.endpoint;
    // The URL can be read only from a successful result. It shows that build fills the
    // placeholders itself, as the endpoint is passed in with them.
    if (u) {
      EXPECT_NE(u->url().find("platform=linux&arch=x86_64&version=1.0.1"), std::string::npos) << u->url();
    }
  }
}

TEST(UpdateEndpoint, PackageKeysFollowThePackagingKind) {
  UpdaterConfig c = deb_config();
  EXPECT_EQ(c.platform_keys(), kDebKeys);
  // The kind changes just the first key; the general key stays as the fallback.
  c.kind = PackageKind::Rpm;
  EXPECT_EQ(c.platform_keys(), (std::vector<std::string>{"linux-x86_64-rpm", "linux-x86_64"}));
  // These two describe the test program's own build, so they fail when it is built for another
  // packaging kind or processor.
  EXPECT_EQ(built_package_kind(), PackageKind::Deb);
  EXPECT_STREQ(build_arch(), "x86_64");
}

// The calendar is checked, not just the shape. 2000 is a leap year because 400 divides it, while
// 1900 is not, as 100 divides it but 400 does not. Second 60 is allowed for leap seconds and 61 is
// not. A zone is required, and an offset needs its colon and an hour below 24.
TEST(Rfc3339, Dates) {
  const char* good[] = {"2024-05-01T08:30:00Z",      "2024-05-01t08:30:00z",       "2024-05-01T08:30:00.123456Z",
                        "2024-05-01T08:30:00+08:00", "2024-05-01T08:30:00-05:30",  "2024-02-29T00:00:00Z",
                        "2016-12-31T23:59:60Z",      "2000-02-29T12:00:00.5+00:00"};
  const char* bad[] = {"",
                       "2024-05-01",
                       "2024-05-01T08:30:00",
                       "2024-05-01 08:30:00Z",
                       "2024-05-01T08:30Z",
                       "2024-13-01T08:30:00Z",
                       "2023-02-29T08:30:00Z",
                       "1900-02-29T08:30:00Z",
                       "2024-04-31T08:30:00Z",
                       "2024-05-00T08:30:00Z",
                       "2024-05-01T24:00:00Z",
                       "2024-05-01T08:60:00Z",
                       "2024-05-01T08:30:61Z",
                       "2024-05-01T08:30:00.Z",
                       "2024-05-01T08:30:00+0800",
                       "2024-05-01T08:30:00+08",
                       "2024-05-01T08:30:00+24:00",
                       "2024-05-01T08:30:00Zjunk",
                       "24-05-01T08:30:00Z",
                       "yesterday"};
  for (const char* s : good) EXPECT_TRUE(is_rfc3339(s)) << s;
  for (const char* s : bad) EXPECT_FALSE(is_rfc3339(s)) << s;
}

// NotNewer is a successful answer without a release, so it must stay distinct from Error.
enum class Outcome { Release, NotNewer, Error };

// The rows also fix the order of the checks. A bad pub_date is an error even on an old release, so
// the date is read before the versions are compared. An old release without a package is NotNewer,
// so the package is looked for afterwards. When "platforms" is present it decides alone: top-level
// fields do not make up for a value that is not an object.
TEST(UpdateAnswer, EdgeCases) {
  // Versions follow semantic versioning: build metadata does not count, so 1.0.1+build.7 equals
  // 1.0.1, and a pre-release sorts below its release, so 1.0.1-rc.1 is older while 1.0.2-alpha is
  // newer.
  const SemVer current = *SemVer::parse("1.0.1");
  // Has no braces or leading comma, so a row can place it at the top level or inside a platform
  // entry.
  const std::string sig = R"("signature":"c2ln")";
  struct Case {
    const char* what;
    std::string body;
    Outcome outcome;
    // Stays empty in rows that expect no release, where it is not compared.
    std::string url = "";
  };
  const Case cases[] = {
      {"flat url and signature", R"({"version":"1.2.0","url":"https://d.example/p.deb",)" + sig + "}", Outcome::Release,
       "https://d.example/p.deb"},
      {"both platform keys: the deb key first",
       R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://d.example/plain",)" + sig +
           R"(},"linux-x86_64-deb":{"url":"https://d.example/deb",)" + sig + "}}}",
       Outcome::Release, "https://d.example/deb"},
      {"only linux-x86_64",
       R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://d.example/plain",)" + sig + "}}}",
       Outcome::Release, "https://d.example/plain"},
      {"neither platform key",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://d.example/w",)" + sig + "}}}",
       Outcome::Error},
      {"platforms win over top-level url",
       R"({"version":"1.2.0","url":"https://d.example/top",)" + sig +
           R"(,"platforms":{"linux-x86_64":{"url":"https://d.example/plain",)" + sig + "}}}",
       Outcome::Release, "https://d.example/plain"},
      {"platform entry without signature",
       R"({"version":"1.2.0","platforms":{"linux-x86_64-deb":{"url":"https://d.example/deb"}}})", Outcome::Error},
      {"platforms not an object", R"({"version":"1.2.0","platforms":[],)" + sig + "}", Outcome::Error},
      {"no url", R"({"version":"1.2.0",)" + sig + "}", Outcome::Error},
      {"no signature", R"({"version":"1.2.0","url":"https://d.example/p"})", Outcome::Error},
      {"relative url", R"({"version":"1.2.0","url":"/p.deb",)" + sig + "}", Outcome::Error},
      {"equal version", R"({"version":"1.0.1","url":"https://d.example/p",)" + sig + "}", Outcome::NotNewer},
      {"equal version with build metadata", R"({"version":"1.0.1+build.7","url":"https://d.example/p",)" + sig + "}",
       Outcome::NotNewer},
      {"lower version", R"({"version":"1.0.0","url":"https://d.example/p",)" + sig + "}", Outcome::NotNewer},
      {"pre-release of the running version", R"({"version":"1.0.1-rc.1","url":"https://d.example/p",)" + sig + "}",
       Outcome::NotNewer},
      {"pre-release of the next version", R"({"version":"1.0.2-alpha","url":"https://d.example/p",)" + sig + "}",
       Outcome::Release, "https://d.example/p"},
      {"not newer needs no package", R"({"version":"0.9.0"})", Outcome::NotNewer},
      {"no version", R"({"url":"https://d.example/p",)" + sig + "}", Outcome::Error},
      {"version a number", R"({"version":2,"url":"https://d.example/p",)" + sig + "}", Outcome::Error},
      {"version not semantic", R"({"version":"v1.2.0","url":"https://d.example/p",)" + sig + "}", Outcome::Error},
      {"version not semantic (two parts)", R"({"version":"1.2","url":"https://d.example/p",)" + sig + "}",
       Outcome::Error},
      {"good pub_date",
       R"({"version":"1.2.0","pub_date":"2024-05-01T08:30:00+08:00","url":"https://d.example/p",)" + sig + "}",
       Outcome::Release, "https://d.example/p"},
      {"bad pub_date", R"({"version":"1.2.0","pub_date":"May 1st","url":"https://d.example/p",)" + sig + "}",
       Outcome::Error},
      {"bad pub_date on an old release", R"({"version":"1.0.0","pub_date":"May 1st"})", Outcome::Error},
      {"null pub_date", R"({"version":"1.2.0","pub_date":null,"url":"https://d.example/p",)" + sig + "}",
       Outcome::Release, "https://d.example/p"},
      {"notes not text", R"({"version":"1.2.0","notes":5,"url":"https://d.example/p",)" + sig + "}", Outcome::Error},
      {"not JSON", "<html>", Outcome::Error},
      {"a JSON array", "[]", Outcome::Error},
      {"empty body", "", Outcome::Error},
      {"a newer release carrying a value nested 100,000 deep",
       R"({"version":"1.2.0","url":"https://d.example/p",)" + sig + R"(,"x":)" + std::string(100000, '[') +
           std::string(100000, ']') + "}",
       Outcome::Error},
  };
  for (const auto& c : cases) {
    auto r = read_update_answer(c.body, current, kDebKeys);
    // Two layers are unpacked here: a failed result is Error, a good result with an empty optional
    // is NotNewer, and one with a value is Release. The failure test has to come first, as *r
    // needs a good result.
    Outcome got = !r ? Outcome::Error : (*r ? Outcome::Release : Outcome::NotNewer);
    // The casts give gtest plain numbers to print. The error text is read only when there is an
    // error.
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.outcome)) << c.what << (r ? "" : ": " + r.error().message);
    if (r && *r) {
      EXPECT_EQ((*r)->url, c.url) << c.what;
      EXPECT_EQ((*r)->signature, "c2ln") << c.what;
    }
  }
}

// Unknown fields such as "extra" do not spoil an answer. The force flag is not a field of its own
// here but is read from the JSON kept in the release.
TEST(UpdateAnswer, ReleaseCarriesItsFields) {
  auto r = read_update_answer(
      R"({"version":"2.0.0-beta.1","notes":"修复若干问题","pub_date":"2024-05-01T08:30:00Z","url":"https://d/p","signature":"s","force":true,"extra":1})",
      *SemVer::parse("1.0.1"), kDebKeys);
  // Both layers need checking before (*r)-> is used: the result, then the optional inside it.
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->version, "2.0.0-beta.1");
  EXPECT_EQ((*r)->notes, "修复若干问题");
  EXPECT_EQ((*r)->pub_date, "2024-05-01T08:30:00Z");
  EXPECT_TRUE(answer_forces_update((*r)->answer));
}

// Only the JSON boolean counts, so the text "true" and the number 1 do not force an update, nor
// does a flag inside a platform entry.
TEST(UpdateAnswer, ForceOnlyForTopLevelJsonTrue) {
  struct Case {
    const char* answer;
    bool force;
  };
  const Case cases[] = {
      {R"({"force":true})", true},
      {R"({"force":false})", false},
      {R"({"force":"true"})", false},
      {R"({"force":1})", false},
      {R"({})", false},
      {R"({"platforms":{"linux-x86_64":{"force":true}}})", false},
      {R"([true])", false},
  };
  // The array row matters because looking up a key by name in a nlohmann::json array throws; the
  // function has to return false instead.
  for (const auto& c : cases) EXPECT_EQ(answer_forces_update(nlohmann::json::parse(c.answer)), c.force) << c.answer;
}

// Compared as text, so the order of the keys and the absence of spaces count too.
TEST(UpdateReady, PayloadKeysInOrder) {
  EXPECT_EQ((UpdateReadyPayload{true, "", "2.0.0"}.to_json()), R"({"force":true,"notes":"","version":"2.0.0"})");
  // In the expected raw string \n is a backslash and an n: the line break must be escaped, while
  // the Chinese character stays as it is.
  EXPECT_EQ((UpdateReadyPayload{false, "a \"b\"\n中", "1.2.0-rc.1"}.to_json()),
            R"({"force":false,"notes":"a \"b\"\n中","version":"1.2.0-rc.1"})");
}

}  // namespace
}  // namespace ovrix
