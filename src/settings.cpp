/*
 * Opens the settings file through the KvStores held in the app state, adding one when there is
 * none.
 */
#include "src/settings.h"

namespace ovrix {

Result<std::shared_ptr<KvStore>> settings_store(const App& app) {
  auto root = user_data_dir();
  if (!root) return root.error();
  auto stores = app.state().get<KvStores>();
  if (!stores) {
    app.state().manage(std::make_shared<KvStores>());
    // Read back, so that the instance the app state holds is used.
    stores = app.state().get<KvStores>();
  }
  return stores->open(UserFile{*root, app.context().config.identifier + "/" + kSettingsFile});
}

}  // namespace ovrix
