// ResolvePython over small trees: requirements includes, keeping and merging auxiliary documents, uv workspace
// membership, lockfiles, sources and local dependencies, backend paths and the matching budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "declarations/python.h"
#include "declarations/python_internal.h"
#include "declarations/python_test_util.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

using testing::Codes;
using testing::Messages;
using testing::References;
using testing::ReqsOf;
using V = std::vector<std::string>;

// A tree of selected files; the manifests among them are read through the registered dispatch.
class Tree {
 public:
  // Every path joins the inventory, even with empty content, so a test can add a file just to make
  // its directory exist. Adding the same path again replaces its content.
  Tree& file(const std::string& path, const std::string& content = "") {
    files_.insert(path);
    contents_[path] = content;
    return *this;
  }
  // Rebuilds the documents from the stored contents, so a test can add files and resolve again.
  // References obtained from doc() before that call are no longer valid.
  void Resolve(int64_t work = kResolutionWork) {
    docs_.clear();
    for (const auto& [path, content] : contents_) {
      // Paths without a parsed document still count as selected files through files_, which is how
      // README.md or uv.lock takes part.
      if (auto d = Parse(path, content)) docs_.push_back(std::move(*d));
    }
    ResolvePythonWithWork(docs_, files_, work);
  }
  // The document of a path (its project may have been withdrawn).
  Document& doc(const std::string& id) {
    for (Document& d : docs_) {
      // The path of the first diagnostic identifies a document even when it no longer has a
      // project whose ID could be compared.
      if (!d.Diagnostics.empty() && d.Diagnostics[0].Path == id) return d;
      if (d.Project && d.Project->ID == id) return d;
    }
    ADD_FAILURE() << "no document " << id;
    return docs_.front();
  }
  // Skips documents without a project, so the result lists the projects kept after resolution, in
  // path order.
  V projects() const {
    V out;
    for (const Document& d : docs_) {
      if (d.Project) out.push_back(d.Project->ID);
    }
    return out;
  }
  std::vector<Document>& docs() { return docs_; }

 private:
  Inventory files_;
  std::map<std::string, std::string> contents_;
  std::vector<Document> docs_;
};

// Returns the references of one kind with the kind cut off. The space in the prefix keeps a kind
// from also matching a longer one that begins with the same text.
V refsOf(const Document& d, const std::string& kind) {
  V out;
  for (const std::string& r : References(d)) {
    if (r.rfind(kind + " ", 0) == 0) out.push_back(r.substr(kind.size() + 1));
  }
  return out;
}

TEST(ResolvePython, RequirementsIncludes) {
  Tree t;
  t.file("requirements.txt", "top\n-r requirements/base.txt\n-r gone.txt\n")
      .file("requirements/base.txt", "a\nb\n")
      .file("app.py");
  t.Resolve();
  // The included file contributes its requirements to the including project and does not appear as
  // a project of its own.
  EXPECT_EQ(t.projects(), V{"requirements.txt"});
  Document& top = t.doc("requirements.txt");
  EXPECT_EQ(ReqsOf(top, "python-dependency"), (V{"top [declared]", "a [declared]", "b [declared]"}));
  // A requirement taken from an include keeps the included file as its evidence, not the top-level
  // file.
  EXPECT_EQ(top.Project->Requirements.back().Evidence, "requirements/base.txt");
  // An include of an unselected file still leaves a reference; only its target status says
  // missing.
  EXPECT_EQ(References(top), (V{"python-requirements-include include -> requirements/base.txt [present/resolved]",
                                "python-requirements-include include -> gone.txt [missing/declared]"}));
}

TEST(ResolvePython, IncludeDepthAndCycles) {
  Tree t;
  t.file("requirements.txt", "-r requirements/1.txt\n");
  // Builds a chain in which file i declares d<i> and includes file i+1, so it is longer than the
  // depth that is followed.
  for (int i = 1; i <= 6; ++i) {
    t.file("requirements/" + std::to_string(i) + ".txt",
           "d" + std::to_string(i) + "\n-r " + std::to_string(i + 1) + ".txt\n");
  }
  t.Resolve();
  // Five included levels contribute; d6 is absent although requirements/6.txt exists.
  EXPECT_EQ(ReqsOf(t.doc("requirements.txt"), "python-dependency"),
            (V{"d1 [declared]", "d2 [declared]", "d3 [declared]", "d4 [declared]", "d5 [declared]"}));

  // Two top-level files including each other: each receives the other's own requirements once, never its own.
  Tree c;
  c.file("x/requirements-a.txt", "a\n-r requirements-b.txt\n")
      .file("x/requirements-b.txt", "b\n-r requirements-a.txt\n");
  c.Resolve();
  ASSERT_EQ(c.projects(), V{"x/requirements-a.txt"});  // merged: one directory, one project
  // The merged list is the first file's own result (a, then b from its include) followed by the
  // second file's (b, then a), so duplicates are kept.
  EXPECT_EQ(ReqsOf(c.doc("x/requirements-a.txt"), "python-dependency"),
            (V{"a [declared]", "b [declared]", "b [declared]", "a [declared]"}));
  // The same cycle across two directories: the projects are not merged, so each file's result can
  // be checked separately.
  Tree d;
  d.file("p/requirements-a.txt", "a\n-r ../q/requirements-b.txt\n")
      .file("q/requirements-b.txt", "b\n-r ../p/requirements-a.txt\n");
  d.Resolve();
  EXPECT_EQ(ReqsOf(d.doc("p/requirements-a.txt"), "python-dependency"), (V{"a [declared]", "b [declared]"}));
  EXPECT_EQ(ReqsOf(d.doc("q/requirements-b.txt"), "python-dependency"), (V{"b [declared]", "a [declared]"}));
}

