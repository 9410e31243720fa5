/*
 * Checks the detectors at three levels: table-driven calls on single files, cancelled and
 * concurrent calls on the default list, and whole scans of a temporary directory. Findings are
 * flattened to one line of text by Render, so a single string comparison covers kind, name, root,
 * evidence, detector and order. The scan test runs the same tree with one worker and with sixteen
 * and expects identical reports, then checks how findings from different files are merged and how
 * a detector error surfaces.
 */
#include "detectors/detectors.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "json/writer.h"
#include "profile/report.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"

namespace tovrik::detectors {
namespace {

// Each finding becomes `kind:name@root[evidence,...]<detector>`, with spaces between findings, and
// an empty list becomes an empty string. List order is kept, so the tests also pin the order in
// which findings are added.
std::string Render(const std::vector<profile::Finding>& fs) {
  std::vector<std::string> parts;
  for (const profile::Finding& f : fs) {
    parts.push_back(f.kind + ":" + f.name + "@" + f.root + "[" + base::Join(f.evidence, ",") + "]<" + f.detector + ">");
  }
  return base::Join(parts, " ");
}

// Rows are filled by position, so `size` has to be written out, as -1, even where it does not
// matter. A size larger than the content stands for a file whose content was cut.
struct Case {
  std::string path;
  std::string content;
  int64_t size = -1;  // -1: the content's length
  std::string want;
  std::string error;  // the whole text; empty for none
};

// Findings and error are both compared for each row, so a row that expects an error also states
// which findings must survive it. The checks do not stop the loop, and the path in the output
// tells which row failed.
void RunCases(profile::Detector& d, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    profile::File f;
    f.Path = c.path;
    f.Content = c.content;
    // A size of zero is taken as given; just negative values fall back to the content's length.
    f.Size = c.size >= 0 ? c.size : static_cast<int64_t>(c.content.size());
    std::vector<profile::Finding> got;
    base::Error err = d.Detect(base::Context::Background(), f, got);
    EXPECT_EQ(Render(got), c.want) << c.path;
    EXPECT_EQ(err.message(), c.error) << c.path;
  }
}

TEST(ManifestsTest, Findings) {
  // The two findings that any root `package.json` gives, whether or not its dependencies can be
  // read. The rows with an error expect exactly this text.
  const std::string base_pkg =
      "ecosystem:npm@.[package.json]<manifests> layout:project-root@.[package.json]<manifests>";
  // The rows pin the less obvious rules: a repeated `dependencies` key keeps the last object, so
  // Astro is found and Express is not; content of `flask\nfastapi` with size 100 counts as cut and
  // yields Flask alone; `react` in a Composer manifest is ignored; and `cargo.toml` and
  // `requirements.md` show that near misses of a known name give nothing.
  const std::vector<Case> cases = {
      {"README.md", "# x", -1, "", ""},
      {"package.json", R"({"dependencies":{"vue":"^3","react":"18"},"devDependencies":{"jest":"1"}})", -1,
       base_pkg + " framework:React@.[package.json]<manifests> framework:Vue@.[package.json]<manifests>", ""},
      {"package.json", R"({"dependencies":["react"]})", -1, base_pkg,
       "package.json: invalid dependencies dependency object: cannot decode begin array as an object"},
      {"package.json", R"({"devDependencies":{"react":18}})", -1, base_pkg,
       "package.json: invalid devDependencies dependency \"react\": expected a version string"},
      {"package.json", R"({"peerDependencies":{"a":"1","next":null}})", -1, base_pkg,
       "package.json: invalid peerDependencies dependency \"next\": expected a version string"},
      {"package.json", R"({"optionalDependencies":null})", -1, base_pkg,
       "package.json: invalid optionalDependencies dependency object: expected an object"},
      {"package.json", "null", -1, base_pkg, "package.json: invalid JSON manifest: expected an object"},
      {"package.json", "{\"a\":1} {}", -1, base_pkg, "package.json: invalid JSON manifest: trailing JSON value"},
      {"package.json", R"({"dependencies":{"react":"1"}})", 100, base_pkg,
       "package.json: manifest content is truncated; dependency detection skipped"},
      {"package.json", R"({"dependencies":{"express":"1"},"dependencies":{"astro":"1"}})", -1,
       base_pkg + " framework:Astro@.[package.json]<manifests>", ""},
      {"web/composer.json",
       R"({"require":{"react":"1","laravel/framework":"^10"},"require-dev":{"symfony/framework-bundle":"6"}})", -1,
       "ecosystem:composer@web[web/composer.json]<manifests> layout:project-root@web[web/composer.json]<manifests> "
       "framework:Laravel@web[web/composer.json]<manifests> framework:Symfony@web[web/composer.json]<manifests>",
       ""},
      {"api/requirements-dev.txt", "Django[argon2]>=4.2 # web\n-r base.txt\ndjango-rest-framework==3\nflask\n", -1,
       "ecosystem:python@api[api/requirements-dev.txt]<manifests> "
       "layout:project-root@api[api/requirements-dev.txt]<manifests> "
       "framework:Django@api[api/requirements-dev.txt]<manifests> "
       "framework:Flask@api[api/requirements-dev.txt]<manifests>",
       ""},
      {"requirements.txt", "flask\nfastapi", 100,  // cut: only whole lines count
       "ecosystem:python@.[requirements.txt]<manifests> layout:project-root@.[requirements.txt]<manifests> "
       "framework:Flask@.[requirements.txt]<manifests>",
       ""},
      {"requirements.txt", "FastAPI ; python_version>'3'\r\n", -1,
       "ecosystem:python@.[requirements.txt]<manifests> layout:project-root@.[requirements.txt]<manifests> "
       "framework:FastAPI@.[requirements.txt]<manifests>",
       ""},
      {"yarn.lock", "", -1, "ecosystem:npm@.[yarn.lock]<manifests> layout:project-root@.[yarn.lock]<manifests>", ""},
      {"a/b/go.sum", "", -1, "ecosystem:go@a/b[a/b/go.sum]<manifests> layout:project-root@a/b[a/b/go.sum]<manifests>",
       ""},
      {"Cargo.lock", "", -1, "ecosystem:cargo@.[Cargo.lock]<manifests> layout:project-root@.[Cargo.lock]<manifests>",
       ""},
      {"src/App.csproj", "<Project/>", -1,
       "ecosystem:nuget@src[src/App.csproj]<manifests> layout:project-root@src[src/App.csproj]<manifests>", ""},
      {"x.gemspec", "", -1, "ecosystem:bundler@.[x.gemspec]<manifests> layout:project-root@.[x.gemspec]<manifests>",
       ""},
      {"Directory.Packages.props", "", -1,
       "ecosystem:nuget@.[Directory.Packages.props]<manifests> "
       "layout:project-root@.[Directory.Packages.props]<manifests>",
       ""},
      {"cargo.toml", "", -1, "", ""},
      {"requirements.md", "", -1, "", ""},
  };
  Manifests m;
  RunCases(m, cases);
}

TEST(LayoutTest, Findings) {
  // The rows inside `.github/workflows` show the order of the checks: a `compose.yml` there is a
  // workflow rooted at the top directory, a Dockerfile is still a docker layout rooted in its own
  // directory, and a text file gives nothing. The last three rows are names that differ from a
  // known one by case, extension or an extra part.
  const std::vector<Case> cases = {
      {".github/workflows/ci.yaml", "", -1, "layout:github-actions@.[.github/workflows/ci.yaml]<layout>", ""},
      {"svc/.github/workflows/ci.yml", "", -1, "layout:github-actions@svc[svc/.github/workflows/ci.yml]<layout>", ""},
      {".github/workflows/Dockerfile", "", -1, "layout:docker@.github/workflows[.github/workflows/Dockerfile]<layout>",
       ""},
      {".github/workflows/compose.yml", "", -1, "layout:github-actions@.[.github/workflows/compose.yml]<layout>", ""},
      {".github/workflows/notes.txt", "", -1, "", ""},
      {"workflows/ci.yml", "", -1, "", ""},
      {"deploy/Dockerfile.prod", "", -1, "layout:docker@deploy[deploy/Dockerfile.prod]<layout>", ""},
      {".gitlab-ci.yml", "", -1, "layout:gitlab-ci@.[.gitlab-ci.yml]<layout>", ""},
      {"ops/docker-compose.yaml", "", -1, "layout:docker-compose@ops[ops/docker-compose.yaml]<layout>", ""},
      {"compose.yaml", "", -1, "layout:docker-compose@.[compose.yaml]<layout>", ""},
      {"Jenkinsfile", "", -1, "layout:jenkins@.[Jenkinsfile]<layout>", ""},
      {"dockerfile", "", -1, "", ""},
      {".gitlab-ci.yaml", "", -1, "", ""},
      {"docker-compose.override.yml", "", -1, "", ""},
  };
  Layout l;
  RunCases(l, cases);
}

TEST(DetectorsTest, DefaultOrderAndCancellation) {
  auto list = Default();
  // Has to stop the test on failure, because the next lines index the list.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Name(), "manifests");
  EXPECT_EQ(list[1]->Name(), "layout");
  auto ctx = base::Context::WithCancel(base::Context::Background());
  // Cancelled before the first call, so each detector must leave at its opening check.
  ctx.Cancel();
  profile::File f;
  f.Path = "package.json";
  // Valid and complete content, with a size to match, so cancellation is the one reason left for
  // an error.
  f.Content = "{}";
  f.Size = 2;
  for (const auto& d : list) {
    std::vector<profile::Finding> got;
    base::Error err = d->Detect(ctx, f, got);
    EXPECT_TRUE(base::Is(err, base::kErrCanceled)) << d->Name();
    // A `package.json` would normally add two findings straight away, so an empty list proves that
    // the context is looked at before anything is added.
    EXPECT_TRUE(got.empty());
  }
}

TEST(DetectorsTest, ConcurrentCallsAgree) {
  auto list = Default();
  const std::vector<std::string> paths = {"package.json", "a/requirements.txt", "Dockerfile", "b/go.mod",
                                          ".github/workflows/x.yml"};
  // Each path gets this same content. It names Next.js for `package.json`, while as a requirements
  // file its single line starts with a brace and matches no requirement. The other paths are
  // judged by name alone.
  const std::string content = R"({"dependencies":{"next":"1"}})";
  // The captured list, paths and content are shared by the threads and just read. Each call writes
  // to its own `out`, so no lock is needed.
  auto run = [&](std::string* out) {
    for (int round = 0; round < 50; ++round) {
      for (const std::string& p : paths) {
        for (const auto& d : list) {
          profile::File f;
          f.Path = p;
          f.Content = content;
          f.Size = static_cast<int64_t>(content.size());
          std::vector<profile::Finding> got;
          (void)d->Detect(base::Context::Background(), f, got);
          // One round is recorded, which is ten lines for five paths and two detectors, half of
          // them empty. The other rounds repeat the calls so that the threads overlap for longer.
          if (round == 0) *out += Render(got) + "\n";
        }
      }
    }
  };
  // Run on this thread alone first, to give the text that the threads have to reproduce.
  std::string serial;
  run(&serial);
  // Sized before the threads start and not resized later, so the pointers handed to them stay
  // valid.
  std::vector<std::string> outs(8);
  std::vector<std::thread> threads;
  for (auto& o : outs) threads.emplace_back(run, &o);
  // Joined before the strings are read, since the threads write to them until they end.
  for (auto& t : threads) t.join();
  for (const std::string& o : outs) EXPECT_EQ(o, serial);
}

// ---- through the scan engine: findings merged, sorted and de-duplicated ----

std::string Lists(const profile::Report& r) {
  // One line for each of the report's three lists, so a finding that lands in the wrong list
  // changes the text.
  return "E " + Render(r.ecosystems) + "\nF " + Render(r.frameworks) + "\nL " + Render(r.layouts);
}

base::Result<profile::Report> ScanWithDetectors(const std::string& root, int workers) {
  // Done here so that each scan has it in place, whichever test calls this first.
  scanner::testing::InitLanguages();
  scanner::Options o;
  o.Detectors = Default();
  o.Workers = workers;
  o.Source = "directory";
  return scanner::Scan(base::Context::Background(), root, o);
}

TEST(DetectorsTest, ScanMergesFindings) {
  scanner::testing::TempDir dir;
  // The tree holds pairs that should merge: two npm files at the top, two requirements files in
  // `api` that both name flask, and two workflows. `web` repeats the npm ecosystem under another
  // root, and `bad` has a dependency section of the wrong type.
  dir.Write("package.json", R"({"dependencies":{"react":"18","vue":"3"}})");
  dir.Write("package-lock.json", "{}");
  dir.Write("web/package.json", R"({"dependencies":{"next":"14"}})");
  dir.Write("api/requirements.txt", "flask\n");
  dir.Write("api/requirements-dev.txt", "flask==3\n");
  dir.Write("bad/package.json", R"({"dependencies":[1]})");
  dir.Write("Dockerfile", "FROM scratch\n");
  dir.Write(".github/workflows/ci.yml", "on: push\n");
  dir.Write(".github/workflows/release.yml", "on: push\n");
  auto one = ScanWithDetectors(dir.path(), 1);
  // Stops the test on failure, because the report is dereferenced below.
  ASSERT_TRUE(one.ok()) << one.error().message();
  auto many = ScanWithDetectors(dir.path(), 16);
  ASSERT_TRUE(many.ok()) << many.error().message();
  auto doc_one = profile::MarshalReport(*one);
  auto doc_many = profile::MarshalReport(*many);
  ASSERT_TRUE(doc_one.ok() && doc_many.ok());
  // Whole serialised reports are compared, so the number of workers must not change content or
  // order anywhere in them.
  EXPECT_EQ(*doc_one, *doc_many);
  // Findings alike in kind, name and root become one entry with all their paths as sorted
  // evidence: `package-lock.json` and `package.json` share one npm entry. Entries are ordered by
  // root and then by name, so npm under `web` stays separate and comes last. The `bad` directory
  // keeps its ecosystem and project root although its dependencies could not be read.
  EXPECT_EQ(
      Lists(*one),
      "E ecosystem:npm@.[package-lock.json,package.json]<manifests> "
      "ecosystem:python@api[api/requirements-dev.txt,api/requirements.txt]<manifests> "
      "ecosystem:npm@bad[bad/package.json]<manifests> ecosystem:npm@web[web/package.json]<manifests>\n"
      "F framework:React@.[package.json]<manifests> framework:Vue@.[package.json]<manifests> "
      "framework:Flask@api[api/requirements-dev.txt,api/requirements.txt]<manifests> "
      "framework:Next.js@web[web/package.json]<manifests>\n"
      "L layout:docker@.[Dockerfile]<layout> "
      "layout:github-actions@.[.github/workflows/ci.yml,.github/workflows/release.yml]<layout> "
      "layout:project-root@.[package-lock.json,package.json]<manifests> "
      "layout:project-root@api[api/requirements-dev.txt,api/requirements.txt]<manifests> "
      "layout:project-root@bad[bad/package.json]<manifests> layout:project-root@web[web/package.json]<manifests>");
  // The detector's error does not fail the scan but ends up as a single warning. The path shows up
  // twice because the message carries the detector name and then the detector's own text, which
  // itself starts with the path.
  std::vector<std::string> warnings;
  for (const profile::Warning& w : one->warnings) warnings.push_back(w.path + " " + w.code + " " + w.message);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "bad/package.json detector_error manifests: bad/package.json: invalid dependencies "
                          "dependency object: cannot decode begin array as an object"}));
}

}  // namespace
}  // namespace tovrik::detectors
