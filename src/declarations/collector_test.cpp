#include "declarations/collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/context.h"
#include "declarations/readers.h"
#include "json/writer.h"

namespace tovrik::declarations {
namespace {

std::string sectionJSON(const Report& r) {
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  return w.Text().value();
}

// A candidate whose read returns `content` (and reports `size`, the content's length by default).
Candidate fileCandidate(const std::string& path, const std::string& content, int64_t size = -1) {
  const int64_t snapshot = size < 0 ? static_cast<int64_t>(content.size()) : size;
  Candidate c;
  c.Path = path;
  c.Size = snapshot;
  c.Read = [content, snapshot](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
    return scanner::ReadResult{content.substr(0, static_cast<size_t>(n)), snapshot};
  };
  return c;
}

// A candidate carrying a ready project inventory document with `requirements` requirements.
Candidate legacyCandidate(const std::string& path, int requirements, const std::string& value = "v") {
  auto doc = std::make_shared<projects::Document>();
  projects::Project p;
  p.ID = path;
  p.Kind = "maven";
  for (int i = 0; i < requirements; ++i) {
    p.Requirements.push_back({"maven-dependency", value + std::to_string(i), "declared", path, "", ""});
  }
  doc->Projects.push_back(std::move(p));
  Candidate c;
  c.Path = path;
  c.Size = 10;
  c.Legacy = doc;
  return c;
}

std::shared_ptr<Report> finish(Collector& c) {
  base::Context ctx = base::Context::Background();
  auto section = c.Finish(ctx);
  EXPECT_TRUE(section.ok()) << (section.ok() ? "" : section.error().message());
  return c.report();
}

TEST(Collector, NothingButNonManifests) {
  Collector c("directory", "", 0);
  c.Add("a.txt", nullptr);
  c.Add("a.txt", nullptr);
  c.Add("src/main.c", nullptr);
  auto r = finish(c);
  EXPECT_EQ(r->Status, "complete");
  EXPECT_EQ(r->Coverage.SelectedFiles, 3);
  EXPECT_EQ(r->Coverage.ManifestCandidates + r->Coverage.ParsedManifests + r->Coverage.OmittedFiles +
                r->Coverage.RetainedObservations + r->Coverage.OmittedDiagnostics,
            0);
  const std::string json = sectionJSON(*r);
  EXPECT_NE(json.find(R"("projects":[],"diagnostics":[])"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"tree\""), std::string::npos);
  EXPECT_NE(json.find(R"("resolution_work":{"cargo":1048576,"npm":1048576,"python-uv":1048576})"), std::string::npos);
  EXPECT_NE(json.find(R"("supported_ecosystems":["autoconf","bazel-module",)"), std::string::npos);
  EXPECT_EQ(r->SupportedEcosystems.size(), 32u);
}

TEST(Collector, GitTreeAndManifestByteLimit) {
  const std::string tree(40, 'a');
  Collector git("git", tree, 0);
  EXPECT_NE(sectionJSON(*finish(git)).find(R"("source":"git","tree":")" + tree + "\""), std::string::npos);
  for (int64_t limit : {int64_t{0}, int64_t{-5}, int64_t{1048576}, int64_t{5000000}}) {
    EXPECT_EQ(Collector("directory", "", limit).report()->Limits.ManifestBytes, 1048576) << limit;
  }
  EXPECT_EQ(Collector("directory", "", 1).report()->Limits.ManifestBytes, 1);
  EXPECT_EQ(Collector("directory", "", 1048575).report()->Limits.ManifestBytes, 1048575);
}

TEST(Collector, LegacyDocumentBecomesAProject) {
  Collector c("directory", "", 0);
  Candidate pom = legacyCandidate("lib/pom.xml", 2);
  c.Add("lib/pom.xml", &pom);
  c.EnableProjectRecords();
  auto r = finish(c);
  ASSERT_EQ(r->Projects.size(), 1u);
  EXPECT_EQ(r->Projects[0].Kind, "maven");
  EXPECT_EQ(r->Projects[0].Root, "lib");
  EXPECT_EQ(r->Coverage.ParsedManifests, 1);
  EXPECT_EQ(r->Coverage.RetainedObservations, 2);
  auto records = c.ProjectRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].Parsed);
  EXPECT_TRUE(records[0].Complete);
  records[0].Project.Requirements.clear();
  EXPECT_EQ(c.ProjectRecords()[0].Project.Requirements.size(), 2u);
  EXPECT_EQ(c.InterpretedPaths(), std::vector<std::string>{"lib/pom.xml"});
}

TEST(Collector, ReadsAndBoundsManifests) {
  Collector c("directory", "", 100);
  const std::string csproj = R"(<Project Sdk="Microsoft.NET.Sdk"><ItemGroup>)"
                             R"(<PackageReference Include="Serde" Version="1.0" /></ItemGroup></Project>)";
  Candidate app = fileCandidate("app/app.csproj", csproj.substr(0, 100));
  Candidate big = fileCandidate("big/big.csproj", std::string(101, 'x'));
  Candidate short_read = fileCandidate("short/x.csproj", "abc", 10);
  for (Candidate* cand : {&app, &big, &short_read}) c.Add(cand->Path, cand);
  auto r = finish(c);
  EXPECT_EQ(r->Status, "partial");
  EXPECT_EQ(r->Coverage.ManifestCandidates, 3);
  EXPECT_EQ(r->Coverage.OmittedFiles, 2);
  std::vector<std::string> codes;
  for (const Diagnostic& d : r->Diagnostics) codes.push_back(d.Code);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "manifest-read-limit"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "incomplete-manifest"), codes.end());
  const OmittedPathList omitted = c.OmittedPaths();
  EXPECT_EQ(omitted.Paths, (std::vector<std::string>{"big/big.csproj", "short/x.csproj"}));
  EXPECT_TRUE(omitted.Complete);
}

}  // namespace
}  // namespace tovrik::declarations
