// The npm reader and resolver against npm itself: the libraries the installed npm bundles (package-name
// validation, semver ranges, package-argument classification, workspace mapping) and `npm install
// --package-lock-only --offline`, run on fixtures made here. npm is only run, never read; without node and
// npm the tests skip.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "declarations/npm.h"
#include "declarations/npm_internal.h"
#include "json/value.h"
#include "json/writer.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::declarations {
namespace {

namespace fs = std::filesystem;
using internal::ClassifyNpmSpec;
using internal::NpmPackageName;
using internal::NpmSpec;

// The command's exit status goes out through `status`, which is written unconditionally and so
// must not be null. Callers keep the returned output to show it when the status is not zero.
std::string Shell(const std::string& command, int* status) {
  testsupport::CommandResult r = testsupport::RunCommand(command);
  *status = r.status;
  return std::move(r.out);
}

// Single quotes keep every character literal for the shell except the quote itself, so each quote
// inside the text closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The parent folders are created first because opening a file stream does not make them. The
// stream is a temporary, so the file is flushed and closed before the function returns and a
// process started next reads the full text. Existing content is replaced.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A JSON array in compact style, {"a"} giving ["a"]. DependencySpecifications cuts the first and
// last character off such a text to get one quoted string, so the brackets must stay the outermost
// characters, with no space inside them.
std::string JsonText(const std::vector<std::string>& items) {
  json::Writer w(json::Style::kCompact);
  w.Write(items);
  return w.Text().value();
}

// A fresh temporary folder for each test, holding the scripts, their inputs and any package tree.
// The scripts load npm's bundled libraries by full path from `libs_`, so nothing has to be
// installed next to them.
class NpmOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    TOVRIK_REQUIRE_TOOL("node", "node --version");
    // Having npm on the path is not enough: the scripts require packages from inside npm's own
    // folder, so the check looks for one of those folders.
    TOVRIK_REQUIRE_TOOL("npm", "test -d \"$(npm root -g)/npm/node_modules/@npmcli/map-workspaces\"");
    // The command prints a line end after the path. It is stripped below, since it would otherwise
    // end up in the middle of every library path built from `libs_`.
    std::string root = Shell("npm root -g 2>/dev/null", &status);
    while (!root.empty() && (root.back() == '\n' || root.back() == '\r')) root.pop_back();
    libs_ = root + "/npm/node_modules";
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/tovrik-npm-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Set only once the folder exists. An empty `dir_` therefore means that there is nothing to
    // remove.
    dir_ = tmpl;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped or failed part way, and `dir_` is still
    // empty then.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs a node script with the library folder and `args`; its standard output as a JSON value.
  json::Value Node(const std::string& script, const std::vector<std::string>& args) {
    // The script file is overwritten by each call. In the script process.argv[2] is the library
    // folder, and the entries of `args` start at process.argv[3].
    fs::path file = fs::path(dir_) / "oracle.js";
    WriteFile(file, script);
    std::string cmd = "node " + Quote(file.string()) + " " + Quote(libs_);
    for (const std::string& a : args) cmd += " " + Quote(a);
    int status = 0;
    // Standard error is joined to the output so that a stack trace shows up in the failure
    // message. It also means that a script must print nothing but its JSON, or the decoding below
    // fails.
    std::string out = Shell(cmd + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    base::Result<json::Value> v = json::Decode(out);
    EXPECT_TRUE(v.ok()) << out;
    // The checks above do not stop the test, because a fatal assertion cannot be used in a
    // function that returns a value. After a failure the caller gets a default JSON value, so
    // callers check the size or the type before they index into it.
    return v.ok() ? *v : json::Value();
  }

  std::string libs_;
  std::string dir_;
};

// All names go to npm in one node run as a JSON file, and the answers come back in the same order.
// The rules are then compared as implications, not as equality, because the two sides differ on
// purpose for some names.
TEST_F(NpmOracle, PackageNames) {
  // The last four names sit around the limit of 214 bytes: 214 letters fit and 215 do not, while
  // "@s/" with 210 or 211 letters makes 213 or 214 bytes, so the scope and its slash count too.
  std::vector<std::string> names = {"a",
                                    "pkg",
                                    "my-pkg",
                                    "my_pkg",
                                    "my.pkg",
                                    "A",
                                    "Pkg",
                                    "a1",
                                    "1a",
                                    "-a",
                                    "a-",
                                    "@scope/pkg",
                                    "@Scope/pkg",
                                    "@scope/Pkg",
                                    "@s/a.b",
                                    "@s/a/b",
                                    "@/a",
                                    "@s/",
                                    "@s",
                                    "a b",
                                    "a/b",
                                    "a@b",
                                    "a:b",
                                    "a~b",
                                    "a!b",
                                    "a'b",
                                    "a(b)",
                                    "a*b",
                                    "caf\xc3\xa9",
                                    "fs",
                                    "http",
                                    std::string(214, 'a'),
                                    std::string(215, 'a'),
                                    "@s/" + std::string(210, 'a'),
                                    "@s/" + std::string(211, 'a')};
  // The validator returns two flags for a name, and the script turns them into a pair: index 0 for
  // old packages, index 1 for new ones.
  const std::string script = R"(
    const v = require(process.argv[2] + '/validate-npm-package-name');
    const names = JSON.parse(require('fs').readFileSync(process.argv[3], 'utf8'));
    console.log(JSON.stringify(names.map(n => { const r = v(n); return [r.validForOldPackages, r.validForNewPackages]; })));
  )";
  // What npm refuses by rules the static subset leaves to npm: a leading ".", "_" or "-", reserved names.
  const std::set<std::string> left_to_npm = {".a", "_a", "-a", "@s/.a", "node_modules", "favicon.ico"};
  // Appended before the file is written, so that answer i still belongs to names[i]. "-a" is then
  // in the list twice, which does no harm because answers are matched by index.
  for (const std::string& n : left_to_npm) names.push_back(n);
  fs::path file = fs::path(dir_) / "names.json";
  WriteFile(file, JsonText(names));
  json::Value got = Node(script, {file.string()});
  // Fatal, because the loop below indexes the answers by the position of the name.
  ASSERT_EQ(got.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // Cut to 40 bytes so that the names of 214 and more letters do not flood a failure message.
    SCOPED_TRACE(names[i].substr(0, 40));
    // The flag for old packages is the looser one: a name such as "Pkg" passes it although its
    // capital letter bars it for new packages. That is why it serves as the test for "npm reads
    // this as a name".
    const bool old_ok = got.items()[i].items()[0].bool_value();
    const bool new_ok = got.items()[i].items()[1].bool_value();
    const bool ours = NpmPackageName(names[i]);
    // Every name npm accepts for new packages is one we read; every name we read, npm reads as a package name,
    // apart from the names refused by npm's own reservation rules.
    if (new_ok) {
      EXPECT_TRUE(ours);
    }
    if (ours && !left_to_npm.contains(names[i])) {
      EXPECT_TRUE(old_ok);
    }
    // Checks the exception list itself: an entry that npm accepts would silently switch off the
    // comparison above for that name.
    if (left_to_npm.contains(names[i])) {
      EXPECT_FALSE(old_ok);
    }
  }
}

