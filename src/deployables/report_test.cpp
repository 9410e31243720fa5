#include "deployables/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::deployables {
namespace {

TEST(Report, Helpers) {
  std::string long_value = std::string(8191, 'a') + "\xc3\xa9" + std::string(807, 'b');
  EXPECT_EQ(Bounded(long_value).size(), 8192u);
  EXPECT_EQ(Bounded("short"), "short");
  for (const char* s : {"${X}", "{{ .V }}", "$[x]", "a${"}) EXPECT_TRUE(Dynamic(s)) << s;
  for (const char* s : {"$X", "{a}", "plain"}) EXPECT_FALSE(Dynamic(s)) << s;
  for (const char* s : {".", "./a", "a/../b", "a//b", "a/b"}) EXPECT_TRUE(SafeRelative(s)) << s;
  for (const char* s : {"", "/a", "a\\b", "C:x", "..", "a/../../b", "s3://b/k", "git@host:o/r"})
    EXPECT_FALSE(SafeRelative(s)) << s;
  EXPECT_EQ(LineOf("a\nb\nneedle\nneedle", "needle"), 3);
  EXPECT_EQ(LineOf("a", "z"), 0);
  EXPECT_EQ(LineOf("a", ""), 1);
  for (const char* s : {"AppHost", "src/Shop.AppHost/", "x.apphost"}) EXPECT_TRUE(IsAppHostDir(s)) << s;
  for (const char* s : {"", ".", "apphostx", "my-apphost"}) EXPECT_FALSE(IsAppHostDir(s)) << s;
  EXPECT_EQ(DockerfileDisplayName("Dockerfile"), "(root)");
  EXPECT_EQ(DockerfileDisplayName("svc/api/Dockerfile"), "api");
  Definition d;
  d.Kind = "process";
  d.Provider = "procfile";
  d.Path = "Procfile";
  EXPECT_EQ(StableID(d), "process:procfile:Procfile#");
}

TEST(Report, OmitCountsPastTheDiagnosticLimit) {
  Report r;
  r.Limits = Limits{.Diagnostics = 1}.Normalized();
  r.Omit("a", "parse_error", "m", 3);
  r.Omit("b", "parse_error", "m", 1);
  EXPECT_EQ(r.Status, "partial");
  EXPECT_EQ(r.Omissions.at("parse_error"), 4);
  EXPECT_EQ(r.Omissions.at("diagnostic_limit"), 1);
  EXPECT_EQ(r.Coverage.OmittedFiles, 4);
  EXPECT_EQ(r.Diagnostics.size(), 1u);
}

TEST(Report, SortOrders) {
  EXPECT_TRUE(EvidenceLess({"b", "", 2, ""}, {"a", "", 10, ""}));  // lines compare as numbers
  EXPECT_TRUE(EvidenceLess({"a", "x", 1, "z"}, {"a", "y", 1, "a"}));
  EXPECT_TRUE(ReferenceLess(NewReference("a", "z", "", {}), NewReference("b", "a", "", {})));
  EXPECT_TRUE(ReferenceLess(NewReference("a", "a", "local", {}), NewReference("a", "a", "unresolved", {})));
}

}  // namespace
}  // namespace tovrik::deployables
