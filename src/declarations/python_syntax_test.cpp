// The shared Python helpers: names, texts, conditions, the requirement grammar, string arrays, workspace
// patterns and uv source entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/python_internal.h"
#include "declarations/python_test_util.h"
#include "declarations/strict.h"

namespace tovrik::declarations {
namespace {

using testing::Codes;
using testing::Deps;
using testing::Messages;
using testing::Reqs;

// Attaches an empty pythonData, without which PythonDataOf would return null. The path matters to
// tests that resolve relative targets, since these start from the manifest's directory.
Document doc(const std::string& path = "pyproject.toml") {
  Document d = NewDocument(path, "python");
  d.Data = std::make_unique<pythonData>();
  return d;
}

// A fixture that is not valid TOML fails the test and yields an empty table. EXPECT is used
// because the fatal ASSERT macros work only in functions returning void.
toml::table parse(const std::string& text) {
  auto t = ValidateTOML(text);
  EXPECT_TRUE(t.ok()) << text;
  return t.ok() ? t.value() : toml::table{};
}

TEST(PythonNames, CanonicalTextAndCondition) {
  EXPECT_EQ(pythonCanonical("Foo__Bar.baz"), "foo-bar-baz");
  EXPECT_EQ(pythonCanonical("A-_-B"), "a-b");
  // Separators at the ends turn into hyphens instead of being trimmed.
  EXPECT_EQ(pythonCanonical("-x."), "-x-");

  // 8192 bytes is the longest text accepted and 8193 the first length refused.
  EXPECT_TRUE(pythonText(std::string(8192, 'a')));
  EXPECT_FALSE(pythonText(std::string(8193, 'a')));
  EXPECT_FALSE(pythonText(""));
  // The last entry is U+0085, a control character whose two UTF-8 bytes are both above 0x7F, so it
  // is caught only if the text is decoded.
  for (const char* bad : {"a\tb", "a\nb", "a\x7f", "a\xc2\x85"}) EXPECT_FALSE(pythonText(bad)) << bad;
  // U+00A0 is the first code point after the refused range that ends at U+009F.
  EXPECT_TRUE(pythonText("a\xc2\xa0"));
  EXPECT_TRUE(pythonText("a\xff"));  // an invalid byte reads as U+FFFD

  EXPECT_TRUE(pythonFieldName("optional-dependencies"));
  EXPECT_FALSE(pythonFieldName("Version"));
  EXPECT_FALSE(pythonFieldName("a_b"));

  EXPECT_EQ(pythonCondition("", ""), "");
  EXPECT_EQ(pythonCondition("build-system", "marker:os_name == 'nt'"), "build-system; marker:os_name == 'nt'");
  EXPECT_EQ(pythonCondition("", "b"), "b");

  EXPECT_EQ(pythonRelative(".", "a/b"), "a/b");
  EXPECT_EQ(pythonRelative("a", "a"), ".");
  EXPECT_EQ(pythonRelative("a", "a/b/c"), "b/c");
  // "ab/c" starts with "a", but the next byte is not a slash, so it lies outside that root.
  EXPECT_EQ(pythonRelative("a", "ab/c"), std::nullopt);

  EXPECT_TRUE(pythonArchiveSource("pkg-1.0.tar.gz"));
  EXPECT_TRUE(pythonArchiveSource("PKG.WHL"));
  // A bare .gz is no archive here; the ending must be .tar.gz.
  EXPECT_FALSE(pythonArchiveSource("pkg.gz"));
  EXPECT_FALSE(pythonArchiveSource("pkg.7z"));

  // "../x" is taken from the manifest's directory a, which leads to x, and the file name is then
  // appended.
  EXPECT_EQ(pythonLocalTarget("a/pyproject.toml", "../x", "pyproject.toml"), "x/pyproject.toml");
  // The C++ literal holds a single backslash, and that alone refuses the path.
  EXPECT_EQ(pythonLocalTarget("a/pyproject.toml", "lib\\x", "pyproject.toml"), std::nullopt);
}

TEST(PythonRequirement, Forms) {
  // reqs lists each requirement as kind=value [state] (condition), where the value keeps its
  // original spelling unless a source was withheld. deps lists the canonical name with the same
  // condition, so one row checks both records of a requirement.
  struct Case {
    std::string text, condition;
    std::vector<std::string> reqs;
    std::vector<std::string> codes;
    std::vector<std::string> deps;
  };
  const std::vector<Case> cases = {
      {"requests[socks]>=2.31; python_version >= '3.8'",
       "",
       {"python-dependency=requests[socks]>=2.31 [conditional] (marker:python_version >= '3.8')"},
       {},
       {"requests (marker:python_version >= '3.8')"}},
      {"Foo.Bar (>=1.0)", "", {"python-dependency=Foo.Bar (>=1.0) [declared]"}, {}, {"foo-bar"}},
      {"foo;", "", {"python-dependency=foo [declared]"}, {}, {"foo"}},
      {"foo; ", "", {"python-dependency=foo [declared]"}, {}, {"foo"}},
      {"foo; os_name == 'nt' and python_version < '3.11'",
       "",
       {"python-dependency=foo [conditional] (marker:os_name == 'nt' and python_version < '3.11')"},
       {},
       {"foo (marker:os_name == 'nt' and python_version < '3.11')"}},
      {"foo; a; b", "", {}, {"unsupported-python-marker"}, {}},
      {"foo; extra == 'a,b'", "", {}, {"unsupported-python-marker"}, {}},
      {"foo; x[1]", "", {}, {"unsupported-python-marker"}, {}},
      {"foo >= 1.0", "", {"python-dependency=foo >= 1.0 [declared]"}, {}, {"foo"}},
      {"foo[bar,baz]", "", {"python-dependency=foo[bar,baz] [declared]"}, {}, {"foo"}},
      {"Foo_Bar==1.0", "", {"python-dependency=Foo_Bar==1.0 [declared]"}, {}, {"foo-bar"}},
      {"foo bar", "", {}, {"unsupported-python-requirement"}, {}},
      {"foo-", "", {}, {"unsupported-python-requirement"}, {}},
      {"foo==1:2", "", {"python-dependency=foo [declared]"}, {"python-requirement-source-withheld"}, {"foo"}},
      {"foo>=1.0 \\", "", {"python-dependency=foo [declared]"}, {"python-requirement-source-withheld"}, {"foo"}},
      {"Pkg @ https://example.invalid/pkg.whl",
       "",
       {"python-dependency=pkg [declared]"},
       {"python-requirement-source-withheld"},
       {"pkg"}},
      {"git+https://example.invalid/x.git", "", {}, {"unsupported-python-requirement"}, {}},
      {"./lib", "", {}, {"unsupported-python-requirement"}, {}},
      {"-e .", "", {}, {"unsupported-python-requirement"}, {}},
      {"", "", {}, {"invalid-python-requirement"}, {}},
      {"a\tb", "", {}, {"invalid-python-requirement"}, {}},
      {"pytest", "extra:dev", {"python-dependency=pytest [conditional] (extra:dev)"}, {}, {"pytest (extra:dev)"}},
      {"pytest; os_name == 'nt'",
       "extra:dev",
       {"python-dependency=pytest [conditional] (extra:dev; marker:os_name == 'nt')"},
       {},
       {"pytest (extra:dev; marker:os_name == 'nt')"}},
  };
  // Every row gets a fresh document, so diagnostics and requirements cannot carry over from one
  // case to the next.
  for (const Case& c : cases) {
    Document d = doc();
    pythonRequirement(d, PythonDataOf(d), c.text, c.condition, "python-dependency");
    EXPECT_EQ(Reqs(d), c.reqs) << c.text;
    EXPECT_EQ(Codes(d), c.codes) << c.text;
    EXPECT_EQ(Deps(d), c.deps) << c.text;
  }
  // Both inputs produce the same code, so only the messages tell the two refusals apart: "foo bar"
  // has a name followed by an unsupported byte, "-x" has no name at all.
  Document d = doc();
  pythonRequirement(d, PythonDataOf(d), "foo bar", "", "python-dependency");
  pythonRequirement(d, PythonDataOf(d), "-x", "", "python-dependency");
  EXPECT_EQ(Messages(d), (std::vector<std::string>{"A dependency uses an unsupported requirement form.",
                                                   "A dependency does not begin with a supported distribution name."}));
}

TEST(PythonRequirement, BudgetRefusalRecordsNoDependency) {
  Document d = doc();
  // One more than the 2048 requirements a document accepts. The names differ, so a repeated entry
  // cannot be the reason for the refusal.
  for (int i = 0; i < 2049; ++i)
    pythonRequirement(d, PythonDataOf(d), "p" + std::to_string(i), "", "python-dependency");
  EXPECT_TRUE(d.limited);
  EXPECT_EQ(d.Project->Requirements.size(), 2048u);
  // The refused entry must be missing here too; a dependency without its requirement would put the
  // two lists out of step.
  EXPECT_EQ(PythonDataOf(d)->dependencies.size(), 2048u);
}

TEST(PythonStrings, ArraysAndLimits) {
  // Four keys share one table: a has one string too many, b has 2048 strings followed by a number,
  // c has a number between two strings, and d is a plain string instead of an array. The comma
  // left before the closing bracket of a is legal TOML.
  std::string many = "a = [";
  for (int i = 0; i < 2049; ++i) many += "\"s" + std::to_string(i) + "\",";
  many += "]\nb = [";
  for (int i = 0; i < 2048; ++i) many += "\"s\",";
  many += "1]\nc = [\"x\", 1, \"y\"]\nd = \"x\"\n";
  const toml::table t = parse(many);
  {
    Document d = doc();
    bool refused = false;
    // Exceeding the limit keeps the first 2048 strings instead of discarding the array, and
    // refused tells the caller that some are missing.
    EXPECT_EQ(pythonStrings(d, t, "a", &refused).size(), 2048u);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Codes(d), std::vector<std::string>{"python-array-limit"});
  }
  {
    Document d = doc();
    // All 2048 strings are equal and all are returned, so repeats are not merged.
    EXPECT_EQ(pythonStrings(d, t, "b").size(), 2048u);
    // The item past the limit is a number, yet only the limit is reported: the limit takes
    // precedence over the check of the item's type.
    EXPECT_EQ(Codes(d), std::vector<std::string>{"python-array-limit"});
  }
  {
    Document d = doc();
    // An item of the wrong type is skipped with a diagnostic, and the strings around it keep their
    // order.
    EXPECT_EQ(pythonStrings(d, t, "c"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Codes(d), std::vector<std::string>{"invalid-python-array-item"});
  }
  {
    Document d = doc();
    bool refused = false;
    // A value that is not an array gives an empty result, so refused is what separates it from an
    // array that is really empty.
    EXPECT_TRUE(pythonStrings(d, t, "d", &refused).empty());
    EXPECT_TRUE(refused);
    EXPECT_EQ(Codes(d), std::vector<std::string>{"invalid-python-array"});
    // The codes were compared before this call, so only the empty result is tested for a missing
    // key.
    EXPECT_TRUE(pythonStrings(d, t, "absent").empty());
  }
}

TEST(PythonPatterns, LimitsAndUnsupported) {
  std::string text = "m = [";
  // 129 patterns, one above the 128 that are kept.
  for (int i = 0; i < 129; ++i) text += "\"p" + std::to_string(i) + "\",";
  text += "]\nn = [\"packages/{a,b}\", \"packages/*\"]\n";
  const toml::table t = parse(text);
  Document d = doc();
  bool refused = false;
  EXPECT_EQ(pythonPatterns(d, t, "m", &refused).size(), 128u);
  EXPECT_TRUE(refused);
  EXPECT_EQ(Messages(d), std::vector<std::string>{"Workspace patterns exceed the supported limit."});
  // Reset by hand before each call, so that a true value afterwards must come from that call and
  // not from the one before.
  refused = false;
  // The brace pattern is dropped on its own; the supported pattern next to it survives.
  EXPECT_EQ(pythonPatterns(d, t, "n", &refused), std::vector<std::string>{"packages/*"});
  EXPECT_TRUE(refused);
  EXPECT_EQ(Codes(d).back(), "unsupported-python-workspace-pattern");
  // Refused again: the diagnostic is not repeated, yet the refusal is still reported.
  refused = false;
  (void)pythonPatterns(d, t, "n", &refused);
  EXPECT_TRUE(refused);
  // Three calls leave two diagnostics, one for the limit and one for the brace pattern.
  EXPECT_EQ(d.Diagnostics.size(), 2u);
}

TEST(PythonSource, Entries) {
  // toml must define the key s, which the loop below reads. The fields from kind to invalid are
  // the expected parts of the parsed source, and state is what pythonSourceState makes of them.
  struct Case {
    std::string path, toml;
    std::string kind, target, marker, state;
    bool invalid;
    std::vector<std::string> codes;
  };
  // A valid path or workspace source is declared, or conditional once it has a marker; a remote
  // one stays unresolved with or without a marker, and so does every invalid one. An invalid entry
  // can still report a kind: git together with path reads as path. "X.TAR.GZ" shows that archive
  // endings ignore case and that an archive earns two diagnostics. In the backslash row, C++ and
  // then TOML each halve the four backslashes, leaving one in the path. Extra, group and marker
  // are joined in that order, whatever the state.
  const std::vector<Case> cases = {
      {"pyproject.toml",
       "s = {git = \"https://example.invalid/x\", rev = \"v1\"}",
       "remote",
       "",
       "",
       "unresolved",
       false,
       {}},
      {"pyproject.toml",
       "s = {index = \"pytorch\", marker = \"sys_platform == 'linux'\"}",
       "remote",
       "",
       "marker:sys_platform == 'linux'",
       "unresolved",
       false,
       {}},
      {"a/pyproject.toml", "s = {path = \"../x\"}", "path", "x/pyproject.toml", "", "declared", false, {}},
      {"pyproject.toml", "s = {path = \"lib\\\\x\"}", "path", "", "", "unresolved", true, {"unsupported-uv-source"}},
      {"pyproject.toml", "s = {workspace = false}", "workspace", "", "", "unresolved", true, {"unsupported-uv-source"}},
      {"pyproject.toml", "s = {workspace = true}", "workspace", "", "", "declared", false, {}},
      {"pyproject.toml",
       "s = {path = \"x\", other = 1}",
       "path",
       "",
       "",
       "unresolved",
       true,
       {"unsupported-uv-source"}},
      {"pyproject.toml", "s = {rev = \"x\"}", "", "", "", "unresolved", true, {"unsupported-uv-source"}},
      {"pyproject.toml",
       "s = {git = \"g\", path = \"x\"}",
       "path",
       "",
       "",
       "unresolved",
       true,
       {"unsupported-uv-source"}},
      {"pyproject.toml",
       "s = {path = \"X.TAR.GZ\"}",
       "archive",
       "",
       "",
       "unresolved",
       true,
       {"unsupported-uv-archive-source", "unsupported-uv-source"}},
      {"pyproject.toml",
       "s = {path = \"libs/x\", extra = \"cuda\", group = \"dev\", marker = \"sys_platform == 'linux'\"}",
       "path",
       "libs/x/pyproject.toml",
       "extra:cuda; group:dev; marker:sys_platform == 'linux'",
       "conditional",
       false,
       {}},
      {"pyproject.toml",
       "s = {path = \"libs/x\", extra = \"a b\"}",
       "path",
       "",
       "",
       "unresolved",
       true,
       {"unsupported-uv-source"}},
      {"pyproject.toml", "s = \"x\"", "unsupported", "", "", "unresolved", true, {"invalid-uv-source"}},
  };
  for (const Case& c : cases) {
    // The row's path is passed on because "../x" leads to x only from a manifest inside a.
    Document d = doc(c.path);
    const toml::table t = parse(c.toml);
    // The result of get is dereferenced directly, so a row without the key s would break the test
    // itself instead of failing an expectation.
    const pythonSource s = pythonParseSource(d, *t.get("s"));
    EXPECT_EQ(base::Spell(s.kind), c.kind) << c.toml;
    EXPECT_EQ(s.target, c.target) << c.toml;
    EXPECT_EQ(s.marker, c.marker) << c.toml;
    EXPECT_EQ(s.invalid, c.invalid) << c.toml;
    EXPECT_EQ(pythonSourceState(s), c.state) << c.toml;
    EXPECT_EQ(Codes(d), c.codes) << c.toml;
  }
}

TEST(PythonScripts, TargetsAndConflicts) {
  // Only my-tool is fully valid. nocolon lacks the function part, extra has text after its target,
  // and "has space" is not an acceptable script name.
  const toml::table t = parse(
      "[s]\nmy-tool = \"pkg.cli:main\"\nnocolon = \"pkg.cli\"\nextra = \"pkg.cli:main [extra]\"\n\"has space\" = "
      "\"a:b\"\n");
  Document d = doc();
  pythonScripts(d, t, "s", "python-console-script", false);
  // A bad target keeps its script as an unresolved entry without a target, while a bad name leaves
  // no entry at all.
  EXPECT_EQ(testing::Interfaces(d),
            (std::vector<std::string>{"python-console-script extra [unresolved]",
                                      "python-console-script my-tool -> pkg.cli:main [declared]",
                                      "python-console-script nocolon [unresolved]"}));
  // Two scripts have unsupported targets, but the code appears once.
  EXPECT_EQ(Codes(d), (std::vector<std::string>{"unsupported-python-script-target", "invalid-python-script-name"}));
  Document c = doc();
  // With the last argument true, even the valid my-tool must come out unresolved.
  pythonScripts(c, t, "s", "python-console-script", true);
  for (const Interface& i : c.Project->Interfaces) EXPECT_EQ(i.State, "unresolved");
  // The two bad targets raise no diagnostic this time; only the bad name is still reported.
  EXPECT_EQ(Codes(c), std::vector<std::string>{"invalid-python-script-name"});
}

}  // namespace
}  // namespace tovrik::declarations
