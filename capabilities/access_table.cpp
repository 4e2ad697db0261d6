#include "capabilities/access_table.h"

namespace ovrix {

AccessTable main_capability() {
  AccessTable table;
  return table;
}

}  // namespace ovrix
