// The web console's files, compiled into the executable as brotli bytes in a
// perfect-hash table (generated at build time by tools/embed_assets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ovrix {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-XXXXXXXX.js"
  const uint8_t* data;    // brotli-compressed bytes
  size_t size;            // compressed size
  size_t plain_size;
};

struct EmbeddedAssets {
  uint64_t seed;
  std::span<const uint32_t> displacements;          // two per bucket
  std::span<const EmbeddedFile> slots;              // one per file
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" of every ".js" file

  // One hash and one comparison; nullptr when the path is not in the table.
  const EmbeddedFile* find(std::string_view path) const;
};

// The hash shared by the generator and the look-up (FNV-1a 64 with a seed).
uint64_t asset_hash(std::string_view key, uint64_t seed);
// Slot of a key whose bucket has the displacement pair (d0, d1).
inline size_t asset_slot(uint64_t h, uint32_t d0, uint32_t d1, size_t n) {
  uint64_t h1 = h & 0xffffffffu;
  uint64_t h2 = (h >> 32) | 1u;
  return static_cast<size_t>((h1 + d0 * h2 + d1) % n);
}

// Decompresses a file; nullopt when the bytes are not valid brotli.
std::optional<std::string> decompress(const EmbeddedFile& file);

// The key of the request path: one leading '/' removed, empty -> "index.html".
// Then tried in order: key, key + ".html", key + "/index.html", "index.html".
const EmbeddedFile* lookup_asset(const EmbeddedAssets& assets, std::string_view request_path);

// "text/html", "text/javascript", "text/css", … by extension.
std::string_view content_type_for(std::string_view path);

}  // namespace ovrix