// Each specification is put to npm's argument parser and to its semver range check, and both
// answers are compared with the kind from ClassifyNpmSpec. For local paths the test goes on
// through ParseNPM to see whether a target was recorded.
TEST_F(NpmOracle, DependencySpecifications) {
  const std::vector<std::string> specs = {"^1.2.3",
                                          "~1.2",
                                          "1.x",
                                          "*",
                                          "x",
                                          ">=1.0.0 <2",
                                          ">=1 <2 || 3",
                                          "1.2.3 - 2.3.4",
                                          "1.0.0-rc.1+build.5",
                                          "=1.2.3",
                                          "v1.2.3",
                                          "latest",
                                          "next",
                                          "beta-2",
                                          "",
                                          "file:../b",
                                          "file:b",
                                          "./b",
                                          "../b",
                                          "../b.tgz",
                                          "./b.tar.gz",
                                          "file:../x.TGZ",
                                          "git+https://host/a.git",
                                          "git+ssh://git@host:a/b.git",
                                          "github:a/b",
                                          "gitlab:a/b#v1",
                                          "a/b",
                                          "a/b#semver:^1",
                                          "npm:other@1",
                                          "npm:@s/o@^2",
                                          "https://host/a.tgz",
                                          "http://host/a.tar.gz",
                                          "workspace:*",
                                          "workspace:^",
                                          "workspace:~",
                                          "workspace:^1.2.0",
                                          "workspace:../g",
                                          "link:../x",
                                          "portal:../x",
                                          "catalog:",
                                          "/abs/path"};
  // The parser throws on protocols it does not know. The script catches that for each
  // specification and returns "error:" with the code as the type, so one refused text does not
  // lose the answers for the others. The folder passed to resolve is just a base for relative
  // paths.
  const std::string script = R"(
    const npa = require(process.argv[2] + '/npm-package-arg');
    const semver = require(process.argv[2] + '/semver');
    const specs = JSON.parse(require('fs').readFileSync(process.argv[3], 'utf8'));
    console.log(JSON.stringify(specs.map(s => {
      let type;
      try { type = npa.resolve('pkg', s, '/tmp/where').type; } catch (e) { type = 'error:' + e.code; }
      return [type, semver.validRange(s) !== null];
    })));
  )";
  fs::path file = fs::path(dir_) / "specs.json";
  WriteFile(file, JsonText(specs));
  json::Value got = Node(script, {file.string()});
  ASSERT_EQ(got.size(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string& s = specs[i];
    SCOPED_TRACE(s);
    const std::string type = got.items()[i].items()[0].string_value();
    const bool valid_range = got.items()[i].items()[1].bool_value();
    NpmSpec ours = ClassifyNpmSpec(s).kind;
    if (ours == NpmSpec::kRange) {
      // A range text is what npm reads as a registry range, version or dist-tag.
      EXPECT_THAT(type, ::testing::AnyOf("range", "version", "tag"));
    }
    // The empty text is left out because semver takes it as a range that any version meets, while
    // the classifier counts it as unsupported.
    if (valid_range && !s.empty()) {
      EXPECT_EQ(ours, NpmSpec::kRange);
    }
    // One direction only: the classifier may also call other types unsupported, as it does with
    // "/abs/path", which npm reads as a folder.
    if (type == "git" || type == "alias" || type == "remote") {
      EXPECT_EQ(ours, NpmSpec::kUnsupported);
    }
    if (ours == NpmSpec::kLocal) {
      // A local path npm reads as a folder is a local dependency with a target; as a tarball, an archive.
      EXPECT_THAT(type, ::testing::AnyOf("directory", "file"));
      // The list of one item without its brackets is a correctly escaped JSON string, so "../b"
      // can be placed in the manifest text whatever characters it holds.
      std::string quoted = JsonText({s});
      quoted = quoted.substr(1, quoted.size() - 2);
      auto d = ParseNPM("packages/a/package.json", R"({"dependencies":{"pkg":)" + quoted + "}}");
      ASSERT_TRUE(d.has_value());
      // The manifest has a single dependency, so its reference is the first. ParseNPM alone
      // decides on the target: "../b" is a folder and gets one, "../b.tgz" is an archive and must
      // leave it empty.
      EXPECT_EQ(d->Project->References.at(0).Target.empty(), type == "file");
    }
    // An absolute path is exempt, since kLocal covers only texts that begin with file:, ./ or ../
    // while npm accepts "/abs/path" as a local folder.
    if ((type == "directory" || type == "file") && s.find("/abs") != 0) {
      EXPECT_EQ(ours, NpmSpec::kLocal);
    }
    if (type.starts_with("error:")) {  // workspace:, link:, portal:, catalog:
      EXPECT_NE(ours, NpmSpec::kRange);
    }
  }
}

