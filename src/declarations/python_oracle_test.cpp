// Python's own tools as oracles, run at test time over tables written here: the packaging library vendored in pip
// (Requirement, Marker, canonicalize_name), pip's requirements-file parser, setuptools' setup.cfg reader and its
// vendored pyproject validator, tomllib, and ast.literal_eval. Each test skips when python3 or the module is
// absent. The readers are a pattern subset of these grammars: the tables state where they agree and the few
// places where the subset is knowingly stricter or looser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "declarations/python.h"
#include "declarations/python_internal.h"
#include "declarations/strict.h"
#include "json/value.h"
#include "json/writer.h"
#include "testsupport/test_tools.h"

namespace tovrik::declarations {
namespace {

namespace fs = std::filesystem;

// Helpers run by python3: each reads a JSON list of inputs from argv[2] and prints one JSON list of answers.
constexpr const char* kOracle = R"PY(
import ast, json, sys, warnings
warnings.simplefilter("ignore")
mode, path = sys.argv[1], sys.argv[2]
items = json.load(open(path, encoding="utf-8"))
out = []
if mode == "requirement":
    from pip._vendor.packaging.requirements import Requirement
    from pip._vendor.packaging.utils import canonicalize_name
    for s in items:
        try:
            r = Requirement(s)
            out.append({"ok": True, "name": canonicalize_name(r.name), "marker": r.marker is not None,
                        "url": r.url is not None})
        except Exception:
            out.append({"ok": False})
elif mode == "marker":
    from pip._vendor.packaging.markers import Marker
    for s in items:
        try:
            Marker(s)
            out.append(True)
        except Exception:
            out.append(False)
elif mode == "canonical":
    from pip._vendor.packaging.utils import canonicalize_name
    out = [canonicalize_name(s) for s in items]
elif mode == "reqfile":
    from pip._internal.req.req_file import parse_requirements
    from pip._internal.network.session import PipSession
    for f in items:
        out.append([[r.requirement, r.constraint] for r in parse_requirements(f, session=PipSession())])
elif mode == "setupcfg":
    from setuptools.config.setupcfg import read_configuration
    for f in items:
        try:
            out.append(read_configuration(f).get("metadata", {}).get("name"))
        except Exception:
            out.append(None)
elif mode == "pyproject":
    import tomllib
    from setuptools.config._validate_pyproject import validate
    for s in items:
        try:
            validate(tomllib.loads(s))
            out.append(True)
        except Exception:
            out.append(False)
elif mode == "toml":
    import tomllib
    for s in items:
        try:
            tomllib.loads(s)
            out.append(True)
        except Exception:
            out.append(False)
elif mode == "literal":
    for s in items:
        try:
            v = ast.literal_eval(s)
            out.append(v if isinstance(v, (str, list)) else None)
        except Exception:
            out.append(None)
print(json.dumps(out))
)PY";

// Gives each test a temporary directory holding the oracle script. A test builds a table of
// inputs, passes it to ask() with the mode that selects a branch of the script, and compares the
// answers with what the readers return for the same inputs. Answers come back in input order, so
// tests pair the two sides by index. Files that the oracle must open itself are first put in place
// with write().
class PythonOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tovrik-python-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The temporary stream is closed at the end of this statement, so the script is fully on disk
    // before python3 is started.
    std::ofstream(dir_ + "/oracle.py") << kOracle;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }

  // The name may contain directories, which are created as needed. The returned path is absolute,
  // so it can be handed to the oracle as an input.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The oracle's answers, one per input.
  std::vector<json::Value> ask(const std::string& mode, const std::vector<std::string>& inputs) {
    // Inputs travel in a JSON file instead of on the command line, so quotes, newlines and
    // backslashes in them never meet the shell.
    json::Value list = json::Value::Array();
    for (const std::string& s : inputs) list.Append(json::Value::String(s));
    write("in.json", json::Marshal(list));
    std::string out;
    // Standard error is discarded so that only the JSON list reaches the pipe. The command is not
    // quoted: mode must be a plain word, as it is in every call here.
    FILE* p = popen(("python3 " + dir_ + "/oracle.py " + mode + " " + dir_ + "/in.json 2>/dev/null").c_str(), "r");
    if (p == nullptr) return {};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    // A script that stops early prints no list, so a failed import or crash surfaces here as
    // output that does not decode.
    auto v = json::Decode(out, json::Options{});
    EXPECT_TRUE(v.ok() && v.value().is_array()) << out;
    // The expectations here do not end the calling test. Callers therefore assert the number of
    // answers before they index into them.
    if (!v.ok() || !v.value().is_array()) return {};
    std::vector<json::Value> answers = v.value().items();
    EXPECT_EQ(answers.size(), inputs.size());
    return answers;
  }

  std::string dir_;
};

