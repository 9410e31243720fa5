// The auxiliary Python readers: requirements files, Pipfile, setup.py (and its literal scanning) and setup.cfg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/python.h"
#include "declarations/python_internal.h"
#include "declarations/python_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::Codes;
using testing::Messages;
using testing::References;
using testing::ReqsOf;
using V = std::vector<std::string>;

// One file mixes lines that declare something with lines that are only reported. A "#" starts a
// comment at the start of a line or after a space, so "Django>=4 # web" loses its tail, while
// "pkg#notacomment" stays whole and is refused as a requirement. The final "last" has no newline
// and follows a lone backslash, yet it is still read as a requirement of its own.
TEST(PythonRequirementsFile, Lines) {
  Document d = parsePythonRequirements("a/requirements.txt",
                                       "requests>=2   \n"
                                       "  # a comment\n"
                                       "\n"
                                       "Django>=4 # web\n"
                                       "pkg#notacomment\r\n"
                                       "-r base.txt # shared\n"
                                       "--requirement  more.txt\n"
                                       "-r ../../x.txt\n"
                                       "-r\n"
                                       "-rbase.txt\n"
                                       "--requirement=base.txt\n"
                                       "-c constraints.txt\n"
                                       "--constraint c2.txt\n"
                                       "-e .\n"
                                       "--hash=sha256:abc\n"
                                       "\\\n"
                                       "last");
  EXPECT_EQ(ReqsOf(d, "python-dependency"), (V{"requests>=2 [declared]", "Django>=4 [declared]", "last [declared]"}));
  // Include paths are taken relative to the including file's directory, so base.txt becomes
  // a/base.txt. From a/, "../../x.txt" climbs above the root and has no target to record. The
  // reader is given no inventory, so even the well-formed targets are still marked missing here.
  EXPECT_EQ(References(d), (V{"python-requirements-include include -> a/base.txt [missing/declared]",
                              "python-requirements-include include -> a/more.txt [missing/declared]",
                              "python-requirements-include include [missing/unresolved]"}));
  // Several lines cause the same message, such as the two constraint lines, but the expected list
  // holds each message once.
  EXPECT_EQ(Messages(d),
            (V{"A dependency uses an unsupported requirement form.",
               "A requirements include has an unsupported or unsafe path.",
               "A requirements line uses an include, option, or continuation that is not resolved.",
               "A constraint file reference is not followed; constraint files do not declare dependencies."}));
  EXPECT_FALSE(PythonDataOf(d)->includeOnly);
  EXPECT_TRUE(PythonDataOf(d)->auxiliary);
  EXPECT_FALSE(PythonDataOf(d)->managed);
  // The flag depends on a directory named "requirements", not on a file name that begins with that
  // word.
  EXPECT_TRUE(PythonDataOf(parsePythonRequirements("requirements/dev.txt", ""))->includeOnly);
  EXPECT_FALSE(PythonDataOf(parsePythonRequirements("requirements-dev.txt", ""))->includeOnly);
}

TEST(PythonRequirementsFile, Limits) {
  std::string comments;
  // Two bytes repeated 524288 times make 1048576, exactly kPythonInputBytes, so this input sits on
  // the limit and must still be read.
  for (int i = 0; i < 524288; ++i) comments += "#\n";
  Document exactly = parsePythonRequirements("requirements.txt", comments);
  EXPECT_TRUE(exactly.Parsed);
  EXPECT_TRUE(exactly.Diagnostics.empty());
  const std::string exact(1048576, 'a');
  Document big = parsePythonRequirements("requirements.txt", exact + "b");
  EXPECT_FALSE(big.Parsed);
  EXPECT_EQ(Codes(big), V{"invalid-python-requirements"});
  // Even refused input leaves one requirement: the semantics entry that a new auxiliary document
  // starts with.
  EXPECT_EQ(big.Project->Requirements.size(), 1u);
  EXPECT_FALSE(parsePythonRequirements("requirements.txt", "a\xff\n").Parsed);

  // "a" and 8190 spaces are 8191 bytes, and the carriage return makes 8192, equal to
  // kPythonTextBytes. The line is accepted and reading goes on to "b".
  Document fits = parsePythonRequirements("requirements.txt", "a" + std::string(8190, ' ') + "\r\nb\n");
  EXPECT_EQ(ReqsOf(fits, "python-dependency"), (V{"a [declared]", "b [declared]"}));
  // A line of 8193 bytes stops the reading: "x" before it is kept and "y" after it is not reached.
  // The document counts as limited but still parsed, unlike one whose whole input is too large.
  Document over = parsePythonRequirements("requirements.txt", "x\n" + std::string(8193, 'a') + "\ny\n");
  EXPECT_TRUE(over.limited);
  EXPECT_TRUE(over.Parsed);
  EXPECT_EQ(ReqsOf(over, "python-dependency"), V{"x [declared]"});
  EXPECT_EQ(Codes(over), V{"python-requirements-line-limit"});
}

