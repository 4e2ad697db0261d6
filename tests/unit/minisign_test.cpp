// The verifier against keys and signatures made by the minisign tool itself.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capabilities/app_config.h"
#include "platform/update/minisign.h"

namespace ovrix {
namespace {

namespace fs = std::filesystem;

// Checks the verifier against files that the minisign program writes once for the whole suite, so
// that program must be on the PATH. The tests read those files back and encode the whole text of a
// key or signature file in Base64, the form verify_minisign takes, while the package goes in as
// raw bytes. Alterations are made to copies in memory, which lets the tests share one directory
// and run in any order.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// GLib allocates the encoded text, so it is copied into a string and then released with g_free.
std::string base64(const std::string& bytes) {
  char* b = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string s(b);
  g_free(b);
  return s;
}

// The span borrows the string's bytes. A temporary such as package() may be passed only because it
// lives until the end of the full expression holding the call.
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Runs a command in dir without a shell. ASSERT_TRUE returns from this function only, so after a
// failed command the caller still goes on to its next line. The failure message reads args[1], so
// a command needs at least one argument.
void run(const fs::path& dir, std::vector<std::string> args) {
  std::vector<char*> argv;
  // argv points into the strings of args, which is taken by value and outlives the call; the list
  // must end in a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = 0;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_sync(dir.c_str(), argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                           &status, &error))
      << (error ? error->message : "");
  // g_spawn_sync succeeds once the program has started and been waited for, even if it exits with
  // an error; the wait status tells whether it did its work.
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << args[0] << " " << args[1];
}

class MinisignTest : public ::testing::Test {
 protected:
  // The -W option makes keys without a password, so no command stops to ask for one. Two key pairs
  // are made so that a signature by the wrong key can be tried.
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/minisign-test-XXXXXX";
    dir_ = g_mkdtemp(tmpl);
    run(dir_, {"minisign", "-G", "-W", "-p", "a.pub", "-s", "a.key"});
    run(dir_, {"minisign", "-G", "-W", "-p", "b.pub", "-s", "b.key"});
    write_file(dir_ / "package.deb", std::string("!<arch>\ndebian-binary   ") + std::string(4000, 'x') + "\n");
    run(dir_,
        {"minisign", "-S", "-s", "a.key", "-m", "package.deb", "-x", "hashed.minisig", "-t", "ovrix-desktop 2.0.0"});
    // The -l option signs the file's bytes directly, where the default signs a hash of them. Both
    // kinds are kept because the verifier handles them differently.
    run(dir_, {"minisign", "-S", "-l", "-s", "a.key", "-m", "package.deb", "-x", "legacy.minisig", "-t",
               "ovrix-desktop 2.0.0"});
    run(dir_, {"minisign", "-S", "-s", "b.key", "-m", "package.deb", "-x", "other.minisig"});
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static std::string pub(const char* name) { return base64(read_file(dir_ / name)); }
  static std::string sig(const char* name) { return base64(read_file(dir_ / name)); }
  static std::string package() { return read_file(dir_ / "package.deb"); }

