// The pyproject.toml reader and the dispatch of the Python manifest names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/python.h"
#include "declarations/python_internal.h"
#include "declarations/python_test_util.h"
#include "declarations/strict.h"

namespace tovrik::declarations {
namespace {

using testing::Codes;
using testing::Deps;
using testing::Interfaces;
using testing::Messages;
using testing::References;
using testing::Reqs;
using testing::ReqsOf;
using V = std::vector<std::string>;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The fallback
// document lets the calling test go on to its own failures instead of dereferencing an empty
// optional.
Document read(const std::string& text, const std::string& path = "pyproject.toml") {
  std::optional<Document> d = ParsePython(path, text);
  EXPECT_TRUE(d.has_value()) << text;
  return d ? std::move(*d) : NewDocument(path, "none");
}

// The refused names each miss by one detail: letter case, a missing .txt suffix, or a parent
// directory that is not called requirements.
TEST(ParsePython, Dispatch) {
  EXPECT_FALSE(ParsePython("Pyproject.toml", "[project]\nname='a'\n"));
  EXPECT_FALSE(ParsePython("requirements.TXT", "a\n"));
  EXPECT_FALSE(ParsePython("requirements", "a\n"));
  EXPECT_FALSE(ParsePython("x/notes.txt", "a\n"));
  // One path for each way in: the file name prefix, the requirements directory at the top, and the
  // same directory further down. The semantics record shows which reader took the file.
  for (const char* path : {"requirements-dev.txt", "requirements/base.txt", "a/requirements/x.txt"}) {
    auto d = ParsePython(path, "a\n");
    ASSERT_TRUE(d) << path;
    EXPECT_EQ(ReqsOf(*d, "declaration-semantics"), V{"requirements-txt-static-v1 [declared]"}) << path;
  }
  auto setup = ParsePython("setup.py", "setup(name='a', install_requires=[])\n");
  ASSERT_TRUE(setup);
  EXPECT_EQ(ReqsOf(*setup, "declaration-semantics"), V{"setup-py-literal-subset-v1 [declared]"});
}

TEST(ParsePython, InvalidAndToolOnly) {
  // The unclosed header makes TOML validation fail, so no reader runs: there are no requirements,
  // not even the semantics record, and no data object.
  Document bad = read("[project\n");
  EXPECT_FALSE(bad.Parsed);
  EXPECT_EQ(bad.Project->Kind, "python");
  EXPECT_TRUE(bad.Project->Requirements.empty());
  EXPECT_EQ(bad.Data, nullptr);
  EXPECT_EQ(Codes(bad), V{"invalid-python-manifest"});

  // The base text is tool-only by itself. The cases below each add or take away one thing, so a
  // changed answer points to a single rule of pyprojectIsToolOnly.
  const std::string groups = "[dependency-groups]\ndev = [\"pytest\"]\n[tool.ruff]\nline-length = 100\n";
  EXPECT_FALSE(ParsePython("pyproject.toml", groups));
  EXPECT_TRUE(ParsePython("pyproject.toml", groups + "[build-system]\nrequires = []\n"));
  // An empty groups table is not enough to be tool-only, so this file gets a document.
  EXPECT_TRUE(ParsePython("pyproject.toml", "[dependency-groups]\n"));
  EXPECT_TRUE(ParsePython("pyproject.toml", groups + "[project]\nname = \"a\"\ndependencies = [\"b\"]\n"));
  // Differs from the case above only in its empty dependencies list, which does not count as
  // content.
  EXPECT_FALSE(ParsePython("pyproject.toml", groups + "[project]\nname = \"a\"\ndependencies = []\n"));
  // Here the list is empty too, yet the workspace table counts by its presence; the same goes for
  // package-includes in the pdm case.
  EXPECT_TRUE(ParsePython("pyproject.toml", groups + "[tool.uv.workspace]\nmembers = []\n"));
  EXPECT_TRUE(ParsePython("pyproject.toml", groups + "[tool.pdm.build]\npackage-includes = []\n"));

  // Tool settings without dependency groups still produce a document, with the absent project
  // recorded as a requirement and not as a diagnostic.
  Document black = read("[tool.black]\nline-length = 88\n");
  EXPECT_EQ(Reqs(black),
            (V{"declaration-semantics=pyproject+uv-0.12.17 [declared]", "python-project-table=absent [missing]"}));
  EXPECT_TRUE(black.Diagnostics.empty());
  EXPECT_FALSE(PythonDataOf(black)->buildSystemPresent);
  EXPECT_TRUE(PythonDataOf(black)->managed);

  // The project key has a diagnostic of its own, while build-system gets the general one for
  // tables. The build system still counts as seen, because that flag looks only at the key.
  Document notTable = read("project = 1\nbuild-system = 2\n");
  EXPECT_EQ(Codes(notTable), (V{"invalid-python-project", "invalid-python-table"}));
  EXPECT_TRUE(PythonDataOf(notTable)->buildSystemPresent);
  EXPECT_TRUE(notTable.Data->PythonBuildSystemSeen());
}

TEST(ParsePython, Identity) {
  // The project keeps the name as written; normalizing is left to the places that compare names.
  Document d = read("[project]\nname = \"My_Package\"\nversion = \"1.0\"\nrequires-python = \">=3.9, <4\"\n");
  EXPECT_EQ(d.Project->Name, "My_Package");
  EXPECT_EQ(d.Project->Version, "1.0");
  EXPECT_EQ(ReqsOf(d, "python-requires-python"), V{">=3.9, <4 [declared]"});
  EXPECT_TRUE(d.Diagnostics.empty());
  EXPECT_TRUE(PythonDataOf(d)->project);

  // Each value breaks its own rule: a leading hyphen, a space, and a semicolon in the version
  // range. The three equal diagnostics appear as one code, and the refused name also leads to the
  // missing-name diagnostic.
  Document bad = read("[project]\nname = \"-pkg\"\nversion = \"1 0\"\nrequires-python = \">=3; x\"\n");
  EXPECT_EQ(ReqsOf(bad, "python-name"), V{" [unsupported]"});
  EXPECT_EQ(ReqsOf(bad, "python-version"), V{" [unsupported]"});
  EXPECT_EQ(ReqsOf(bad, "python-requires-python"), V{" [unsupported]"});
  EXPECT_EQ(Codes(bad), (V{"invalid-python-metadata", "missing-python-name"}));

  // An absent field that is listed as dynamic is "dynamic" and not "missing", and is no fault.
  Document dyn = read("[project]\nname = \"a\"\ndynamic = [\"version\"]\n");
  EXPECT_EQ(ReqsOf(dyn, "python-version"), V{" [dynamic]"});
  EXPECT_EQ(ReqsOf(dyn, "python-dynamic-field"), V{"version [dynamic]"});

  // Listing the field twice gives two dynamic-field records but one conflict. The value "1.0"
  // survives in the record only; the project's version stays empty.
  Document both = read("[project]\nname = \"a\"\nversion = \"1.0\"\ndynamic = [\"version\", \"version\"]\n");
  EXPECT_EQ(ReqsOf(both, "python-dynamic-conflict"), V{"version [unresolved]"});
  EXPECT_EQ(ReqsOf(both, "python-dynamic-field"), (V{"version [dynamic]", "version [dynamic]"}));
  EXPECT_EQ(ReqsOf(both, "python-version"), V{"1.0 [unresolved]"});
  EXPECT_EQ(Codes(both), V{"conflicting-python-metadata"});
  EXPECT_EQ(both.Project->Version, "");

  // Three separate diagnostics are expected: "Version" is refused for its spelling, "name" may not
  // be dynamic, and the project therefore ends up without a name.
  Document name = read("[project]\ndynamic = [\"name\", \"Version\"]\n");
  EXPECT_EQ(ReqsOf(name, "python-name"), V{" [unsupported]"});
  EXPECT_EQ(ReqsOf(name, "python-dynamic-field"), V{"name [dynamic]"});
  EXPECT_EQ(Codes(name), (V{"invalid-python-dynamic", "dynamic-python-name", "missing-python-name"}));

  // The conflict suppresses the whole list, in the requirements as well as in the collected
  // dependencies.
  Document deps = read("[project]\nname = \"a\"\ndynamic = [\"dependencies\"]\ndependencies = [\"b\"]\n");
  EXPECT_TRUE(ReqsOf(deps, "python-dependency").empty());
  EXPECT_TRUE(Deps(deps).empty());
}

TEST(ParsePython, DependenciesExtrasBuildAndGroups) {
  // One manifest passes through most readers at once, so the expectations also fix the order in
  // which records are added. The test group mixes a requirement, a valid include and three items
  // that must be refused.
  Document d = read(R"([project]
name = "a"
dependencies = ["b>=1", "c; os_name == 'nt'"]
[project.optional-dependencies]
Dev_Tools = ["pytest>=7"]
"-bad" = ["x"]
[project.scripts]
a-cli = "a.cli:main"
[project.gui-scripts]
a-gui = "a.gui:run"
[build-system]
requires = ["setuptools>=61"]
build-backend = "setuptools.build_meta:__legacy__"
backend-path = [".", "../x"]
[dependency-groups]
test = ["pytest", {include-group = "Lint_Tools"}, {include-group = "x", other = 1}, {other = "y"}, 3]
Lint_Tools = ["ruff"]
)");
  // Extras come before groups, and Lint_Tools before test although it is written later, because
  // table keys are visited in sorted order and capitals sort first.
  EXPECT_EQ(ReqsOf(d, "python-dependency"),
            (V{"b>=1 [declared]", "c [conditional] (marker:os_name == 'nt')",
               "pytest>=7 [conditional] (extra:dev-tools)", "ruff [conditional] (group:lint-tools)",
               "pytest [conditional] (group:test)"}));
  // The build requirement setuptools is missing here on purpose: it is recorded as a requirement
  // but is not a dependency of the project.
  EXPECT_EQ(Deps(d), (V{"b", "c (marker:os_name == 'nt')", "pytest (extra:dev-tools)", "ruff (group:lint-tools)",
                        "pytest (group:test)"}));
  EXPECT_EQ(ReqsOf(d, "python-build-requirement"), V{"setuptools>=61 [conditional] (build-system)"});
  EXPECT_EQ(ReqsOf(d, "python-build-backend"), V{"setuptools.build_meta:__legacy__ [declared]"});
  // The include is recorded under its normalized name and not expanded, which is why ruff appears
  // above with group:lint-tools only.
  EXPECT_EQ(ReqsOf(d, "python-dependency-group-include"), V{"lint-tools [declared] (group:test)"});
  EXPECT_EQ(
      Interfaces(d),
      (V{"python-console-script a-cli -> a.cli:main [declared]", "python-gui-script a-gui -> a.gui:run [declared]",
         "python-build-backend setuptools.build_meta:__legacy__ -> setuptools.build_meta:__legacy__ [declared]"}));
  // "." resolves to the project's own directory; "../x" leaves it and keeps a reference without a
  // target.
  EXPECT_EQ(References(d), (V{"python-backend-path local-backend -> . [/declared]",
                              "python-backend-path local-backend [/unresolved]"}));
  // The two-key table and the number 3 share the group-item code, while {other = "y"} has a single
  // key and so gets the include code.
  EXPECT_EQ(Codes(d), (V{"invalid-python-extra", "external-python-backend", "unsupported-python-group-item",
                         "unsupported-python-group-include"}));

  // From a/ the entry ".." names the directory above the project, which is refused because the
  // limit is the project's own root.
  Document sub = read("[build-system]\nbackend-path = [\"..\"]\nbuild-backend = \"a b\"\n", "a/pyproject.toml");
  EXPECT_EQ(References(sub), V{"python-backend-path local-backend [/unresolved]"});
  EXPECT_EQ(Codes(sub), (V{"unsupported-python-backend", "external-python-backend"}));
  // The empty build-system table is needed: without it the file would count as tool-only and the
  // faulty groups would not be read.
  Document groups = read("build-system = {}\n[dependency-groups]\n\"a b\" = [\"x\"]\nc = \"y\"\n");
  EXPECT_EQ(Messages(groups),
            (V{"A dependency group name is unsupported.", "Dependency group entries must be arrays."}));
}

TEST(ParsePython, Maturin) {
  // The path is that of the manifest, against which manifest-path is resolved; maturin holds the
  // body of the tool table.
  struct Case {
    std::string path, maturin;
    V interfaces;
  };
  // The first two cases cover the default manifest and one relative to a subdirectory. The rest
  // must yield nothing: placeholders, a file name in the wrong case, a path that is not a string,
  // and bindings other than "bin".
  const std::vector<Case> cases = {
      {"pyproject.toml", "bindings = \"bin\"", {"binary unresolved -> Cargo.toml [unresolved] (maturin bindings=bin)"}},
      {"py/pyproject.toml",
       "bindings = \"bin\"\nmanifest-path = \"rust/Cargo.toml\"",
       {"binary unresolved -> py/rust/Cargo.toml [unresolved] (maturin bindings=bin)"}},
      {"pyproject.toml", "bindings = \"bin\"\nmanifest-path = \"$X/Cargo.toml\"", {}},
      {"pyproject.toml", "bindings = \"bin\"\nmanifest-path = \"{a}/Cargo.toml\"", {}},
      {"pyproject.toml", "bindings = \"bin\"\nmanifest-path = \"rust/cargo.toml\"", {}},
      {"pyproject.toml", "bindings = \"bin\"\nmanifest-path = 1", {}},
      {"pyproject.toml", "bindings = \"pyo3\"", {}},
  };
  for (const Case& c : cases) {
    Document d = read("[tool.maturin]\n" + c.maturin + "\n", c.path);
    EXPECT_EQ(Interfaces(d), c.interfaces) << c.maturin;
    // Checked for the refused cases too, since readMaturin gives up without a diagnostic.
    EXPECT_TRUE(d.Diagnostics.empty()) << c.maturin;
  }
}

TEST(ParsePython, UvTable) {
  // The bare table header is enough to change the project kind, and managed keeps its default of
  // true.
  Document empty = read("[tool.uv]\n");
  EXPECT_EQ(empty.Project->Kind, "python-uv");
  EXPECT_TRUE(PythonDataOf(empty)->managed);
  // The string "no" is not read as a boolean. Management is switched off because the setting is
  // invalid, not because of what the word says.
  Document unmanaged = read("[tool.uv]\nmanaged = \"no\"\npackage = 1\n");
  EXPECT_FALSE(PythonDataOf(unmanaged)->managed);
  EXPECT_EQ(Codes(unmanaged), (V{"invalid-uv-managed", "invalid-uv-package"}));
  // Turning management off does not stop the rest of the uv table from being read, so the legacy
  // development dependency is still recorded.
  Document flags = read("[tool.uv]\nmanaged = false\npackage = true\ndev-dependencies = [\"pytest\"]\n");
  EXPECT_EQ(ReqsOf(flags, "uv-managed"), V{"false [declared]"});
  EXPECT_EQ(ReqsOf(flags, "uv-package"), V{"true [declared]"});
  EXPECT_EQ(ReqsOf(flags, "python-dependency"), V{"pytest [conditional] (legacy-dev)"});

  Document ws = read("[tool.uv.workspace]\nmembers = [\"packages/*\"]\n");
  EXPECT_EQ(ws.Project->Kind, "python-workspace");
  EXPECT_EQ(PythonDataOf(ws)->patterns, V{"packages/*"});
  EXPECT_EQ(ReqsOf(ws, "uv-workspace"), V{"declared [declared]"});
  EXPECT_FALSE(PythonDataOf(ws)->invalidMembers);
  EXPECT_FALSE(PythonDataOf(ws)->invalidPatterns);
  // With a project table the kind stays "python-uv", in contrast to the workspace above that has
  // none.
  Document withProject = read("[project]\nname = \"r\"\n[tool.uv.workspace]\nmembers = []\n");
  EXPECT_EQ(withProject.Project->Kind, "python-uv");

  // Builds 100 members and 29 excludes. Neither list draws a complaint alone, so the single
  // message expected below shows that it is the sum that is limited. The trailing commas are valid
  // in TOML arrays.
  std::string many = "[tool.uv.workspace]\nmembers = [";
  for (int i = 0; i < 100; ++i) many += "\"m" + std::to_string(i) + "\",";
  many += "]\nexclude = [";
  for (int i = 0; i < 29; ++i) many += "\"e" + std::to_string(i) + "\",";
  many += "]\n";
  Document limit = read(many);
  EXPECT_TRUE(PythonDataOf(limit)->invalidPatterns);
  EXPECT_EQ(Messages(limit), V{"Workspace member and exclude patterns exceed the combined limit."});
  // All 129 patterns are still there: the limit marks the lists as invalid but does not shorten
  // them.
  EXPECT_EQ(PythonDataOf(limit)->patterns.size() + PythonDataOf(limit)->excludes.size(), 129u);
}

// Refused patterns mark the lists invalid even when their diagnostic is a repeat or cannot be added any more.
TEST(ParsePython, RefusedPatternsAlwaysMarkTheLists) {
  // Both lists are refused for the same reason, so the second diagnostic is a repeat and only one
  // is kept, yet each list has its own flag set.
  Document repeat = read("[tool.uv.workspace]\nmembers = [\"a/{x}\"]\nexclude = [\"b/{y}\"]\n");
  EXPECT_TRUE(PythonDataOf(repeat)->invalidMembers);
  EXPECT_TRUE(PythonDataOf(repeat)->invalidPatterns);
  EXPECT_EQ(repeat.Diagnostics.size(), 1u);

  // An earlier list already holds an item that is not a string when members is read. The flag must
  // still be set, and the valid pattern "m" is kept beside the refused number.
  Document earlier = read("[project]\nname = \"a\"\ndependencies = [1]\n[tool.uv.workspace]\nmembers = [2, \"m\"]\n");
  EXPECT_TRUE(PythonDataOf(earlier)->invalidMembers);
  EXPECT_EQ(PythonDataOf(earlier)->patterns, V{"m"});

  // A document that already holds its 32 diagnostics.
  Document full = NewDocument("pyproject.toml", "python");
  // The messages have to differ, because repeated diagnostics would not be added and the document
  // would not fill up.
  for (int i = 0; i < 32; ++i) AddDiagnostic(full, "x", std::to_string(i));
  const toml::table t = ValidateTOML("members = [\"a/{x}\"]\n").value();
  bool refused = false;
  // Called directly, since the document must be full before the patterns are read. The refusal can
  // then show only in the flag, and the count stays at 32.
  EXPECT_TRUE(pythonPatterns(full, t, "members", &refused).empty());
  EXPECT_TRUE(refused);
  EXPECT_EQ(full.Diagnostics.size(), 32u);
}

TEST(ParsePython, Sources) {
  // My_Lib and my-lib collide after normalizing. The other keys cover an archive path, a marker
  // with a flag, an empty list, a value that is no table, a bad name and a list of two
  // alternatives.
  Document d = read(R"([tool.uv.sources]
My_Lib = {path = "libs/mylib"}
my-lib = {path = "libs/other"}
wheel = {path = "dist/w-1.0.whl"}
x = {path = "libs/x", editable = true, marker = "sys_platform == 'linux'"}
empty = []
str = "nope"
"bad name!" = {path = "y"}
multi = [{path = "a", marker = "os_name == 'nt'"}, {index = "torch"}]
)");
  const pythonData& data = *PythonDataOf(d);
  // The one my-lib record comes from My_Lib, which sorts first; the colliding key adds none.
  // Sources that cannot be used are still listed, as "unresolved".
  EXPECT_EQ(ReqsOf(d, "uv-source-declaration"),
            (V{"my-lib [declared]", "multi [conditional] (marker:os_name == 'nt')", "multi [unresolved]",
               "str [unresolved]", "wheel [unresolved]", "x [conditional] (marker:sys_platform == 'linux')"}));
  // Only x sets the flag, so the sources that leave it out produce no record, not even one with
  // false.
  EXPECT_EQ(ReqsOf(d, "uv-source-editable"), V{"x=true [conditional] (marker:sys_platform == 'linux')"});
  // The collision leaves one invalid placeholder, so neither libs/mylib nor libs/other can be
  // taken as the source.
  ASSERT_EQ(data.sources.at("my-lib").size(), 1u);
  EXPECT_EQ(data.sources.at("my-lib")[0].kind, pythonSourceKind::kUnsupported);
  EXPECT_TRUE(data.sources.at("my-lib")[0].invalid);
  // The lookup with at would throw if the name were absent, so this also shows that an empty list
  // still creates its entry.
  EXPECT_TRUE(data.sources.at("empty").empty());
  // The target is the manifest inside the source directory, not the directory as written.
  EXPECT_EQ(data.sources.at("x")[0].target, "libs/x/pyproject.toml");
  EXPECT_EQ(data.sources.at("str")[0].kind, pythonSourceKind::kUnsupported);
  // The alternative that names an index is kept along with the local one, although its state is
  // "unresolved".
  EXPECT_EQ(data.sources.at("multi").size(), 2u);
  EXPECT_EQ(Codes(d), (V{"invalid-uv-source-name", "empty-uv-source", "duplicate-uv-source-name", "invalid-uv-source",
                         "unsupported-uv-archive-source", "unsupported-uv-source"}));
}

}  // namespace
}  // namespace tovrik::declarations