// One tree of packages, each named after its folder, and the members our resolver and npm give for a
// workspaces declaration over it.
struct WorkspaceFixture {
  std::vector<std::string> dirs;
  std::map<std::string, std::string> files;  // path -> package.json content, the root's excluded

  // Runs the same steps as a real scan in memory: parse the root and the other manifests, resolve,
  // then read the root's references. The root is pushed first because its references are read from
  // docs[0], and ResolveNPM sorts pointers without moving the documents themselves.
  std::vector<std::string> Ours(const std::string& workspaces) const {
    std::vector<Document> docs;
    Inventory inventory;
    auto root = ParseNPM("package.json", R"({"name":"root","workspaces":)" + workspaces + "}");
    docs.push_back(std::move(*root));
    inventory.insert("package.json");
    for (const auto& [path, content] : files) {
      // The path enters the inventory even when ParseNPM gives no document, so such a manifest
      // would count as present but unparsed.
      inventory.insert(path);
      if (auto d = ParseNPM(path, content)) docs.push_back(std::move(*d));
    }
    ResolveNPM(docs, inventory);
    std::vector<std::string> members;
    for (const Reference& r : docs[0].Project->References) {
      // Excluded, missing and ambiguous members drop out here, which leaves the set that npm
      // itself would report. The file name is then cut off, "packages/a/package.json" becoming
      // "packages/a".
      if (r.Kind == "npm-workspace-member" && r.State == "resolved") {
        members.push_back(r.Target.substr(0, r.Target.size() - std::string("/package.json").size()));
      }
    }
    // The references come in the order of the manifest paths, which can differ from the order of
    // the folders alone. npm's side is sorted by folder too, so the two lists can be compared
    // directly.
    std::sort(members.begin(), members.end());
    return members;
  }
};

