/*
 * Tests the collector through its public calls, mostly by feeding small in-memory files and
 * comparing counts, omissions or the full JSON report. Collect shows a list of files to a new
 * collector one after another and finishes it; Json turns a report into text so two reports can be
 * compared in one step. The early tests pin candidate names, budgets and limits with small numbers
 * that can be worked out by hand. Later ones check that arrival order and worker threads leave the
 * report unchanged, and that a cancelled context stops Finish.
 */
#include "deployables/collector.h"
#include "base/context.h"
#include "base/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "json/writer.h"
#include "testsupport/test_support.h"

namespace tovrik::deployables {
namespace {

struct F {
  std::string path, content;
  // Setting it to another value than the content's length makes the collector treat the file as
  // read incompletely.
  int64_t size = -1;  // -1: the content's length
};

Report Collect(const std::vector<F>& files, Limits limits = {}) {
  auto c = NewCollector({}, limits);
  std::vector<profile::Finding> findings;
  for (const F& f : files) {
    int64_t size = f.size < 0 ? int64_t(f.content.size()) : f.size;
    EXPECT_FALSE(c->Detect(base::Context::Background(), {f.path, size, f.content, "", true}, findings));
  }
  return c->Finish();
}

std::string Json(const Report& r) {
  json::Writer w;
  w.Write(r);
  return w.Document().value();
}

TEST(Collector, Candidates) {
  struct Row {
    std::string path;
    bool want;
  };
  // The rows probe the borders of the rules: Procfile is matched in exact case and Makefile in any
  // case, both at the root alone; excluded directories count only as the first segment; Dockerfile
  // suffixes and extensions are compared in lower case.
  const std::vector<Row> rows = {
      {"Procfile", true},          {"procfile", false},
      {"app/Procfile", false},     {"Makefile", true},
      {"makefile", true},          {"build/Makefile", false},
      {"GNUmakefile", false},      {"docs/Dockerfile", false},
      {"Examples/app.yml", false}, {"src/docs/Dockerfile", true},
      {"Dockerfile.prod", true},   {"Jenkinsfile", true},
      {"a/pom.xml", true},         {"Shop.AppHost/Program.cs", true},
      {"src/Program.cs", false},   {"infra/main.tf", true},
      {"k8s/app.YAML", true},      {"README.md", false},
  };
  for (const Row& r : rows) EXPECT_EQ(IsCandidate(r.path), r.want) << r.path;
}

TEST(Collector, Budgets) {
  // The greatest path arrives first, so c.yml is kept at once and evicted only when b.yml makes
  // the third file; the two that stay are a.yml and b.yml.
  std::vector<F> three = {{"c.yml", "#"}, {"a.yml", "#"}, {"b.yml", "#"}};
  Report r = Collect(three, {.Files = 2});
  EXPECT_EQ(r.Coverage.ReadFiles, 2);
  EXPECT_EQ(r.Omissions.at("selection_budget"), 1);
  ASSERT_EQ(r.Diagnostics.size(), 1u);
  EXPECT_EQ(r.Diagnostics[0].Path, "");
  // b.yml brings the total to 110 bytes and is evicted. c.yml would fit beside a.yml with 15
  // bytes, but it sorts after the cutoff and is dropped too, so 10 bytes are inspected and two
  // files omitted.
  Report bytes = Collect({{"a.yml", std::string(10, 'x')}, {"b.yml", std::string(100, 'x')}, {"c.yml", "12345"}},
                         {.InputBytes = 50});
  EXPECT_EQ(bytes.Coverage.ReadFiles, 1);
  EXPECT_EQ(bytes.Coverage.InspectedBytes, 10);
  EXPECT_EQ(bytes.Omissions.at("selection_budget"), 2);
  // Each file meets a different check: a.yml is exactly at the 2-byte limit and stays, b.yml is
  // one byte over it, c.yml claims 5 bytes but holds 1, and the last path is 24 bytes long where
  // 10 are allowed.
  Report edge = Collect({{"a.yml", "#x"}, {"b.yml", "xxx"}, {"c.yml", "x", 5}, {std::string(20, 'd') + ".yml", ""}},
                        {.FileBytes = 2, .StringBytes = 10});
  EXPECT_EQ(edge.Coverage.ReadFiles, 1);
  EXPECT_EQ(edge.Omissions.at("incomplete_read"), 2);
  EXPECT_EQ(edge.Omissions.at("invalid_path"), 1);
  EXPECT_EQ(edge.Coverage.SelectedFiles, 4);
  EXPECT_EQ(edge.Coverage.CandidateFiles, 4);
  EXPECT_EQ(edge.Coverage.OmittedFiles, 3);
}

TEST(Collector, DirectoriesAndDefaults) {
  Report r = Collect({{"a/b/c.txt", ""}, {"a/d.txt", ""}, {"top.txt", ""}});
  EXPECT_EQ(r.Directories, (std::set<std::string>{"a", "a/b"}));
  EXPECT_EQ(r.Coverage.SelectedFiles, 3);
  EXPECT_EQ(r.Status, "complete");
  EXPECT_TRUE(r.Omissions.empty());
  EXPECT_EQ(r.Limits.Files, 4096);
  EXPECT_EQ(Collect({}, {.Files = 1}).Limits.Files, 1);
  EXPECT_EQ(Collect({}, {.Files = -3}).Limits.InputBytes, 16 * 1024 * 1024);
}

TEST(Collector, DefinitionAndReferenceLimits) {
  const std::string procfile = "a: python a.py\nb: python b.py\nc: python c.py\n";
  Report defs = Collect({{"Procfile", procfile}, {"a.py", ""}, {"b.py", ""}, {"c.py", ""}}, {.Definitions = 1});
  ASSERT_EQ(defs.Definitions.size(), 1u);
  EXPECT_EQ(defs.Definitions[0].Name, "a");
  EXPECT_EQ(defs.Omissions.at("definition_limit"), 2);
  EXPECT_EQ(defs.Status, "partial");
  // a and b each use one of the two references, leaving c a room of 0; the Makefile's build
  // context would need 2 more, and 2 + 2 exceeds the limit.
  Report refs = Collect({{"Procfile", procfile},
                         {"a.py", ""},
                         {"b.py", ""},
                         {"c.py", ""},
                         {"Makefile", "t:\n\tdocker build -f Dockerfile .\n"}},
                        {.References = 2});
  EXPECT_EQ(refs.Definitions[2].References.size(), 0u);
  EXPECT_EQ(refs.Definitions[2].Coverage, "qualified");
  EXPECT_EQ(refs.Omissions.at("reference_limit"), 2);  // c's target and the build context
  EXPECT_TRUE(refs.BuildContexts.empty());
  EXPECT_EQ(refs.Coverage.RetainedReferences, 2);
}

TEST(Collector, DiagnosticLimit) {
  std::vector<F> files;
  // Each file claims 9 bytes and holds 1, giving five incomplete reads. Two become diagnostics and
  // the other three are counted under diagnostic_limit, while incomplete_read still counts all
  // five.
  for (int i = 0; i < 5; ++i) files.push_back({"f" + std::to_string(i) + ".yml", "x", 9});
  Report r = Collect(files, {.Diagnostics = 2});
  EXPECT_EQ(r.Diagnostics.size(), 2u);
  EXPECT_EQ(r.Omissions.at("incomplete_read"), 5);
  EXPECT_EQ(r.Omissions.at("diagnostic_limit"), 3);
}

TEST(Collector, CancelledContextRecordsNothing) {
  auto c = NewCollector();
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  std::vector<profile::Finding> findings;
  EXPECT_TRUE(c->Detect(ctx, {"Procfile", 0, "", "", true}, findings));
  EXPECT_EQ(c->Finish().Coverage.SelectedFiles, 0);
}

// The report does not depend on the order files arrive in, with and without budgets cutting.
TEST(Collector, ShuffledOrdersGiveOneReport) {
  std::vector<F> files = {{"Procfile", "web: gunicorn app.wsgi:app\nworker: python -m jobs\nweb: node s.js\n"},
                          {"app/wsgi.py", ""},
                          {"jobs.py", ""},
                          {"Makefile", "all:\n\tdocker build -f docker/Dockerfile .\n"},
                          {"docs/x.yml", ""},
                          {"big.yml", "y", 10}};
  for (int i = 0; i < 40; ++i) files.push_back({"svc" + std::to_string(i) + "/deploy.yml", std::string(i, 'k')});
  // Under the second limits the kept run is Makefile, Procfile, svc0, svc1 and svc10 to svc17,
  // because a slash sorts before digits. That is 12 files and 42 + 65 + 109 = 216 bytes, so the
  // file count ends the run, not the bytes.
  for (Limits limits : {Limits{}, Limits{.InputBytes = 300, .Files = 12}}) {
    const std::string want = Json(Collect(files, limits));
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
      std::shuffle(files.begin(), files.end(), rng);
      EXPECT_EQ(Json(Collect(files, limits)), want);
    }
  }
}

TEST(Collector, ReportJson) {
  Report r = Collect({{"Procfile", "web: python app.py\n"}, {"app.py", ""}});
  // The digest as sha256sum gives it.
  const std::string digest = testsupport::RunCommand("printf 'web: python app.py\\n' | sha256sum").out.substr(0, 64);
  ASSERT_EQ(digest, r.Definitions.at(0).SourceSHA256);
  // The full text pins field order and default limits as well as values. app.py is selected but no
  // candidate, hence the counts 2 and 1, and the 19 inspected bytes are the Procfile's length with
  // its newline.
  EXPECT_EQ(Json(r),
            R"({"provider":"tovrik","provider_version":"1.3.0","status":"complete","source":{"mode":"",)"
            R"("consistency":""},"selection":"supported-static-declarations-in-selected-regular-files",)"
            R"("limits":{"file_bytes":262144,"input_bytes":16777216,"files":4096,"definitions":16384,)"
            R"("references":32768,"diagnostics":1024,"string_bytes":8192},"coverage":{"selected_files":2,)"
            R"("candidate_files":1,"read_files":1,"parsed_files":1,"inspected_bytes":19,"retained_definitions":1,)"
            R"("retained_references":1,"omitted_files":0},"definitions":[{"id":"process:procfile:Procfile#web",)"
            R"("kind":"process","provider":"procfile","name":"web","path":"Procfile","source_sha256":")" +
                digest +
                R"(","coverage":"complete",)"
                R"("evidence":[{"field":"process","value":"web","line":1,"basis":"procfile-process"}],)"
                R"("references":[{"kind":"process_target","value":"app.py","qualification":"local","evidence":)"
                R"({"field":"command target","value":"app.py","line":1,"basis":"procfile-target"}}]}],)"
                R"("diagnostics":[],"omissions":{}})"
                "\n");
}