TEST(ParsePipfile, Packages) {
  auto d = ParsePipfile("Pipfile", R"([packages]
requests = "*"
Django = {version = ">=4"}
"my pkg" = "*"
[dev-packages]
pytest = "*"
[requires]
python_version = "3.11"
)");
  ASSERT_TRUE(d);
  // Django comes before requests because toml++ keeps a table's keys sorted and upper case sorts
  // first. The key "my pkg" is not a distribution name, and it is dropped without a diagnostic.
  EXPECT_EQ(ReqsOf(*d, "python-dependency"),
            (V{"Django [declared]", "requests [declared]", "pytest [conditional] (dev_dependencies)"}));
  EXPECT_EQ(ReqsOf(*d, "python-requires-python"), V{"3.11 [declared]"});
  EXPECT_TRUE(d->Diagnostics.empty());
  // Values of the wrong type are passed over silently: "packages" is a string instead of a table,
  // and the unquoted 3.11 is a TOML float instead of a string.
  auto number = ParsePipfile("Pipfile", "packages = \"x\"\n[requires]\npython_version = 3.11\n");
  EXPECT_TRUE(ReqsOf(*number, "python-requires-python").empty());
  EXPECT_TRUE(number->Diagnostics.empty());
  auto bad = ParsePipfile("Pipfile", "[packages\n");
  EXPECT_FALSE(bad->Parsed);
  EXPECT_EQ(Messages(*bad), V{"Pipfile could not be parsed within the TOML limits."});
}

