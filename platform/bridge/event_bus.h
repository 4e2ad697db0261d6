// Named events whose payloads travel as JSON text between native code and the
// page. Native listeners hear events from any source and receive the JSON text
// unchanged; events for the page are handed to the page sink, which the shell
// connects to the web view of the addressed window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace ovrix {

class EventBus {
 public:
  using Listener = std::function<void(const std::string& payload)>;
  // (target window label or empty for every window, event name, payload JSON)
  using PageSink = std::function<void(const std::string& target, const std::string& name, const std::string& payload)>;

  // Letters and digits (non-ASCII ones as well), '-', '/', ':' and '_'; not empty.
  static bool valid_name(std::string_view name);

  // Listens to the event from any source. Fails for an invalid name.
  Result<uint64_t> listen(std::string_view name, Listener listener);
  void unlisten(uint64_t id);

  // To every native listener and every page. `payload` is JSON text ("null" when none).
  Result<void> emit(std::string_view name, std::string payload);
  // To the page of the window `target` only.
  Result<void> emit_to(std::string_view target, std::string_view name, std::string payload);

  void set_page_sink(PageSink sink);

 private:
  struct Entry {
    uint64_t id;
    std::string name;
    std::shared_ptr<Listener> listener;
  };
  std::mutex mutex_;
  std::vector<Entry> listeners_;
  uint64_t next_id_ = 1;
  PageSink page_sink_;
};

}  // namespace ovrix
