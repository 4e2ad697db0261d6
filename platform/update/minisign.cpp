/*
 * Unpacks minisign keys and signatures and checks data against them. Both parsers peel the same
 * layers: outer Base64 gives a small text file, its lines are counted and their prefixes checked,
 * and the inner Base64 lines give fixed-size binary records that are cut into fields. Verification
 * then compares key ids, checks the signature over the data or its hash, and last checks the
 * global signature over the first signature and the trusted comment. The first failure ends the
 * work with its own message.
 */
#include "platform/update/minisign.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/update/update_libs.h"

namespace ovrix {
namespace {

// Only the presence of this prefix is checked; the text after it is dropped and no signature
// covers it.
constexpr std::string_view kUntrusted = "untrusted comment:";
// The space belongs to the prefix: what follows is the exact text the global signature covers, so
// one byte more or less would make that check fail.
constexpr std::string_view kTrusted = "trusted comment: ";

// Strict standard Base64 with padding; blanks and line breaks around or
// between the groups are skipped.
std::optional<std::string> decode_base64(const SodiumLibrary& sodium, std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Four characters give three bytes, and the extra 3 cover the rounding down. A 56-character line
  // holding 42 bytes gets room for 45.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium.base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // Given an end pointer, libsodium reports success even when it stops early, so leftovers must be
  // caught here. "QUJD!" decodes to "ABC" but stops at "!" and is refused.
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(len);
  return out;
}

// The file's lines without their "\r\n" / "\n" ends; one final line break is
// allowed, empty lines elsewhere are not.
std::vector<std::string_view> file_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line is kept as an entry, so it upsets the exact line count the parsers demand.
    // "a\nb\n" gives two lines, "a\n\nb" three.
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64) {
  auto loaded = sodium_library();
  if (!loaded) return Error{"public key: the crypto library cannot start: " + loaded.error().message};
  const SodiumLibrary& sodium = **loaded;
  auto file = decode_base64(sodium, base64);
  if (!file) return Error{"public key: invalid Base64"};
  auto lines = file_lines(*file);
  if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) return Error{"public key: not a minisign key file"};
  auto raw = decode_base64(sodium, lines[1]);
  // 42 bytes are a 2-byte algorithm, an 8-byte key id and a 32-byte key; the exact size keeps the
  // copies below in bounds.
  if (!raw || raw->size() != 42) return Error{"public key: invalid key line"};
  if (raw->compare(0, 2, "Ed") != 0) return Error{"public key: unsupported algorithm"};
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view base64) {
  auto loaded = sodium_library();
  if (!loaded) return Error{"signature: the crypto library cannot start: " + loaded.error().message};
  const SodiumLibrary& sodium = **loaded;
  auto file = decode_base64(sodium, base64);
  if (!file) return Error{"signature: invalid Base64"};
  auto lines = file_lines(*file);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
    return Error{"signature: not a minisign signature file"};
  auto raw = decode_base64(sodium, lines[1]);
  // 74 bytes are the algorithm (2), the key id (8) and the signature (64).
  if (!raw || raw->size() != 74) return Error{"signature: invalid signature line"};
  MinisignSignature sig;
  // The case of the second letter alone decides whether the data or its hash was signed.
  if (raw->compare(0, 2, "Ed") == 0)
    sig.prehashed = false;
  else if (raw->compare(0, 2, "ED") == 0)
    sig.prehashed = true;
  else
    return Error{"signature: unsupported algorithm"};
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(sodium, lines[3]);
  if (!global || global->size() != 64) return Error{"signature: invalid global signature line"};
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                             std::span<const uint8_t> data) {
  auto loaded = sodium_library();
  if (!loaded) return Error{"signature: the crypto library cannot start: " + loaded.error().message};
  const SodiumLibrary& sodium = **loaded;
  // The id only gives a mismatched key a clearer message; the proof lies in the two signature
  // checks below.
  if (key.key_id != sig.key_id) return Error{"signature: made with another key"};
  std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
  const uint8_t* message = data.data();
  size_t message_len = data.size();
  if (sig.prehashed) {
    // The full 64-byte output and no key are needed to get the same hash that was signed.
    sodium.generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash.data();
    message_len = hash.size();
  }
  if (sodium.sign_verify_detached(sig.signature.data(), message, message_len, key.key.data()) != 0)
    return Error{"signature: the package does not match its signature"};
  // The signed message is the 64 signature bytes followed by the comment, in that order. This ties
  // the comment to this signature, so one taken from another release fails.
  std::vector<uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (sodium.sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return Error{"signature: the trusted comment does not match its signature"};
  return Ok();
}

Result<void> verify_minisign(std::string_view public_key_base64, std::string_view signature_base64,
                             std::span<const uint8_t> data) {
  auto key = parse_minisign_public_key(public_key_base64);
  if (!key) return key.error();
  auto sig = parse_minisign_signature(signature_base64);
  if (!sig) return sig.error();
  return verify_minisign(*key, *sig, data);
}

}  // namespace ovrix
