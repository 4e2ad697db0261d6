/*
 * Keeps a JSON object of members in memory and writes it to one file a set delay after the latest
 * change. The constructor or the store's own thread loads the file, and operations on the members
 * wait for that first load. A change sets due_ under mutex_ and wakes the thread, which calls
 * save(). save() takes its snapshot under mutex_ but writes with only write_mutex_ held, so
 * readers do not wait for the disk. Where both locks are needed, write_mutex_ comes first.
 */
#include "platform/kv_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "platform/gobject_ptr.h"

namespace ovrix {

std::string serialize_store(const nlohmann::json& members) {
  if (!members.is_object() || members.empty()) return "{}";
  // The replace handler puts U+FFFD where a string is not valid UTF-8; the default one would
  // throw, and on the autosave thread nothing catches that.
  return members.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// The members of a store's text; nothing when it is not a JSON object.
std::optional<nlohmann::json> parse_members(const std::string& text) {
  // The false turns exceptions off: text that does not parse comes back as a discarded value.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

}  // namespace

nlohmann::json parse_store(const std::string& text) { return parse_members(text).value_or(nlohmann::json::object()); }

Result<void> write_file_atomically(const std::string& path, const std::string& text, const ReplaceOptions& options) {
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(dir.get(), 0755) != 0)
    return Error{std::string("cannot create ") + dir.get() + ": " + std::strerror(errno)};
  GCharPtr base(g_path_get_basename(path.c_str()));
  // Opened for reading rather than with O_PATH, so that replace_file_at() can flush the directory
  // after its rename.
  UniqueFd dirfd(::open(dir.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirfd) return Error{std::string("cannot open ") + dir.get() + ": " + std::strerror(errno)};
  return replace_file_at(dirfd.get(), base.get(), text, options);
}

namespace {

// A relative value in the variable is ignored. With XDG_CONFIG_HOME unset and HOME=/home/u, the
// identifier "app" gives "/home/u/.config/app".
Result<std::string> user_dir(const char* var, const char* fallback, const std::string& identifier) {
  const char* xdg = g_getenv(var);
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + identifier;
  const char* home = g_getenv("HOME");
  if (!home || !*home) home = g_get_home_dir();
  if (!home || home[0] != '/') return Error{"no home directory"};
  return std::string(home) + "/" + fallback + "/" + identifier;
}

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // Inserting an empty buffer sets failbit on ss, not on in, so an empty file still gives an empty
  // string.
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// What a store finds in its file: the members, and whether a file is there
// that could not be used (unreadable, not JSON, not an object). Such a file
// is kept as "<name>.bad" before the first write replaces it.
struct FileContents {
  nlohmann::json members = nlohmann::json::object();
  bool unusable = false;
};

FileContents read_store_file(const std::string& path) {
  FileContents c;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return c;  // none yet
  auto text = read_text(path);
  if (!text) {
    c.unusable = true;
    return c;
  }
  if (auto members = parse_members(*text))
    c.members = std::move(*members);
  else
    c.unusable = !text->empty();
  // An empty file does not parse either, but it holds nothing worth keeping and so does not count
  // as unusable.
  return c;
}

std::string base_name(const std::string& path) {
  GCharPtr base(g_path_get_basename(path.c_str()));
  return base.get();
}

}  // namespace

Result<std::string> app_data_dir(const std::string& identifier) {
  return user_dir("XDG_DATA_HOME", ".local/share", identifier);
}

Result<std::string> app_config_dir(const std::string& identifier) {
  return user_dir("XDG_CONFIG_HOME", ".config", identifier);
}

KvStore::KvStore(std::string path, std::chrono::milliseconds autosave_delay)
    : path_(std::move(path)), delay_(autosave_delay) {
  // A file of a sane size is read at once; a larger one (or anything but a
  // plain file) on the store's own thread, so that whoever opens it (often the GUI thread) does not wait;
  // the first use of the members waits for it instead.
  struct stat st;
  bool large = ::stat(path_.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > kInlineReadLimit);
  // Loading here, before the thread starts, makes ready() true for the thread, so the file is not
  // loaded twice.
  if (!large) load();
  autosave_ = std::thread([this] {
    if (!ready()) load();
    autosave_loop();
  });
}

// Clears leftovers of interrupted writes, then reads the file without the lock; mutex_ is held
// only to hand the result over, so ready() does not wait for the disk.
void KvStore::load() {
  GCharPtr dir(g_path_get_dirname(path_.c_str()));
  remove_stale_temporaries(dir.get(), base_name(path_));
  FileContents c = read_store_file(path_);
  {
    std::lock_guard lock(mutex_);
    members_ = std::move(c.members);
    keep_unusable_ = c.unusable;
    loaded_ = true;
  }
  loaded_cv_.notify_all();
}

bool KvStore::ready() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

// The lock must hold mutex_. It is released during the wait and held again on return, so the
// caller can use the members at once.
void KvStore::wait_loaded(std::unique_lock<std::mutex>& lock) const {
  loaded_cv_.wait(lock, [this] { return loaded_; });
}

KvStore::~KvStore() {
  {
    std::lock_guard lock(mutex_);
    // Set under mutex_, so the loop cannot miss it between testing the flag and starting to wait.
    stopping_ = true;
  }
  changed_.notify_all();
  autosave_.join();
}

std::optional<nlohmann::json> KvStore::get(const std::string& key) const {
  std::unique_lock lock(mutex_);
  wait_loaded(lock);
  auto it = members_.find(key);
  if (it == members_.end()) return std::nullopt;
  // The copy is made while the lock is held. A stored null comes back as a JSON null, unlike the
  // nullopt of an absent key.
  return *it;
}

void KvStore::set(const std::string& key, nlohmann::json value) {
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
    members_[key] = std::move(value);
  }
  // schedule() locks mutex_ itself and std::mutex is not recursive, so the lock above has to be
  // released first.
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
  // Because the key is a string, the braces make a two-element array, not an object: {"a": 1}
  // becomes [["a", 1]].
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
    // Without this wait, a first load still running could finish later and put its older contents
    // over the reread ones.
    wait_loaded(lock);
  }
  FileContents c = read_store_file(path_);
  std::lock_guard lock(mutex_);
  members_ = std::move(c.members);
  keep_unusable_ = c.unusable;
  return Ok();
}

