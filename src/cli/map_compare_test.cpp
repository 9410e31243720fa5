/*
 * Runs `map compare` end to end on small maps built in memory, saved to a temporary directory and
 * named on the command line, and checks exit code, output and error text. GitMap is the base
 * fixture; DirectoryMap, WithNode and WithCoverage each derive a variant from a copy, and Save
 * turns the result into a file. Expected JSON and Markdown come from calling the comparison
 * library directly on the same documents. The refusal and size tests call the loader itself,
 * because they look at the error's type and cause or at the loaded document.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/diagnostics.h"
#include "cli/entry.h"
#include "cli/map_saved_testing.h"
#include "cli/saved_map.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"
#include "testsupport/test_support.h"

namespace tovrik::cli {
namespace {

using mapdoc::Document;
using mapdoc::Node;
using testing::Component;
using testing::Execute;
using testing::Outcome;

// The tests need these two ids only to be well formed and different from each other.
const std::string kTree1 = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
const std::string kTree2 = "9bc1dc421dcd51b4ac296e3e5b6e2a99cf44391e";

// A map whose questions are all answered completely, with one component.
Document GitMap(const std::string& tree) {
  Document d = mapdoc::New();
  d.status = mapdoc::CoverageStatus::kComplete;
  d.source = {mapdoc::SourceMode::kGit, "HEAD", "", tree, std::nullopt};
  // The order matters: DirectoryMap rewrites entry 0 as the source binding. Every question is
  // asked for the root path ".".
  for (const char* q : {"source_binding", "content", "components"})
    d.coverage.push_back({q, ".", {mapdoc::CoverageStatus::kComplete, {}}});
  d.nodes = {Component("app")};
  return d;
}

// A directory map: with a digest and a binding of `binding`, or (binding "unknown") without a digest.
Document DirectoryMap(const std::string& binding) {
  // Starts from the Git fixture for its questions and its "app" node, then replaces the whole
  // source, so the empty tree id never remains in the result.
  Document d = GitMap("");
  d.status = binding == "complete" ? mapdoc::CoverageStatus::kComplete : mapdoc::CoverageStatus::kPartial;
  d.source = {mapdoc::SourceMode::kDirectory, "", "", "", std::nullopt};
  // The digest value is the same for every directory map, so two of them always compare with equal
  // digests, even when a component was added. Any uncertainty must then come from the binding's
  // coverage.
  if (binding != "unknown")
    d.source.digest = mapdoc::Digest{"git-sha1", "gitignore_filtered", "git_normalized", kTree1};
  d.coverage[0].question = "source_binding";
  // A complete answer has no reasons, any other carries one. `binding` must be a valid coverage
  // word, as the parsed result is dereferenced unchecked.
  d.coverage[0].coverage =
      binding == "complete" ? mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}
                            : mapdoc::Coverage{*mapdoc::ParseCoverageStatus(binding), {"windows_checkout_semantics"}};
  return d;
}

// Takes the document by value, so the caller's fixture stays as it was and can serve as the base
// of the same case.
Document WithNode(Document d, const std::string& path) {
  d.nodes.push_back(Component(path));
  return d;
}

// Replaces the answer to one question, or with an empty status removes the question altogether. A
// question the map did not have is simply added, which is how the "new in head" case is made.
Document WithCoverage(Document d, const std::string& question, const std::string& status) {
  // The old answer goes first, so that the question is not listed twice.
  std::erase_if(d.coverage, [&](const mapdoc::QuestionCoverage& q) { return q.question == question; });
  if (!status.empty()) {
    d.coverage.push_back({question,
                          ".",
                          {*mapdoc::ParseCoverageStatus(status),
                           status == "complete" ? std::vector<std::string>{} : std::vector<std::string>{"limit"}}});
  }
  // The overall status drops to partial in every variant, even when only a question was removed.
  d.status = mapdoc::CoverageStatus::kPartial;
  return d;
}

// Each test gets a temporary directory of its own, so file names such as base.json can be reused
// between tests.
class MapCompareTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"map-compare"};

  std::string Save(const std::string& name, const Document& d) {
    // A document that cannot be marshalled is reported but does not stop the test: an empty file
    // is written in its place, and the command then fails on it as well.
    auto text = mapdoc::Marshal(d);
    EXPECT_TRUE(text.ok()) << name << ": " << text.error().message();
    dir.Write(name, text.ok() ? *text : "");
    return dir / name;
  }
};

// Every cause of uncertainty, the observed statuses and a handled error, under the three exit-status modes.
TEST_F(MapCompareTest, ExitStatusMatrix) {
  const Document git = GitMap(kTree1);
  const Document complete = DirectoryMap("complete");
  const Document partial = DirectoryMap("partial");
  const Document unbound = DirectoryMap("unknown");
  // The three numbers are the expected exits without --exit-code, with it, and with --on-uncertain
  // allow added. For example, 0, 2, 1 is a changed pair that is also uncertain.
  struct Case {
    std::string name;
    Document base, head;
    int plain, fail, allow;
  } cases[] = {
      {"identical git maps", git, git, 0, 0, 0},
      {"git map with a component added", git, WithNode(GitMap(kTree2), "lib"), 0, 1, 1},
      {"git maps of different trees with equal content", git, GitMap(kTree2), 0, 0, 0},
      {"directory maps with complete bindings", complete, complete, 0, 0, 0},
      {"directory maps with complete bindings, changed", complete, WithNode(complete, "lib"), 0, 1, 1},
      // The map's own binding is partial: uncertain, although the comparison sees equal digests.
      {"directory maps with partial bindings", partial, partial, 0, 2, 0},
      {"directory maps with partial bindings, changed", partial, WithNode(partial, "lib"), 0, 2, 1},
      {"directory maps without a digest", unbound, unbound, 0, 2, 0},
      {"directory maps without a digest, changed", unbound, WithNode(unbound, "lib"), 0, 2, 1},
      {"head lacks a question the base had", git, WithCoverage(git, "content", ""), 0, 2, 0},
      {"head answers a question at a lower rank", git, WithCoverage(git, "content", "partial"), 0, 2, 0},
      {"partial to unknown is lower too", WithCoverage(git, "content", "partial"),
       WithCoverage(git, "content", "unknown"), 0, 2, 0},
      {"a question new in head", git, WithCoverage(git, "packages", "unknown"), 0, 0, 0},
      // A removal the head's partial coverage cannot confirm: indeterminate, which "allow" lets exit 0.
      {"indeterminate removal", WithNode(git, "lib"), WithCoverage(git, "components", "partial"), 0, 2, 0},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same two files, so a case must finish all its runs before the next
    // one saves.
    const std::string base = Save("base.json", c.base), head = Save("head.json", c.head);
    const std::vector<std::vector<std::string>> lines = {{"map", "compare", base, head},
                                                         {"map", "compare", "--exit-code", base, head},
                                                         {"map", "compare", "--exit-code", "--on-uncertain", "allow",
                                                          base, head}};
    // Same order as `lines`, because both are indexed by `i`.
    const int want[] = {c.plain, c.fail, c.allow};
    for (size_t i = 0; i < lines.size(); ++i) {
      const Outcome r = Execute(lines[i]);
      EXPECT_EQ(r.code, want[i]) << c.name << " (line " << i << "): " << r.err;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // It holds for exits 1 and 2 as well as 0.
      EXPECT_EQ(r.out.rfind("Map comparison: ", 0), 0u) << c.name << ": the report is written before the exit";
    }
  }
  // A handled error: 1, or 3 whenever the line selects --exit-code.
  const std::string base = Save("base.json", git);
  // The last two lines fail before any file is read, one on the argument count and one on the
  // format word, and still exit 3. The rule therefore covers errors raised before the comparison
  // starts.
  for (auto [args, code] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"map", "compare", base, dir / "missing.json"}, 1},
           {{"map", "compare", "--exit-code", base, dir / "missing.json"}, 3},
           {{"map", "compare", "--exit-code", "--on-uncertain", "allow", base, dir / "missing.json"}, 3},
           {{"map", "compare", "--exit-code", base}, 3},
           {{"map", "compare", "--exit-code", "--format", "html", base, base}, 3}}) {
    const Outcome r = Execute(args);
    EXPECT_EQ(r.code, code) << args[2] << " " << r.err;
    // None of these failures may leave a partial report behind.
    EXPECT_EQ(r.out, "");
  }
}

// The flag checks come in their order and before any file is opened.
TEST_F(MapCompareTest, FlagChecks) {
  // Neither file exists, so a check that ran after loading would show the "cannot open" error
  // instead. The last case, without flags, proves that this error does appear once the checks
  // pass.
  const std::string base = dir / "missing-base.json", head = dir / "missing-head.json";
  // Several cases hold two faults or a fault beside a valid flag, and expect only the first in
  // checking order. A bad --format is reported even with --json, which would supersede it.
  struct Case {
    std::vector<std::string> flags;
    std::string error;
  } cases[] = {
      {{"--workers", "2"}, "--workers does not apply to saved map input"},
      {{"--on-error", "fail", "--source", "git"}, "--source does not apply to saved map input"},
      {{"-b", "--tree-size", "5"}, "--breakdown does not apply to saved map input"},
      {{"--format", "Markdown", "--json"}, "unsupported --format \"Markdown\"; choose text or markdown"},
      {{"--format", "markdown", "--on-uncertain", "Allow"},
       "unsupported --on-uncertain \"Allow\"; choose fail or allow"},
      {{"--on-uncertain", "al\x1blow"}, "unsupported --on-uncertain \"al\\\\x1blow\"; choose fail or allow"},
      {{"--on-uncertain", std::string(300, 'x')},
       "unsupported --on-uncertain \"" + std::string(256, 'x') + "...\"; choose fail or allow"},
      {{"--on-uncertain", "fail"}, "--on-uncertain requires --exit-code"},
      {{}, "cannot open base map; supply a readable regular JSON document saved by tovrik map --json"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"map", "compare"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back(base);
    args.push_back(head);
    const Outcome r = Execute(args);
    EXPECT_EQ(r.err, c.error);
    // No case passes --exit-code, so a handled error exits 1 here and not 3.
    EXPECT_EQ(r.code, 1);
  }
  // With one path the argument count fails first, so the missing file is not mentioned.
  EXPECT_EQ(Execute({"map", "compare", base}).err,
            "map compare requires base and head map files; see: tovrik map compare --help");
}

// --json writes the comparison document, --format markdown the architecture diff; --json wins.
TEST_F(MapCompareTest, OutputForms) {
  const Document git = GitMap(kTree1);
  const std::string base = Save("base.json", git), head = Save("head.json", WithNode(GitMap(kTree2), "lib"));
  // The expected report is computed from the documents in memory, so the command's output also
  // proves that saving and loading lose nothing the report shows.
  auto want = mapdiff::Compare(base::Context(), git, WithNode(GitMap(kTree2), "lib"));
  ASSERT_TRUE(want.ok());
  // The added newline is the one the command appends after the JSON.
  EXPECT_EQ(Execute({"map", "compare", "--json", base, head}).out, mapdiff::ToJSON(*want) + "\n");
  EXPECT_EQ(Execute({"map", "compare", "--format", "markdown", "-j", base, head}).out, mapdiff::ToJSON(*want) + "\n");
  std::ostringstream md;
  // An error value tests true when it holds an error, so ASSERT_FALSE means the rendering
  // succeeded.
  ASSERT_FALSE(mapdiff::WriteMarkdown(md, *want));
  // Compared without an added newline: the command passes the Markdown on exactly as rendered.
  EXPECT_EQ(Execute({"map", "compare", "--format", "markdown", base, head}).out, md.str());
  const Outcome text = Execute({"map", "compare", "--format", "text", base, head});
  // Only the part before the coverage section is pinned. The counts follow from the fixtures:
  // "lib" is the one added entry, "app" the one unchanged, and the source binding differs because
  // the trees do.
  EXPECT_EQ(text.out.substr(0, text.out.find("Provider coverage")),
            "Map comparison: changed\nSource binding: different\nObserver compatibility: same\nMaterial changes: 1\n"
            "Observed entries: 1 added, 0 removed, 0 changed, 1 unchanged\n");
  // A change without fields: status, entity, id and certainty, no bracketed list.
  EXPECT_NE(text.out.find("\nadded node " + Component("lib").id + " (observed)\n"), std::string::npos) << text.out;
}

// What is not a map is refused by its label with a pointer to the right command; a file that cannot be opened
// gives the diagnostic that says what to supply, with the open error as its cause.
TEST_F(MapCompareTest, LoadRefusals) {
  dir.Write("profile.json", R"({"schema_version":"1.0.0","root":"/checkout","languages":{}})");
  // A null kind counts as no kind, and the profile's keys are recognised in other letter cases.
  dir.Write("profile-null-kind.json", R"({"kind":null,"Schema_Version":"1.0.0","ROOT":"/x"})");
  dir.Write("forest.json", R"({"schema_version":"1.0.0","kind":"forest"})");
  // Two keys differ only in case, and the refusal quotes "Map", the value under the exact
  // spelling. That value is refused too, so the kind itself is compared with case.
  dir.Write("kind-case.json", R"({"KIND":"run-stats","kind":"Map"})");
  // With an empty root this does not pass for a legacy profile, so it gets the general "invalid
  // map document" error instead of the pointer to another command.
  dir.Write("no-kind.json", R"({"schema_version":"1.0.0","root":""})");
  dir.Write("text.json", "not json");
  // The first value is a valid map, so only the second one after it can cause the refusal.
  dir.Write("trailing.json", *mapdoc::Marshal(GitMap(kTree1)) + "{}");
  dir.Mkdir("folder");
  // The link points at a valid map, so the refusal is for being a link and not for its content.
  // The target map.json is used again as a good input at the end of the test.
  dir.Symlink(Save("map.json", GitMap(kTree1)), "link.json");
  // An ordinary blocking open of a pipe with no writer would wait for ever, so this case also
  // shows that the loader returns.
  dir.Fifo("pipe.json");
  struct Case {
    std::string file, error;
    bool diagnostic;
  } cases[] = {
      {"profile.json", "head map appears to be a legacy profile document (no kind field); use: tovrik compare", false},
      {"profile-null-kind.json",
       "head map appears to be a legacy profile document (no kind field); use: tovrik compare", false},
      {"forest.json", "head map is not a map document (kind: \"forest\"); use: tovrik compare", false},
      {"kind-case.json", "head map is not a map document (kind: \"Map\"); use: tovrik compare", false},
      {"no-kind.json", "head map: invalid map document: ", false},
      {"text.json", "head map: invalid map document: ", false},
      {"trailing.json", "head map: invalid map document: trailing JSON value", false},
      {"folder", "cannot open head map; supply a readable regular JSON document saved by tovk map --json", true},
      {"link.json", "cannot open head map; supply a readable regular JSON document saved by tovk map --json", true},
      {"pipe.json", "cannot open head map; supply a readable regular JSON document saved by tovk map --json", true},
      {"missing.json", "cannot open head map; supply a readable regular JSON document saved by tovk map --json", true},
  };
  for (const Case& c : cases) {
    // The diagnostic cases pass another program name, which proves that the hint uses the name
    // given by the caller and not a fixed one.
    const std::string name = c.diagnostic ? "tovk" : "tovrik";
    auto r = loadMapDocument(base::Context(), dir / c.file, "head map", name);
    ASSERT_FALSE(r.ok()) << c.file;
    // Only the start is compared, because some of the messages go on with the parser's own detail.
    EXPECT_EQ(r.error().message().substr(0, c.error.size()), c.error) << c.file << ": " << r.error().message();
    EXPECT_EQ(base::As<DiagnosticError>(r.error()) != nullptr, c.diagnostic) << c.file;
    if (c.diagnostic) {
      EXPECT_TRUE(r.error().cause()) << c.file;
    }
  }
  // The label names the input, never its path.
  const Outcome r = Execute({"map", "compare", dir / "map.json", dir / "profile.json"});
  // The valid base loads and the head is refused, so the message carries the head's label.
  EXPECT_EQ(r.err, "head map appears to be a legacy profile document (no kind field); use: tovrik compare");
  // Here the bad file comes first and the label changes with its position.
  EXPECT_EQ(Execute({"map", "compare", dir / "forest.json", dir / "map.json"}).err,
            "base map is not a map document (kind: \"forest\"); use: tovrik compare");
}

// A saved map of exactly 64 MiB is read; one byte more fails before it is read.
TEST_F(MapCompareTest, SizeBound) {
  std::string text = *mapdoc::Marshal(GitMap(kTree1));
  // Padding with spaces keeps the document valid, since JSON allows whitespace after the value.
  // The limit is 64 * 1024 * 1024 = 67108864 bytes.
  text.resize(static_cast<size_t>(kMapInputBytes), ' ');
  dir.Write("exact.json", text);
  auto exact = loadMapDocument(base::Context(), dir / "exact.json", "base map", "tovrik");
  ASSERT_TRUE(exact.ok()) << exact.error().message();
  // The loader returns the normalised form, so the fixture is normalised before the two are
  // compared.
  EXPECT_EQ(*exact, *mapdoc::Normalize(GitMap(kTree1)));
  // One more space changes nothing in the document, so the size alone must cause the failure.
  text.push_back(' ');
  dir.Write("over.json", text);
  auto over = loadMapDocument(base::Context(), dir / "over.json", "base map", "tovrik");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "base map exceeds the 67108864-byte input limit");
}

}  // namespace
}  // namespace tovrik::cli
