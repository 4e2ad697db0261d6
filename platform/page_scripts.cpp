/*
 * Returns an empty list: no page scripts are supplied here.
 */
#include "capabilities/app_config.h"

namespace ovrix {

std::vector<PageScript> shell_page_scripts() { return {}; }

}  // namespace ovrix
