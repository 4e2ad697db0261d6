// Build-time generator: turns a directory of web files into a C++ source file
// holding an EmbeddedAssets table (brotli bytes, perfect hash, script hashes).
//
//   embed_assets <input-dir> <output.cpp> <function-name>
//
// The generated file defines `const ovrix::EmbeddedAssets& <function-name>()`.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/embedded_assets.h"

namespace fs = std::filesystem;

namespace {

struct Input {
  std::string path;  // "/index.html"
  std::string plain;
  std::string packed;
  uint64_t hash = 0;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string brotli(const std::string& plain) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "brotli compression failed\n";
    std::exit(1);
  }
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& data) {
  GChecksum* c = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(c, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
  guint8 digest[32];
  gsize len = sizeof digest;
  g_checksum_get_digest(c, digest, &len);
  g_checksum_free(c);
  gchar* b64 = g_base64_encode(digest, len);
  std::string out = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return out;
}

// Hash-and-displace: every bucket gets a pair (d0, d1) that sends its keys to
// free slots. Returns false when no pair fits for some bucket.
bool build_table(std::vector<Input>& files, uint64_t seed, std::vector<uint32_t>& disp, std::vector<int>& slot_of) {
  const size_t n = files.size();
  const size_t buckets = std::max<size_t>(1, (n + 4) / 5);
  std::vector<std::vector<size_t>> members(buckets);
  for (size_t i = 0; i < n; ++i) {
    files[i].hash = ovrix::asset_hash(files[i].path, seed);
    members[files[i].hash % buckets].push_back(i);
  }
  std::vector<size_t> order(buckets);
  for (size_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return members[a].size() > members[b].size(); });
  disp.assign(2 * buckets, 0);
  slot_of.assign(n, -1);
  std::vector<bool> taken(n, false);
  for (size_t b : order) {
    if (members[b].empty()) continue;
    bool placed = false;
    for (uint32_t d0 = 0; d0 < n && !placed; ++d0) {
      for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        std::vector<size_t> slots;
        bool ok = true;
        for (size_t i : members[b]) {
          size_t s = ovrix::asset_slot(files[i].hash, d0, d1, n);
          if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            ok = false;
            break;
          }
          slots.push_back(s);
        }
        if (!ok) continue;
        for (size_t k = 0; k < slots.size(); ++k) {
          taken[slots[k]] = true;
          slot_of[members[b][k]] = static_cast<int>(slots[k]);
        }
        disp[2 * b] = d0;
        disp[2 * b + 1] = d1;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

void write_bytes(std::ostream& out, const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  out << "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i && i % 40 == 0) out << "\"\n\"";
    auto c = static_cast<unsigned char>(bytes[i]);
    out << "\\x" << hex[c >> 4] << hex[c & 15];
  }
  out << "\"";
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_assets <input-dir> <output.cpp> <function-name>\n";
    return 2;
  }
  const fs::path root = argv[1];
  if (!fs::is_directory(root)) {
    std::cerr << "embed_assets: not a directory: " << root << "\n";
    return 1;
  }
  std::vector<Input> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    Input in;
    in.path = "/" + fs::relative(entry.path(), root).generic_string();
    in.plain = read_file(entry.path());
    files.push_back(std::move(in));
  }
  std::sort(files.begin(), files.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  if (files.empty()) {
    std::cerr << "embed_assets: no files in " << root << "\n";
    return 1;
  }
  for (auto& f : files) f.packed = brotli(f.plain);

  std::vector<uint32_t> disp;
  std::vector<int> slot_of;
  uint64_t seed = 0;
  while (!build_table(files, seed, disp, slot_of)) ++seed;

  std::vector<std::string> hashes;
  for (const auto& f : files)
    if (f.path.size() > 3 && f.path.compare(f.path.size() - 3, 3, ".js") == 0) hashes.push_back(sha256_source(f.plain));

  std::ostringstream out;
  out << "// Generated by tools/embed_assets from " << root.filename().string() << ". Do not edit.\n"
      << "#include \"platform/window/embedded_assets.h\"\n\nnamespace {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    out << "const char kFile" << i << "[] =\n";
    write_bytes(out, files[i].packed);
    out << ";\n";
  }
  std::vector<size_t> by_slot(files.size());
  for (size_t i = 0; i < files.size(); ++i) by_slot[static_cast<size_t>(slot_of[i])] = i;
  out << "const ovrix::EmbeddedFile kSlots[] = {\n";
  for (size_t s = 0; s < files.size(); ++s) {
    size_t i = by_slot[s];
    out << "  {" << cpp_string(files[i].path) << ", reinterpret_cast<const uint8_t*>(kFile" << i << "), "
        << files[i].packed.size() << ", " << files[i].plain.size() << "},\n";
  }
  out << "};\nconst uint32_t kDisplacements[] = {";
  for (size_t i = 0; i < disp.size(); ++i) out << (i ? ", " : "") << disp[i];
  out << "};\nconst std::string_view kScriptHashes[] = {\n";
  for (const auto& h : hashes) out << "  " << cpp_string(h) << ",\n";
  if (hashes.empty()) out << "  \"\",\n";
  out << "};\n}  // namespace\n\n"
      << "const ovrix::EmbeddedAssets& " << argv[3] << "() {\n"
      << "  static const ovrix::EmbeddedAssets assets{" << seed << "ull, kDisplacements, kSlots, "
      << "std::span<const std::string_view>(kScriptHashes, " << hashes.size() << ")};\n"
      << "  return assets;\n}\n";

  std::ofstream(argv[2], std::ios::binary) << out.str();
  return 0;
}
