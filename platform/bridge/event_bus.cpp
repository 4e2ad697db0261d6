/*
 * Keeps the native listeners and one page sink behind a single mutex and delivers payloads to them
 * on the thread that emits. Both emit paths copy what they need under the lock and call it after
 * release. A name is checked before anything is stored or sent, so a bad one changes nothing.
 */
#include "platform/bridge/event_bus.h"

#include <glib.h>

#include <memory>

namespace ovrix {

bool EventBus::valid_name(std::string_view name) {
  if (name.empty()) return false;
  // Must come before the walk below: g_utf8_get_char and g_utf8_next_char are only defined on
  // valid UTF-8, and a truncated last character could carry p past end.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  const char* p = name.data();
  const char* end = p + name.size();
  while (p < end) {
    gunichar c = g_utf8_get_char(p);
    if (!(g_unichar_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    p = g_utf8_next_char(p);
  }
  return true;
}

Result<uint64_t> EventBus::listen(std::string_view name, Listener listener) {
  if (!valid_name(name)) return Error{"invalid event name: " + std::string(name)};
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  // Shared, so an emit that has already copied its targets can still run this listener after
  // unlisten has removed the entry.
  listeners_.push_back({id, std::string(name), std::make_shared<Listener>(std::move(listener))});
  return id;
}

void EventBus::unlisten(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

Result<void> EventBus::emit(std::string_view name, std::string payload) {
  if (!valid_name(name)) return Error{"invalid event name: " + std::string(name)};
  std::vector<std::shared_ptr<Listener>> targets;
  PageSink sink;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : listeners_)
      if (e.name == name) targets.push_back(e.listener);
    sink = page_sink_;
  }
  // Listeners run without the lock held, so a listener may listen or emit.
  for (const auto& l : targets) (*l)(payload);
  if (sink) sink({}, std::string(name), payload);
  return Ok();
}

Result<void> EventBus::emit_to(std::string_view target, std::string_view name, std::string payload) {
  if (!valid_name(name)) return Error{"invalid event name: " + std::string(name)};
  PageSink sink;
  {
    std::lock_guard lock(mutex_);
    sink = page_sink_;
  }
  // Native listeners are not called here, and without a sink the event is dropped while the call
  // still succeeds.
  if (sink) sink(std::string(target), std::string(name), payload);
  return Ok();
}

void EventBus::set_page_sink(PageSink sink) {
  std::lock_guard lock(mutex_);
  page_sink_ = std::move(sink);
}

}  // namespace ovrix
