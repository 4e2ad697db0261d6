#include "src/setup.h"

namespace ovrix {

void register_services(ShellBuilder& builder) { (void)builder; }

Result<void> setup_app(App& app) {
  (void)app;
  return Ok();
}

}  // namespace ovrix
