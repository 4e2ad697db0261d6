#include "platform/store/kv_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/background.h"
#include "platform/core/bounded_json.h"
#include "platform/core/gobject_ptr.h"
#include "platform/store/file_io.h"

namespace ovrix {

std::string serialize_store(const nlohmann::json& members) {
  if (!members.is_object() || members.empty()) return "{}";
  return members.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// The members of a store's text; nothing when it is not a JSON object, or is
// one nested deeper than a store's values may be.
std::optional<nlohmann::json> parse_members(const std::string& text) {
  auto j = parse_bounded_json(text);
  if (!j || !j->is_object()) return std::nullopt;
  return std::move(*j);
}

}  // namespace

nlohmann::json parse_store(const std::string& text) { return parse_members(text).value_or(nlohmann::json::object()); }

Result<void> write_file_atomically(const UserFile& file, const std::string& text, ReplaceOptions options) {
  auto folder = open_user_file_folder(file);
  if (!folder) return Error{"cannot write " + file.path() + ": " + folder.error().message};
  GCharPtr base(g_path_get_basename(file.relative.c_str()));
  options.refuse_link = true;
  return replace_file_at(folder->get(), base.get(), text, options);
}

namespace {

Result<std::string> user_dir(const char* var, const char* fallback) {
  const char* xdg = g_getenv(var);
  if (xdg && xdg[0] == '/') return std::string(xdg);
  const char* home = g_getenv("HOME");
  if (!home || !*home) home = g_get_home_dir();
  if (!home || home[0] != '/') return Error{"no home directory"};
  return std::string(home) + "/" + fallback;
}

std::string base_name(const std::string& path) {
  GCharPtr base(g_path_get_basename(path.c_str()));
  return base.get();
}

}  // namespace

JsonObjectFile read_json_object_file(const std::string& path, size_t max_bytes) {
  JsonObjectFile c;
  FileRead file = read_file_limited(path, max_bytes);
  if (!file.found) return c;  // none yet
  if (!file.refused.empty()) {
    c.unusable = true;
    return c;
  }
  if (auto members = parse_members(file.text))
    c.members = std::move(*members);
  else
    c.unusable = !file.text.empty();
  return c;
}

ReplaceOptions keep_unusable_aside(const UserFile& file) {
  ReplaceOptions options;
  options.keep_old_as = base_name(file.relative) + ".bad";
  options.keep_count = KvStore::kKeptUnusableFiles;
  return options;
}

Result<std::string> user_data_dir() { return user_dir("XDG_DATA_HOME", ".local/share"); }

Result<std::string> user_config_dir() { return user_dir("XDG_CONFIG_HOME", ".config"); }

Result<std::string> app_data_dir(const std::string& identifier) {
  auto root = user_data_dir();
  if (!root) return root;
  return *root + "/" + identifier;
}

Result<std::string> app_config_dir(const std::string& identifier) {
  auto root = user_config_dir();
  if (!root) return root;
  return *root + "/" + identifier;
}

StoreWriter::StoreWriter() : thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void StoreWriter::schedule(KvStore* store, std::chrono::steady_clock::time_point due) {
  {
    std::lock_guard lock(mutex_);
    due_[store] = due;
  }
  changed_.notify_all();
}

void StoreWriter::cancel(KvStore* store) {
  std::lock_guard lock(mutex_);
  due_.erase(store);
}

void StoreWriter::forget(KvStore* store) {
  std::unique_lock lock(mutex_);
  due_.erase(store);
  changed_.wait(lock, [&] { return writing_ != store; });
}

void StoreWriter::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      changed_.wait(lock);
      continue;
    }
    auto next =
        std::min_element(due_.begin(), due_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (next->second > std::chrono::steady_clock::now()) {
      changed_.wait_until(lock, next->second);
      continue;
    }
    KvStore* store = next->first;
    due_.erase(next);
    writing_ = store;
    lock.unlock();
    (void)store->save();  // a failed automatic write is ignored; the members stay in memory
    lock.lock();
    writing_ = nullptr;
    changed_.notify_all();
  }
}

