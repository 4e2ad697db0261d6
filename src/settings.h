// "settings.json", the settings file the shell shares with the web console.
#pragma once

#include <memory>

#include "platform/core/app.h"
#include "platform/core/result.h"
#include "platform/store/kv_store.h"

namespace ovrix {

inline constexpr const char* kSettingsFile = "settings.json";

// The shared store instance of "settings.json" in the application data
// directory; an error when the directory cannot be resolved.
Result<std::shared_ptr<KvStore>> settings_store(const App& app);

}  // namespace ovrix
