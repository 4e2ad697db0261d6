// The key-value store service: the page opens JSON files by a name relative
// to the application data directory and works on the one shared instance per
// file that the shell uses too (KvStores in the state registry).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/result.h"
#include "platform/core/service.h"
#include "platform/store/file_io.h"

namespace ovrix {

// The file of a store name: the name is relative and stays inside the
// program's folder `identifier` of the user's data directory `data_root`
// ("." and empty parts are dropped, ".." is refused), so "./settings.json"
// and "settings.json" are the same file and instance.
Result<UserFile> store_file(const std::string& data_root, const std::string& identifier, std::string_view name);

class KvStoreService : public Service {
 public:
  const char* name() const override { return "store"; }
  // Registers the shared KvStores and the page's operations.
  Result<void> start(App& app) override;
};

}  // namespace ovrix
