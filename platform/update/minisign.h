// minisign signatures, verified with libsodium (loaded on first use,
// update_libs.h). The public key and the signature both travel as Base64 of
// their whole minisign file (comment lines included). Both signature
// algorithms of the format are accepted: "Ed" (Ed25519 over the file itself)
// and "ED" (Ed25519 over the file's BLAKE2b-512 hash). The trusted comment is
// covered by a second, global signature that must verify too.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/result.h"

namespace ovrix {

struct MinisignPublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};
};

// Base64 (standard alphabet, padded) of the two-line public-key file.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64);
// Base64 of the four-line signature file.
Result<MinisignSignature> parse_minisign_signature(std::string_view base64);

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig, std::span<const uint8_t> data);
// Parses both and verifies `data`.
Result<void> verify_minisign(std::string_view public_key_base64, std::string_view signature_base64,
                             std::span<const uint8_t> data);

}  // namespace ovrix
