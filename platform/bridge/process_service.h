// The process service: registered so that the services start as the program
// lists them; the access table grants the page none of its operations and the
// shell never calls it, so it offers nothing.
#pragma once

#include "platform/core/service.h"

namespace ovrix {

class ProcessService : public Service {
 public:
  const char* name() const override { return "process"; }
};

}  // namespace ovrix
