/*
 * Finds a built-in file for a request path, unpacks it and names its content type. lookup_asset
 * tries several spellings of the path, each through find, which computes the one slot the path
 * could occupy. The hash has to agree with the one the table was generated with, or files present
 * in it are not found.
 */
#include "platform/window/embedded_assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace ovrix {

uint64_t asset_hash(std::string_view key, uint64_t seed) {
  uint64_t h = 0xcbf29ce484222325ull ^ seed;
  // Taken as unsigned, so bytes above 127 hash alike whether plain char is signed or not.
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Final avalanche so that both halves of the hash are well mixed.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

const EmbeddedFile* EmbeddedAssets::find(std::string_view path) const {
  if (slots.empty() || displacements.empty()) return nullptr;
  uint64_t h = asset_hash(path, seed);
  // Displacements come in pairs: six entries make three buckets, and bucket 2 uses entries 4 and
  // 5.
  size_t buckets = displacements.size() / 2;
  size_t b = static_cast<size_t>(h % buckets);
  const EmbeddedFile& f = slots[asset_slot(h, displacements[2 * b], displacements[2 * b + 1], slots.size())];
  // An unknown path also lands on some slot, so only this comparison tells a hit from a miss.
  return f.path == path ? &f : nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.plain_size, '\0');
  size_t out_size = out.size();
  auto rc = BrotliDecoderDecompress(file.size, file.data, &out_size, reinterpret_cast<uint8_t*>(out.data()));
  // Output longer than plain_size makes the decoder fail for lack of room; shorter output is
  // caught by the size check.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.plain_size) return std::nullopt;
  return out;
}

const EmbeddedFile* lookup_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  std::string key(request_path);
  if (!key.empty() && key.front() == '/') key.erase(0, 1);
  if (key.empty()) key = "index.html";
  // Table paths begin with '/', so it is put back. "/help" tries "/help", "/help.html",
  // "/help/index.html" and then "/index.html".
  const std::array<std::string, 4> candidates = {"/" + key, "/" + key + ".html", "/" + key + "/index.html",
                                                 "/index.html"};
  for (const auto& c : candidates)
    if (const EmbeddedFile* f = assets.find(c)) return f;
  return nullptr;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},       {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},        {".ttf", "font/ttf"},
      {".mp3", "audio/mpeg"},        {".wav", "audio/wav"},         {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  };
  // The match is case-sensitive: "/a.png" is "image/png", while "/a.PNG" falls through to the
  // generic type.
  for (const auto& [ext, type] : kTypes)
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
  return "application/octet-stream";
}

}  // namespace ovrix