TEST(ResolvePython, AuxiliaryDocuments) {
  Tree beside;
  beside.file("requirements.txt", "a\n").file("pyproject.toml", "[project]\nname = \"p\"\n");
  beside.Resolve();
  // The requirements file gives way to a pyproject.toml with a project table in the same
  // directory.
  EXPECT_EQ(beside.projects(), V{"pyproject.toml"});

  Tree toolOnly;
  toolOnly.file("requirements.txt", "a\n").file("pyproject.toml", "[dependency-groups]\nd = [\"x\"]\n");
  toolOnly.Resolve();
  // A pyproject.toml holding only dependency groups does not displace the requirements file; here
  // it is the one that loses its project.
  EXPECT_EQ(toolOnly.projects(), V{"requirements.txt"});

  Tree refused;
  refused.file("requirements.txt", "a\n").file("pyproject.toml", "[project\n");
  refused.Resolve();
  // A pyproject.toml that fails to parse still takes precedence, so the requirements file does not
  // step in for it.
  EXPECT_EQ(refused.projects(), V{"pyproject.toml"});

  Tree setupOnly;
  setupOnly.file("lib/requirements.txt", "a\n").file("lib/setup.py", "setup(name='x', install_requires=[])\n");
  setupOnly.Resolve();
  // Two manifests with no other file under lib leave no project at all.
  EXPECT_TRUE(setupOnly.projects().empty());
  // The added source file below lib is the only change before the second Resolve, so it alone
  // accounts for lib/setup.py being kept.
  setupOnly.file("lib/app/main.py");
  setupOnly.Resolve();
  EXPECT_EQ(setupOnly.projects(), V{"lib/setup.py"});

  Tree merged;
  merged.file("setup.py", "setup(name='demo', install_requires=['s'])\n")
      .file("Pipfile", "[packages]\np = \"*\"\n")
      .file("requirements.txt", "r\n")
      .file("setup.cfg", "[metadata]\nname = demo\n")
      .file("demo.py");
  merged.Resolve();
  ASSERT_EQ(merged.projects(), V{"setup.py"});
  Document& primary = merged.doc("setup.py");
  // Here setup.py is the primary document and its requirements come first, then those of Pipfile
  // and requirements.txt. This is not path order, in which Pipfile would lead.
  EXPECT_EQ(ReqsOf(primary, "python-dependency"), (V{"s [declared]", "p [declared]", "r [declared]"}));
  EXPECT_EQ(ReqsOf(primary, "declaration-semantics"), V{"setup-py-literal-subset-v1 [declared]"});
  // Names are collected from both setup.py and setup.cfg, and equal values are not collapsed.
  EXPECT_EQ(ReqsOf(primary, "python-name"), (V{"demo [declared]", "demo [declared]"}));
}

// Has no project table, so the root declares a workspace without being a member of it.
constexpr const char* kRoot = "[tool.uv.workspace]\nmembers = [\"packages/*\"]\n";

std::string member(const std::string& name, const std::string& extra = "") {
  return "[project]\nname = \"" + name + "\"\n" + extra;
}