std::vector<std::string> Strings(const json::Value& v) {
  std::vector<std::string> out;
  // An error from npm arrives as an object. It turns into a marker that is not a fixture folder,
  // so the comparison fails visibly instead of matching an empty list of ours.
  if (!v.is_array()) return {"(npm failed)"};
  for (const json::Value& s : v.items()) out.push_back(s.string_value());
  return out;
}

// Covers the cases where glob rules tend to differ: folders beginning with ".", a scope folder,
// packages nested in packages, a package several levels down, and node_modules both at the top and
// below apps.
const std::vector<std::string> kFixtureDirs = {
    "packages/a",          "packages/b",        "packages/legacy",  "packages/.hidden",
    "packages/.hidden/x",  "packages/a/nested", "packages/x/y/z",   "packages/@scope/s",
    "tools/.cfg",          "tools/t",           ".dot/p",           "apps/web",
    "apps/web/plugins/p1", "apps/api",          "node_modules/dep", "apps/node_modules/dep2"};

// The same manifest text goes to disk for npm and into the map for Ours, so both sides see one
// tree. No root manifest is written; a test that needs it on disk adds it.
WorkspaceFixture MakeFixture(const fs::path& dir) {
  WorkspaceFixture f;
  for (const std::string& d : kFixtureDirs) {
    std::string name = "n";
    // Separators become "_", so "packages/.hidden/x" is named "npackages__hidden_x". The names
    // must differ from each other, because members sharing a name become unresolved and would
    // vanish from the list of Ours.
    for (char c : d) name += (c == '/' || c == '.' || c == '@') ? '_' : c;
    std::string content = R"({"name":")" + name + R"(","version":"1.0.0"})";
    f.files[d + "/package.json"] = content;
    WriteFile(dir / d / "package.json", content);
  }
  return f;
}

// npm's workspace mapping of each workspaces value in a JSON list, over the folder given: one sorted list of
// member folders per value (or an error object).
const char kMapScript[] = R"(
  const mapWorkspaces = require(process.argv[2] + '/@npmcli/map-workspaces');
  const fs = require('fs'), path = require('path');
  const cwd = process.argv[3];
  const cases = JSON.parse(fs.readFileSync(process.argv[4], 'utf8'));
  Promise.all(cases.map(ws => mapWorkspaces({ cwd, pkg: { name: 'root', workspaces: JSON.parse(ws) } }).then(
      m => [...m.values()].map(p => path.relative(cwd, p)).sort(),
      e => ({ error: String(e.code || e.message) }))))
    .then(all => console.log(JSON.stringify(all)));
)";