Result<void> KvStore::save() {
  // One writer at a time, so an older snapshot never replaces a newer one.
  std::lock_guard writing(write_mutex_);
  std::string text;
  ReplaceOptions options;
  {
    std::unique_lock lock(mutex_);
    wait_loaded(lock);
    text = serialize_store(members_);
    // The snapshot covers every change so far, so the pending write is dropped; a change made
    // during the write sets due_ again and gets its own.
    due_.reset();
    ++writes_;
    // A file that could not be read is not lost to the first write over it.
    if (keep_unusable_) options.keep_old_as = base_name(path_) + ".bad";
  }
  auto written = write_file_atomically(path_, text, options);
  if (written && !options.keep_old_as.empty()) {
    std::lock_guard lock(mutex_);
    // Cleared only after a successful write, so a failed one leaves the next save to keep the
    // unusable file.
    keep_unusable_ = false;
  }
  return written;
}

int KvStore::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void KvStore::schedule() {
  {
    std::lock_guard lock(mutex_);
    // Each change moves the deadline. With a delay of 100 ms, changes at 0, 60 and 120 ms lead to
    // one write at about 220 ms.
    due_ = std::chrono::steady_clock::now() + delay_;
  }
  changed_.notify_all();
}

void KvStore::autosave_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!due_) {
      changed_.wait(lock);
      continue;
    }
    // A copy, because due_ can be moved or reset by other threads while the wait has released the
    // lock.
    auto when = *due_;
    // A wake-up before the deadline goes round the loop to read due_ afresh. After a timeout due_
    // is tested again, since a change or a save() may have got the lock first.
    if (changed_.wait_until(lock, when) == std::cv_status::timeout && due_ &&
        *due_ <= std::chrono::steady_clock::now()) {
      lock.unlock();
      (void)save();  // a failed automatic write is ignored; the members stay in memory
      lock.lock();
    }
  }
}

std::shared_ptr<KvStore> KvStores::open(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto& slot = stores_[path];
  // Built while the lock is held, so simultaneous opens of one path share a store. The map keeps
  // its own reference, so the store outlives its callers' pointers.
  if (!slot) slot = std::make_shared<KvStore>(path, kAutosaveDelay);
  return slot;
}

std::shared_ptr<KvStore> KvStores::find(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = stores_.find(path);
  return it == stores_.end() ? nullptr : it->second;
}

}  // namespace ovrix
