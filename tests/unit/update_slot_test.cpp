// The pending_update slot: a check that finds the release whose package
// waits there offers that package again instead of downloading it anew.
#include <gtest/gtest.h>

#include <vector>

#include "src/update.h"

namespace ovrix {
namespace {

ReleaseInfo release(std::string version, std::string url, std::string signature, std::string notes) {
  ReleaseInfo r;
  r.version = std::move(version);
  r.url = std::move(url);
  r.signature = std::move(signature);
  r.notes = notes;
  r.answer = {{"version", r.version}, {"notes", notes}};
  return r;
}

TEST(PendingUpdateSlot, RenewsOnlyTheSamePackageAndKeepsItsBytes) {
  const std::vector<uint8_t> bytes{'!', '<', 'a', 'r', 'c', 'h', '>'};
  const ReleaseInfo held = release("2.0.0", "https://u.example/a.deb", "c2ln", "first");
  struct Case {
    const char* what;
    ReleaseInfo found;
    bool renewed;
  };
  const Case cases[] = {
      {"the same package, a newer answer", release("2.0.0", "https://u.example/a.deb", "c2ln", "again"), true},
      {"another version", release("2.0.1", "https://u.example/a.deb", "c2ln", "again"), false},
      {"another address", release("2.0.0", "https://u.example/b.deb", "c2ln", "again"), false},
      {"signed anew", release("2.0.0", "https://u.example/a.deb", "c2lnMg==", "again"), false},
  };
  for (const auto& c : cases) {
    PendingUpdateSlot slot;
    slot.pending = PendingUpdate{held, bytes};
    EXPECT_EQ(slot.renew(c.found), c.renewed) << c.what;
    ASSERT_TRUE(slot.pending) << c.what;
    EXPECT_EQ(slot.pending->package, bytes) << c.what;
    // Renewed: the newer answer (its notes, whether it forces) goes with the package.
    EXPECT_EQ(slot.pending->release.notes, c.renewed ? "again" : "first") << c.what;
    EXPECT_EQ(slot.pending->release.answer["notes"], c.renewed ? "again" : "first") << c.what;
  }
  // An empty slot (nothing downloaded yet, or taken by an install) renews nothing.
  PendingUpdateSlot empty;
  EXPECT_FALSE(empty.renew(held));
  EXPECT_FALSE(empty.pending);
}

}  // namespace
}  // namespace ovrix
