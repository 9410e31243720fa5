/*
 * Runs the collector from Add to Finish on candidates made in memory and checks the report, its
 * JSON and the paths the collector remembers. Candidates come in two forms, matching the two ways
 * a manifest reaches the finish: one has a Read that returns chosen bytes, the other a document
 * that is already parsed. Both forms are added before Finish, and results are read only after it,
 * apart from the limits, which are set at construction. The last test builds larger mixes of the
 * two and requires the same outcome from several workers as from one.
 */
#include "declarations/collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "base/context.h"
#include "declarations/readers.h"
#include "json/writer.h"

namespace tovrik::declarations {
namespace {

// The compact style matters: the tests search this text for fragments written without spaces.
std::string sectionJSON(const Report& r) {
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  return w.Text().value();
}

// A candidate whose read returns `content` (and reports `size`, the content's length by default).
Candidate fileCandidate(const std::string& path, const std::string& content, int64_t size = -1) {
  // A negative size means the content's own length. A size above that makes a file that promises
  // more than its read delivers.
  const int64_t snapshot = size < 0 ? static_cast<int64_t>(content.size()) : size;
  Candidate c;
  c.Path = path;
  c.Size = snapshot;
  // Content and size are captured by value, so the reader works after the builder has returned. It
  // gives at most n bytes, as substr stops at the end of the content, and reports the fixed size
  // whatever it returned.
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
    // The index is appended to the value, so the requirements differ: v0, v1 and so on.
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
  // The error is asked for only when there is one; on success the message is empty.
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
  // The repeated a.txt counts again: three calls, though only two different paths.
  EXPECT_EQ(r->Coverage.SelectedFiles, 3);
  EXPECT_EQ(r->Coverage.ManifestCandidates + r->Coverage.ParsedManifests + r->Coverage.OmittedFiles +
                r->Coverage.RetainedObservations + r->Coverage.OmittedDiagnostics,
            0);
  const std::string json = sectionJSON(*r);
  // Empty lists are written as [] and not left out, unlike the tree, whose key is absent for this
  // directory source.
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
  // Zero, a negative limit, exactly 1 MiB and anything larger all end at 1 MiB; only 1 to 1048575
  // are taken as given, which the two checks after the loop show at both ends.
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
  // Enabling the records after the candidate was added still works, since they are built during
  // Finish.
  c.EnableProjectRecords();
  auto r = finish(c);
  ASSERT_EQ(r->Projects.size(), 1u);
  EXPECT_EQ(r->Projects[0].Kind, "maven");
  // The root is the manifest's directory: lib for lib/pom.xml.
  EXPECT_EQ(r->Projects[0].Root, "lib");
  EXPECT_EQ(r->Coverage.ParsedManifests, 1);
  EXPECT_EQ(r->Coverage.RetainedObservations, 2);
  auto records = c.ProjectRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].Parsed);
  EXPECT_TRUE(records[0].Complete);
  // Clears the caller's copy only. The next call still returns two requirements, so a caller can
  // change its records without touching the collector's.
  records[0].Project.Requirements.clear();
  EXPECT_EQ(c.ProjectRecords()[0].Project.Requirements.size(), 2u);
  EXPECT_EQ(c.InterpretedPaths(), std::vector<std::string>{"lib/pom.xml"});
}

TEST(Collector, ReadsAndBoundsManifests) {
  Collector c("directory", "", 100);
  const std::string csproj = R"(<Project Sdk="Microsoft.NET.Sdk"><ItemGroup>)"
                             R"(<PackageReference Include="Serde" Version="1.0" /></ItemGroup></Project>)";
  // Exactly 100 bytes, the limit set above, so it is read whole. The cut falls inside the closing
  // ItemGroup tag, after the complete package reference, and the file isn't counted as omitted.
  Candidate app = fileCandidate("app/app.csproj", csproj.substr(0, 100));
  // One byte over the limit.
  Candidate big = fileCandidate("big/big.csproj", std::string(101, 'x'));
  // Promises 10 bytes and delivers 3, so the read is incomplete although it is far below the
  // limit.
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
  // Both omissions are in the list, so a caller may take it as the full account.
  EXPECT_TRUE(omitted.Complete);
}

