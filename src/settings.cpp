#include "src/settings.h"

namespace ovrix {

Result<std::shared_ptr<KvStore>> settings_store(const App& app) {
  auto dir = app_data_dir(app.context().config.identifier);
  if (!dir) return dir.error();
  auto stores = app.state().get<KvStores>();
  if (!stores) {
    app.state().manage(std::make_shared<KvStores>());
    stores = app.state().get<KvStores>();
  }
  return stores->open(*dir + "/" + kSettingsFile);
}

}  // namespace ovrix
