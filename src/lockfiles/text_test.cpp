#include "lockfiles/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "lockfiles/lockfiles.h"

namespace tovrik::lockfiles {
namespace {

// A context with no associated lockfile names it as an empty quoted path, and a boundary that concerns no single
// file as an empty quoted path too: every path is printed quoted, whatever it holds.
TEST(WriteLockfiles, EmptyPathsStayQuoted) {
  Report r;
  r.Status = "partial";
  Context missing;
  missing.Ecosystem = "npm";
  missing.ManifestPath = "web/package.json";
  missing.AssociationState = "missing";
  missing.Boundaries = {{"", "npm-lockfile-not-found", ""},
                        {"web/npm-shrinkwrap.json", "npm-v11-shrinkwrap-selection", ""}};
  r.Contexts = {missing};
  std::ostringstream out;
  ASSERT_FALSE(writeLockfiles(out, &r));
  EXPECT_EQ(out.str(),
            "Lockfile observations: partial\n"
            "Checks compare named declarations; resolved graphs and restore success are not verified.\n"
            "\"web/package.json\": npm, lockfile \"\" (missing)\n"
            "  Boundary \"\": npm-lockfile-not-found\n"
            "  Boundary \"web/npm-shrinkwrap.json\": npm-v11-shrinkwrap-selection\n");
  std::ostringstream none;
  ASSERT_FALSE(writeLockfiles(none, nullptr));
  EXPECT_EQ(none.str(), "");
}

}  // namespace
}  // namespace tovrik::lockfiles