// The directory packages/c exists only through its README, so the pattern matches it while its
// manifest is missing. That single gap makes the whole workspace incomplete.
TEST(ResolvePython, VirtualWorkspace) {
  Tree t;
  t.file("pyproject.toml", kRoot)
      .file("uv.lock")
      .file("packages/a/pyproject.toml",
            member("a", "dependencies = [\"b\"]\n[tool.uv.sources]\nb = {workspace = true}\n"))
      .file("packages/b/pyproject.toml", member("b"))
      .file("packages/c/README.md");
  t.Resolve();
  Document& root = t.doc("pyproject.toml");
  EXPECT_EQ(refsOf(root, "uv-workspace-member"), (V{"declared-member -> packages/a/pyproject.toml [present/resolved]",
                                                    "declared-member -> packages/b/pyproject.toml [present/resolved]",
                                                    "declared-member -> packages/c/pyproject.toml [missing/missing]"}));
  EXPECT_EQ(Codes(root), V{"missing-python-workspace-member"});
  // The root and both members point at the one lockfile beside the workspace root, which shows
  // that the root is linked to its workspace without being a member.
  for (const char* id : {"pyproject.toml", "packages/a/pyproject.toml", "packages/b/pyproject.toml"}) {
    EXPECT_EQ(refsOf(t.doc(id), "uv-lockfile"), V{"presence-only -> uv.lock [present/declared]"}) << id;
  }
  // The workspace is incomplete (packages/c), so the workspace source stays unresolved.
  EXPECT_EQ(refsOf(t.doc("packages/a/pyproject.toml"), "uv-source-workspace"), V{"b [unresolved/unresolved]"});
}

TEST(ResolvePython, WorkspaceSourcesAndExcludes) {
  Tree t;
  t.file(
       "pyproject.toml",
       member("root",
              "dependencies = [\"lib\", \"remote\"]\n[tool.uv.workspace]\nmembers = [\"packages/*\"]\nexclude = "
              "[\"packages/x\"]\n[tool.uv.sources]\nlib = {path = \"libs/lib\"}\na = {workspace = true}\nother = {path "
              "= \"libs/lib\", marker = \"os_name == 'nt'\"}\nremote = {git = \"https://example.invalid/r\"}\n"))
      .file("packages/a/pyproject.toml", member("a", "dependencies = [\"lib\", \"a-dup\"]\n"))
      .file("packages/x/pyproject.toml", member("x"))
      .file("libs/lib/pyproject.toml", member("lib-core"));
  t.Resolve();
  Document& root = t.doc("pyproject.toml");
  // The root has a project table and so comes first among its own members; the excluded packages/x
  // leaves no reference.
  EXPECT_EQ(refsOf(root, "uv-workspace-member"),
            (V{"declared-member -> pyproject.toml [present/resolved]",
               "declared-member -> packages/a/pyproject.toml [present/resolved]"}));
  EXPECT_TRUE(root.Diagnostics.empty()) << testing::Messages(root)[0];
  // The workspace is complete here, so the name resolves to its single member.
  EXPECT_EQ(refsOf(root, "uv-source-workspace"), V{"a -> packages/a/pyproject.toml [present/resolved]"});
  // Both sources lead to a project called lib-core, so neither name matches. The marker on other
  // changes its state to conditional but leaves the target status alone.
  EXPECT_EQ(refsOf(root, "uv-source-path"),
            (V{"lib -> libs/lib/pyproject.toml [name-mismatch/unresolved]",
               "other -> libs/lib/pyproject.toml [name-mismatch/conditional] (marker:os_name == 'nt')"}));
  EXPECT_EQ(refsOf(root, "uv-source-remote"), V{"remote [unresolved/unresolved]"});
  // Only declared dependencies appear: other and a have sources but are not depended on, and
  // remote is skipped because its source is not local.
  EXPECT_EQ(refsOf(root, "uv-local-dependency"), V{"lib -> libs/lib/pyproject.toml [name-mismatch/unresolved]"});
  // The member inherits the root's source for lib.
  Document& a = t.doc("packages/a/pyproject.toml");
  // The member declares no source of its own, so the root's entry is used and the condition
  // records where it came from. The dependency a-dup has no source anywhere and leaves no
  // reference.
  EXPECT_EQ(refsOf(a, "uv-local-dependency"),
            V{"lib -> libs/lib/pyproject.toml [name-mismatch/unresolved] (source-inherited-from:pyproject.toml)"});
  // For an inherited source the evidence is the root manifest that declared it.
  EXPECT_EQ(a.Project->References.back().Evidence, "pyproject.toml");
}

