/*
 * Checks how Python version constraints are parsed, ordered and compared for conflicts, and which
 * dimension a requirement kind maps to. Most tests build requirements with python(), wrap them
 * with reportOf() and hand the Report to DetectPythonConflicts, which changes it in place; they
 * then read its conflicts, boundaries and status. A constraint the detector can't handle must show
 * up as a boundary, not as a conflict. The oracle test sends the same contexts through a Python
 * script and compares its printed lines with verdicts computed here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environments/internal.h"
#include "environments/test_util.h"

namespace tovrik::environments::internal {
namespace {

// Project and context get the same id, so requirements built with one project name land in one
// context and are compared with each other. Without explicit evidence it is derived from the
// arguments: python("p", "3.8") gets "p#3.8". Tests that repeat a constraint pass their own
// evidence to tell the copies apart.
Requirement python(const std::string& project, const std::string& value, const std::string& evidence = "") {
  Requirement r;
  r.project_id = project;
  r.context_id = project;
  r.dimension = "runtime-constraint";
  r.kind = "python-requires-python";
  r.value = value;
  r.state = "declared";
  r.evidence = evidence.empty() ? project + "#" + value : evidence;
  r.applicability = "project declaration; applicability follows its recorded state and condition";
  return r;
}

// Conflicts and boundaries start out empty, so what a test finds in them afterwards comes from the
// detection.
Report reportOf(std::vector<Requirement> list) {
  Report r;
  r.requirements = std::move(list);
  return r;
}

TEST(NumericVersion, FormsAndOrder) {
  // Refused forms: an empty component ("", "3.", ".3", "3..8"), a character that is neither digit
  // nor dot, a sign, and a component one above 2147483647, the largest accepted value.
  for (const char* bad : {"", "3.", ".3", "3..8", "3.8a", "+3", "-1", "3_8", "2147483648"}) {
    EXPECT_FALSE(ParseNumericVersion(bad)) << bad;
  }
  EXPECT_TRUE(ParseNumericVersion("2147483647"));
  // The loop appends fifteen ".1" to "1", giving sixteen components, the most that parse; one more
  // makes the text invalid.
  std::string sixteen = "1", seventeen;
  for (int i = 1; i < 16; ++i) sixteen += ".1";
  seventeen = sixteen + ".1";
  EXPECT_TRUE(ParseNumericVersion(sixteen));
  EXPECT_FALSE(ParseNumericVersion(seventeen));
  EXPECT_FALSE(ParseNumericVersion(std::string(129, '1')));
  // Dereferences both results unchecked, so pass only texts that parse.
  auto cmp = [](const char* a, const char* b) {
    return CompareVersions(*ParseNumericVersion(a), *ParseNumericVersion(b));
  };
  // Absent trailing components count as zero and leading zeros carry no weight. Components compare
  // as numbers: 3.8.1 is below 3.10 because 8 < 10, although as text "3.10" would sort first.
  EXPECT_EQ(cmp("3.8", "3.8.0"), 0);
  EXPECT_EQ(cmp("3.08", "3.8"), 0);
  EXPECT_LT(cmp("3.8", "3.8.1"), 0);
  EXPECT_LT(cmp("3.8.1", "3.10"), 0);
}

TEST(PythonConflicts, Cases) {
  struct Case {
    std::vector<std::string> values;    // one requirement each, one project
    std::vector<std::string> conflict;  // the conflict's values, empty for none
    // Expected number of constraints outside the supported subset; a value above zero also means
    // the status must be "partial".
    size_t boundaries = 0;
  };
  // A conflict lists the lower bound first whatever the input order, as the "<3.9", ">=3.10" row
  // shows. One requirement that contradicts itself, such as ">=3.8,<3.8", is listed once though it
  // supplies both bounds. In the last row "~=3.8" becomes a boundary while its two neighbours
  // still conflict.
  const std::vector<Case> cases = {
      {{">=3.8,<4"}, {}},
      {{" >= 3.8 , < 4 "}, {}},
      {{">=3.8,<3.8"}, {">=3.8,<3.8"}},
      {{">=3.8,<=3.8"}, {}},
      {{"==3.8"}, {}},
      {{">3.8,==3.8"}, {">3.8,==3.8"}},
      {{">=3.10", "<3.9"}, {">=3.10", "<3.9"}},
      {{"<3.9", ">=3.10"}, {">=3.10", "<3.9"}},
      {{">3.8.0", "<=3.8"}, {">3.8.0", "<=3.8"}},
      {{"3.8"}, {}, 1},
      {{"~=3.8"}, {}, 1},
      {{"!=3.8"}, {}, 1},
      {{"===3.8"}, {}, 1},
      {{">=3.8.*"}, {}, 1},
      {{">=3.8rc1"}, {}, 1},
      {{">=3.8,"}, {}, 1},
      {{""}, {}, 1},
      {{">=2147483648"}, {}, 1},
      {{">=3.10", "~=3.8", "<3.9"}, {">=3.10", "<3.9"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<Requirement> list;
    for (const std::string& v : c.values) list.push_back(python("p/pyproject.toml", v));
    Report r = reportOf(list);
    DetectPythonConflicts(r);
    EXPECT_EQ(r.boundaries.size(), c.boundaries) << c.values[0];
    // Only boundaries make the report partial: ">=3.8,<3.8" has a conflict but no boundary and
    // stays "complete".
    EXPECT_EQ(r.status, c.boundaries > 0 ? "partial" : "complete") << c.values[0];
    if (c.conflict.empty()) {
      EXPECT_TRUE(r.conflicts.empty()) << c.values[0];
      continue;
    }
    // Must be an ASSERT, since the lines below index the first conflict.
    ASSERT_EQ(r.conflicts.size(), 1u) << c.values[0];
    EXPECT_EQ(r.conflicts[0].values, c.conflict) << c.values[0];
    EXPECT_EQ(r.conflicts[0].evidence.size(), c.conflict.size());
    EXPECT_EQ(r.conflicts[0].context_id, "p/pyproject.toml");
    EXPECT_EQ(r.conflicts[0].dimension, "runtime-version");
  }
}

TEST(PythonConflicts, EqualBoundsKeepTheFirstInclusiveAndTheLastExclusive) {
  // The two lower bounds are equal in value, so only the evidence reveals which one was kept. The
  // "<3.7" is there to force a conflict, and evidence[0] belongs to the lower bound because that
  // side is listed first.
  Report inclusive = reportOf({python("p", ">=3.8", "first"), python("p", ">=3.8", "second"), python("p", "<3.7")});
  DetectPythonConflicts(inclusive);
  ASSERT_EQ(inclusive.conflicts.size(), 1u);
  EXPECT_EQ(inclusive.conflicts[0].evidence[0], "first");
  Report exclusive = reportOf({python("p", ">3.8", "first"), python("p", ">3.8", "second"), python("p", "<3.7")});
  DetectPythonConflicts(exclusive);
  ASSERT_EQ(exclusive.conflicts.size(), 1u);
  EXPECT_EQ(exclusive.conflicts[0].evidence[0], "second");
}

TEST(PythonConflicts, OnlyDeclaredUnconditionalConstraintsTakePart) {
  // The bare value "3.8" would give a boundary if it were examined, as the case table above shows.
  // An empty boundary list therefore proves that all three requirements were passed over.
  Requirement conditional = python("p", "3.8");
  conditional.condition = "python_version < '3'";
  Requirement unresolved = python("p", "3.8");
  unresolved.state = "unresolved";
  Requirement npm = python("p", "3.8");
  npm.kind = "npm-engine";
  Report r = reportOf({conditional, unresolved, npm});
  DetectPythonConflicts(r);
  EXPECT_TRUE(r.boundaries.empty());
  EXPECT_EQ(r.status, "complete");
  // Being passed over must also leave a requirement's state as it was.
  EXPECT_EQ(r.requirements[1].state, "unresolved");
  EXPECT_EQ(r.requirements[2].state, "declared");
}

TEST(PythonConflicts, ContextsInByteOrder) {
  // Each context contradicts itself, so each gives one conflict. Upper case sorts before lower
  // case in byte order, hence "B", "a", "b" whatever the input order.
  Report r = reportOf({python("b", ">=3.9,<3.8"), python("a", ">=3.9,<3.8"), python("B", ">=3.9,<3.8")});
  DetectPythonConflicts(r);
  ASSERT_EQ(r.conflicts.size(), 3u);
  EXPECT_EQ(r.conflicts[0].context_id, "B");
  EXPECT_EQ(r.conflicts[1].context_id, "a");
  EXPECT_EQ(r.conflicts[2].context_id, "b");
}

// A constraint near the text bound still yields a boundary whose detail fits in it (cut on a character
// boundary), so the report stays valid.
TEST(PythonConflicts, UnsupportedDetailIsBounded) {
  // The value takes 2 + 8180 + 2 = 8184 bytes and ends in a two-byte character, so the words added
  // around it make the detail longer still.
  const std::string value = "~=" + std::string(8180, '1') + "\xC3\xA9";
  Report r = reportOf({python("p/pyproject.toml", value, "p/pyproject.toml")});
  DetectPythonConflicts(r);
  ASSERT_EQ(r.boundaries.size(), 1u);
  const std::string& detail = r.boundaries[0].detail;
  EXPECT_LE(detail.size(), kTextBytes);
  // rfind with position 0 is a prefix test. The next check finds the words after the value, so a
  // cut must fall within the constraint and not take away the evidence path.
  EXPECT_EQ(detail.rfind("Constraint ~=111", 0), 0u);
  EXPECT_NE(detail.find(" at p/pyproject.toml is outside the supported"), std::string::npos);
  Report small = reportOf({python("p", "3.8", "e")});
  DetectPythonConflicts(small);
  EXPECT_EQ(small.boundaries[0].detail,
            "Constraint 3.8 at e is outside the supported comma-separated numeric Python comparison subset.");
}

// The specifier rules of the packaging library vendored in pip: for the supported subset, a context conflicts
// exactly when no version satisfies every specifier (probed at the bounds and around them), and the version order
// agrees with packaging's Version comparison.
TEST(PythonConflictsOracle, AgreesWithPipPackaging) {
  TOVRIK_REQUIRE_TOOL("python3-pip", "python3 -c 'import pip._vendor.packaging.specifiers'");
  const std::vector<std::vector<std::string>> contexts = {
      {">=3.8,<4"},           {">=3.8,<3.8"},       {">=3.8,<=3.8"},     {"==3.8"},
      {">3.8,==3.8"},         {">=3.10", "<3.9"},   {">3.8.0", "<=3.8"}, {">=3.8", "<=3.8.0"},
      {">=3.8", "<3.8.0.0"},  {">=3.08", "<3.8.1"}, {"==3.8", "==3.9"},  {"<=3.6", ">=3.6"},
      {">=3.12", "<3.11.99"}, {"<2", ">1.999"},     {">=3.7.2,<3.7.10"},
  };
  testing::TempDir dir;
  // Prints "empty" when no probe version satisfies every specifier: the probes are every bound, the bound with a
  // ".1" and a ".0.1" step added, and each bound's predecessor in the last component, which covers every
  // non-empty range with numeric bounds at the precision used here.
  const std::string script =
      dir.Write("check.py",
                "import sys\n"
                "from pip._vendor.packaging.specifiers import SpecifierSet\n"
                "from pip._vendor.packaging.version import Version\n"
                "def verdict(values):\n"
                "    specs = [SpecifierSet(s) for s in values]\n"
                "    probes = set()\n"
                "    for s in specs:\n"
                "        for one in s:\n"
                "            v = one.version\n"
                "            parts = [int(x) for x in v.split('.')]\n"
                "            probes.update([v, v + '.1', v + '.0.1'])\n"
                "            if parts[-1] > 0:\n"
                "                probes.add('.'.join(str(x) for x in parts[:-1] + [parts[-1] - 1]) + '.999')\n"
                "    ok = any(all(s.contains(Version(p), prereleases=False) for s in specs) for p in probes)\n"
                "    return 'ok' if ok else 'empty'\n"
                "args = sys.argv[1:]\n"
                "while args:\n"
                "    if args[0] == 'cmp':\n"
                "        a, b = Version(args[1]), Version(args[2])\n"
                "        print((a > b) - (a < b))\n"
                "        args = args[3:]\n"
                "        continue\n"
                "    n = int(args[0])\n"
                "    print(verdict(args[1:1 + n]))\n"
                "    args = args[1 + n:]\n");
  // Both strings grow in step: each group of arguments makes the script print one line, so the
  // order here must match the order of the expected lines.
  std::string args, expected;
  for (const auto& values : contexts) {
    std::vector<Requirement> list;
    // The count tells the script how many of the following arguments form this context. The
    // constraints need quoting because a shell reads < and > as redirections.
    args += " " + std::to_string(values.size());
    for (const std::string& v : values) {
      list.push_back(python("p", v));
      args += " " + testing::ShellQuote(v);
    }
    Report r = reportOf(list);
    DetectPythonConflicts(r);
    expected += r.conflicts.empty() ? "ok\n" : "empty\n";
  }
  const std::vector<std::pair<std::string, std::string>> pairs = {{"3.8", "3.8.0"}, {"3.08", "3.8"},
                                                                  {"3.8", "3.8.1"}, {"3.8.1", "3.10"},
                                                                  {"3.10", "3.9"},  {"1.0.0.0.1", "1"}};
  for (const auto& [a, b] : pairs) {
    args += " cmp " + a + " " + b;
    // Compared as text with the script's -1, 0 or 1, so CompareVersions must return exactly these
    // values here, not just the right sign.
    expected += std::to_string(CompareVersions(*ParseNumericVersion(a), *ParseNumericVersion(b))) + "\n";
  }
  // One line per context (its verdict) and per pair (its comparison), in order.
  EXPECT_EQ(testing::Run("python3 " + script + args).out, expected);
}

TEST(Dimensions, Table) {
  EXPECT_EQ(DimensionOf("dotnet-sdk"), "project-sdk-reference");
  EXPECT_EQ(DimensionOf("go-toolchain-suggestion"), "advisory-toolchain");
  EXPECT_EQ(DimensionOf("runtime-identifier"), "platform-target");
  // The lookup is case-sensitive, and a kind without a dimension gives an empty string.
  EXPECT_EQ(DimensionOf("Dotnet-SDK"), "");
  EXPECT_EQ(DimensionOf("npm-dependency"), "");
  // These kinds begin with the known "dotnet-sdk", so a lookup by prefix would wrongly give them
  // its dimension.
  for (const char* k : {"dotnet-sdk-version", "dotnet-sdk-roll-forward", "dotnet-sdk-allow-prerelease"}) {
    EXPECT_EQ(DimensionOf(k), "") << k;
  }
}

}  // namespace
}  // namespace tovrik::environments::internal
