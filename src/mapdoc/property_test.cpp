#include <gtest/gtest.h>

#include <string>

#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

// A node answers its own property: the stored value (an empty one included) or "" when the key is absent, a
// key that only prefixes a stored one, or differs in letter case.
TEST(NodeProperty, ValueOrEmpty) {
  Node n = NewNode(NodeKind::kComponent, {"svc"}, "");
  n.properties = {{"root", "svc"}, {"role", ""}, {"language_basis", "project_file_extension"}};
  const struct {
    std::string key, want;
  } cases[] = {
      {"root", "svc"}, {"language_basis", "project_file_extension"}, {"role", ""}, {"language", ""}, {"Root", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(n.Property(c.key), c.want) << c.key;
  // The answer is the stored value itself, not a copy.
  EXPECT_EQ(&n.Property("root"), &n.properties.at("root"));
  EXPECT_TRUE(Node{}.Property("root").empty());
}

}  // namespace
}  // namespace tovrik::mapdoc