TEST(ResolvePython, MembershipCases) {
  Tree t;
  t.file("pyproject.toml",
         "[tool.uv.workspace]\nmembers = [\"p/*\", \"libs/*\", \"tools/cli\"]\n[tool.uv.sources]\ndup = {workspace = "
         "true}\n")
      .file("p/unmanaged/pyproject.toml", member("u", "[tool.uv]\nmanaged = false\n"))
      .file("p/nested/pyproject.toml", member("n", "[tool.uv.workspace]\nmembers = []\n"))
      .file("p/noname/pyproject.toml", "[project]\nversion = \"1\"\n")
      .file("p/broken/pyproject.toml", "[project\n")
      .file("p/d1/pyproject.toml", member("Dup"))
      .file("p/d2/pyproject.toml", member("dup"));
  t.Resolve();
  Document& root = t.doc("pyproject.toml");
  // Members follow sorted directories within a pattern, with the literal tools/cli last. The
  // unmanaged project is absent altogether, while p/broken is unparsed because its file was
  // selected.
  EXPECT_EQ(refsOf(root, "uv-workspace-member"),
            (V{"declared-member -> p/broken/pyproject.toml [unparsed/unresolved]",
               "declared-member -> p/d1/pyproject.toml [present/resolved]",
               "declared-member -> p/d2/pyproject.toml [present/resolved]",
               "declared-member -> p/nested/pyproject.toml [unsupported/unresolved]",
               "declared-member -> p/noname/pyproject.toml [unsupported/unresolved]",
               "declared-member -> tools/cli/pyproject.toml [missing/missing]"}));
  // The names Dup and dup normalise to the same key. The ambiguity is reported although the
  // workspace is also incomplete, because the duplicate test runs first.
  EXPECT_EQ(refsOf(root, "uv-source-workspace"), V{"dup [ambiguous/unresolved]"});
  // Both p/broken and tools/cli lack a parsed project, yet the code for that is listed once.
  EXPECT_EQ(Codes(root),
            (V{"missing-python-workspace-member", "duplicate-python-member-name", "nested-python-workspace",
               "python-member-without-project", "unmatched-python-workspace-pattern"}));

  Tree two;
  two.file("pyproject.toml", "[tool.uv.workspace]\nmembers = [\"packages/a\"]\n")
      .file("packages/pyproject.toml", "[tool.uv.workspace]\nmembers = [\"a\"]\n")
      .file("packages/a/pyproject.toml", member("a"))
      .file("packages/a/uv.lock")
      .file("uv.lock");
  two.Resolve();
  Document& a = two.doc("packages/a/pyproject.toml");
  EXPECT_EQ(Codes(a), V{"ambiguous-python-workspace"});
  // With two candidate workspaces neither root is chosen, so the lockfile beside the project is
  // reported and the one at the top is not.
  EXPECT_EQ(refsOf(a, "uv-lockfile"), V{"presence-only -> packages/a/uv.lock [present/declared]"});
}

TEST(ResolvePython, InvalidPatternsKeepTheWorkspaceIncomplete) {
  // The exclude pattern is refused with a diagnostic the member list already gave: the workspace must still be
  // incomplete, so the workspace source is not resolved against a membership that may have missed exclusions.
  Tree t;
  t.file("pyproject.toml",
         member("root",
                "dependencies = [\"a\"]\n[tool.uv.workspace]\nmembers = [\"packages/*\", \"x/{y}\"]\nexclude = "
                "[\"packages/{a}\"]\n[tool.uv.sources]\na = {workspace = true}\n"))
      .file("packages/a/pyproject.toml", member("a"));
  t.Resolve();
  Document& root = t.doc("pyproject.toml");
  EXPECT_EQ(root.Diagnostics.size(), 1u);
  // The one remaining reference is the root itself, which is included before the patterns are
  // considered.
  EXPECT_TRUE(refsOf(root, "uv-workspace-member").size() == 1);  // invalid excludes: no pattern is matched
  // The file packages/a exists and has the right name, but with no pattern matched it never
  // becomes a member.
  EXPECT_EQ(refsOf(root, "uv-source-workspace"), V{"a [unresolved/unresolved]"});
}

TEST(ResolvePython, BackendPathsAndBudget) {
  Tree t;
  t.file("pyproject.toml", "[build-system]\nbackend-path = [\"_build\", \"gone\"]\n").file("_build/sub/backend.py");
  t.Resolve();
  // No file lies directly in _build; it counts as present because the parents of _build/sub are
  // recorded too.
  EXPECT_EQ(refsOf(t.doc("pyproject.toml"), "python-backend-path"),
            (V{"local-backend -> _build [present/resolved]", "local-backend -> gone [missing/missing]"}));

  // Gives the scan more directories than its budget allows, with a second pattern that would be
  // reported as unmatched if it were ever reached.
  Tree b;
  b.file("pyproject.toml", "[tool.uv.workspace]\nmembers = [\"p/*\", \"q/*\"]\n");
  for (int i = 0; i < 20; ++i)
    b.file("p/m" + std::to_string(10 + i) + "/pyproject.toml", member("m" + std::to_string(10 + i)));
  // Each directory tested costs one step, and "." and "p" use two steps without matching, so 15
  // steps cannot cover all 20 members.
  b.Resolve(15);
  Document& root = b.doc("pyproject.toml");
  EXPECT_EQ(Messages(root), V{"Workspace matching exceeded the comparison limit; membership is incomplete."});
  const size_t found = refsOf(root, "uv-workspace-member").size();
  // The members found before the cut are kept, so the result is partial and neither empty nor
  // complete.
  EXPECT_GT(found, 0u);
  EXPECT_LT(found, 20u);
}

}  // namespace
}  // namespace tovrik::declarations
