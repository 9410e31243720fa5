/*
 * Checks the detector from outside, through Detect, AddDeclarations and Finish, with small
 * in-memory observers standing in for real readers. Most tests build an observer, feed files
 * through Scan, take the report with MustFinish and compare its counts and observations. Together
 * they pin down which files are counted, which observations survive the bound, how identities and
 * paths are formed, and that neither arrival order nor worker count changes the report. Observers
 * are passed by pointer, so each is declared before the detector that uses it.
 */
#include "intentmap/detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "declarations/records.h"

namespace tovrik::intentmap {
namespace {

using namespace std::string_literals;

// An observer selecting one suffix that emits one observation per content line "kind name [line]".
class LineObserver : public Observer {
 public:
  LineObserver(std::string suffix, bool recognise = true, const char* omission = nullptr)
      : suffix_(std::move(suffix)), recognise_(recognise), omission_(omission) {}
  bool Selects(std::string_view lower_path) const override { return lower_path.ends_with(suffix_); }
  // Splits the content at newlines and skips empty lines. A last line without a newline runs to
  // the end of the content. A line without a space becomes both kind and name, because npos + 1
  // wraps to 0.
  ReadResult Read(std::string_view path, std::string_view content) const override {
    ReadResult r;
    r.Recognised = recognise_;
    r.Omission = omission_;
    if (!recognise_) return r;
    std::size_t at = 0;
    while (at < content.size()) {
      auto end = content.find('\n', at);
      if (end == std::string_view::npos) end = content.size();
      std::string_view line = content.substr(at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      Observation o;
      auto sp = line.find(' ');
      o.Kind = std::string(line.substr(0, sp));
      o.Name = std::string(line.substr(sp + 1));
      o.State = "observed";
      o.Basis = "code_syntax";
      o.Path = std::string(path);
      // Records which observer made the observation, so a test can tell which of two matching
      // observers was used.
      o.Properties["reader"] = suffix_;
      r.Observations.push_back(std::move(o));
    }
    return r;
  }

 private:
  std::string suffix_;
  bool recognise_;
  const char* omission_;
};

// A negative size means the content's own length; any other value lets a test pose as a file that
// was read incompletely. The detector must leave findings empty, since its results come out
// through Finish.
base::Error Scan(Detector& d, std::string_view path, std::string_view content, int64_t size = -1) {
  std::vector<profile::Finding> findings;
  profile::File f;
  f.Path = path;
  f.Content = content;
  f.Size = size < 0 ? static_cast<int64_t>(content.size()) : size;
  base::Error err = d.Detect(base::Context::Background(), f, findings);
  EXPECT_TRUE(findings.empty());
  return err;
}

Report MustFinish(const Detector& d) {
  auto r = d.Finish(base::Context::Background());
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failure the caller gets an empty report.
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : Report{};
}

Observation Obs(std::string kind, std::string name, std::string path, int64_t start = 0, int64_t end = 0) {
  Observation o;
  o.Kind = std::move(kind);
  o.Name = std::move(name);
  o.State = "declared";
  o.Basis = "declared_manifest";
  o.Path = std::move(path);
  o.StartLine = start;
  o.EndLine = end;
  return o;
}

// With no file scanned there is no omission, and that alone makes the status "complete".
TEST(IntentDetector, EmptyDetectorIsComplete) {
  Detector d;
  Report r = MustFinish(d);
  EXPECT_EQ(r.Provider, "tovrik-intent-map");
  EXPECT_EQ(r.ProviderVersion, "1.1.0");
  EXPECT_EQ(r.Coverage.Status, "complete");
  EXPECT_EQ(r.Coverage.SelectedFiles, 0);
  EXPECT_EQ(r.Coverage.OmittedFiles, 0);
  EXPECT_TRUE(r.Coverage.Omissions.empty());
  EXPECT_FALSE(r.HasObservations);
  EXPECT_TRUE(r.Observations.empty());
  EXPECT_EQ(d.Name(), "tovrik-intent-map");
}

TEST(IntentDetector, SelectionAndDocumentationDirectories) {
  LineObserver go(".go");
  Detector d(4096, {&go});
  // The first path is ignored because the observer does not select it, the others because of their
  // top directory, whatever its letter case. Neither group counts as selected.
  const char* ignored[] = {"readme.md", "docs/x.go", "DOC/x.go", "Examples/a/b.go", "samples/c.go"};
  for (const char* p : ignored) EXPECT_TRUE(Scan(d, p, "interface x\n").ok());
  Report r = MustFinish(d);
  EXPECT_EQ(r.Coverage.SelectedFiles, 0);
  EXPECT_FALSE(r.HasObservations);

  // The same detector goes on scanning after a Finish. Here "docs" is not the first directory, so
  // the file is read.
  EXPECT_TRUE(Scan(d, "pkg/docs/x.go", "interface y\n").ok());
  r = MustFinish(d);
  EXPECT_EQ(r.Coverage.SelectedFiles, 1);
  EXPECT_EQ(r.Coverage.InspectedFiles, 1);
  ASSERT_EQ(r.Observations.size(), 1u);
  EXPECT_EQ(r.Observations[0].Path, "pkg/docs/x.go");
}

TEST(IntentDetector, FileBytes) {
  LineObserver go(".go");
  Detector d(4096, {&go});
  // One byte over the limit of 1,048,576. Newlines alone give no observations, so this test is
  // about the counts.
  std::string big(1048577, '\n');
  EXPECT_TRUE(Scan(d, "big.go", big).ok());
  // Twelve bytes of content against a stated size of 100: the mismatch marks the file as
  // incomplete, and it is omitted without being read.
  EXPECT_TRUE(Scan(d, "short.go", "interface a\n", 100).ok());
  std::string limit(1048576, '\n');
  // A file of exactly the limit is still read, which makes it the one inspected file of the three.
  EXPECT_TRUE(Scan(d, "limit.go", limit).ok());
  Report r = MustFinish(d);
  EXPECT_EQ(r.Coverage.SelectedFiles, 3);
  EXPECT_EQ(r.Coverage.InspectedFiles, 1);
  EXPECT_EQ(r.Coverage.Omissions.at("file_bytes"), 2);
  EXPECT_EQ(r.Coverage.Status, "partial");
}

TEST(IntentDetector, DispatchFallsThroughUnrecognised) {
  LineObserver contract(".yml", /*recognise=*/false);
  LineObserver compose("compose.yml");
  LineObserver limited(".js", true, kOmitImportTokenLimit);
  // The order of this list is the order of dispatch. "docker-compose.yml" matches the first two
  // observers; the first does not recognise it, so the second supplies the observation.
  Detector d(4096, {&contract, &compose, &limited});
  EXPECT_TRUE(Scan(d, "docker-compose.yml", "interface port:80\n").ok());
  // Only the observer that recognises nothing selects this path. The file counts as inspected, yet
  // leaves no observation and no omission.
  EXPECT_TRUE(Scan(d, "other.yml", "interface nothing\n").ok());
  // An omission reported by a reader does not discard its observations: the import is kept and the
  // limit is counted once.
  EXPECT_TRUE(Scan(d, "app.js", "import pg\n").ok());
  Report r = MustFinish(d);
  EXPECT_EQ(r.Coverage.SelectedFiles, 3);
  EXPECT_EQ(r.Coverage.InspectedFiles, 3);
  EXPECT_EQ(r.Coverage.Omissions.at("import_token_limit"), 1);
  ASSERT_EQ(r.Observations.size(), 2u);
  EXPECT_EQ(r.Observations[0].Name, "port:80");
  EXPECT_EQ(r.Observations[0].Properties.at("reader"), "compose.yml");
  EXPECT_EQ(r.Observations[1].Kind, "import");
}

TEST(IntentDetector, CancelledContext) {
  Detector d;
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  std::vector<profile::Finding> findings;
  profile::File f;
  f.Path = "a.go";
  // Detect looks at the context before it looks at the path, so it returns the error whether or
  // not a reader would select the file.
  EXPECT_TRUE(base::Is(d.Detect(ctx, f, findings), base::kErrCanceled));
  auto r = d.Finish(ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
}

// Returns the observation of `all` picked by the file content's first digit.
class Pick : public Observer {
 public:
  explicit Pick(const std::vector<Observation>* all) : all_(all) {}
  bool Selects(std::string_view) const override { return true; }
  ReadResult Read(std::string_view, std::string_view content) const override {
    // The content must start with a digit that is a valid index into the vector; nothing here
    // checks it.
    return {true, {(*all_)[content[0] - '0']}, nullptr};
  }

 private:
  const std::vector<Observation>* all_;
};

TEST(IntentDetector, BoundKeepsFirstSorting) {
  // Three distinct observations in every order: the two that sort first stay.
  const std::vector<Observation> three = {Obs("capability", "b", "x"), Obs("interface", "z", "x"),
                                          Obs("capability", "a", "x")};
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  // In order {0, 1, 2}, "b" and "z" fill the heap and "a" then pushes "b" out. In order {1, 2, 0},
  // "b" comes last and is itself dropped. Both ways lose "b" and count one omission.
  for (const auto& order : orders) {
    Pick pick(&three);
    Detector d(2, {&pick});
    EXPECT_EQ(d.max_observations(), 2);
    for (int i : order) EXPECT_TRUE(Scan(d, "f", std::string(1, static_cast<char>('0' + i))).ok());
    Report r = MustFinish(d);
    ASSERT_EQ(r.Observations.size(), 2u);
    EXPECT_EQ(r.Observations[0].Name, "z");  // interface ranks first
    EXPECT_EQ(r.Observations[1].Name, "a");
    EXPECT_EQ(r.Coverage.Omissions.at("observation_limit"), 1);
    EXPECT_EQ(r.Coverage.Status, "partial");
  }
}

class Fixed : public Observer {
 public:
  explicit Fixed(std::vector<Observation> o) : o_(std::move(o)) {}
  bool Selects(std::string_view) const override { return true; }
  ReadResult Read(std::string_view, std::string_view) const override { return {true, o_, nullptr}; }
  std::vector<Observation> o_;
};

// The bound applies before duplicates are removed. Three equal observations meet a heap of two, so
// one is counted as omitted, and Finish then folds the other two into one.
TEST(IntentDetector, DuplicatesKeptUntilFinish) {
  Fixed same({Obs("capability", "a", "x")});
  Detector d(2, {&same});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Scan(d, "x", "").ok());
  Report r = MustFinish(d);
  EXPECT_EQ(r.Coverage.Omissions.at("observation_limit"), 1);
  EXPECT_EQ(r.Coverage.RetainedObservations, 1);
  EXPECT_EQ(r.Observations.size(), 1u);
}

TEST(IntentDetector, OmittedFilesSumsEveryReason) {
  Fixed two({Obs("capability", "a", "x"), Obs("capability", "b", "x")});
  Detector d(1, {&two});
  // No content against a stated size of 5, so both files are omitted before the observer runs.
  EXPECT_TRUE(Scan(d, "big", "", 5).ok());
  EXPECT_TRUE(Scan(d, "big2", "", 5).ok());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Scan(d, "f", "").ok());
  Report r = MustFinish(d);
  // 6 observations offered, 1 kept: 5 dropped; plus two files over their size.
  EXPECT_EQ(r.Coverage.Omissions.at("observation_limit"), 5);
  EXPECT_EQ(r.Coverage.OmittedFiles, 7);
}

TEST(IntentDetector, SortKeyAndSurvivor) {
  // Lines 9 and 12 of one file: decimal text, so 12 first. Equal but for EndLine or attribution: one survives,
  // always the same one (smallest end line), whatever the arrival order.
  for (bool reversed : {false, true}) {
    std::vector<Observation> v = {Obs("capability", "a", "f", 9), Obs("capability", "a", "f", 12),
                                  Obs("capability", "a", "./f", 3, 7), Obs("capability", "a", "f", 3, 5)};
    if (reversed) std::reverse(v.begin(), v.end());
    Fixed f(v);
    Detector d(4096, {&f});
    EXPECT_TRUE(Scan(d, "f", "").ok());
    Report r = MustFinish(d);
    ASSERT_EQ(r.Observations.size(), 3u);
    EXPECT_EQ(r.Observations[0].StartLine, 12);
    EXPECT_EQ(r.Observations[1].StartLine, 3);
    EXPECT_EQ(r.Observations[1].EndLine, 5);
    EXPECT_EQ(r.Observations[2].StartLine, 9);
  }
  Observation o = Obs("import", "p", "f");
  o.Properties = {{"b", "2"}, {"a", "1"}};
  // The fields are rank, kind, name, an empty project ID, state, basis, path and start line, then
  // the properties in key order, each ended by a NUL. The literal is split because "\0" followed
  // by "0" would read as one octal escape, and the s suffix keeps the embedded NULs.
  EXPECT_EQ(IdentityKey(o),
            "4\0import\0p\0\0declared\0declared_manifest\0f\0"
            "0\0a=1\0b=2\0"s);
  EXPECT_EQ(KindRank("other"), '9');
}

TEST(IntentDetector, CleansPathsAndDropsEmpty) {
  // The first two lack a name or a path and are dropped without counting as omissions. In the
  // third, backslashes become slashes, "api/.." cancels out, and the doubled slash and "." steps
  // vanish.
  Fixed f({Obs("capability", "", "x"), Obs("capability", "a", ""), Obs("capability", "a", ".\\svc//api/../web/./f")});
  Detector d(4096, {&f});
  EXPECT_TRUE(Scan(d, "f", "").ok());
  Report r = MustFinish(d);
  ASSERT_EQ(r.Observations.size(), 1u);
  EXPECT_EQ(r.Observations[0].Path, "svc/web/f");
  EXPECT_TRUE(r.Coverage.Omissions.empty());
}

TEST(IntentDetector, NulBytesAreReplaced) {
  // The explicit lengths are needed: building a string from a plain literal would stop at the
  // first NUL.
  Observation o = Obs("capability", std::string("a\0b", 3), "f");
  o.Properties[std::string("k\0", 2)] = std::string("v\0", 2);
  Fixed f({o});
  Detector d(4096, {&f});
  EXPECT_TRUE(Scan(d, "f", "").ok());
  Report r = MustFinish(d);
  ASSERT_EQ(r.Observations.size(), 1u);
  // The literal is split because "b" is a hex digit and would otherwise be taken into the escape
  // before it.
  EXPECT_EQ(r.Observations[0].Name,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(r.Observations[0].Properties.begin()->first, "k\xEF\xBF\xBD");
}

TEST(IntentDetector, ObservationLimitSetting) {
  EXPECT_EQ(ClampMaxObservations(0), 4096);
  EXPECT_EQ(ClampMaxObservations(-3), 4096);
  EXPECT_EQ(ClampMaxObservations(1), 1);
  EXPECT_EQ(ClampMaxObservations(16384), 16384);
  EXPECT_EQ(ClampMaxObservations(1000000), 1000000);
  EXPECT_EQ(ClampMaxObservations(1000001), 1000000);
  // The thorough preset's 16,384 is honoured: more than 4,096 observations are kept.
  std::vector<Observation> many;
  for (int i = 0; i < 5000; ++i) many.push_back(Obs("capability", "c" + std::to_string(i), "f"));
  Fixed f(many);
  // 5,000 distinct names lie between the default bound and this one, so a fall back to 4,096 would
  // show as omissions and a "partial" status.
  Detector d(16384, {&f});
  EXPECT_TRUE(Scan(d, "f", "").ok());
  Report r = MustFinish(d);
  EXPECT_EQ(r.Coverage.RetainedObservations, 5000);
  EXPECT_EQ(r.Coverage.Status, "complete");
}

TEST(IntentDetector, AttributionAndBinaryNames) {
  Observation bin = Obs("interface", "api", "svc/api/main.go");
  bin.Properties["interface_kind"] = "binary";
  bin.ProjectID = "";
  Observation tool = Obs("interface", "tool", "cmd/tool/main.go");
  tool.Properties["interface_kind"] = "binary";
  Observation top = Obs("interface", "main", "main.go");
  top.Properties["interface_kind"] = "binary";
  Fixed f({bin, tool, top});
  {
    Detector d(4096, {&f});
    EXPECT_TRUE(Scan(d, "f", "").ok());
    // "svc/api/main.go" lies in the root of the nearer project and takes its short name "api",
    // which skips the trailing "v2". "main.go" becomes "server". "cmd/tool/main.go" belongs to the
    // same project as "main.go" but is not directly in its root, so it keeps "tool".
    declarations::Project root, api;
    root.ID = "go.mod";
    root.Root = ".";
    root.Name = "example.com/server";
    api.ID = "svc/api/go.mod";
    api.Root = "svc/api";
    api.Name = "example.com/api/v2";
    d.AddDeclarations({root, api});
    Report r = MustFinish(d);
    ASSERT_EQ(r.Observations.size(), 3u);
    std::map<std::string, Observation> by_path;
    for (const auto& o : r.Observations) by_path[o.Path] = o;
    EXPECT_EQ(by_path["svc/api/main.go"].ProjectID, "svc/api/go.mod");
    EXPECT_EQ(by_path["svc/api/main.go"].ProjectAttribution, "directory_containment");
    EXPECT_EQ(by_path["svc/api/main.go"].Name, "api");
    EXPECT_EQ(by_path["cmd/tool/main.go"].Name, "tool");
    EXPECT_EQ(by_path["cmd/tool/main.go"].ProjectID, "go.mod");
    EXPECT_EQ(by_path["main.go"].Name, "server");
    // Finish changes nothing: a second call gives an equal report.
    EXPECT_EQ(MustFinish(d), r);
  }
  {
    Detector d(4096, {&f});
    EXPECT_TRUE(Scan(d, "f", "").ok());
    declarations::Project root, a, b;
    root.ID = "go.mod";
    root.Root = ".";
    a.ID = "svc/api/a";
    // Both spellings normalise to "svc/api", so two projects share the nearest root. The file then
    // gets no owner at all, rather than falling back to the project at ".".
    a.Root = " svc/api/ ";
    b.ID = "svc/api/b";
    b.Root = "svc\\api";
    d.AddDeclarations({root, a, b});
    Report r = MustFinish(d);
    for (const auto& o : r.Observations) {
      if (o.Path == "svc/api/main.go") {
        EXPECT_EQ(o.ProjectID, "");
      }
    }
  }
}

TEST(IntentDetector, ConcurrentWorkersGiveTheSameReport) {
  LineObserver go(".go");
  auto run = [&](int workers) {
    Detector d(50, {&go});
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        // Worker w takes w, w + workers and so on, so the 200 inputs are each scanned once for any
        // worker count. They yield 400 observations for a bound of 50, so 350 are dropped in both
        // runs, and the kept set must match too.
        for (int i = w; i < 200; i += workers) {
          std::string content = "capability c" + std::to_string(i % 70) + "\nimport i" + std::to_string(i) + "\n";
          EXPECT_TRUE(Scan(d, "p/" + std::to_string(i % 7) + ".go", content).ok());
        }
      });
    }
    // Finish has to wait for every worker, or the report would miss files still being scanned.
    for (auto& t : threads) t.join();
    return MustFinish(d);
  };
  EXPECT_EQ(run(1), run(16));
}

TEST(IntentPaths, Candidates) {
  EXPECT_TRUE(IsPrismaSchemaCandidate("db/schema.prisma"));
  EXPECT_TRUE(IsPrismaSchemaCandidate("schema.prisma/"));
  EXPECT_FALSE(IsPrismaSchemaCandidate("db/schema.prisma.bak"));
  for (const char* p : {"a/Main.java", "x.kt", "pom.xml", "m/build.gradle", "build.gradle.kts"}) {
    EXPECT_TRUE(IsJvmCandidate(base::ToLowerASCII(p))) << p;
  }
  // The file name must match as a whole, not as a suffix, and ".kts" counts only as part of
  // "build.gradle.kts".
  EXPECT_FALSE(IsJvmCandidate("mypom.xml"));
  EXPECT_FALSE(IsJvmCandidate("a.kts"));
  EXPECT_TRUE(RegisteredObservers().empty() || RegisteredObservers().front() != nullptr);
}

}  // namespace
}  // namespace tovrik::intentmap
