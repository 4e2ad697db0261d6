// The file service. The page writes files (a download it saves) only below
// the directories of its command scope; the path is checked after "." and
// ".." and every symbolic link of its existing part are resolved, and the
// file that is written is the resolved one. The other granted operations are
// not offered: nothing in the program calls them, and without a scope of
// their own they could reach no path anyway.
#pragma once

#include "platform/service.h"

namespace ovrix {

class FileService : public Service {
 public:
  const char* name() const override { return "fs"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
