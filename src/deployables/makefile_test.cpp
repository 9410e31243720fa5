/*
 * Checks the pairs of Dockerfile and build context that ReadMakefile finds in Makefile text. Most
 * cases pass a short Makefile to Builds, which flattens the reader's definitions into a set, and
 * an empty set means that the reader refused the build. One test goes through the collector
 * instead, to cover what that set drops: line numbers, coverage counts and status. The last test
 * takes its expected set from a dry run of the installed make, so it needs make on the machine.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "deployables/collector.h"
#include "deployables/readers.h"
#include "testsupport/test_support.h"

namespace tovrik::deployables {
namespace {

using Pairs = std::set<std::pair<std::string, std::string>>;  // (Dockerfile, context)

// Order, line numbers and duplicates are lost in the set: two identical builds in one Makefile
// give one pair, so a test that cares about counts or lines must go through the collector.
Pairs Builds(const std::string& content, std::string_view path = "Makefile") {
  Pairs out;
  internal::ReadResult r = internal::ReadMakefile(path, content);
  // Holds for refused input too: no definitions must also mean not recognised.
  EXPECT_EQ(r.recognised, !r.definitions.empty());
  for (const Definition& d : r.definitions) {
    EXPECT_EQ(d.Kind, "build_invocation");
    EXPECT_EQ(d.References.size(), 2u);
    // Reference 0 is the Dockerfile and reference 1 the context; swapping them in the reader would
    // fail every row whose two values differ.
    out.emplace(d.References[0].Value, d.References[1].Value);
  }
  return out;
}

TEST(Makefile, RecipeLines) {
  struct Row {
    std::string line;  // one recipe line (after the TAB) of target "t"
    Pairs want;
  };
  // An empty set means that the whole line yields nothing, not that part of it is kept: the build
  // before "&& docker push app" is dropped along with the push.
  const std::vector<Row> rows = {
      {"docker build -f docker/Dockerfile .", {{"docker/Dockerfile", "."}}},
      {"@docker build -f docker/Dockerfile .", {{"docker/Dockerfile", "."}}},
      {"-docker build -f Dockerfile ctx", {{"Dockerfile", "ctx"}}},
      {"docker buildx build --platform linux/amd64 -t app:1 -f Dockerfile.prod .", {{"Dockerfile.prod", "."}}},
      {"docker build --file=api/Dockerfile --no-cache api", {{"api/Dockerfile", "api"}}},
      {"DOCKER_BUILDKIT=1 docker build -f Dockerfile .", {{"Dockerfile", "."}}},
      {"docker build -f Dockerfile . # build the image", {{"Dockerfile", "."}}},
      {"docker build .", {}},
      {"docker build -f Dockerfile . && docker push app", {}},
      {"sudo docker build -f Dockerfile .", {}},
      {"docker build -f Dockerfile ctx1 ctx2", {}},
      {"docker build -f $(DOCKERFILE) .", {}},
      {"docker build -f Dockerfile -f Other .", {}},
      {"docker build -f Dockerfile --squash .", {}},
      {"docker build -f Dockerfile ..", {}},
      {"docker build -f Dockerfile ../other", {}},
      {"docker build -f docker/*.df .", {}},
      {"docker build -f /abs/Dockerfile .", {}},
      {"docker build -f C:Dockerfile .", {}},
      {"docker build -f Dockerfile https://github.com/o/r.git", {}},  // an external context
      {"docker build -f s3://bucket/Dockerfile .", {}},
      {"docker build -f Dockerfile -t", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(Builds("t:\n\t" + r.line + "\n"), r.want) << r.line;
}

TEST(Makefile, AssignedPrefixes) {
  EXPECT_EQ(Builds("BUILD := docker build --pull\nt:\n\t$(BUILD) -f Dockerfile .\n"), Pairs{});
  EXPECT_EQ(Builds("BUILD := docker buildx build --platform linux/amd64\nt:\n\t$(BUILD) -f Dockerfile .\n"),
            (Pairs{{"Dockerfile", "."}}));
  // One unsafe assignment anywhere makes every use skipped.
  EXPECT_EQ(Builds("BUILD := docker build\nt:\n\t$(BUILD) -f Dockerfile .\nBUILD += ; rm\n"), Pairs{});
  EXPECT_EQ(Builds("t:\n\t$(UNSET) -f Dockerfile .\n"), Pairs{});
  // The variable brings one -f and the recipe line a second, the same conflict as the row with "-f
  // Dockerfile -f Other".
  EXPECT_EQ(Builds("BUILD = docker build -f Other\nt:\n\t$(BUILD) -f Dockerfile .\n"), Pairs{});
}

TEST(Makefile, WholeFileRules) {
  const std::string line = "t:\n\tdocker build -f Dockerfile .\n";
  EXPECT_EQ(Builds(line, "sub/Makefile"), Pairs{});
  EXPECT_EQ(Builds(".ONESHELL:\n" + line), Pairs{});
  // The explicit length keeps the NUL; built from the bare literal, the string would be empty and
  // the content unchanged.
  EXPECT_EQ(Builds(line + std::string("\0", 1)), Pairs{});
  // Spaces are not a recipe prefix; a recipe line ending with a backslash and its continuation are skipped; a
  // comment line ending with a backslash does not continue.
  EXPECT_EQ(Builds("t:\n    docker build -f Dockerfile .\n"), Pairs{});
  EXPECT_EQ(Builds("t:\n\techo \\\n\tdocker build -f Dockerfile .\n"), Pairs{});
  EXPECT_EQ(Builds("# note \\\nt:\n\tdocker build -f Dockerfile .\n"), (Pairs{{"Dockerfile", "."}}));
  // The TAB line continues the value of X, so it is not a recipe line although it looks like one.
  EXPECT_EQ(Builds("X = a \\\n\tdocker build -f Dockerfile .\n"), Pairs{});
}

TEST(Makefile, LineNumbersAndBuildContext) {
  auto c = NewCollector();
  std::string content = "# images\nall:\n\tdocker build -f docker/Dockerfile .\n";
  std::vector<profile::Finding> findings;
  ASSERT_FALSE(
      c->Detect(base::Context::Background(), {"Makefile", int64_t(content.size()), content, "", true}, findings));
  Report r = c->Finish();
  EXPECT_TRUE(r.Definitions.empty());
  ASSERT_EQ(r.BuildContexts.size(), 1u);
  EXPECT_EQ(r.BuildContexts[0].SourcePath, "Makefile");
  EXPECT_EQ(r.BuildContexts[0].Dockerfile, "docker/Dockerfile");
  EXPECT_EQ(r.BuildContexts[0].Context, ".");
  EXPECT_EQ(r.BuildContexts[0].FileEvidence.Line, 3);
  EXPECT_EQ(r.BuildContexts[0].ContextEvidence.Field, "context");
  EXPECT_EQ(r.Coverage.ParsedFiles, 1);
  // One build counts twice, once for its Dockerfile and once for its context.
  EXPECT_EQ(r.Coverage.RetainedReferences, 2);
  EXPECT_EQ(r.Status, "complete");
}

// make -n decides which lines are recipe lines (tabs, continuations, comments, includes, prefixes) and what a
// variable expands to. Every image build the reader reports must be one make would run; every literal one make
// runs from the Makefile itself must be reported. Builds of Dockerfiles under dyn/ come from variables and those
// under inc/ from an included file: the reader does not expand either, so the oracle leaves them out.
Pairs FromMakeDryRun(const std::string& out) {
  Pairs pairs;
  for (std::string_view line : base::SplitLines(out)) {
    // The comment goes before the test for shell characters, so a ";" or "&" inside it does not
    // discard the build.
    line = line.substr(0, line.find(" #"));  // a shell comment
    std::vector<std::string_view> w = base::FieldsASCII(line);
    if (line.find_first_of(";&|<>\\") != std::string_view::npos) continue;
    // Steps over leading assignments: in "DOCKER_BUILDKIT=1 docker build -f Dockerfile.kit ." i
    // stops at 1, on "docker", and the words from 2 on give the pair (Dockerfile.kit, .).
    size_t i = 0;
    while (i < w.size() && base::ContainsByte(w[i], '=') && !base::HasPrefix(w[i], "-")) ++i;
    if (i + 1 >= w.size() || w[i] != "docker") continue;
    std::string file;
    std::vector<std::string_view> positional;
    // Flags with a separate value must be named here, or the value counts as a second positional
    // and the build is dropped. Fixture lines must write "-f file" as two words, since
    // "--file=file" leaves the file empty.
    for (size_t j = i + 1; j < w.size(); ++j) {
      if (w[j] == "build" || w[j] == "buildx") continue;
      if (w[j] == "-f" && j + 1 < w.size()) {
        file = std::string(w[++j]);
      } else if (w[j] == "-t" || w[j] == "--platform") {
        ++j;
      } else if (!base::HasPrefix(w[j], "-")) {
        positional.emplace_back(w[j]);
      }
    }
    if (file.empty() || positional.size() != 1 || base::HasPrefix(file, "dyn/") || base::HasPrefix(file, "inc/"))
      continue;
    pairs.emplace(file, std::string(positional[0]));
  }
  return pairs;
}

TEST(Makefile, AgreesWithMakeDryRun) {
  testsupport::TempDir dir("deployables-make");
  // Each Dockerfile has its own name, so a missed or extra build shows up in the set. To make, the
  // comment before "e:" swallows that line, so the Dockerfile.e build becomes part of d's recipe
  // and still runs. The chained and continued builds drop out on both sides: FromMakeDryRun
  // discards lines holding "&" or a backslash.
  const std::string makefile =
      "include inc.mk\n"
      "BUILD := docker buildx build --platform linux/amd64\n"
      "PULL := docker build --pull\n"
      "DF := dyn/Dockerfile.var\n"
      "HIDDEN = a \\\n"
      "\tdocker build -f Dockerfile.hidden .\n"
      ".PHONY: all a b c d\n"
      "all: a b c d inc\n"
      "a:\n"
      "\tdocker build -f docker/Dockerfile .\n"
      "\t@docker build -f Dockerfile.quiet ctx\n"
      "\t-docker build -f Dockerfile.ignored ctx\n"
      "b:\n"
      "\tdocker buildx build --platform linux/amd64 -t app:1 -f Dockerfile.prod .\n"
      "\tDOCKER_BUILDKIT=1 docker build -f Dockerfile.kit .\n"
      "\tdocker build -f Dockerfile.comment . # build the image\n"
      "c:\n"
      "\t$(BUILD) -f Dockerfile.assigned .\n"
      "\t$(PULL) -f dyn/Dockerfile.pull .\n"
      "\tdocker build -f $(DF) .\n"
      "d:\n"
      "\tdocker build -f Dockerfile.chain . && echo done\n"
      "\tdocker build -f Dockerfile.cont \\\n"
      "\t  cont\n"
      "\t# docker build -f Dockerfile.shellcomment .\n"
      "# a comment that make continues \\\n"
      "e:\n"
      "\tdocker build -f Dockerfile.e .\n";
  ASSERT_EQ(makefile.find("\t+"), std::string::npos);  // make runs a "+" line even under -n
  dir.Write("Makefile", makefile);
  dir.Write("inc.mk", "inc:\n\tdocker build -f inc/Dockerfile .\n");
  // The goal "all" must be named: inc.mk is included first, so its target would otherwise be the
  // default. Merging stderr puts make's own errors into the failure message.
  testsupport::CommandResult run =
      testsupport::RunCommand("make -n -C " + testsupport::ShellQuote(dir.path()) + " --no-print-directory all 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  Pairs oracle = FromMakeDryRun(run.out);
  // Three builds come from a, three from b, Dockerfile.assigned from c and Dockerfile.e. Without
  // this count, an oracle that parsed nothing would agree with a reader that found nothing.
  EXPECT_EQ(oracle.size(), 8u) << run.out;  // the fixture's literal builds, as make sees them
  EXPECT_EQ(Builds(makefile), oracle) << run.out;
}

}  // namespace
}  // namespace tovrik::deployables