KvStore::KvStore(UserFile file, std::chrono::milliseconds autosave_delay, std::shared_ptr<StoreWriter> writer)
    : file_(std::move(file)),
      path_(file_.path()),
      delay_(autosave_delay),
      writer_(writer ? std::move(writer) : std::make_shared<StoreWriter>()) {
  // A file of a sane size is read at once; a larger one on the background
  // worker, so that whoever opens it (often the GUI thread) does not wait;
  // the first use of the members waits for it instead. Anything but a plain
  // file is never read (see read_file_limited).
  struct stat st;
  bool large = ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kInlineReadLimit;
  if (large)
    run_in_background([this] { load(); });
  else
    load();
}

void KvStore::load() {
  GCharPtr dir(g_path_get_dirname(path_.c_str()));
  remove_stale_temporaries(dir.get(), base_name(path_));
  JsonObjectFile c = read_json_object_file(path_, kMaxFileSize);
  {
    std::lock_guard lock(mutex_);
    members_ = std::move(c.members);
    keep_unusable_ = c.unusable;
    loaded_ = true;
    // Under the lock: a store that goes may be waiting for this very read.
    loaded_cv_.notify_all();
  }
}

bool KvStore::ready() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

void KvStore::wait_loaded(std::unique_lock<std::mutex>& lock) const {
  loaded_cv_.wait(lock, [this] { return loaded_; });
}

KvStore::~KvStore() {
  writer_->forget(this);
  // A read still queued or running holds this store: it is waited for.
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
}

std::optional<nlohmann::json> KvStore::get(const std::string& key) const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  auto it = members_.find(key);
  if (it == members_.end()) return std::nullopt;
  return *it;
}

void KvStore::set(const std::string& key, nlohmann::json value) {
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
    members_[key] = std::move(value);
  }
  schedule();
}

bool KvStore::has(const std::string& key) const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  return members_.contains(key);
}

bool KvStore::remove(const std::string& key) {
  bool removed;
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
    removed = members_.erase(key) > 0;
  }
  if (removed) schedule();
  return removed;
}

void KvStore::clear() {
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
    members_ = nlohmann::json::object();
  }
  schedule();
}

void KvStore::reset() { clear(); }

std::vector<std::string> KvStore::keys() const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  std::vector<std::string> out;
  for (auto it = members_.begin(); it != members_.end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<nlohmann::json> KvStore::values() const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  std::vector<nlohmann::json> out;
  for (const auto& v : members_) out.push_back(v);
  return out;
}

nlohmann::json KvStore::entries() const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  nlohmann::json out = nlohmann::json::array();
  for (auto it = members_.begin(); it != members_.end(); ++it) out.push_back({it.key(), it.value()});
  return out;
}

size_t KvStore::length() const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  return members_.size();
}

Result<void> KvStore::reload() {
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
  }
  JsonObjectFile c = read_json_object_file(path_, kMaxFileSize);
  std::lock_guard lock(mutex_);
  members_ = std::move(c.members);
  keep_unusable_ = c.unusable;
  return Ok();
}

Result<void> KvStore::save() {
  // One writer at a time, so an older snapshot never replaces a newer one.
  std::lock_guard writing(write_mutex_);
  nlohmann::json members;
  ReplaceOptions options;
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
    // A copy is quick; the text is made after the lock is given back, so a
    // get (on the GUI thread, say) never waits for it.
    members = members_;
    // This write holds every change so far: no delayed one is needed.
    writer_->cancel(this);
    ++writes_;
    // A file that could not be read is not lost to the first write over it,
    // nor to a later damaged file's: a few are kept.
    if (keep_unusable_) options = keep_unusable_aside(file_);
  }
  auto written = write_file_atomically(file_, serialize_store(members), options);
  if (written && !options.keep_old_as.empty()) {
    std::lock_guard lock(mutex_);
    keep_unusable_ = false;
  }
  return written;
}

int KvStore::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void KvStore::schedule() { writer_->schedule(this, std::chrono::steady_clock::now() + delay_); }

std::shared_ptr<KvStore> KvStores::open(const UserFile& file) {
  std::lock_guard lock(mutex_);
  auto& slot = stores_[file.path()];
  if (!slot) slot = std::make_shared<KvStore>(file, kAutosaveDelay, writer_);
  return slot;
}

std::shared_ptr<KvStore> KvStores::find(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = stores_.find(path);
  return it == stores_.end() ? nullptr : it->second;
}

}  // namespace ovrix
