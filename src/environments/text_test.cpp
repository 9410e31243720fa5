#include "environments/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "environments/environments.h"

namespace tovrik::environments {
namespace {

// A boundary is named by its project id, else by its path; one that concerns the whole repository (the toolchain
// file limit) has neither and prints an empty quoted name.
TEST(WriteEnvironments, BoundaryNames) {
  Report r;
  r.status = "partial";
  r.boundaries = {{"global.json", "app/app.csproj", "ctx", "sdk-search-paths-unresolved", ""},
                  {"rust-toolchain.toml", "", "", "nested-toolchain-declaration", ""},
                  {"", "", "", "toolchain-file-limit", "Additional recognized toolchain files were omitted."}};
  std::ostringstream out;
  ASSERT_FALSE(writeEnvironments(out, &r));
  const std::string text = out.str();
  EXPECT_NE(text.find("\nUnresolved \"app/app.csproj\": sdk-search-paths-unresolved\n"
                      "Unresolved \"rust-toolchain.toml\": nested-toolchain-declaration\n"
                      "Unresolved \"\": toolchain-file-limit\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace tovrik::environments
