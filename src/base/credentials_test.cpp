#include "base/credentials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::base {
namespace {

TEST(Credentials, StripCredentials) {
  struct Row {
    std::string in, want;
  };
  const std::vector<Row> rows = {
      {"https://user:secret@github.com/o/r.git", "https://github.com/o/r.git"},
      {"  https://tok@example.com:8443/o/r  ", "https://example.com:8443/o/r"},
      {"https://u:p@ss@host/x", "https://host/x"},
      {"https://host/r.git?private_token=abc#frag", "https://host/r.git"},
      {"https://u:p@host?tok=1", "https://host"},
      {"ssh://git@host/~u/r", "ssh://host/~u/r"},
      {"git@github.com:o/r.git", "github.com:o/r.git"},
      {"tok@en@github.com:o/r.git?x=1#y", "github.com:o/r.git"},
      {"user:pw@host:path/re@po", "host:path/re@po"},
      {"/srv/git/r.git", "/srv/git/r.git"},
      {"../sibling", "../sibling"},
      {"host:path", "host:path"},
      {"   ", ""},
      {"http://[::1]:80/x", "http://[::1]:80/x"},
      {"weird://a b@c d/e", "weird://c d/e"},
  };
  for (const auto& r : rows) EXPECT_EQ(StripCredentials(r.in), r.want) << r.in;
}

}  // namespace
}  // namespace tovrik::base
