/*
 * These tests follow a web file from the packed assets to the answer the page receives.
 * lookup_asset() turns a request path into a packed file, decompress() restores its bytes, and
 * answer_asset() adds the content type and, for the start page, a content security policy that
 * lists the script hashes. Most tests use a small fixture set and compare it with the source files
 * on disk; the last one checks the real console's assets. Hashes are computed here again with
 * GLib, independently of the packed list.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/window/asset_protocol.h"
#include "platform/window/csp.h"
#include "platform/window/embedded_assets.h"

const ovrix::EmbeddedAssets& fixture_assets();
const ovrix::EmbeddedAssets& embedded_console_assets();

namespace ovrix {
namespace {

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// yields an empty string, not an error.
std::string read_source(const std::string& rel) {
  std::ifstream in(std::string(OVRIX_SOURCE_DIR) + "/tests/fixtures/web/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives the form a policy uses, quotes included. A SHA-256 digest has 32 bytes, which become 44
// base64 characters; with 'sha256- in front and the closing quote that makes 53, the length
// checked further down.
std::string sha256_source(const std::string& data) {
  GChecksum* c = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(c, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
  guint8 digest[32];
  // Goes in as the size of the buffer and comes back as the number of bytes written.
  gsize len = sizeof digest;
  g_checksum_get_digest(c, digest, &len);
  g_checksum_free(c);
  gchar* b64 = g_base64_encode(digest, len);
  std::string out = std::string("'sha256-") + b64 + "'";
  // GLib allocated this text; it is released only after out has copied it.
  g_free(b64);
  return out;
}

// find() takes the exact key and has no fallback, unlike lookup_asset() below, so a missing file
// gives nullptr.
TEST(Assets, EveryFileIsFoundAndDecompressesToItsSource) {
  for (const char* rel : {"index.html", "about.html", "docs/index.html", "assets/app-AAAA1111.js",
                          "assets/chunk-BBBB2222.js", "assets/app-CCCC3333.css"}) {
    const EmbeddedFile* f = fixture_assets().find(std::string("/") + rel);
    ASSERT_NE(f, nullptr) << rel;
    auto body = decompress(*f);
    ASSERT_TRUE(body.has_value()) << rel;
    EXPECT_EQ(*body, read_source(rel)) << rel;
  }
  EXPECT_EQ(fixture_assets().find("/missing.js"), nullptr);
  EXPECT_EQ(fixture_assets().find("index.html"), nullptr);  // keys are absolute
}

// A path is tried as it stands, with ".html" added and with "/index.html" added: "/about" finds
// /about.html and "/docs" finds /docs/index.html. What still matches nothing gets the start page,
// so routes that exist only inside the page, such as "/desktop-setup", load it.
TEST(Assets, LookupOrderAndFallbacks) {
  struct Case {
    const char* request;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about", "/about.html"},
      {"/about.html", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"docs", "/docs/index.html"},
      {"/assets/app-AAAA1111.js", "/assets/app-AAAA1111.js"},
      {"/no/such/file.js", "/index.html"},
      {"/desktop-setup", "/index.html"},
      {"//index.html", "/index.html"},  // only one leading '/' is removed: falls back to the start page
  };
  for (const auto& c : cases) {
    const EmbeddedFile* f = lookup_asset(fixture_assets(), c.request);
    ASSERT_NE(f, nullptr) << c.request;
    EXPECT_EQ(f->path, c.served) << c.request;
  }
}

// The fallback itself needs /index.html. Without it both functions report that there is nothing,
// so callers must handle an empty result.
TEST(Assets, NoStartPageMeansNoAnswer) {
  EmbeddedAssets empty{0, {}, {}, {}};
  EXPECT_EQ(lookup_asset(empty, "/"), nullptr);
  EXPECT_FALSE(answer_asset(empty, "default-src 'self'", "/").has_value());
}

// The type follows from the extension alone; these paths need not exist. Without an extension the
// answer is the generic binary type.
TEST(Assets, ContentTypes) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},    {"/assets/a.js", "text/javascript"},
      {"/assets/a.css", "text/css"},   {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},         {"/a.woff2", "font/woff2"},
      {"/a.json", "application/json"}, {"/noext", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

// Compared as sets because the packed order is of no importance. The style sheet has no hash in
// the list.
TEST(Assets, ScriptHashesMatchEveryScript) {
  std::set<std::string> expected = {sha256_source(read_source("assets/app-AAAA1111.js")),
                                    sha256_source(read_source("assets/chunk-BBBB2222.js"))};
  std::set<std::string> actual(fixture_assets().script_hashes.begin(), fixture_assets().script_hashes.end());
  EXPECT_EQ(actual, expected);
  for (const auto& h : actual) EXPECT_EQ(h.size(), 53u);
}

TEST(Assets, StartPageCarriesThePolicyWithEveryScriptHash) {
  const std::string csp = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";
  auto a = answer_asset(fixture_assets(), csp, "/");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->content_type, "text/html");
  const std::string& header = a->headers.at("Content-Security-Policy");
  EXPECT_NE(header.find("default-src 'self';"), std::string::npos);
  EXPECT_NE(header.find("style-src 'self' 'unsafe-inline'"), std::string::npos);
  // Cuts out the script-src directive up to its semicolon, so a hash placed in another directive
  // fails. If the directive came last, end would be npos and the cut would run to the end of the
  // text.
  size_t script = header.find("script-src 'self'");
  size_t end = header.find(';', script);
  std::string directive = header.substr(script, end - script);
  for (auto h : fixture_assets().script_hashes) EXPECT_NE(directive.find(h), std::string::npos) << h;

  auto js = answer_asset(fixture_assets(), csp, "/assets/app-AAAA1111.js");
  ASSERT_TRUE(js.has_value());
  EXPECT_EQ(js->content_type, "text/javascript");
  // The policy belongs to the document, so a script is sent without extra headers.
  EXPECT_TRUE(js->headers.empty());
}

// Hashes are appended to an existing script-src, and the other directives stay unchanged. A policy
// without one gets a new script-src with 'self' at its end. "script-src-elem" is a different
// directive and must not be taken for it by its prefix.
TEST(Csp, HashesGoIntoScriptSources) {
  std::string_view hashes[] = {"'sha256-a'", "'sha256-b'"};
  struct Case {
    const char* policy;
    const char* expected;
  } cases[] = {
      {"default-src 'self'; script-src 'self'; img-src data:",
       "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; img-src data:"},
      {"script-src 'self'", "script-src 'self' 'sha256-a' 'sha256-b'"},
      {"default-src 'self'; script-src-elem x",
       "default-src 'self'; script-src-elem x; script-src 'self' 'sha256-a' 'sha256-b'"},
      {"default-src 'self'", "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'"},
  };
  for (const auto& c : cases) EXPECT_EQ(policy_with_script_hashes(c.policy, hashes), c.expected) << c.policy;
  // With no hashes the policy comes back unchanged.
  EXPECT_EQ(policy_with_script_hashes("script-src 'self'", {}), "script-src 'self'");
}

// The real console: its start page is exactly the short document the shell
// serves first, and every script it ships has its hash in the policy.
TEST(ConsoleAssets, StartPageAndScripts) {
  const EmbeddedAssets& assets = embedded_console_assets();
  auto index = answer_asset(assets, "script-src 'self'", "/");
  ASSERT_TRUE(index.has_value());
  const std::string& html = index->body;
  EXPECT_NE(html.find("<meta charset=\"UTF-8\""), std::string::npos);
  EXPECT_NE(html.find("<title>ov-rix</title>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"app\"></div>"), std::string::npos);
  EXPECT_EQ(html.find("<html lang"), std::string::npos);
  EXPECT_EQ(html.find("dir="), std::string::npos);
  size_t scripts = 0, sheets = 0;
  // The search resumes one character after the last hit, so each tag is counted once and the loop
  // ends at npos.
  for (size_t p = html.find("<script"); p != std::string::npos; p = html.find("<script", p + 1)) {
    ++scripts;
    std::string tag = html.substr(p, html.find('>', p) - p);
    EXPECT_NE(tag.find("type=\"module\""), std::string::npos) << tag;
    EXPECT_NE(tag.find("crossorigin"), std::string::npos) << tag;
    EXPECT_NE(tag.find("src=\"./assets/"), std::string::npos) << tag;
  }
  for (size_t p = html.find("<link"); p != std::string::npos; p = html.find("<link", p + 1)) {
    ++sheets;
    std::string tag = html.substr(p, html.find('>', p) - p);
    EXPECT_NE(tag.find("rel=\"stylesheet\""), std::string::npos) << tag;
    EXPECT_NE(tag.find("crossorigin"), std::string::npos) << tag;
    EXPECT_NE(tag.find("href=\"./assets/"), std::string::npos) << tag;
  }
  EXPECT_EQ(scripts, 1u);
  EXPECT_EQ(sheets, 1u);

  size_t js_files = 0;
  for (const auto& f : assets.slots) {
    // The length test comes first: for a path shorter than three characters, size() - 3 would wrap
    // around and substr would throw.
    bool js = f.path.size() > 3 && f.path.substr(f.path.size() - 3) == ".js";
    if (!js) continue;
    ++js_files;
    auto body = decompress(f);
    ASSERT_TRUE(body.has_value()) << f.path;
    // The hash is taken over the unpacked script text, not over the packed bytes.
    std::string h = sha256_source(*body);
    EXPECT_NE(index->headers.at("Content-Security-Policy").find(h), std::string::npos) << f.path;
  }
  // Together with the loop this works both ways: each script has its hash, and the list holds no
  // more hashes than there are scripts.
  EXPECT_EQ(js_files, assets.script_hashes.size());
}

}  // namespace
}  // namespace ovrix