// Each case is JSON text inside a JSON list, which is why the script parses it a second time. The
// root manifest is handed to the library as an object, so one tree on disk serves all the cases.
TEST_F(NpmOracle, WorkspaceMappingAgreesWithNpm) {
  WorkspaceFixture f = MakeFixture(dir_);
  const std::vector<std::string> cases = {
      R"(["packages/*"])",
      R"(["packages/**"])",
      R"(["packages/.*"])",
      R"(["packages/*","!packages/legacy"])",
      R"(["!packages/legacy","packages/*"])",
      R"(["packages/a","!packages/*"])",
      R"(["packages/*","!packages/*","packages/a"])",
      R"(["**"])",
      R"(["*/*"])",
      R"(["packages/*/*"])",
      R"(["tools/.*",".dot/*"])",
      R"(["packages/*/","./tools/*"])",
      R"(["packages/[ab]","packages/[^al]*"])",
      R"(["packages/**","!packages/a/**"])",
      R"(["packages/**","!**/nested"])",
      R"(["apps/**","!apps/web/plugins/*"])",
      R"(["apps/*","apps/web/plugins/*","packages/@scope/*"])",
      R"({"packages":["apps/**/p?","tools/*"]})",
      R"(["packages/x/**/z","packages/?"])",
      R"(["!!packages/a","packages/legacy"])",
      R"(["packages/a","packages/a","./packages/b/"])",
  };
  fs::path file = fs::path(dir_) / "cases.json";
  WriteFile(file, JsonText(cases));
  json::Value npm = Node(kMapScript, {dir_, file.string()});
  ASSERT_EQ(npm.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i]);
    EXPECT_EQ(f.Ours(cases[i]), Strings(npm.items()[i]));
  }
}

// Goes through a whole npm install instead of the mapping library alone, and takes the members
// from the lock file that npm writes.
TEST_F(NpmOracle, LockOnlyInstallAgreesOnMembers) {
  WorkspaceFixture f = MakeFixture(dir_);
  const std::string ws = R"(["packages/**","!packages/a/**","tools/.*","apps/*"])";
  WriteFile(fs::path(dir_) / "package.json", R"({"name":"root","version":"1.0.0","workspaces":)" + ws + "}");
  // The installed packages are removed from disk so that npm builds its tree from the workspaces
  // alone. They stay in the map of `f`, where the rule on node_modules paths has to keep them out
  // of our result.
  fs::remove_all(fs::path(dir_) / "node_modules");
  fs::remove_all(fs::path(dir_) / "apps/node_modules");
  int status = 0;
  // The cache is placed in the temporary folder, so the user's own cache is neither read nor
  // changed and TearDown removes it. The run is offline, which works because the fixture packages
  // declare no dependencies.
  std::string out = Shell("cd " + Quote(dir_) + " && npm_config_cache=" + Quote(dir_ + "/.cache") +
                              " npm install --package-lock-only --offline --ignore-scripts --no-audit --no-fund 2>&1",
                          &status);
  ASSERT_EQ(status, 0) << out;
  // The lock file lists the root under an empty key and the links to members under node_modules/.
  // What remains after the filter is one key for each member folder.
  const std::string script = R"(
    const lock = require(process.argv[3] + '/package-lock.json');
    console.log(JSON.stringify(Object.keys(lock.packages).filter(k => k && !k.startsWith('node_modules/')).sort()));
  )";
  std::vector<std::string> locked = Strings(Node(script, {dir_}));
  EXPECT_EQ(f.Ours(ws), locked);
  // Without this, two empty lists would pass the comparison above.
  EXPECT_FALSE(locked.empty());
}

}  // namespace
}  // namespace tovrik::declarations
