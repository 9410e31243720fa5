// The npm reader and resolver through the declarations collector: dispatch by name, resolution after every
// manifest is read, the final ordering, and the rewrite of missing targets when the inventory is incomplete.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/context.h"
#include "declarations/collector.h"
#include "json/writer.h"

namespace tovrik::declarations {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The reader captures its own copy of the content, so the candidate does not depend on the
// caller's strings. It honours the byte limit n but reports the full length: with n of 4 and ten
// bytes of content it returns four bytes and the size 10.
Candidate Manifest(const std::string& path, const std::string& content) {
  Candidate c;
  c.Path = path;
  c.Size = static_cast<int64_t>(content.size());
  c.Read = [content](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
    return scanner::ReadResult{content.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(content.size())};
  };
  return c;
}

// Runs the collector over in-memory manifests and returns its report as compact JSON. Paths in
// omitted are announced to the collector without any content.
std::string Collect(const std::map<std::string, std::string>& files, const std::vector<std::string>& omitted = {}) {
  Collector c("directory", "", 0);
  std::vector<Candidate> candidates;
  candidates.reserve(files.size());
  for (const auto& [path, content] : files) candidates.push_back(Manifest(path, content));
  // The collector is given pointers to vector elements, so this must be a second loop: growing the
  // vector after an Add could move them. The vector also has to outlive the Finish call.
  for (const Candidate& cand : candidates) c.Add(cand.Path, &cand);
  for (const std::string& p : omitted) c.OmitPath(p);
  auto section = c.Finish(base::Context::Background());
  // An EXPECT is needed because the ASSERT macros can't be used in a function that returns a
  // value.
  EXPECT_TRUE(section.ok());
  json::Writer w(json::Style::kCompact);
  c.report()->WriteJson(w);
  return w.Text().value();
}

// Planted below in a Git URL, a tarball URL and a start script, the three kinds of value the
// report must leave out.
const std::string kSecret = "ghp_plantedT0kenValue";

TEST(NpmCollector, WorkspaceMembersInTheReport) {
  const std::string json = Collect({
      {"package.json", R"({"name":"root","workspaces":["packages/*","tools/cli"],
                          "devDependencies":{"x":"git+https://)" +
                           kSecret + R"(@github.com/o/x.git"}})"},
      {"packages/a/package.json", R"({"name":"a","dependencies":{"b":"workspace:*",
                                    "t":"https://host/)" +
                                      kSecret + R"(.tgz"}})"},
      {"packages/b/package.json", R"({"name":"b","scripts":{"start":"node . --key=)" + kSecret + R"("}})"},
  });
  // The matched text is exact compact JSON, so these expectations also depend on the order in
  // which the report writes its members.
  EXPECT_THAT(json, HasSubstr(R"({"target_status":"present","kind":"npm-workspace-member","value":"packages/*",)"
                              R"("target":"packages/a/package.json","state":"resolved","evidence":"package.json"})"));
  EXPECT_THAT(json, HasSubstr(R"({"target_status":"present","kind":"npm-workspace-dependency","value":"b",)"
                              R"("target":"packages/b/package.json","state":"resolved",)"
                              R"("evidence":"packages/a/package.json","condition":"dependencies"})"));
  // A pattern without a wildcard names one directory, so it gives a reference even though no
  // manifest was supplied there.
  EXPECT_THAT(json, HasSubstr(R"({"target_status":"missing","kind":"npm-workspace-member","value":"tools/cli",)"
                              R"("target":"tools/cli/package.json","state":"missing","evidence":"package.json"})"));
  // The script is reported by name only; its command, which holds the planted value, is absent.
  EXPECT_THAT(json, HasSubstr(R"({"kind":"script","name":"start","state":"declared",)"
                              R"("evidence":"packages/b/package.json"})"));
  EXPECT_THAT(json, Not(HasSubstr(kSecret)));
}

// Uses the same tools/cli pattern that counts as missing in the test above. Here its manifest is
// known to have been omitted, so its absence proves nothing: the reference turns unresolved and
// the report is partial.
TEST(NpmCollector, MissingTargetsBecomeUnresolvedWhenFilesWereOmitted) {
  const std::string json = Collect({{"package.json", R"({"workspaces":["tools/cli"]})"}}, {"tools/cli/package.json"});
  EXPECT_THAT(json, HasSubstr(R"({"target_status":"unresolved","kind":"npm-workspace-member","value":"tools/cli",)"
                              R"("target":"tools/cli/package.json","state":"unresolved")"));
  EXPECT_THAT(json, HasSubstr(R"("status":"partial")"));
}

}  // namespace
}  // namespace tovrik::declarations
