// The URL opener: opens an address in the user's default application for its
// scheme. The page's calls are limited by their command scope (http and https
// only); its link-click page script sends new-window link clicks here.
#pragma once

#include "platform/core/service.h"

namespace ovrix {

class UrlOpenerService : public Service {
 public:
  const char* name() const override { return "opener"; }
  Result<void> start(App& app) override;
};

}  // namespace ovrix