// What the reader made of one requirement string, reduced to the facts the oracle can confirm. The
// name and marker fields are filled only when the string was accepted.
struct Ours {
  bool accepted = false;
  bool withheld = false;
  std::string name;
  bool marker = false;
};

// Runs one string through pythonRequirement with a fresh document and record, so nothing carries
// over from one table row to the next.
Ours ours(const std::string& text) {
  Document d = NewDocument("pyproject.toml", "python");
  pythonData data;
  // The condition passed in is empty, so any condition stored afterwards comes from the text
  // itself.
  pythonRequirement(d, &data, text, "", "python-dependency");
  Ours o;
  // At most one requirement is made from each string, so a non-empty list means that this string
  // was accepted.
  o.accepted = !d.Project->Requirements.empty();
  for (const Diagnostic& x : d.Diagnostics) o.withheld = o.withheld || x.Code == "python-requirement-source-withheld";
  if (o.accepted) {
    // Reading the first entry relies on pythonRequirement appending to the record whenever a
    // requirement was accepted and a record was given.
    o.name = data.dependencies[0].name;
    // A search backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    o.marker = data.dependencies[0].condition.rfind("marker:", 0) == 0;
  }
  return o;
}

TEST_F(PythonOracle, RequirementsAgreeWithPackaging) {
  TOVRIK_REQUIRE_TOOL("python3-pip", "python3 -c 'import pip._vendor.packaging.requirements'");
  // Strings both grammars accept, and strings both refuse.
  const std::vector<std::string> agree = {
      "requests",
      "requests>=2.31",
      "requests[socks]>=2.31; python_version >= '3.8'",
      "Foo.Bar (>=1.0)",
      "Foo_Bar==1.0",
      "foo >= 1.0",
      "foo[bar,baz]",
      "foo[bar]>=1,<2",
      "a-b.c_d~=1.4.2",
      "zope.interface!=5.0",
      "pkg===1.0",
      "x; sys_platform == 'win32' and python_version < '3.11'",
      "x; os_name != \"nt\"",
      "x ; extra == 'test'",
      "pkg @ https://example.invalid/pkg-1.0.tar.gz",
      "pkg@ file:///tmp/pkg",
      "A",
      "a1",
      "numpy>=1.21; platform_machine == 'x86_64'",
      // both refuse
      "",
      "-e .",
      "./lib",
      "git+https://example.invalid/x.git",
      "foo bar",
      "foo-",
      "_foo",
      "foo; a; b",
      "foo; extra == 'a,b' and x[1]",
  };
  // Knowingly looser: accepted by the pattern subset, refused by packaging (the text after the name is only
  // checked by its first character; markers only by their character set).
  const std::vector<std::string> looser = {"foo >= 1.0 garbage", "foo; os_name ==", "foo (>=1"};
  // The agreeing strings come first and the looser ones after them, so an index below agree.size()
  // tells the two groups apart in the loop.
  std::vector<std::string> all = agree;
  all.insert(all.end(), looser.begin(), looser.end());
  const std::vector<json::Value> answers = ask("requirement", all);
  ASSERT_EQ(answers.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const Ours o = ours(all[i]);
    const bool theirs = answers[i].Find("ok")->bool_value();
    if (i < agree.size()) {
      EXPECT_EQ(o.accepted, theirs) << all[i];
    } else {
      // This checks both halves of the known difference. If the reader becomes stricter or
      // packaging more lenient, the row fails here and belongs in the other table.
      EXPECT_TRUE(o.accepted && !theirs) << all[i];
      continue;
    }
    // The oracle adds name, marker and url only to accepted strings, so the lookups below must not
    // run for a refused one.
    if (!o.accepted || !theirs) continue;
    // Both sides are compared in canonical form: "Foo.Bar (>=1.0)" gives "foo-bar" on each.
    EXPECT_EQ(o.name, answers[i].Find("name")->string_value()) << all[i];
    EXPECT_EQ(o.marker, answers[i].Find("marker")->bool_value()) << all[i];
    EXPECT_EQ(o.withheld, answers[i].Find("url")->bool_value()) << all[i];
  }
}

