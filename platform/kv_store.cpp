#include "platform/kv_store.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "platform/gobject_ptr.h"

namespace ovrix {

std::string serialize_store(const nlohmann::json& members) {
  if (!members.is_object() || members.empty()) return "{}";
  return members.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json parse_store(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nlohmann::json::object();
  return j;
}

Result<void> write_file_atomically(const std::string& path, const std::string& text) {
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(dir.get(), 0755) != 0)
    return Error{std::string("cannot create ") + dir.get() + ": " + std::strerror(errno)};
  GCharPtr base(g_path_get_basename(path.c_str()));
  std::string tmpl = std::string(dir.get()) + "/." + base.get() + ".XXXXXX";
  int fd = g_mkstemp_full(tmpl.data(), O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return Error{"cannot create a temporary file in " + std::string(dir.get()) + ": " + std::strerror(errno)};
  if (!write_all(fd, text.data(), text.size())) {
    int e = errno;
    ::close(fd);
    g_unlink(tmpl.c_str());
    return Error{"cannot write " + path + ": " + std::strerror(e)};
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    g_unlink(tmpl.c_str());
    return Error{"cannot write " + path + ": " + std::strerror(e)};
  }
  if (g_rename(tmpl.c_str(), path.c_str()) != 0) {
    int e = errno;
    g_unlink(tmpl.c_str());
    return Error{"cannot replace " + path + ": " + std::strerror(e)};
  }
  return Ok();
}

namespace {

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
  ss << in.rdbuf();
  return ss.str();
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
  if (auto text = read_text(path_)) members_ = parse_store(*text);
  autosave_ = std::thread([this] { autosave_loop(); });
}

KvStore::~KvStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  autosave_.join();
}

std::optional<nlohmann::json> KvStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = members_.find(key);
  if (it == members_.end()) return std::nullopt;
  return *it;
}

void KvStore::set(const std::string& key, nlohmann::json value) {
  {
    std::lock_guard lock(mutex_);
    members_[key] = std::move(value);
  }
  schedule();
}

bool KvStore::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return members_.contains(key);
}

bool KvStore::remove(const std::string& key) {
  bool removed;
  {
    std::lock_guard lock(mutex_);
    removed = members_.erase(key) > 0;
  }
  if (removed) schedule();
  return removed;
}

void KvStore::clear() {
  {
    std::lock_guard lock(mutex_);
    members_ = nlohmann::json::object();
  }
  schedule();
}

void KvStore::reset() { clear(); }

std::vector<std::string> KvStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto it = members_.begin(); it != members_.end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<nlohmann::json> KvStore::values() const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> out;
  for (const auto& v : members_) out.push_back(v);
  return out;
}

nlohmann::json KvStore::entries() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (auto it = members_.begin(); it != members_.end(); ++it) out.push_back({it.key(), it.value()});
  return out;
}

size_t KvStore::length() const {
  std::lock_guard lock(mutex_);
  return members_.size();
}

Result<void> KvStore::reload() {
  auto text = read_text(path_);
  std::lock_guard lock(mutex_);
  members_ = text ? parse_store(*text) : nlohmann::json::object();
  return Ok();
}

Result<void> KvStore::save() {
  // One writer at a time, so an older snapshot never replaces a newer one.
  std::lock_guard writing(write_mutex_);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text = serialize_store(members_);
    due_.reset();
    ++writes_;
  }
  return write_file_atomically(path_, text);
}

int KvStore::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void KvStore::schedule() {
  {
    std::lock_guard lock(mutex_);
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
    auto when = *due_;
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
  if (!slot) slot = std::make_shared<KvStore>(path, kAutosaveDelay);
  return slot;
}

std::shared_ptr<KvStore> KvStores::find(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = stores_.find(path);
  return it == stores_.end() ? nullptr : it->second;
}

}  // namespace ovrix
