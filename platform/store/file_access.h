// The file service. The page writes files (a download it saves) only below
// the directories of its command scope; the path is checked after "." and
// ".." and every symbolic link of its existing part are resolved (another
// user's link in a shared sticky directory is refused), and the file that is
// written is the resolved one: its folder is opened right after the check
// without following links, the file is replaced inside that folder, and a
// link at the file's name by then is refused. The other granted operations are
// not offered: nothing in the program calls them, and without a scope of
// their own they could reach no path anyway.
#pragma once

#include "platform/core/service.h"

namespace ovrix {

class FileService : public Service {
 public:
  const char* name() const override { return "fs"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