TEST_F(PythonOracle, MarkersAndNames) {
  TOVRIK_REQUIRE_TOOL("python3-pip", "python3 -c 'import pip._vendor.packaging.markers'");
  // Markers the character check accepts are valid markers; the ones it refuses hold characters it never accepts.
  const std::vector<std::string> accepted = {
      "python_version >= '3.8'",
      "os_name == 'nt' and python_version < '3.11'",
      "sys_platform != \"darwin\"",
      "(os_name == 'nt' or os_name == 'posix') and implementation_name == 'cpython'",
      "extra == 'test'",
      "platform_release ~= '5.0'",
      "python_full_version === '3.11.0'",
      "'linux' in sys_platform"};
  const std::vector<std::string> refused = {"extra == 'a,b'", "sys_platform == 'linux;'", "python_version >= '3.8' \\"};
  std::vector<std::string> all = accepted;
  all.insert(all.end(), refused.begin(), refused.end());
  const std::vector<json::Value> answers = ask("marker", all);
  ASSERT_EQ(answers.size(), all.size());
  for (size_t i = 0; i < accepted.size(); ++i) {
    EXPECT_TRUE(pythonMarkerText(all[i])) << all[i];
    EXPECT_TRUE(answers[i].bool_value()) << all[i];
  }
  // Only our check is tested on these. The oracle's answers for them are not compared, since
  // packaging allows a comma or semicolon inside a quoted value that the character check refuses.
  for (size_t i = accepted.size(); i < all.size(); ++i) EXPECT_FALSE(pythonMarkerText(all[i])) << all[i];

  // The names mix case and separators. In "A-_-B" the run of three separators collapses to one,
  // giving "a-b", and "Foo__Bar.baz" becomes "foo-bar-baz".
  const std::vector<std::string> names = {"Foo__Bar.baz", "A-_-B", "requests", "Zope.Interface", "a.b-c_d", "X1"};
  const std::vector<json::Value> canonical = ask("canonical", names);
  ASSERT_EQ(canonical.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(pythonCanonical(names[i]), canonical[i].string_value()) << names[i];
}

TEST_F(PythonOracle, RequirementsFilesAgreeWithPip) {
  TOVRIK_REQUIRE_TOOL("python3-pip", "python3 -c 'import pip._internal.req.req_file'");
  const std::map<std::string, std::string> files = {
      {"requirements.txt",
       "# top\nrequests>=2.31  # pinned loosely\nDjango>=4\n-r requirements/base.txt\n-c constraints.txt\n\n"
       "urllib3==2.0 \\\n    --hash=sha256:0000000000000000000000000000000000000000000000000000000000000000\n"
       "attrs; python_version >= '3.8'\n"},
      {"requirements/base.txt", "six\n--requirement more.txt\n"},
      {"requirements/more.txt", "idna\n"},
      {"constraints.txt", "six==1.16\n"},
  };
  // The same tree goes to both sides: on disk for pip, and as path and content for the readers.
  // The inventory must hold the paths before ResolvePython runs, as that is what include targets
  // are looked up in.
  Inventory inventory;
  std::vector<Document> docs;
  for (const auto& [path, content] : files) {
    write("tree/" + path, content);
    inventory.insert(path);
    if (auto d = ParsePython(path, content)) docs.push_back(std::move(*d));
  }
  ResolvePython(docs, inventory);
  // pip gets only the top file and follows the includes itself, from requirements.txt to
  // requirements/base.txt and on to requirements/more.txt. Its answer is one flat list.
  const std::vector<json::Value> answers = ask("reqfile", {dir_ + "/tree/requirements.txt"});
  ASSERT_EQ(answers.size(), 1u);
  // Sets make the comparison independent of order and of repeats.
  std::set<std::string> pipNames, pipTexts;
  for (const json::Value& r : answers[0].items()) {
    // Each answer is a pair of requirement text and constraint flag. Without this skip, six==1.16
    // from constraints.txt would add a text that no requirements file declares.
    if (r.items()[1].bool_value()) continue;  // constraints are not followed
    const std::string text = r.items()[0].string_value();
    pipTexts.insert(text);
    // Cuts at the first character that cannot belong to a name, so "requests>=2.31" gives
    // "requests". For a bare "six" nothing is found, and substr then keeps the whole text.
    const size_t end = text.find_first_of(" [<>=!~;@");
    pipNames.insert(pythonCanonical(text.substr(0, end)));
  }
  // Points into docs, so it is taken after ResolvePython, and the vector must not grow or be
  // reordered while it is in use.
  const Document* req = nullptr;
  for (const Document& d : docs) {
    if (d.Project && d.Project->ID == "requirements.txt") req = &d;
  }
  ASSERT_NE(req, nullptr);
  std::set<std::string> ourNames, ourTexts;
  for (const Requirement& r : req->Project->Requirements) {
    if (r.Kind != "python-dependency") continue;
    // The offset 7 is the length of "marker:". The code relies on every non-empty condition here
    // starting with that prefix; a shorter condition would make substr throw.
    ourTexts.insert(r.Condition.empty() ? r.Value : r.Value + ";" + r.Condition.substr(7));
  }
  for (const pythonDependency& q : PythonDataOf(*req)->dependencies) ourNames.insert(q.name);
  // Included requirements count with the including file's own.
  for (const char* included : {"six", "idna"}) ourNames.insert(included);
  EXPECT_EQ(ourNames, pipNames);
  // Every line that is not a continuation keeps pip's requirement text (the marker joined back by ";").
  for (const std::string& text :
       {std::string("requests>=2.31"), std::string("Django>=4"), std::string("six"), std::string("idna")}) {
    // A count of one in a set means present. Checking the same text on both sides shows that
    // specifiers are kept as written, with the trailing comment on the requests line removed.
    EXPECT_EQ(pipTexts.count(text), 1u) << text;
    EXPECT_EQ(ourTexts.count(text), 1u) << text;
  }
  EXPECT_EQ(ourTexts.count("urllib3"), 1u);  // the continued line keeps only its canonical name
}

TEST_F(PythonOracle, SetupCfgNamesAgreeWithSetuptools) {
  TOVRIK_REQUIRE_TOOL("python3-setuptools", "python3 -c 'import setuptools.config.setupcfg'");
  // The rows vary the spacing around "=" and the order of the sections, so the name must be found
  // even when [options] comes before [metadata].
  const std::vector<std::string> texts = {
      "[metadata]\nname = my-pkg\nversion = 1.0\n",
      "[metadata]\nversion = 1.0\nname=Demo_Pkg\n[options]\ninstall_requires = a\n",
      "[options]\ninstall_requires = a\n[metadata]\nname = late.name\n",
      "[metadata]\nname = a\n",
  };
  std::vector<std::string> paths;
  // Every file is called setup.cfg, so each gets a directory of its own; otherwise the later texts
  // would overwrite the earlier ones.
  for (size_t i = 0; i < texts.size(); ++i) paths.push_back(write("cfg" + std::to_string(i) + "/setup.cfg", texts[i]));
  const std::vector<json::Value> answers = ask("setupcfg", paths);
  ASSERT_EQ(answers.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    auto d = ParsePythonSetupCfg("setup.cfg", texts[i]);
    ASSERT_TRUE(d);
    // The oracle answers null when it fails or finds no name, so the type is checked before the
    // string is read.
    ASSERT_TRUE(answers[i].is_string()) << texts[i];
    // Names are compared as written, not in canonical form: "Demo_Pkg" must keep its capitals and
    // underscore.
    EXPECT_EQ(d->Project->Name, answers[i].string_value()) << texts[i];
  }
}

TEST_F(PythonOracle, PyprojectStaticAndDynamicRulesAgreeWithTheValidator) {
  TOVRIK_REQUIRE_TOOL("python3-setuptools", "python3 -c 'import tomllib, setuptools.config._validate_pyproject'");
  // The documents the validator accepts give no diagnostic about identity or dynamic fields; those it refuses
  // for those reasons give one.
  const std::vector<std::string> texts = {
      "[project]\nname = \"my-pkg\"\nversion = \"1.0\"\nrequires-python = \">=3.9, <4\"\n",
      "[project]\nname = \"a\"\ndynamic = [\"version\"]\n",
      "[project]\nname = \"-pkg\"\nversion = \"1.0\"\n",
      "[project]\nname = \"a\"\nversion = \"1.0\"\ndynamic = [\"version\"]\n",
      "[project]\nname = \"a\"\ndynamic = [\"name\"]\n",
      "[project]\nname = \"a\"\nversion = \"1\"\ndynamic = [\"Version\"]\n",
      "[project]\nname = \"a\"\nversion = \"1 0\"\n",
      "[project]\nname = \"a\"\nversion = \"1\"\ndependencies = [\"b\"]\ndynamic = [\"dependencies\"]\n",
  };
  const std::vector<json::Value> answers = ask("pyproject", texts);
  ASSERT_EQ(answers.size(), texts.size());
  // Only these codes count as a refusal, so a diagnostic on some other subject does not make a
  // valid document look rejected.
  const std::set<std::string> identity = {"invalid-python-metadata", "conflicting-python-metadata",
                                          "invalid-python-dynamic", "dynamic-python-name", "missing-python-name"};
  for (size_t i = 0; i < texts.size(); ++i) {
    auto d = ParsePython("pyproject.toml", texts[i]);
    ASSERT_TRUE(d);
    bool flagged = false;
    for (const Diagnostic& x : d->Diagnostics) flagged = flagged || identity.count(x.Code) > 0;
    // The check works both ways: a valid document must raise none of the codes and a refused one
    // at least one. For instance, a missing version is fine when listed under dynamic, but giving
    // a version and also listing it there is a conflict.
    EXPECT_EQ(flagged, !answers[i].bool_value()) << texts[i];
  }
}

TEST_F(PythonOracle, TomlDecodingAgreesWithTomllib) {
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import tomllib'");
  const std::vector<std::string> texts = {
      "[project]\nname = \"a\"\n",
      "[project\n",
      "a = 1\na = 2\n",
      "[project]\nname = 'a'\n[project]\n",
      "x = [1, \"a\"]\n",
      "dependencies = [\n  \"a\",\n  \"b\", # c\n]\n",
      "x = {a = 1, b = {c = 2}}\n",
      "x = \"\"\"\nmulti\n\"\"\"\n",
      "x = 1979-05-27T07:32:00Z\n",
      "x = \"\\u00e9\"\n",
      "\"a\".b = 1\n",
      "x = [\n",
      "x = 'unterminated\n",
  };
  const std::vector<json::Value> answers = ask("toml", texts);
  ASSERT_EQ(answers.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    auto d = ParsePython("pyproject.toml", texts[i]);
    // Malformed TOML still has to produce a document, because the verdict compared below is its
    // Parsed flag.
    ASSERT_TRUE(d);
    // Only the verdict is compared, not the decoded values. The refused rows include a key defined
    // twice and a table opened twice, which are errors of meaning and not of syntax alone.
    EXPECT_EQ(d->Parsed, answers[i].bool_value()) << texts[i];
  }
}

TEST_F(PythonOracle, SetupLiteralsAgreeWithLiteralEval) {
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import ast'");
  const std::vector<std::string> strings = {
      "'demo'",     "\"demo\"",           "\"na\\x6de\"", "\"\\u00e9t\\u00e9\"", "\"\\101BC\"",
      "\"a\\\\b\"", "\"say \\\"hi\\\"\"", "'a\"b'",       "\"\\U0001F600\"",     "'it\\'s'",
      "r'demo'",    "'''demo'''",         "''",           "\"a\\tb\"",           "NAME",
      "'a' 'b'",
  };
  const std::vector<json::Value> answers = ask("literal", strings);
  ASSERT_EQ(answers.size(), strings.size());
  for (size_t i = 0; i < strings.size(); ++i) {
    const std::optional<std::string> mine = pythonLiteralString(strings[i]);
    // The comparison runs in one direction: whatever the reader returns must equal Python's value,
    // but a refusal is allowed. For "'a' 'b'", which Python joins to "ab", refusing is therefore
    // fine while returning "a" would fail.
    if (mine) {
      ASSERT_TRUE(answers[i].is_string()) << strings[i];
      EXPECT_EQ(*mine, answers[i].string_value()) << strings[i];
    }
  }
  // The subset: plain literals are read; prefixes, triple quotes, escaped quotes and empty or control-character
  // values are refused although Python reads them.
  EXPECT_TRUE(pythonLiteralString("'demo'") && pythonLiteralString("\"na\\x6de\""));
  const std::vector<std::string> lists = {"['a>=1', 'b']", "[\n  'a',  # first\n  'b',\n]", "['a', get_b()]", "[]",
                                          "['a'] + extra", "[\"x; os_name == 'nt'\"]"};
  const std::vector<json::Value> listAnswers = ask("literal", lists);
  ASSERT_EQ(listAnswers.size(), lists.size());
  for (size_t i = 0; i < lists.size(); ++i) {
    std::vector<std::string> mine;
    // A list that is not wholly literal is skipped, even though the vector may already hold some
    // values: "['a', get_b()]" leaves "a" in it, while literal_eval rejects the whole expression.
    if (!pythonLiteralList(lists[i], mine)) continue;
    ASSERT_TRUE(listAnswers[i].is_array()) << lists[i];
    std::vector<std::string> theirs;
    for (const json::Value& v : listAnswers[i].items()) theirs.push_back(v.string_value());
    EXPECT_EQ(mine, theirs) << lists[i];
  }
}

}  // namespace
}  // namespace tovrik::declarations
