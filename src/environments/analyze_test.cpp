/*
 * Runs the whole analysis on in-memory inputs and checks the reports it returns: selections,
 * boundaries, diagnostics, coverage counts and status. A test adds files and project records to a
 * MemoryInput, builds it, and then either passes the result on or first alters its limits, sizes
 * or reader. Several tests run one input repeatedly with a single change, so they must put the
 * limits back between runs. Many checks use positions, which hold because the analysis sorts
 * contexts and requirements and appends boundaries in a fixed order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "environments/environments.h"
#include "environments/internal.h"
#include "environments/test_util.h"

namespace tovrik::environments {
namespace {

using testing::Declared;
using testing::MemoryInput;
using testing::Record;

// For inputs that must succeed. An error is recorded as a test failure and an empty report comes
// back, so cases that expect an error call Analyze directly.
std::shared_ptr<Report> run(const EnvironmentInput& in) {
  auto r = Analyze(base::Context(), in);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : std::make_shared<Report>();
}

// Keeps the report's order, so tests can compare the full sequence or just its first or last
// reason.
std::vector<std::string> reasons(const Report& r) {
  std::vector<std::string> out;
  for (const Boundary& b : r.boundaries) out.push_back(b.reason);
  return out;
}

// Gives the first match or null. The pointer reaches into the report, which must stay alive while
// it is used.
const Selection* selection(const Report& r, const std::string& project) {
  for (const Selection& s : r.selections) {
    if (s.project_id == project) return &s;
  }
  return nullptr;
}

// Nested global.json files over .csproj projects: each project's context takes its nearest file, a shared file is
// read once, and its diagnostics are written once while its boundaries follow every context.
TEST(Analyze, NestedGlobalJSONContexts) {
  MemoryInput m;
  // The "paths" member brings a boundary about search paths, which has to be repeated for each of
  // the three contexts that use this file.
  m.Add("global.json", R"({"sdk": {"version": "8.0.100", "paths": ["./sdk"]}})");
  // The comment and the trailing comma are not strict JSON. They cost one diagnostic but leave the
  // status complete.
  m.Add("src/global.json", "// inner\n{\"sdk\": {\"version\": \"9.0.100\", \"rollForward\": \"latestFeature\"},}");
  // Left empty on purpose: the presence of this file is enough for the boundary, since its content
  // is not evaluated.
  m.Add("src/Directory.Build.props", "");
  m.input.ProjectRecords = {
      Record("app/app.csproj", "app", "dotnet", {Declared("dotnet-sdk", "Microsoft.NET.Sdk", "app/app.csproj")}),
      Record("tools/tools.csproj", "tools", "dotnet"),
      Record("src/a/a.csproj", "src/a", "dotnet"),
      Record("src/b/b.csproj", "src/b", "dotnet"),
      Record("all.sln", ".", "solution"),
      Record("global.json", ".", "dotnet-configuration"),
  };
  auto r = run(m.Build());
  ASSERT_EQ(r->selections.size(), 5u);
  EXPECT_EQ(r->status, "complete");
  EXPECT_EQ(r->coverage.contexts, 5);
  // Three contexts reach the root file (all.sln, app, tools) and two reach the one in src, so
  // there are 5 candidates for 2 reads.
  EXPECT_EQ(r->coverage.global_json_candidates, 5);
  EXPECT_EQ(r->coverage.global_json_read, 2);
  EXPECT_EQ(m.reads, 2);
  const Selection* app = selection(*r, "app/app.csproj");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->context_id, "app/app.csproj@app");
  EXPECT_EQ(app->global_json, "global.json");
  EXPECT_EQ(app->sdk_version, "8.0.100");
  // The root file names a version but no rollForward, so this value is the one filled in by the
  // parser.
  EXPECT_EQ(app->roll_forward, "patch");
  EXPECT_EQ(app->state, "declared");
  EXPECT_EQ(app->start_basis, "modeled-project-root");
  const Selection* a = selection(*r, "src/a/a.csproj");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->global_json, "src/global.json");
  EXPECT_EQ(a->sdk_version, "9.0.100");
  EXPECT_EQ(a->roll_forward, "latestFeature");
  // A project in the root has "." as its start directory, which gives the suffix "@.".
  EXPECT_EQ(selection(*r, "all.sln")->context_id, "all.sln@.");
  // Contexts in project-id order; the dotnet-configuration record is no context while projects exist.
  EXPECT_EQ(r->selections[0].project_id, "all.sln");
  EXPECT_EQ(selection(*r, "global.json"), nullptr);
  int search_paths = 0, props = 0;
  for (const Boundary& b : r->boundaries) {
    if (b.reason == "sdk-search-paths-unresolved") {
      ++search_paths;
      EXPECT_EQ(b.path, "global.json");
    }
    if (b.reason == "shared-properties-applicability-unresolved") {
      ++props;
      EXPECT_EQ(b.path, "src/Directory.Build.props");
    }
  }
  EXPECT_EQ(search_paths, 3);            // all.sln, app, tools
  EXPECT_EQ(props, 2);                   // src/a, src/b
  ASSERT_EQ(r->diagnostics.size(), 1u);  // the inner file's leniency, once for its two contexts
  EXPECT_EQ(r->diagnostics[0].Code, "global-json-lenient-syntax");
  // Only the app record declares a requirement, and that requirement's context is the project ID
  // without "@app".
  ASSERT_EQ(r->requirements.size(), 1u);
  EXPECT_EQ(r->requirements[0].dimension, "project-sdk-reference");
  EXPECT_EQ(r->requirements[0].context_id, "app/app.csproj");
}

TEST(Analyze, ContextsWithoutGlobalJSON) {
  MemoryInput m;
  m.input.ProjectRecords = {Record("a/a.csproj", "a", "dotnet"), Record("b/b.csproj", "b", "dotnet")};
  auto r = run(m.Build());
  ASSERT_EQ(r->selections.size(), 2u);
  EXPECT_EQ(r->selections[0].state, "unconstrained");
  EXPECT_EQ(reasons(*r),
            (std::vector<std::string>{"outside-selected-root-not-inspected", "outside-selected-root-not-inspected"}));
  // What lies above the root is stated as a boundary, but it does not make the report partial.
  EXPECT_EQ(r->status, "complete");
  // Only global.json records: one context per such file.
  MemoryInput g;
  g.Add("x/global.json", R"({"sdk": {"version": "8.0.100"}})");
  // Both records have the same kind. Only the one whose file name is global.json becomes a
  // context.
  g.input.ProjectRecords = {Record("x/global.json", "x", "dotnet-configuration"),
                            Record("x/NuGet.config", "x", "dotnet-configuration")};
  auto only = run(g.Build());
  ASSERT_EQ(only->selections.size(), 1u);
  EXPECT_EQ(only->selections[0].context_id, "x/global.json@x");
  EXPECT_EQ(only->selections[0].sdk_version, "8.0.100");
}

TEST(Analyze, ReadOutcomes) {
  const std::string text = R"({"sdk": {"version": "8.0.100"}})";
  // Too large for the per-file limit, a short read, and the input budget.
  MemoryInput m;
  m.Add("a/global.json", text);
  m.Add("b/global.json", text);
  m.input.ProjectRecords = {Record("a/a.csproj", "a", "dotnet"), Record("b/b.csproj", "b", "dotnet")};
  m.Build();
  // The text has 31 bytes and the limit becomes 30. The inventory size alone rules the file out,
  // so the reader is not called.
  m.input.Limits.global_json_bytes = static_cast<int64_t>(text.size()) - 1;
  auto large = run(m.input);
  EXPECT_EQ(large->selections[0].state, "unresolved");
  EXPECT_EQ(reasons(*large)[0], "global-json-unread");
  EXPECT_EQ(large->status, "partial");
  m.input.Limits = Limits();
  // The budget holds exactly one file. Project a comes first in sort order and uses it up, which
  // leaves b unresolved.
  m.input.Limits.input_bytes = static_cast<int64_t>(text.size());
  auto budget = run(m.input);
  EXPECT_EQ(budget->selections[0].state, "declared");
  EXPECT_EQ(budget->selections[1].state, "unresolved");
  EXPECT_EQ(budget->coverage.input_bytes, static_cast<int64_t>(text.size()));
  m.input.Limits = Limits();
  // The inventory now claims 32 bytes while the reader still returns 31, so the content is refused
  // before parsing.
  m.input.Files[0].Size += 1;
  auto changed = run(m.input);
  EXPECT_EQ(changed->diagnostics[0].Code, "incomplete-global-json");

  // Read failures: fatal under "fail"; under "continue" every context is unresolved, one diagnostic.
  MemoryInput f;
  f.Add("global.json", text);
  f.input.ProjectRecords = {Record("a/a.csproj", "a", "dotnet"), Record("b/b.csproj", "b", "dotnet")};
  f.Build();
  // Replaces the reader set up by Build with one that fails on each call.
  f.input.Read = [](const base::Context&, const std::string&, int64_t) -> base::Result<scanner::ReadResult> {
    return base::NewError("gone");
  };
  // The input's error policy was left at its default, under which a failed read ends the analysis.
  auto failed = Analyze(base::Context(), f.input);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "could not read selected global.json");
  f.input.ErrorPolicy = profile::ErrorPolicy::kContinue;
  auto kept = run(f.input);
  EXPECT_EQ(kept->selections[0].state, "unresolved");
  EXPECT_EQ(kept->selections[1].state, "unresolved");
  // The second context takes the failed outcome from the cache, so the diagnostic and the omitted
  // file are each counted once.
  EXPECT_EQ(kept->diagnostics.size(), 1u);
  EXPECT_EQ(kept->coverage.omitted_files, 1);
  // Cancelled before the call, so Run returns at its first check and the failing reader plays no
  // part.
  base::Context cancelled = base::Context::WithCancel(base::Context());
  cancelled.Cancel();
  EXPECT_TRUE(base::Is(Analyze(cancelled, f.input).error(), base::kErrCanceled));
}

TEST(Analyze, InputIdentityIsChecked) {
  struct Case {
    // One row is an input and the exact message expected for it; an empty error means success.
    std::string source, tree, declared_source, declared_tree, error;
    int64_t omitted = 0;
  };
  const std::string tree(40, 'a');
  // The last row has matching identities, so its negative count is the sole reason for refusal.
  // The git row with an uppercase tree shows that hex digits must be lowercase.
  const Case cases[] = {
      {"directory", "", "", "", ""},
      {"git", tree, "git", tree, ""},
      {"git", std::string(40, 'A'), "", "", "environment input source identity is invalid"},
      {"git", "", "", "", "environment input source identity is invalid"},
      {"directory", tree, "", "", "environment input source identity is invalid"},
      {"svn", "", "", "", "environment input source identity is invalid"},
      {"git", tree, "git", std::string(40, 'b'),
       "environment declaration source identity conflicts with selected input"},
      {"directory", "", "directory", "", "environment input omission count is invalid", -1},
  };
  for (const Case& c : cases) {
    EnvironmentInput in;
    in.Source = c.source;
    in.Tree = c.tree;
    auto declared = std::make_shared<declarations::Report>();
    declared->Source = c.declared_source;
    declared->Tree = c.declared_tree;
    // A declarations report is attached in each row. Where its source and tree are empty, the
    // identity comparison is skipped.
    in.Declarations = declared;
    in.OmittedFiles = c.omitted;
    auto r = Analyze(base::Context(), in);
    EXPECT_EQ(r.ok() ? "" : r.error().message(), c.error) << c.source << " " << c.tree;
  }
}

TEST(Analyze, InventoryPaths) {
  MemoryInput m;
  m.Add("global.json", R"({"sdk": {"version": "8.0.100"}})");
  m.input.ProjectRecords = {Record("a/a.csproj", "a", "dotnet")};
  m.Build();
  // Appended after Build so that the raw paths reach the analysis as written: absolute, with a
  // backslash, and climbing out of the root.
  m.input.Files.push_back(File{"/abs/global.json", 1, false});
  m.input.Files.push_back(File{"x\\global.json", 1, false});
  m.input.Files.push_back(File{"../up/global.json", 1, false});
  m.input.Files.push_back(File{"./global.json", 1, false});                     // the same path again, silently
  m.input.Files.push_back(File{std::string(8190, 'q') + "/.nvmrc", 3, false});  // past the text bound
  auto r = run(m.input);
  // The absolute, backslash, upward and overlong paths make four. The repeated "./global.json"
  // adds none.
  ASSERT_EQ(r->diagnostics.size(), 4u);
  for (const Diagnostic& d : r->diagnostics) {
    EXPECT_EQ(d.Code, "invalid-inventory-path");
    // The overlong path has 8,197 bytes and must be cut before it is written into its diagnostic.
    EXPECT_LE(d.Path.size(), kTextBytes);
  }
  EXPECT_EQ(r->coverage.inventory_paths, 1);
  EXPECT_EQ(r->selections[0].state, "unresolved");  // an unusable inventory settles nothing
  // A candidate was found, so the boundary about looking above the root, which belongs to the
  // branch without one, is absent.
  EXPECT_EQ(reasons(*r), std::vector<std::string>{"incomplete-inventory"});
  // Past the path limit: counted as omitted.
  m.input.Files.resize(1);
  m.input.Files.push_back(File{"z/.nvmrc", 3, false});
  // global.json sorts before z/.nvmrc and takes the single place, so the second file is the
  // omitted one.
  m.input.Limits.inventory_paths = 1;
  auto limited = run(m.input);
  EXPECT_EQ(limited->coverage.omitted_files, 1);
  EXPECT_EQ(limited->status, "partial");
}

// A declarations report that is partial only because it refused global.json syntax ends complete once each such
// file is read here and parses without declaration-only members.
TEST(Analyze, DeclarationGaps) {
  // Builds an input whose declarations report is partial for one reason, the syntax of
  // global.json; the cases vary the file's content.
  auto input = [](const std::string& content) {
    MemoryInput m;
    m.Add("global.json", content);
    m.declared->Status = "partial";
    m.declared->Diagnostics.push_back({"global.json", "invalid-json", "Cannot parse global.json"});
    declarations::ProjectRecord gj = Record("global.json", ".", "dotnet-configuration");
    // An unparsed record is tolerated here because its ID is one of the gap paths.
    gj.Parsed = false;
    // The project in "a" is needed: its context climbs to the root and so gets global.json read
    // again. The unparsed record is not a context itself.
    m.input.ProjectRecords = {Record("a/a.csproj", "a", "dotnet"), gj};
    return m;
  };
  MemoryInput ok = input("// c\n{\"sdk\": {\"version\": \"8.0.100\"},}");
  auto r = run(ok.Build());
  EXPECT_EQ(r->status, "complete");
  // The boundary stays in the report even though the gap was closed and the status is complete.
  EXPECT_EQ(reasons(*r)[0], "declarations-partial");
  // The syntax can be read here as well, but "msbuild-sdks" belongs to the declarations pass, so
  // the gap stays open.
  MemoryInput sdks = input("// c\n{\"msbuild-sdks\": {\"X\": \"1\"},}");
  EXPECT_EQ(run(sdks.Build())->status, "partial");
  MemoryInput other = input("{}");
  // A second fault outside global.json rules out the repair, so the report is partial from the
  // start, although "{}" would parse.
  other.declared->Diagnostics.push_back({"a/a.csproj", "invalid-xml", "x"});
  auto partial = run(other.Build());
  EXPECT_EQ(partial->status, "partial");
  EXPECT_EQ(partial->boundaries[0].detail,
            "The upstream declarations pass reported incomplete requirement coverage; environment requirements may "
            "be omitted.");
}

TEST(Analyze, RequirementsNormalised) {
  MemoryInput m;
  declarations::ProjectRecord limited =
      Record("b/package.json", "b", "npm", {Declared("npm-engine", ">=18", "b/package.json")});
  // Parsed but incomplete: the requirement stays in the report with the state "unresolved" and a
  // suffix on its applicability.
  limited.Complete = false;
  // Given in reverse order, so the result also shows the sort by project.
  m.input.ProjectRecords = {
      limited,
      Record("a/Cargo.toml", "a", "cargo",
             {Declared("cargo-edition", "2021", "a/Cargo.toml"), Declared("cargo-dependency", "serde", "a/Cargo.toml"),
              Declared("Cargo-Edition", "2018", "a/Cargo.toml"),
              Declared("cargo-rust-version", "1.70", "a/Cargo.toml")}),
  };
  auto r = run(m.Build());
  // Three of five remain. The dependency has no environment dimension, and "Cargo-Edition" shows
  // that kinds are matched by case.
  ASSERT_EQ(r->requirements.size(), 3u);
  EXPECT_EQ(r->requirements[0].project_id, "a/Cargo.toml");
  EXPECT_EQ(r->requirements[0].dimension, "language-minimum");  // sorted by dimension within the project
  EXPECT_EQ(r->requirements[1].dimension, "language-mode");
  EXPECT_EQ(r->requirements[2].state, "unresolved");
  EXPECT_EQ(r->requirements[2].applicability,
            "project declaration; applicability follows its recorded state and condition; parser record incomplete");
  EXPECT_EQ(r->coverage.project_records, 2);
  // Counts parsed records whether complete or not, so the limited one is included.
  EXPECT_EQ(r->coverage.parsed_project_records, 2);
  // An incomplete record affects its own requirements; it does not lower the status of the report.
  EXPECT_EQ(r->status, "complete");
}

// The limit table: requirements, contexts and output bytes at, and one past, each bound.
TEST(Analyze, LimitsAtAndPastEachBound) {
  // Gives n requirements of which the last has a kind that is skipped, to tell skipping apart from
  // omission.
  auto requirements = [](int n) {
    MemoryInput m;
    std::vector<declarations::Requirement> list;
    // Short texts, so that the requirement bound is reached before the output bound.
    for (int i = 0; i < n; ++i)
      list.push_back(Declared(i == n - 1 ? "npm-dependency" : "npm-engine", std::to_string(i), "e"));
    m.input.ProjectRecords = {Record("p", ".", "npm", list)};
    return run(m.Build());
  };
  // All 65,536 entries are examined within the bound. The last is skipped for its kind and does
  // not count as an omission.
  auto at = requirements(65536);
  EXPECT_EQ(at->requirements.size(), 65535u);  // the last is not an environment kind
  EXPECT_EQ(at->status, "complete");
  auto past = requirements(65537);
  EXPECT_EQ(past->requirements.size(), 65536u);
  EXPECT_EQ(past->coverage.omitted_requirements, 1);  // the 65,537th, whatever its kind
  EXPECT_EQ(past->status, "partial");

  auto contexts = [](int n) {
    MemoryInput m;
    for (int i = 0; i < n; ++i) {
      // Starting at 10000 keeps the numbers at five digits, so text order equals numeric order.
      const std::string dir = "p" + std::to_string(10000 + i);
      m.input.ProjectRecords.push_back(Record(dir + "/p.csproj", dir, "dotnet"));
    }
    return run(m.Build());
  };
  auto c_at = contexts(4096);
  EXPECT_EQ(c_at->selections.size(), 4096u);
  EXPECT_EQ(c_at->status, "complete");
  auto c_past = contexts(4097);
  EXPECT_EQ(c_past->selections.size(), 4096u);
  // The limit ends the loop right after its boundary is written, so that boundary is the last one.
  EXPECT_EQ(reasons(*c_past).back(), "context-limit");
  EXPECT_EQ(c_past->status, "partial");

  // Output bytes: a report exactly at its limit is returned whole; one byte less leaves requirements out, counts
  // them and says so.
  MemoryInput o;
  std::vector<declarations::Requirement> list;
  for (int i = 0; i < 200; ++i)
    list.push_back(Declared("npm-engine", std::string(200, 'v') + std::to_string(i), "p/package.json"));
  o.input.ProjectRecords = {Record("p/package.json", "p", "npm", list)};
  o.Build();
  auto whole = run(o.input);
  int64_t size = 0;
  // The report prints its own output limit, so its size depends on the digits of that number. The
  // first round uses the maximum, and the next ones feed the measured size back until it settles.
  for (int i = 0; i < 3; ++i) {
    Report sized = *whole;
    sized.limits.output_bytes = size == 0 ? kMaxOutputBytes : size;
    size = static_cast<int64_t>(CompactJSON(sized)->size());
  }
  o.input.Limits.output_bytes = size;
  auto exact = run(o.input);
  EXPECT_EQ(exact->requirements.size(), 200u);
  EXPECT_EQ(exact->status, "complete");
  // One byte short triggers trimming to 512 bytes below the limit, so more than one requirement
  // can go.
  o.input.Limits.output_bytes = size - 1;
  auto trimmed = run(o.input);
  EXPECT_LT(trimmed->requirements.size(), 200u);
  EXPECT_EQ(trimmed->coverage.omitted_requirements, 200 - static_cast<int64_t>(trimmed->requirements.size()));
  EXPECT_EQ(trimmed->status, "partial");
  EXPECT_EQ(reasons(*trimmed).back(), "output-byte-limit");
  // The limit must hold with the closing note included, not just for the trimmed lists.
  EXPECT_LE(static_cast<int64_t>(CompactJSON(*trimmed)->size()), size - 1);
  // A limit nothing fits in is the one output failure left.
  o.input.Limits.output_bytes = 100;
  EXPECT_EQ(Analyze(base::Context(), o.input).error().message(), "environment report exceeds output byte limit");
}

// Repository content never makes the run fail on its own output: over-long texts become omissions, cut texts or
// boundaries, and the report validates.
TEST(Analyze, OverlongContentStaysWithinBounds) {
  MemoryInput m;
  // A rollForward of 9,000 characters is past the text bound and must end up as an empty field,
  // not as invalid output.
  m.Add("global.json", R"({"sdk": {"version": "8.0.100", "rollForward": ")" + std::string(9000, 'r') + R"("}})");
  const std::string long_dir(8000, 'd');
  m.input.ProjectRecords = {
      Record("a/a.csproj", "a", "dotnet"),
      Record(long_dir + "/p.csproj", long_dir, "dotnet"),
      Record("py/pyproject.toml", "py", "python",
             {Declared("python-requires-python", "~=" + std::string(8185, '3'), "py/pyproject.toml"),
              Declared("python-requires-python", ">=3.8", ""),
              Declared("npm-engine", std::string(8193, 'x'), "py/pyproject.toml")}),
  };
  auto r = run(m.Build());
  EXPECT_EQ(r->status, "partial");
  ASSERT_NE(selection(*r, "a/a.csproj"), nullptr);
  EXPECT_EQ(selection(*r, "a/a.csproj")->roll_forward, "");
  EXPECT_EQ(selection(*r, "a/a.csproj")->state, "unresolved");
  // The project ID fits by itself, but joined with its directory it is too long for a context_id,
  // so no selection is recorded.
  EXPECT_EQ(selection(*r, long_dir + "/p.csproj"), nullptr);
  // One is left out for its empty evidence, the other for a value of 8,193 bytes.
  EXPECT_EQ(r->coverage.omitted_requirements, 2);
  // "~=" and 8,185 digits make 8,187 bytes, which still fits. It is close enough to the bound that
  // any detail built around it has to be cut.
  EXPECT_EQ(r->requirements.size(), 1u);
  for (const Boundary& b : r->boundaries) EXPECT_LE(b.detail.size(), kTextBytes) << b.reason;
  for (const Diagnostic& d : r->diagnostics) EXPECT_LE(d.Path.size(), kTextBytes) << d.Code;
  std::vector<std::string> codes;
  for (const Diagnostic& d : r->diagnostics) codes.push_back(d.Code);
  EXPECT_EQ(codes, std::vector<std::string>{"unsupported-roll-forward"});
  // An empty message means that validation returned no error.
  EXPECT_EQ((ValidateReport(r.get())).message(), "");
}

// About 2,000 toolchain files with 8 KB paths pass the 16 MiB output bound with their declarations alone: the
// trailing declarations are left out and counted, a read file whose declaration goes moves from the read counts to
// the omitted ones, and the report validates at its default bound.
TEST(Analyze, ToolchainDeclarationsPastTheOutputBound) {
  MemoryInput m;
  // A full path has 7 + 7,981 + 14 = 8,002 bytes. Two thousand of them come to 16,004,000, a
  // little under 16 MiB, and the other fields of each declaration carry the report past it.
  const std::string tail = std::string(3990, 'a') + "/" + std::string(3990, 'b');
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) {
    // Each file holds two digits and a newline, so 3 bytes, which makes the byte count below 3
    // times the number of files read.
    m.Add("t" + std::to_string(10000 + i) + "/" + tail + "/.node-version", std::to_string(18 + i % 3) + "\n");
  }
  m.Build();
  for (size_t i = 0; i < m.input.Files.size(); i += 10) m.input.Files[i].NonRegular = true;  // never read
  auto r = run(m.input);
  const Coverage& c = r->coverage;
  const auto held = static_cast<int64_t>(r->toolchain_declarations.size());
  // Both bounds matter: with no declaration left or with all of them kept, the checks on the
  // trimmed tail would prove nothing.
  ASSERT_GT(held, 0);
  ASSERT_LT(held, kFiles);
  EXPECT_EQ(r->status, "partial");
  EXPECT_LE(static_cast<int64_t>(CompactJSON(*r)->size()), kMaxOutputBytes);
  // Candidates count the files found and are not reduced by trimming.
  EXPECT_EQ(c.toolchain_candidates, kFiles);
  EXPECT_EQ(c.toolchain_declarations, held);
  // The declarations kept are the first in path order; every tenth file was not read.
  int64_t read = 0;
  // What is left is an unbroken first part of the list, so position i still matches file i of the
  // input.
  for (int64_t i = 0; i < held; ++i) {
    const ToolchainDeclaration& d = r->toolchain_declarations[static_cast<size_t>(i)];
    EXPECT_EQ(d.source_path, m.input.Files[static_cast<size_t>(i)].Path);
    EXPECT_EQ(d.state, i % 10 == 0 ? "unresolved" : "declared");
    read += i % 10 == 0 ? 0 : 1;
  }
  EXPECT_EQ(c.toolchain_read, read);
  EXPECT_EQ(c.toolchain_bytes, 3 * read);
  // Takes in the files that were not read and those whose declaration was trimmed away, so read
  // and omitted add up to all 2,000.
  EXPECT_EQ(c.omitted_toolchain_files, kFiles - read);
  ASSERT_EQ(reasons(*r).back(), "output-byte-limit");
  // Starts at the word before the number, so a longer number that merely ends in the same digits
  // does not match.
  EXPECT_NE(r->boundaries.back().detail.find(" conflicts, " + std::to_string(kFiles - held) +
                                             " toolchain declarations."),
            std::string::npos)
      << r->boundaries.back().detail;
  EXPECT_EQ((ValidateReport(r.get())).message(), "");
}

TEST(Analyze, ExplicitInvocations) {
  MemoryInput m;
  // There is no version here; a rollForward alone is enough for the state "declared".
  m.Add("global.json", R"({"sdk": {"rollForward": "latestMajor"}})");
  // Explicit invocations set both identifier and start directory, so no project record is needed.
  m.input.Invocations = {{"tool", "src/../build"}, {"tool", "/abs"}, {"tool", "build"}};
  auto r = run(m.Build());
  ASSERT_EQ(r->selections.size(), 1u);  // "build" twice is one context
  EXPECT_EQ(r->selections[0].context_id, "tool@build");
  EXPECT_EQ(r->selections[0].start_basis, "explicit-invocation-start");
  EXPECT_EQ(r->selections[0].state, "declared");
  // The absolute directory is refused with a diagnostic, and the remaining contexts are still
  // processed.
  EXPECT_EQ(r->diagnostics[0].Code, "invalid-invocation-start");
}

TEST(Analyze, SkippedReport) {
  auto r = Skip("git", std::string(40, 'c'), "missing_git_object");
  EXPECT_EQ(r->status, "skipped");
  ASSERT_EQ(r->boundaries.size(), 1u);
  EXPECT_EQ(r->boundaries[0].reason, "missing_git_object");
  // A skipped report still carries the full default limits, and it has to pass the same
  // validation.
  EXPECT_EQ(r->limits, Defaults(Limits()));
  EXPECT_EQ((ValidateReport(r.get())).message(), "");
  auto json = CompactJSON(*r);
  ASSERT_TRUE(json.ok());
  // Searching backwards from position 0 can match only at the start, so this pins the first
  // members and their order.
  EXPECT_EQ(json->rfind(R"({"provider":"tovrik","provider_version":"1.1.0","status":"skipped","source":"git","tree":")",
                        0),
            0u);
  // Empty lists are written as [] instead of being left out, while the boundary's empty path and
  // identifiers do not appear.
  EXPECT_NE(json->find(
                R"("requirements":[],"selections":[],"conflicts":[],"boundaries":[{"reason":"missing_git_object")"),
            std::string::npos);
}

TEST(Limits, Clamping) {
  Limits in;
  // Covers the four outcomes: a value in range is kept, a negative one and one that is too large
  // become the maximum, and so does output_bytes, which is left unset.
  in.global_json_bytes = 4096;
  in.toolchain_file_bytes = -1;
  in.contexts = 5000;
  Limits l = Defaults(in);
  EXPECT_EQ(l.global_json_bytes, 4096);
  EXPECT_EQ(l.toolchain_file_bytes, kMaxToolchainFileBytes);
  EXPECT_EQ(l.contexts, kMaxContexts);
  EXPECT_EQ(l.output_bytes, kMaxOutputBytes);
}

}  // namespace
}  // namespace tovrik::environments