TEST(Collector, ACancelledFinishEndsWithTheContextError) {
  auto c = NewCollector();
  std::vector<profile::Finding> findings;
  const std::string compose = "services:\n  web: {build: ./web}\n  db: {image: postgres}\n";
  const std::string dockerfile = "FROM scratch\n";
  EXPECT_FALSE(
      c->Detect(base::Context::Background(), {"compose.yaml", int64_t(compose.size()), compose, "", true}, findings));
  EXPECT_FALSE(c->Detect(base::Context::Background(),
                         {"web/Dockerfile", int64_t(dockerfile.size()), dockerfile, "", true}, findings));
  auto whole = c->Finish(base::Context::Background());
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->Definitions.size(), 3u);
  EXPECT_EQ(Json(*whole), Json(c->Finish()));
  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  auto stopped = c->Finish(cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled));
  EXPECT_EQ(stopped.error().message(), "context canceled");
}

// The workers read the candidates they show at once, and a budget may drop a file after it was read: the report
// is the one of the same files shown one after another, with its omissions, parse errors, digests and the Makefile
// build contexts in place.
TEST(Collector, DetectedOnSeveralThreadsAsOnOne) {
  std::vector<F> files = {
      {"compose.yaml", "services:\n  web: {build: ./web}\n  db: {image: postgres}\n"},
      {"broken/compose.yaml", "services: [\n"},
      {"Procfile", "web: python app.py\nworker: python missing.py\n"},
      {"app.py", "print(1)\n"},
      {"Makefile", "image:\n\tdocker build -t app -f web/Dockerfile web\n"},
      {".github/workflows/ci.yml",
       "on: push\njobs:\n  b:\n    runs-on: ubuntu-latest\n    steps:\n      - run: make\n"},
      {"cut/Dockerfile", "FROM scratch\n", 400},
  };
  for (int i = 0; i < 30; ++i) {
    files.push_back(
        {"svc" + std::to_string(i) + "/Dockerfile", "FROM alpine:3." + std::to_string(i) + "\nEXPOSE 80\n"});
  }
  // 35 files pass the checks: 30 svc Dockerfiles and five others. With 12 allowed, the five others
  // sort first, and svc0, svc1 and svc10 to svc14 fill the remaining places.
  for (Limits limits : {Limits{}, Limits{.Files = 12}}) {
    const Report sequential = Collect(files, limits);
    // Each definition carries the digest of its own file.
    for (const Definition& d : sequential.Definitions) {
      auto f = std::find_if(files.begin(), files.end(), [&](const F& f) { return f.path == d.Path; });
      ASSERT_NE(f, files.end()) << d.Path;
      EXPECT_EQ(d.SourceSHA256, base::Hex(base::Sha256Sum(f->content))) << d.Path;
    }
    const std::string one = Json(sequential);
    for (const size_t threads : {2u, 8u}) {
      auto c = NewCollector({}, limits);
      std::vector<std::thread> workers;
      for (size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
          std::vector<profile::Finding> findings;
          // A worker takes the indexes that leave its own number as remainder, so a file is shown
          // exactly once. Going backwards brings the svc files first, so under the small limit
          // files already parsed and kept can be pushed out by paths that sort earlier.
          for (size_t i = files.size(); i-- > 0;) {
            if (i % threads != t) continue;
            const F& f = files[i];
            const int64_t size = f.size < 0 ? int64_t(f.content.size()) : f.size;
            EXPECT_FALSE(c->Detect(base::Context::Background(), {f.path, size, f.content, "", true}, findings));
          }
        });
      }
      // Joining first makes sure Finish sees each file; called earlier, it would report on those
      // shown so far.
      for (std::thread& w : workers) w.join();
      auto many = c->Finish(base::Context::Background());
      ASSERT_TRUE(many.ok());
      EXPECT_EQ(Json(*many), one) << threads << " threads, " << limits.Files << " files";
      base::Context cancelled = base::Context::WithCancel(base::Context::Background());
      cancelled.Cancel();
      auto stopped = c->Finish(cancelled);
      ASSERT_FALSE(stopped.ok());
      EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled));
    }
  }
}

}  // namespace
}  // namespace tovrik::deployables
