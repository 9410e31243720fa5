// The collector's error policy, cancellation, repeated and unrepresentable paths, and what an omission does to
// missing targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "declarations/collector.h"
#include "profile/sections.h"
#include "scanner/options.h"

namespace tovrik::declarations {
namespace {

// Neither a cancellation nor one of the collector's own errors, so it takes the path of an
// ordinary read failure.
const base::Error kDiskError = base::NewSentinel("disk on fire");

// There is no Legacy document, so Finish has to call Read. The error is captured by value because
// the candidate outlives the argument.
Candidate failing(const std::string& path, base::Error err) {
  Candidate c;
  c.Path = path;
  c.Size = 5;
  c.Read = [err](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> { return err; };
  return c;
}

// A candidate whose one project declares references of those kinds to those targets.
Candidate projectWithReferences(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& kindsAndTargets) {
  // The references sit in a ready document, so no manifest text is parsed and the path's file name
  // need not fit the project's kind. Only the kind and the target vary; whether a target is found
  // depends on what the test adds to the inventory.
  auto doc = std::make_shared<projects::Document>();
  projects::Project p;
  p.ID = path;
  p.Kind = "dotnet";
  for (const auto& [kind, target] : kindsAndTargets) {
    p.References.push_back({"", kind, "v", target, "declared", path, "", 0, "", false});
  }
  doc->Projects.push_back(p);
  Candidate c;
  c.Path = path;
  c.Size = 1;
  c.Legacy = doc;
  return c;
}

// One file target and one project target, the two kinds whose statuses part when something was
// omitted. The tests using it add neither path, so both targets stay unfound.
Candidate pomWithReferences(const std::string& path) {
  return projectWithReferences(path, {{"local-artifact", "lib/gone.dll"}, {"project-reference", "gone/x.csproj"}});
}

// Under kContinue a failed read doesn't end the scan. The manifest shows up in three places
// instead: a diagnostic, the read errors and the omitted paths, and the status drops to partial.
TEST(CollectorPolicy, ContinueRecordsTheUnreadableManifest) {
  Collector c("directory", "", 0);
  c.SetErrorPolicy(profile::ErrorPolicy::kContinue);
  Candidate bad = failing("a/go.mod", kDiskError);
  c.Add(bad.Path, &bad);
  auto s = c.Finish(base::Context::Background());
  ASSERT_TRUE(s.ok());
  const Report& r = *c.report();
  EXPECT_EQ(r.Status, "partial");
  ASSERT_EQ(r.Diagnostics.size(), 1u);
  EXPECT_EQ(r.Diagnostics[0].Path, "a/go.mod");
  EXPECT_EQ(r.Diagnostics[0].Code, "file-read-error");
  EXPECT_EQ(c.ReadErrors(), std::vector<std::string>{"a/go.mod"});
  EXPECT_EQ(c.OmittedPaths().Paths, std::vector<std::string>{"a/go.mod"});
}

TEST(CollectorPolicy, FailKeepsItsError) {
  int reads = 0;
  Collector c("directory", "", 0);
  c.SetErrorPolicy(profile::ErrorPolicy::kFail);
  c.EnableProjectRecords();
  Candidate bad = failing("go.mod", kDiskError);
  // Replaces the reader with one that counts its calls, which is how the test proves that the
  // second Finish does no reading.
  bad.Read = [&reads](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
    ++reads;
    return kDiskError;
  };
  c.Add(bad.Path, &bad);
  auto first = c.Finish(base::Context::Background());
  ASSERT_FALSE(first.ok());
  EXPECT_TRUE(base::Is(first.error(), kErrManifestRead));
  // The message is exactly that of the collector's own error; the text of the underlying failure
  // doesn't appear in it.
  EXPECT_EQ(first.error().message(), "could not read a selected declaration manifest");
  auto second = c.Finish(base::Context::Background());
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(base::Is(second.error(), kErrManifestRead));
  // The second Finish returns the kept error. A retry would have raised this to 2.
  EXPECT_EQ(reads, 1);
  // Records were enabled, but a failed finish leaves none behind.
  EXPECT_TRUE(c.ProjectRecords().empty());
}

TEST(CollectorPolicy, CancellationAndMissingReaders) {
  {
    Collector c("directory", "", 0);
    c.SetErrorPolicy(profile::ErrorPolicy::kContinue);
    // A cancellation that arrives as a read error, even wrapped, isn't treated as an unreadable
    // manifest: it ends the finish under kContinue too and is still recognised by base::Is.
    Candidate cancelled = failing("go.mod", base::Wrap(base::kErrCanceled, "read"));
    c.Add(cancelled.Path, &cancelled);
    auto s = c.Finish(base::Context::Background());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(base::Is(s.error(), base::kErrCanceled));
  }
  {
    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    ctx.Cancel();
    Collector c("directory", "", 0);
    c.SetErrorPolicy(profile::ErrorPolicy::kContinue);
    auto s = c.Finish(ctx);  // no candidate: the check before the first resolver ends it
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(base::Is(s.error(), base::kErrCanceled));
  }
  {
    Collector c("directory", "", 0);
    // With neither a Legacy document nor a Read there is no way to get at the content. The finish
    // reports this with an error of its own, not with the read error.
    Candidate none;
    none.Path = "go.mod";
    c.Add(none.Path, &none);
    auto s = c.Finish(base::Context::Background());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(base::Is(s.error(), kErrNoReader));
  }
}

TEST(CollectorPolicy, PathsCountedOnceAndInvalidText) {
  Collector c("directory", "", 0);
  Candidate pom = pomWithReferences("pom.xml");
  c.Add("pom.xml", &pom);
  // The second call raises SelectedFiles, which counts calls and so reaches 3 below, but gives no
  // second candidate or project.
  c.Add("pom.xml", &pom);
  // The byte 0xff can't occur in UTF-8, so this path is counted as selected, then omitted under
  // its own diagnostic code.
  c.Add("bad\xff/pom.xml", nullptr);
  c.Finish(base::Context::Background()).ok();
  const Report& r = *c.report();
  EXPECT_EQ(r.Coverage.SelectedFiles, 3);
  EXPECT_EQ(r.Coverage.ManifestCandidates, 1);
  EXPECT_EQ(r.Projects.size(), 1u);
  EXPECT_EQ(r.Coverage.OmittedFiles, 1);
  ASSERT_FALSE(r.Diagnostics.empty());
  EXPECT_EQ(r.Diagnostics[0].Code, "invalid-path-text");
}

// The files of one scan reach the collector in whatever order the workers finish them: the section is the same
// for every order that keeps each path's own calls in theirs. A path taken again adds nothing (its candidate
// included), and a size counts when its path was taken before it, the last one winning.
TEST(CollectorPolicy, ArrivalOrderAndRepeats) {
  auto project = [](const std::string& path, const std::vector<std::string>& targets) {
    std::vector<std::pair<std::string, std::string>> artifacts;
    for (const std::string& t : targets) artifacts.emplace_back("local-artifact", t);
    return projectWithReferences(path, artifacts);
  };
  // Names three files that get added and one, lib/gone.dll, that never is.
  const Candidate first = project("app/a.csproj", {"lib/a.dll", "lib/b.dll", "lib/c.dll", "lib/gone.dll"});
  // Has the same path as the first but another target. If the later candidate replaced or joined
  // the first, lib/other.dll would turn up among the targets below; that file is in the inventory,
  // so its absence can't come from a failed lookup.
  const Candidate second = project("app/a.csproj", {"lib/other.dll"});
  using Calls = std::vector<std::function<void(Collector&)>>;
  // Each group holds the calls for one path, and their order inside the group matters: a has its
  // size after the path, b before it, c twice with two sizes, and the project comes twice with
  // different candidates. The test reorders only the groups against each other.
  const std::vector<Calls> groups = {
      {[](Collector& c) { c.Add("lib/a.dll", nullptr); },
       [](Collector& c) { c.RecordSelectedFileSize("lib/a.dll", 10); }},
      {[](Collector& c) { c.RecordSelectedFileSize("lib/b.dll", 20); },
       [](Collector& c) { c.Add("lib/b.dll", nullptr); }},
      {[](Collector& c) { c.Add("lib/c.dll", nullptr); },
       [](Collector& c) { c.RecordSelectedFileSize("lib/c.dll", 30); },
       [](Collector& c) { c.Add("lib/c.dll", nullptr); },
       [](Collector& c) { c.RecordSelectedFileSize("lib/c.dll", 31); }},
      {[&](Collector& c) { c.Add(first.Path, &first); }, [&](Collector& c) { c.Add(second.Path, &second); }},
      {[](Collector& c) { c.Add("lib/other.dll", nullptr); }},
  };
  std::string want;
  for (const bool reversed : {false, true}) {
    for (const bool interleaved : {false, true}) {
      SCOPED_TRACE(::testing::Message() << reversed << interleaved);
      // Pointers, so that reversing moves whole groups and leaves the calls inside each as they
      // are.
      std::vector<const Calls*> order;
      for (const Calls& g : groups) order.push_back(&g);
      if (reversed) std::reverse(order.begin(), order.end());
      Collector c("directory", "", 0);
      // Interleaved: the first call of every group, then the second of every group, and so on.
      for (size_t step = 0; step < (interleaved ? 4 : 1); ++step) {
        for (const Calls* g : order) {
          if (!interleaved) {
            for (const auto& call : *g) call(c);
          } else if (step < g->size()) {
            (*g)[step](c);
          }
        }
      }
      ASSERT_TRUE(c.Finish(base::Context::Background()).ok());
      const Report& r = *c.report();
      // Counts the Add calls, repeats included: one each for a, b and other, two for c and two for
      // the project.
      EXPECT_EQ(r.Coverage.SelectedFiles, 7);
      EXPECT_EQ(r.Coverage.ManifestCandidates, 1);
      EXPECT_EQ(r.Coverage.OmittedFiles, 0);
      ASSERT_EQ(r.Projects.size(), 1u);
      std::map<std::string, std::pair<std::string, int64_t>> targets;
      for (const Reference& ref : r.Projects[0].References) targets[ref.Target] = {ref.TargetStatus, ref.TargetBytes};
      // The size of b was recorded before its path was taken, so it is lost and the target is
      // present with 0 bytes. For c the last size, 31, wins over 30.
      const std::map<std::string, std::pair<std::string, int64_t>> expected = {{"lib/a.dll", {"present", 10}},
                                                                               {"lib/b.dll", {"present", 0}},
                                                                               {"lib/c.dll", {"present", 31}},
                                                                               {"lib/gone.dll", {"missing", 0}}};
      EXPECT_EQ(targets, expected);
      const std::string got = CompactJSON(r.Projects[0]);
      // The first of the four runs sets the text that the other three must match byte for byte.
      if (want.empty()) want = got;
      EXPECT_EQ(got, want);
    }
  }
}

// At the inventory limit the lexically first paths stay whatever order they arrive in, exactly at it and one past
// it: each path left out is omitted once (again when it comes back), with the size recorded for it; a path taken
// again while kept adds nothing.
TEST(CollectorPolicy, InventoryLimitInEveryArrivalOrder) {
  // Seven padded digits make byte order equal to number order. Every such path sorts after
  // app.csproj and before zz/pom.xml, so zz/pom.xml is always the first to go.
  auto dll = [](int64_t i) {
    char buf[32];
    snprintf(buf, sizeof buf, "lib/%07lld.dll", static_cast<long long>(i));
    return std::string(buf);
  };
  const int64_t k = kInventoryPaths;
  // Asks for the first library, for one that exists only in the larger inventory, and for one that
  // is never added in either.
  const Candidate app = projectWithReferences("app.csproj", {{"local-artifact", dll(0)},
                                                             {"local-artifact", dll(k - 2)},
                                                             {"local-artifact", dll(k - 1)}});
  enum Order { kDescending, kShuffled };
  for (const int64_t total : {k, k + 1}) {
    // With a total of k the libraries end at k - 3 and everything fits. With k + 1 they end at k -
    // 2: app.csproj and the k - 1 libraries fill the limit, and zz/pom.xml is the one too many.
    const int64_t dlls = total - 2;  // besides app.csproj and zz/pom.xml
    std::string want;
    for (const Order order : {kDescending, kShuffled}) {
      SCOPED_TRACE(::testing::Message() << total << " " << order);
      std::vector<int64_t> arrival;  // -1: app.csproj, dlls: zz/pom.xml, else that dll
      for (int64_t i = -1; i <= dlls; ++i) arrival.push_back(i);
      if (order == kDescending) std::reverse(arrival.begin(), arrival.end());
      // The fixed seed gives the same shuffle on each run, so a failure can be repeated.
      if (order == kShuffled) std::shuffle(arrival.begin(), arrival.end(), std::mt19937(7));
      Collector c("directory", "", 0);
      auto add = [&](int64_t i) {
        if (i < 0) {
          c.Add(app.Path, &app);
        } else if (i == dlls) {
          c.Add("zz/pom.xml", nullptr);
        } else {
          c.Add(dll(i), nullptr);
          // Only the sizes that the project's targets can show are recorded, right after the path
          // is added, since a size that comes before its path is lost. Library i gets i + 1 bytes,
          // so each size names its file.
          if (i == 0 || i >= k - 2) c.RecordSelectedFileSize(dll(i), i + 1);
        }
      };
      for (const int64_t i : arrival) add(i);
      // Records the same size again, so the expected 1 byte still holds.
      add(0);     // kept: nothing
      add(dlls);  // lexically last: left out again past the limit
      ASSERT_TRUE(c.Finish(base::Context::Background()).ok());
      const Report& r = *c.report();
      const bool past = total > k;
      // Every Add call counts: all the arrivals and the two repeats above.
      EXPECT_EQ(r.Coverage.SelectedFiles, total + 2);
      // Past the limit this is 2: zz/pom.xml is left out once as the surplus path and once more
      // when it returns.
      EXPECT_EQ(r.Coverage.OmittedFiles, past ? total - k + 1 : 0);
      EXPECT_EQ(r.Status, past ? "partial" : "complete");
      // Two omissions, but the diagnostic about the limit appears once.
      EXPECT_EQ(std::count_if(r.Diagnostics.begin(), r.Diagnostics.end(),
                              [](const Diagnostic& d) { return d.Code == "inventory-limit"; }),
                past ? 1 : 0);
      // Left out once and again when it came back.
      const std::vector<std::string> omitted(past ? 2 : 0, "zz/pom.xml");
      EXPECT_EQ(c.OmittedPaths().Paths, omitted);
      ASSERT_EQ(r.Projects.size(), 1u);
      std::map<std::string, std::pair<std::string, int64_t>> targets;
      for (const Reference& ref : r.Projects[0].References) targets[ref.Target] = {ref.TargetStatus, ref.TargetBytes};
      // Library k - 2 is present with k - 1 bytes past the limit and absent from the smaller
      // inventory. Library k - 1 was never added, but it can be called missing only while the
      // inventory is whole; once a path has been left out, its absence proves nothing and the
      // status is unknown.
      const std::map<std::string, std::pair<std::string, int64_t>> expected = {
          {dll(0), {"present", 1}},
          {dll(k - 2),
           past ? std::pair<std::string, int64_t>{"present", k - 1} : std::pair<std::string, int64_t>{"missing", 0}},
          {dll(k - 1), {past ? "unknown" : "missing", 0}}};
      EXPECT_EQ(targets, expected);
      const std::string got = CompactJSON(r.Projects[0]);
      // The baseline is set anew for each total, since the statuses differ between the two; only
      // the arrival orders are compared with each other.
      if (want.empty()) want = got;
      EXPECT_EQ(got, want);
    }
  }
}

// The section finishes beside the calling thread unless the projects section is collected too: that one's
// finish writes its resolved lists into the documents the candidates share, which this finish reads.
TEST(CollectorPolicy, FinishesAsideUnlessProjectsShareItsDocuments) {
  for (const bool projects : {false, true}) {
    scanner::Options o;
    o.Sections.Add(profile::SectionId::kDeclarations);
    if (projects) o.Sections.Add(profile::SectionId::kProjects);
    scanner::CollectorSetup setup;
    // The setup holds a plain pointer, so the options must outlive its use.
    setup.options = &o;
    auto made = NewScanCollector(setup);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ((*made)->traits().finishesAside, !projects) << projects;
  }
}

TEST(CollectorPolicy, OmissionsUnassertMissingTargets) {
  for (bool omitted : {false, true}) {
    Collector c("directory", "", 0);
    Candidate pom = pomWithReferences("app.csproj");
    c.Add(pom.Path, &pom);
    // Neither target lies under vendor. One omission anywhere is enough to withdraw each
    // "missing", because the inventory no longer shows all there is.
    if (omitted) c.OmitTree("vendor");
    c.Finish(base::Context::Background()).ok();
    const Report& r = *c.report();
    const auto& refs = r.Projects[0].References;
    ASSERT_EQ(refs.size(), 2u);
    for (const Reference& ref : refs) {
      if (!omitted) {
        EXPECT_EQ(ref.TargetStatus, "missing");
        EXPECT_EQ(ref.State, "missing");
      } else {
        // The two kinds use different words for the target's status, unknown for a file and
        // unresolved for a project, while the reference's state is unresolved for both.
        EXPECT_EQ(ref.TargetStatus, ref.Kind == "local-artifact" ? "unknown" : "unresolved");
        EXPECT_EQ(ref.State, "unresolved");
      }
    }
    std::vector<availability::MissingReference> missing;
    r.AppendMissingReferences(missing);
    // References that are merely unresolved aren't handed on as missing, so the list goes from 2
    // entries to none.
    EXPECT_EQ(missing.size(), omitted ? 0u : 2u);
    EXPECT_EQ(r.Status, omitted ? "partial" : "complete");
    EXPECT_EQ(c.OmittedPaths().Trees, omitted ? std::vector<std::string>{"vendor"} : std::vector<std::string>{});
  }
}

// No Finish is called: the report exists from construction on, and Skip writes to it directly.
TEST(CollectorPolicy, SkipAppendsItsDiagnostic) {
  Collector c("git", std::string(40, '0'), 0);
  c.Skip("tree_size_limit");
  c.Skip("tree_size_limit", "ignored");
  const Report& r = *c.report();
  EXPECT_EQ(r.Status, "skipped");
  // Each call appends an entry, even with a code already there.
  ASSERT_EQ(r.Diagnostics.size(), 2u);
  // The second call passes its own text, yet the entry at index 1 carries the fixed sentence.
  EXPECT_EQ(r.Diagnostics[1].Message, "The selected inventory was not analyzed.");
  EXPECT_EQ(r.Diagnostics[1].Path, ".");
}

}  // namespace
}  // namespace tovrik::declarations