// With several workers the finish reads and parses its manifests ahead on a few threads; what it reports is what
// reading them one after another reports, wherever the listed sizes, the reads and the 64 MiB input budget part.
TEST(DeclarationsCollector, ReadsAheadAsOneAfterAnother) {
  const std::string big(1000000, ' ');  // a requirements file of blanks: read whole, nothing declared
  struct Case {
    const char* name;
    std::function<void(Collector&)> add;
    std::string shows;  // what the outcome must hold, so that the case reaches the edge it is about
    profile::ErrorPolicy policy = profile::ErrorPolicy::kContinue;
  };
  auto npm = [](int i) {
    return "{\"name\":\"p" + std::to_string(i) + "\",\"dependencies\":{\"left-pad\":\"^1." + std::to_string(i % 7) +
           "\"}}";
  };
  auto failing = [](const std::string& path, int64_t size) {
    Candidate c;
    c.Path = path;
    c.Size = size;
    c.Read = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
      // A plain error, not a cancellation, so the policy decides whether the finish goes on.
      return base::NewError("read failed");
    };
    return c;
  };
  // Callers pass temporaries, so the pointer is good only during the call. That is enough, because
  // the collector keeps its candidates by value.
  auto add = [](Collector& c, const Candidate& cand) { c.Add(cand.Path, &cand); };
  const Case cases[] = {
      {"many small manifests",
       [&](Collector& c) {
         // Path order differs from arrival order here: a10 comes before a2.
         for (int i = 0; i < 300; ++i) add(c, fileCandidate("a" + std::to_string(i) + "/package.json", npm(i)));
       },
       "left-pad"},
      {"legacy documents and reads interleaved",
       [&](Collector& c) {
         for (int i = 0; i < 150; ++i) {
           // In path order each read is followed by a ready document that needs none, so results
           // read ahead must still be matched to the right candidates.
           add(c, fileCandidate("b" + std::to_string(i) + "/package.json", npm(i)));
           add(c, legacyCandidate("b" + std::to_string(i) + "/pom.xml", 2));
         }
       },
       "pom.xml"},
      {"reads failing under continue",
       [&](Collector& c) {
         for (int i = 0; i < 120; ++i) {
           const std::string path = "c" + std::to_string(i) + "/package.json";
           // Numbers 4, 13 and so on up to 112 fail, 13 of the 120.
           add(c, i % 9 == 4 ? failing(path, 10) : fileCandidate(path, npm(i)));
         }
       },
       "read error c"},
      {"a read failing under fail",
       [&](Collector& c) {
         for (int i = 0; i < 120; ++i) {
           const std::string path = "d" + std::to_string(i) + "/package.json";
           // A single failure in the middle. Whatever other threads have read by then, the error
           // must be the one that a single worker gives.
           add(c, i == 70 ? failing(path, 10) : fileCandidate(path, npm(i)));
         }
       },
       "error: ", profile::ErrorPolicy::kFail},
      {"files grown, shrunk and cut since the walk",
       [&](Collector& c) {
         for (int i = 0; i < 120; ++i) {
           // Changing Size afterwards alters only the listed size; the reader still reports the
           // one it captured. The last two variants build a new candidate, so there the reader
           // reports the wrong size as well: 5,000,000, or two bytes more than it returns.
           Candidate cand = fileCandidate("e" + std::to_string(i) + "/package.json", npm(i));
           if (i % 5 == 1) cand.Size += 3;                                    // listed short of what the read gives
           if (i % 5 == 2) cand.Size -= 3;                                    // listed past it
           if (i % 5 == 3) cand = fileCandidate(cand.Path, npm(i), 5000000);  // over the manifest limit
           if (i % 5 == 4) cand = fileCandidate(cand.Path, npm(i), static_cast<int64_t>(npm(i).size()) + 2);  // cut
           add(c, cand);
         }
       },
       "incomplete-manifest"},
      {"the input budget running out, listed sizes below the real ones",
       [&](Collector& c) {
         // 70 files of about 1 MB: the budget covers 67 of them. Some list less than they hold, so the reads
         // ahead take candidates whose turn, once the real sizes are counted, comes past the budget.
         for (int i = 0; i < 70; ++i) {
           Candidate cand = fileCandidate("f" + std::to_string(100 + i) + "/requirements.txt", big);
           // 18 of the 70 files list 600,000 bytes, so the big files list 62.8 million in all,
           // under the budget of 67,108,864, while their real 70 million exceed it. Only counting
           // the real sizes shows where to stop.
           if (i % 4 == 0) cand.Size = 600000;
           add(c, cand);
           // A small manifest sorts between every two big ones, so the candidates around the end
           // of the budget differ widely in size.
           add(c, fileCandidate("f" + std::to_string(100 + i) + "/z/package.json", npm(i)));
         }
       },
       "manifest-read-limit"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::string want;
    // One worker comes first because its outcome is the measure for the others.
    for (const int workers : {1, 2, 8, 16}) {
      Collector c("directory", "", 0);
      c.SetErrorPolicy(tc.policy);
      c.SetWorkers(workers);
      tc.add(c);
      auto s = c.Finish(base::Context::Background());
      // Puts all that can be observed into one text: the report or the error, then the read
      // errors, the interpreted paths and the omitted ones. The lists are added after a failure
      // too, so they must agree there as well.
      std::string got = s.ok() ? sectionJSON(*c.report()) : "error: " + s.error().message();
      for (const std::string& p : c.ReadErrors()) got += "\nread error " + p;
      for (const std::string& p : c.InterpretedPaths()) got += "\ninterpreted " + p;
      for (const std::string& p : c.OmittedPaths().Paths) got += "\nomitted " + p;
      if (workers == 1) {
        want = got;
        // Checked for the single worker only; the others must equal that text anyway. The cut
        // keeps a failure message readable.
        EXPECT_NE(want.find(tc.shows), std::string::npos) << want.substr(0, 2000);
      } else {
        EXPECT_EQ(got, want) << workers << " workers";
      }
    }
  }
}

}  // namespace
}  // namespace tovrik::declarations
