// JSON key-value files: one shared instance per file path for the whole run,
// read once when the instance is created, written back a short delay after
// the last change (or at once on save).
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/result.h"
#include "platform/store/file_io.h"

namespace ovrix {

// The file format: "{}" when empty, else one member per line indented by two
// spaces, no line break after the closing brace.
std::string serialize_store(const nlohmann::json& members);
// The members of a JSON object text; an empty object for anything else.
nlohmann::json parse_store(const std::string& text);

// Writes `text` to `file` through a temporary file in the same directory,
// flushed to disk and renamed over the old file (keeping its permission
// bits; see replace_file_at), the directory flushed after; creates missing
// directories. Below the file's root no link is followed: a folder or a file
// of the program's that is a link is an error, and its target is untouched.
Result<void> write_file_atomically(const UserFile& file, const std::string& text, ReplaceOptions options = {});

// A JSON object file the program reads back (a store's, the window state) as
// read_file_limited and parse_bounded_json take it: its members, none for a
// missing file; `unusable` when a file is there that cannot be used (cannot
// be read, is not a plain file, is larger than `max_bytes`, is not JSON,
// nests more than kMaxJsonDepth levels or is not an object; an empty file is
// none), whose members are none either.
struct JsonObjectFile {
  nlohmann::json members = nlohmann::json::object();
  bool unusable = false;
};
JsonObjectFile read_json_object_file(const std::string& path, size_t max_bytes);

// The options of the write over an unusable file: it is kept aside as
// "<name>.bad", the ones kept before moving on to "<name>.bad.1" …,
// KvStore::kKeptUnusableFiles in all.
ReplaceOptions keep_unusable_aside(const UserFile& file);

// The user's data directory: $XDG_DATA_HOME when set and absolute, else
// $HOME/.local/share. An error when neither gives a path.
Result<std::string> user_data_dir();
// The same for configuration: $XDG_CONFIG_HOME, else $HOME/.config.
Result<std::string> user_config_dir();
// The user's data directory + identifier.
Result<std::string> app_data_dir(const std::string& identifier);
// The user's configuration directory + identifier.
Result<std::string> app_config_dir(const std::string& identifier);

class KvStore;

// The one thread that writes every store's file its delay after the store's
// last change, however many stores are open.
class StoreWriter {
 public:
  StoreWriter();
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // The store is to be written at `due` (replacing an earlier time of its own).
  void schedule(KvStore* store, std::chrono::steady_clock::time_point due);
  // Its pending write is not needed (it was just written).
  void cancel(KvStore* store);
  // The store goes: its pending write is dropped and a write in progress is
  // waited for.
  void forget(KvStore* store);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<KvStore*, std::chrono::steady_clock::time_point> due_;
  KvStore* writing_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

class KvStore {
 public:
  // Files up to this size are read when the instance is created; larger ones
  // on the background worker (background.h).
  static constexpr off_t kInlineReadLimit = 1024 * 1024;
  // A larger file is not read at all: it is unusable.
  static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;
  // Unusable files kept aside: "<name>.bad" (the newest), "<name>.bad.1" …
  static constexpr int kKeptUnusableFiles = 5;

  // Reads the file once; a missing or unusable file gives an empty store. A
  // file is unusable when it cannot be read, is not a plain file (never read:
  // nothing waits for a pipe), is larger than kMaxFileSize, or is not a JSON
  // object nested at most kMaxJsonDepth levels deep (bounded_json.h). It is
  // kept as "<name>.bad" before the first write over it; files kept before
  // move on to "<name>.bad.1" and so on, kKeptUnusableFiles in all.
  // Temporary files of an interrupted write are removed. The delayed writes
  // go through `writer` (shared by the stores of a program; without one the
  // store has a writer of its own).
  KvStore(UserFile file, std::chrono::milliseconds autosave_delay, std::shared_ptr<StoreWriter> writer = nullptr);
  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  const std::string& path() const { return path_; }

  std::optional<nlohmann::json> get(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value);
  bool has(const std::string& key) const;
  bool remove(const std::string& key);
  void clear();
  void reset();  // no defaults: the same as clear
  std::vector<std::string> keys() const;
  std::vector<nlohmann::json> values() const;
  nlohmann::json entries() const;  // [[key, value], …]
  size_t length() const;
  Result<void> reload();  // reads the file again, replacing the members
  Result<void> save();    // writes at once

  // The number of writes so far (for tests of the delayed write).
  int writes() const;
  // True once the file has been read; until then every use of the members
  // waits for it.
  bool ready() const;

 private:
  void load();
  void wait_loaded(std::unique_lock<std::mutex>& lock) const;
  void schedule();

  const UserFile file_;
  const std::string path_;
  const std::chrono::milliseconds delay_;
  mutable std::mutex mutex_;
  nlohmann::json members_ = nlohmann::json::object();
  bool loaded_ = false;
  bool keep_unusable_ = false;
  mutable std::condition_variable loaded_cv_;
  int writes_ = 0;
  std::mutex write_mutex_;
  std::shared_ptr<StoreWriter> writer_;
};

// The shared instances, one per path. Registered once in the state registry.
class KvStores {
 public:
  static constexpr std::chrono::milliseconds kAutosaveDelay{100};
  std::shared_ptr<KvStore> open(const UserFile& file);
  // The instance when it is already open, else null.
  std::shared_ptr<KvStore> find(const std::string& path);

 private:
  std::mutex mutex_;
  std::shared_ptr<StoreWriter> writer_ = std::make_shared<StoreWriter>();
  std::map<std::string, std::shared_ptr<KvStore>> stores_;
};

}  // namespace ovrix