TEST(PythonLiterals, StringsListsAndScanning) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  const std::vector<Case> strings = {
      {"'demo'", "demo"},
      {"  \"demo\" ", "demo"},
      {"'it\\'s'", std::nullopt},
      {"r'demo'", std::nullopt},
      {"'''demo'''", std::nullopt},
      {"''", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"na\\x6de\"", "name"},
      {"\"\\u00e9\\101\"",
       "\xc3\xa9"
       "A"},
      {"\"a\\tb\"", std::nullopt},
      {"\"a\\qb\"", std::nullopt},
      {"\"a\\'b\"", std::nullopt},
      {"\"a\"b\"", std::nullopt},
      {"'a\"b'", "a\"b"},
      {"\"\\ud800\"", std::nullopt},
  };
  for (const Case& c : strings) EXPECT_EQ(pythonLiteralString(c.text), c.value) << c.text;

  // An empty piece between two commas is kept, but the one after a trailing comma is dropped.
  // Pieces keep their leading spaces.
  EXPECT_EQ(splitPythonTopLevel("a,,b"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(splitPythonTopLevel("a, (b, c), 'd,e',"), (std::vector<std::string_view>{"a", " (b, c)", " 'd,e'"}));
  // The parenthesis at 5 is inside quotes and the one at 11 is inside a comment, so the match is
  // the one at 15. In the next check the open quote swallows the closing parenthesis, which leaves
  // no match.
  EXPECT_EQ(pythonBalancedEnd("(a, ')', # )\n b)", 0, '(', ')'), 15);
  EXPECT_EQ(pythonBalancedEnd("(a, 'b)", 0, '(', ')'), -1);

  std::vector<std::string> out;
  EXPECT_TRUE(pythonLiteralList("['a>=1', \"b\",]", out));
  EXPECT_EQ(out, (V{"a>=1", "b"}));
  // The same vector is reused on purpose: an empty result here shows that each call clears what
  // the previous one left.
  EXPECT_TRUE(pythonLiteralList("[]", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(pythonLiteralList("['a', get_b()]", out));
  EXPECT_EQ(out, V{"a"});
  // Text after the closing bracket makes the whole expression dynamic, so not even 'a' is
  // returned, unlike the list above with one dynamic element.
  EXPECT_FALSE(pythonLiteralList("['a'] + extra", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(pythonLiteralList("('a',)", out));
  std::string many = "[";
  // 2049 values are one more than kPythonLiteralValues; the call fails but keeps the first 2048.
  for (int i = 0; i < 2049; ++i) many += "'p" + std::to_string(i) + "',";
  EXPECT_FALSE(pythonLiteralList(many + "]", out));
  EXPECT_EQ(out.size(), 2048u);
}

TEST(ParsePythonSetup, Calls) {
  struct Case {
    std::string text;
    std::string name, version;
    V deps;
    V codes;
  };
  // Arguments are cut at top-level commas, so a comment written after a comma leads the next
  // piece. In "['a',  # first\n 'b']" the second piece is then no plain literal, which leaves "a"
  // and a dynamic diagnostic. A present but empty install_requires=[] is a static answer, while
  // leaving the argument out is reported as missing. When a name is given twice, the first one
  // stays.
  const std::vector<Case> cases = {
      {"from setuptools import setup\nsetup(name='demo', version='1.0', install_requires=['a>=1', 'b'])\n",
       "demo",
       "1.0",
       {"a>=1 [declared]", "b [declared]"},
       {}},
      {"setup(name=NAME, install_requires=[])", "", "", {}, {"dynamic-python-setup-metadata"}},
      {"setup(name='demo')", "demo", "", {}, {"missing-static-python-requirements"}},
      {"setup(**kwargs)", "", "", {}, {"missing-static-python-requirements"}},
      {"setup(install_requires=['a', get_b()])", "", "", {"a [declared]"}, {"dynamic-python-requirements"}},
      {"setup(install_requires=REQS)", "", "", {}, {"dynamic-python-requirements"}},
      {"setup(install_requires=['a',  # first\n 'b'])", "", "", {"a [declared]"}, {"dynamic-python-requirements"}},
      {"setup(name='a', name='b', install_requires=[])", "a", "", {}, {"ambiguous-python-setup"}},
      {"setup(name='demo',  # the name\n version='1.0', install_requires=[])", "demo", "", {}, {}},
      {"setup(name='demo', install_requires=[], version='1.0'  # v\n)",
       "demo",
       "",
       {},
       {"dynamic-python-setup-metadata"}},
      {"x = setup(name='a')", "", "", {}, {"unsupported-python-setup"}},
      {"setup(name='a\n", "", "", {}, {"unsupported-python-setup"}},
      {"if True:\n    setuptools.setup(name='a-b', install_requires=[])\n", "a-b", "", {}, {}},
      {"setup(name='-bad', version='1 0', install_requires=[])", "", "", {}, {"dynamic-python-setup-metadata"}},
  };
  for (const Case& c : cases) {
    Document d = parsePythonSetup("setup.py", c.text);
    EXPECT_EQ(d.Project->Name, c.name) << c.text;
    EXPECT_EQ(d.Project->Version, c.version) << c.text;
    EXPECT_EQ(ReqsOf(d, "python-dependency"), c.deps) << c.text;
    EXPECT_EQ(Codes(d), c.codes) << c.text;
    // Dynamic or malformed arguments never count as a parse failure; they show up as diagnostics
    // only.
    EXPECT_TRUE(d.Parsed);
  }
  // An unclosed call has a message of its own, which tells it apart from a script without any
  // call.
  Document first = parsePythonSetup("setup.py", "x = 1\n");
  Document second = parsePythonSetup("setup.py", "setup(name='a\n");
  EXPECT_EQ(Messages(first), V{"No statically recognizable setup(...) call was found; setup.py was not executed."});
  EXPECT_EQ(Messages(second), V{"The setup(...) arguments are dynamic or malformed; setup.py was not executed."});
  Document literal = parsePythonSetup("setup.py", "setup(name='demo', version='1.0', install_requires=[])");
  EXPECT_EQ(ReqsOf(literal, "python-name"), V{"demo [declared]"});
  EXPECT_EQ(ReqsOf(literal, "python-version"), V{"1.0 [declared]"});
  EXPECT_FALSE(parsePythonSetup("setup.py", "\xff").Parsed);
}

TEST(ParsePythonSetupCfg, Sections) {
  auto named = ParsePythonSetupCfg("setup.cfg", "[metadata]\nname = my-pkg\nversion = 1.0\n[options]\n");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->Project->Name, "my-pkg");
  EXPECT_EQ(ReqsOf(*named, "python-name"), V{"my-pkg [declared]"});
  EXPECT_EQ(ReqsOf(*named, "declaration-semantics"), V{"setup-cfg-static-v1 [declared]"});
  auto options = ParsePythonSetupCfg("setup.cfg", "[options]\ninstall_requires = a\n");
  ASSERT_TRUE(options);
  // With an [options] section present, a missing name is reported.
  EXPECT_EQ(Codes(*options), V{"missing-python-setup-cfg-name"});
  // A file with neither [metadata] nor [options] is not taken as a Python declaration, so no
  // document comes back at all.
  EXPECT_FALSE(ParsePythonSetupCfg("setup.cfg", "[flake8]\nmax-line-length = 100\n"));
  // "pkg-" ends in a separator and fails the name pattern. The name stays empty, and with no
  // [options] section nothing is reported.
  auto dash = ParsePythonSetupCfg("setup.cfg", "[metadata]\nname = pkg-\n");
  EXPECT_EQ(dash->Project->Name, "");
  EXPECT_TRUE(dash->Diagnostics.empty());
  // Bytes that are not UTF-8 still produce a document, marked unparsed, even though no section
  // could be found in them.
  auto bad = ParsePythonSetupCfg("setup.cfg", "\xff");
  EXPECT_FALSE(bad->Parsed);
  EXPECT_EQ(Codes(*bad), V{"invalid-python-setup-cfg"});
}

}  // namespace
}  // namespace tovrik::declarations