  // Static because the suite's setup runs without a test object.
  static fs::path dir_;
};
fs::path MinisignTest::dir_;

TEST_F(MinisignTest, SignaturesOfBothAlgorithmsVerify) {
  for (const char* name : {"hashed.minisig", "legacy.minisig"}) {
    auto parsed = parse_minisign_signature(sig(name));
    ASSERT_TRUE(parsed) << name << ": " << parsed.error().message;
    EXPECT_EQ(parsed->prehashed, std::string(name) == "hashed.minisig");
    EXPECT_EQ(parsed->trusted_comment, "ovrix-desktop 2.0.0");
    auto r = verify_minisign(pub("a.pub"), sig(name), bytes_of(package()));
    EXPECT_TRUE(r) << name << ": " << r.error().message;
  }
}

TEST_F(MinisignTest, AnyAlteredByteFails) {
  const std::string pkg = package();
  for (const char* name : {"hashed.minisig", "legacy.minisig"}) {
    // The package has 4025 bytes, so the first, one among the x's (2012) and the final newline
    // (4024) are altered, each by a single bit.
    for (size_t at : {size_t{0}, pkg.size() / 2, pkg.size() - 1}) {
      std::string tampered = pkg;
      tampered[at] ^= 0x01;
      EXPECT_FALSE(verify_minisign(pub("a.pub"), sig(name), bytes_of(tampered))) << name << " byte " << at;
    }
    EXPECT_FALSE(verify_minisign(pub("a.pub"), sig(name), bytes_of(pkg + "\n"))) << name << " appended";
    // Drops the first byte, so everything after it moves forward by one.
    EXPECT_FALSE(verify_minisign(pub("a.pub"), sig(name), bytes_of(pkg.substr(1)))) << name << " truncated";
  }
}

TEST_F(MinisignTest, AlteredTrustedCommentFails) {
  for (const char* name : {"hashed.minisig", "legacy.minisig"}) {
    std::string file = read_file(dir_ / name);
    auto at = file.find("ovrix-desktop 2.0.0");
    ASSERT_NE(at, std::string::npos);
    std::string altered = file;
    // Both texts have 19 characters, so one digit is all that changes. The package signature still
    // holds, and only the global signature, which covers the comment, can reveal the change.
    altered.replace(at, 19, "ovrix-desktop 9.0.0");
    auto r = verify_minisign(pub("a.pub"), base64(altered), bytes_of(package()));
    ASSERT_FALSE(r) << name;
    EXPECT_NE(r.error().message.find("trusted comment"), std::string::npos) << r.error().message;
  }
}

TEST_F(MinisignTest, AnotherKeyFails) {
  // Signed by b, checked against a: the key ids differ.
  auto r = verify_minisign(pub("a.pub"), sig("other.minisig"), bytes_of(package()));
  ASSERT_FALSE(r);
  // The message shows that the key ids were compared, and that this was not reported as a plain
  // bad signature.
  EXPECT_NE(r.error().message.find("another key"), std::string::npos) << r.error().message;
  EXPECT_FALSE(verify_minisign(pub("b.pub"), sig("hashed.minisig"), bytes_of(package())));

  // b's key bytes under a's key id: the ids match, the signature does not.
  auto a = parse_minisign_public_key(pub("a.pub"));
  auto b = parse_minisign_public_key(pub("b.pub"));
  ASSERT_TRUE(a && b);
  MinisignPublicKey forged = *b;
  forged.key_id = a->key_id;
  auto s = parse_minisign_signature(sig("hashed.minisig"));
  ASSERT_TRUE(s);
  EXPECT_FALSE(verify_minisign(forged, *s, bytes_of(package())));
  // a's key under another id.
  MinisignPublicKey renamed = *a;
  // The key bytes are still the right ones, so the refusal rests on the id alone.
  renamed.key_id[0] ^= 0xff;
  EXPECT_FALSE(verify_minisign(renamed, *s, bytes_of(package())));
  // The same key and signature unaltered do verify, which ties the refusals above to the altered
  // fields.
  EXPECT_TRUE(verify_minisign(*a, *s, bytes_of(package())));
}

TEST_F(MinisignTest, AlteredSignatureLinesFail) {
  std::string file = read_file(dir_ / "hashed.minisig");
  // The file has four lines: comment, signature, trusted comment, global signature. These are the
  // ends of the first and second.
  auto lines_end = file.find('\n');
  auto sig_line_end = file.find('\n', lines_end + 1);
  // Flip one Base64 character inside the signature line, then inside the global signature.
  for (size_t at : {lines_end + 20, sig_line_end + 1 + file.substr(sig_line_end + 1).find('\n') + 10}) {
    std::string altered = file;
    // Picks a different letter whatever was there; both are valid Base64, so the line still
    // decodes.
    altered[at] = altered[at] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(verify_minisign(pub("a.pub"), base64(altered), bytes_of(package()))) << at;
  }
}

TEST_F(MinisignTest, MalformedInputIsRefused) {
  const std::string good_sig = sig("hashed.minisig");
  const std::string good_pub = pub("a.pub");
  std::string file = read_file(dir_ / "hashed.minisig");
  std::string pub_file = read_file(dir_ / "a.pub");
  struct Case {
    const char* what;
    std::string pub;
    std::string sig;
  };
  // Each row spoils one input and leaves the other good, so a refusal can be put down to the
  // spoiled one. Cutting three characters leaves a length that is no multiple of four. The
  // shortened key line loses its newline and seven characters.
  const Case cases[] = {
      {"empty signature", good_pub, ""},
      {"signature not Base64", good_pub, "not*base64!"},
      {"signature Base64 cut short", good_pub, good_sig.substr(0, good_sig.size() - 3)},
      {"signature file without its trusted comment", good_pub, base64(file.substr(0, file.find("trusted comment:")))},
      {"signature file of two lines", good_pub, base64(file.substr(0, file.find('\n', file.find('\n') + 1)))},
      {"signature line not Base64", good_pub, base64("untrusted comment: x\n@@@@\ntrusted comment: y\nAAAA\n")},
      {"the key file as signature", good_pub, good_pub},
      {"empty key", "", good_sig},
      {"key not Base64", "%%%", good_sig},
      {"key file without its comment", base64(pub_file.substr(pub_file.find('\n') + 1)), good_sig},
      {"key line cut short", base64(pub_file.substr(0, pub_file.size() - 8) + "\n"), good_sig},
      {"the signature file as key", good_sig, good_sig},
  };
  for (const auto& c : cases) EXPECT_FALSE(verify_minisign(c.pub, c.sig, bytes_of(package()))) << c.what;
}

TEST_F(MinisignTest, LineEndingsAndOuterWhitespaceAreAccepted) {
  std::string file = read_file(dir_ / "legacy.minisig");
  std::string crlf;
  for (char ch : file) {
    // The trusted comment line gets a carriage return too, which must be dropped before the global
    // signature is checked, as it was not in the signed text.
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  EXPECT_TRUE(verify_minisign(pub("a.pub"), base64(crlf), bytes_of(package())));
  // Here the extra whitespace is outside the Base64 text, around the key and the signature.
  EXPECT_TRUE(verify_minisign(pub("a.pub") + "\n", " " + base64(file) + "\n", bytes_of(package())));
}

TEST(MinisignKey, CompiledInKeyIsAMinisignPublicKey) {
  std::string key = updater_pubkey();
  // 152 Base64 characters hold 112 to 114 bytes: a whole key file with its comment line, not the
  // bare key line of 56 characters.
  EXPECT_EQ(key.size(), 152u);
  EXPECT_TRUE(parse_minisign_public_key(key));
}

}  // namespace
}  // namespace ovrix
