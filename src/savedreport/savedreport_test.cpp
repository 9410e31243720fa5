/*
 * Checks the loader of saved profile reports from two sides: documents written by the program's
 * own binary must load and marshal back to the same bytes, and altered documents must end in
 * exactly the expected message. The documents come either from running the binary over a
 * repository built in a temporary directory, or from BaseDocument, which makes a small report in
 * memory. Alterations are made on the text with Replace, or on a decoded value tree through At.
 * Outcome then reduces a load to one string, so a table of cases can compare acceptance and the
 * kind of refusal alike.
 */
#include "savedreport/savedreport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json/value.h"
#include "json/writer.h"
#include "platform/fs.h"
#include "platform/named_file.h"
#include "schemas/schemas.h"
#include "structure/test_programs.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::savedreport {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// A failing command is reported with its text but does not stop the test, since a function that
// returns a value cannot use ASSERT. The output comes back either way, so callers that need a
// document check it themselves.
std::string RunOk(const std::string& command) {
  testsupport::CommandResult r = RunCommand(command);
  EXPECT_EQ(r.status, 0) << command;
  return r.out;
}

// A small repository with several ecosystems: npm, Go, Python and an npm registry file.
void MakeFixture(const TempDir& dir) {
  dir.Write("web/package.json", R"({"name": "web", "version": "1.0.0", "dependencies": {"react": "18.2.0"}})");
  dir.Write("web/index.js", "const x = require('react');\n// note\n");
  dir.Write("svc/go.mod", "module example.com/svc\n\ngo 1.21\n");
  dir.Write("svc/main.go", "package main\n\nfunc main() {}\n");
  dir.Write("tools/app.py", "import flask\napp = flask.Flask(__name__)\n");
  dir.Write(".npmrc", "registry=https://registry.npmjs.org/\n@acme:registry=https://npm.acme.example/\n");
  dir.Write("README.md", "# fixture <&>\n");
  // The bytes spell an accented e and the line separator U+2028 in UTF-8, so the tree holds text
  // outside ASCII.
  dir.Write("docs/notes.txt", "caf\xc3\xa9 \xe2\x80\xa8 line\n");
  // App references Lib. The focus commands below name App as the primary project and Lib as a
  // related one, so both paths must stay as they are.
  dir.Write("src/App/App.csproj",
            "<Project Sdk=\"Microsoft.NET.Sdk\"><ItemGroup><ProjectReference Include=\"../Lib/Lib.csproj\" />"
            "<PackageReference Include=\"Serilog\" Version=\"3.1.1\" /></ItemGroup></Project>\n");
  dir.Write("src/App/Program.cs", "class P { static void Main() {} }\n");
  dir.Write("src/Lib/Lib.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\"></Project>\n");
  // The focus command with --affected-by asks about this file by name.
  dir.Write("global.json", R"({"sdk": {"version": "8.0.100"}})");
  dir.Write("rust/Cargo.toml", "[package]\nname = \"r\"\nversion = \"0.1.0\"\n\n[dependencies]\nserde = \"1\"\n");
  dir.Write("rust/src/main.rs", "fn main() {}\n");
  // The JSON ends right after the colon, so this manifest cannot be parsed. CrossSectionIdentities
  // deletes it from its second fixture to get a declarations section without diagnostics.
  dir.Write("broken/package.json", "{\"name\": ");
  dir.Write("config/app.yaml", "a: 1\nb: [1, 2]\n");
  // Entry points of the assessment: a container build beside the Cargo project and a root process.
  dir.Write("rust/Dockerfile", "FROM rust:1.75\nCOPY . .\nRUN cargo build --release\n");
  dir.Write("Procfile", "web: python tools/app.py\n");
}

// Errors are folded into the returned text. A caller that compares the result with the original
// document then sees the loader's or writer's message in the failure, and such a text cannot equal
// a JSON document.
std::string LoadAndWrite(const std::string& bytes) {
  base::Result<Snapshot> snap = LoadBytes(bytes);
  if (!snap.ok()) return "error: " + snap.error().message();
  EXPECT_TRUE(snap->validated);
  base::Result<std::string> text = profile::MarshalReport(snap->profile);
  return text.ok() ? *text : "error: " + text.error().message();
}

// Every profiler's document, from a plain directory or from a Git commit (`source`), loads and writes back byte
// for byte.
void ExpectOwnOutputRoundTrips(const char* source) {
  TempDir dir("tovrik-savedreport-fixture");
  MakeFixture(dir);
  // The commit is made for both sources, because the git run reads from it. Name and email are
  // passed on the command line, so the machine needs no Git identity of its own.
  RunOk("cd " + ShellQuote(dir.path()) +
        " && git init -q -b main && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm init");
  // The helper files live outside the profiled repository, so they do not become part of what is
  // profiled.
  TempDir aux("tovrik-savedreport-aux");
  // A Syft document in that tool's native shape: two packages, one file, their relationships.
  aux.Write("syft.json", R"({"artifacts": [
    {"id": "a1", "name": "requests", "version": "2.31.0", "type": "python", "foundBy": "python-installed-package-cataloger",
     "locations": [{"path": "/checkout/tools/app.py", "accessPath": "/checkout/tools/app.py"}], "licenses": [],
     "language": "python", "cpes": [], "purl": "pkg:pypi/requests@2.31.0", "metadataType": "python-package",
     "metadata": {"name": "requests"}},
    {"id": "a0", "name": "leftpad", "version": "1.0.0", "type": "npm", "foundBy": "javascript-package-cataloger",
     "locations": [], "licenses": [], "language": "javascript", "cpes": [], "purl": "pkg:npm/leftpad@1.0.0",
     "metadataType": "javascript-npm-package", "metadata": {"name": "leftpad"}}],
  "artifactRelationships": [{"parent": "a1", "child": "f1", "type": "evident-by"},
                            {"parent": "a1", "child": "zz", "type": "contains"}],
  "files": [{"id": "f1", "location": {"path": "/checkout/web/package.json"}}],
  "source": {"id": "d1563248892cd59af469f406eee907c76fa4f9041f5410d45b93aef903bc4216", "name": "checkout",
             "version": "", "type": "directory", "metadata": {"path": "/checkout"}},
  "distro": {"prettyName": "debian", "name": "debian", "id": "debian", "version": "12"},
  "descriptor": {"name": "syft", "version": "1.18.1", "configuration": {
    "catalogers": {"requested": {"default": ["directory"]}, "used": ["python-installed-package-cataloger"]},
    "search": {"scope": "squashed"}, "packages": {"java-archive": {"use-network": false}}}},
  "schema": {"version": "16.1.10",
             "url": "https://raw.githubusercontent.com/anchore/syft/main/schema/json/schema-16.1.10.json"}})");
  // The single rule matches go.mod, which the fixture has under svc, so the rules profiler has
  // something to find.
  aux.Write("rules.json", R"({"schema_version":"1.0.0","rules":[{"id":"go","match":{"filenames":["go.mod"]}}]})");
  const std::string bin = ShellQuote(tovrik::testing::TovrikBin());
  const std::string worker = ShellQuote(tovrik::testing::StructureWorker());
  // Each entry is pasted into the shell command as it stands, which lets one string carry several
  // flags. For that reason a path inside an entry has to be quoted here, where the entry is built.
  const std::vector<std::string> profilers = {
      "analyze discovery",
      "analyze discovery --breakdown",
      "analyze formats",
      "analyze registries",
      "analyze metrics",
      "analyze metrics --files",
      "analyze rules --rules-file " + ShellQuote(aux / "rules.json"),
      "analyze projects",
      "analyze declarations",
      "analyze graph",
      "analyze environments",
      "analyze lockfiles",
      "analyze availability",
      "analyze assessment",
      "analyze all --assessment",
      "analyze focus --project src/App/App.csproj",
      "analyze focus --project src/App/App.csproj --metrics --related-project src/Lib/Lib.csproj",
      "analyze focus --project src/App/App.csproj --metrics --files",
      "analyze focus --affected-by global.json",
      "analyze structure --structural-worker " + worker,
      "analyze structure --files --hotspots --functions --structural-worker " + worker,
      "analyze packages --syft-report " + ShellQuote(aux / "syft.json") + " --syft-root /checkout",
      "analyze all",
  };
  for (const std::string& p : profilers) {
    const std::string cmd = bin + " " + p + " --json --source " + source + " " + ShellQuote(dir.path());
    const std::string doc = RunOk(cmd);
    // An empty output ends the whole function, so the remaining profilers are not run. A mismatch
    // in the next check is only recorded, and the loop goes on.
    ASSERT_FALSE(doc.empty()) << cmd;
    // The comparison is of bytes, not of values: member order, number spelling, escapes and white
    // space must all survive the load and the write.
    EXPECT_EQ(LoadAndWrite(doc), doc) << cmd;
  }
}

TEST(SavedReport, OwnOutputRoundTripsFromADirectory) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  ExpectOwnOutputRoundTrips("directory");
}

TEST(SavedReport, OwnOutputRoundTripsFromGit) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  ExpectOwnOutputRoundTrips("git");
}

// A valid report with a metrics section, at the version the program gives it, built by the
// program's own writer.
std::string BaseDocument() {
  profile::Report r = profile::newReport("/src/repo");
  r.summary = {3, 2, 1, 300};
  // The percentages follow from the byte counts: 200 of 300 is 66.67 and 100 of 300 is 33.33,
  // written out to the precision of a double. ForgedVariants searches the document for these exact
  // texts, so a changed number here must be changed there too.
  r.languages.push_back({"Go", 200, 66.66666666666667, 1, {}, ""});
  r.languages.push_back({"Python", 100, 33.333333333333336, 1, {}, ""});
  r.ecosystems.push_back({"ecosystem", "go", "svc", {"svc/go.mod"}, "manifests"});
  r.warnings.push_back({"a.bin", "file_read_error", "could not read"});
  codemetrics::MetricsReport m;
  m.engine = "ucx";
  m.engine_version = "4.1.0";
  m.status = "complete";
  m.scope = "source";
  m.max_file_bytes = 16777216;
  m.source = "directory";
  m.totals.files = 2;
  r.metrics = m;
  // The version is worked out from the finished report, so this must come after the metrics are
  // put in. The loader refuses a metrics member in a report marked 1.0.0.
  r.schema_version = profile::SchemaVersionFor(r);
  base::Result<std::string> text = profile::MarshalReport(r);
  EXPECT_TRUE(text.ok());
  return *text;
}

// Only the first occurrence is changed. When the text is not found, the test fails with the text
// it looked for and the document comes back unedited, so a case whose anchor has gone stale does
// not pass unnoticed.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Why the profile schemas refuse a document (empty when they accept it), to explain a failed expectation.
std::string SchemaError(const std::string& bytes) {
  // This uses the plain decoder and not the loader's bounded one, so the message is about grammar
  // or schema and says nothing of the loader's token bounds, shape check or state checks.
  base::Result<json::Value> v = json::Decode(bytes);
  if (!v.ok()) return v.error().message();
  base::Error err = schemas::ValidateProfile(*v);
  return err ? err.message() : std::string();
}

// None of the three messages reads "ok", so one string comparison settles both whether the
// document was accepted and which error refused it.
std::string Outcome(const std::string& bytes) {
  base::Result<Snapshot> snap = LoadBytes(bytes);
  return snap.ok() ? "ok" : snap.error().message();
}

// The texts are spelled out instead of being taken from the error constants, so a changed message
// makes these tests fail.
const char* kInvalid = "invalid tovrik profile JSON";
const char* kUnsupported = "unsupported tovrik profile schema";
const char* kLimits = "saved report exceeds comparison limits";

// Edited and forged documents: each refused with exactly one of the three messages, or accepted.
TEST(SavedReport, ForgedVariants) {
  const std::string base = BaseDocument();
  // The unedited document has to load first. Otherwise the many cases that expect kInvalid would
  // pass whatever their edit did.
  ASSERT_EQ(Outcome(base), "ok") << SchemaError(base);
  // The version is taken from the document, quotes included, so the edits below keep working when
  // the writer moves to a higher one.
  const std::string version = "\"" + json::Decode(base)->Find("schema_version")->string_value() + "\"";
  // This member serves as the anchor for insertions: it is replaced by itself followed by the
  // added text. The spacing must match what the report writer puts out.
  const std::string root = "\"root\": \"/src/repo\",";
  struct Case {
    std::string name;
    std::string doc;
    std::string want;
  };
  // Accepted versions run from 1.0.0 upwards without a gap, so with a list of N entries the text
  // "1.N.0" is the first one past it. A version of the wrong type or a missing one is malformed,
  // not unsupported. A section counts as present even when it is null, so the version gate applies
  // to it. The percentages 1e400 and 1e-400 lie within the loader's exponent bound of 1024 but
  // outside the range of a double, which is why they give kInvalid and not kLimits.
  const std::vector<Case> cases = {
      {"member added at the top", Replace(base, root, root + " \"extra\": 1,"), kInvalid},
      {"member added in a row", Replace(base, "\"bytes\": 200,", "\"bytes\": 200, \"x\": true,"), kInvalid},
      {"member added in metrics", Replace(base, "\"engine\": \"ucx\",", "\"engine\": \"ucx\", \"x\": 0,"), kInvalid},
      {"missing member", Replace(base, root, ""), kInvalid},
      {"duplicate key", Replace(base, root, root + " \"root\": \"/other\","), kInvalid},
      {"same key in two objects", base, "ok"},
      {"section present as null before its version",
       Replace(Replace(base, version, "\"1.5.0\""), root, root + " \"focus\": null,"), kInvalid},
      {"null list", Replace(base, "\"layouts\": [],", "\"layouts\": null,"), kInvalid},
      {"null warnings", Replace(base, "\"warnings\": [", "\"warnings\": null, \"w\": ["), kInvalid},
      {"count written as 1.0", Replace(base, "\"scanned_files\": 3,", "\"scanned_files\": 1.0,"), kInvalid},
      {"count written as 2e2", Replace(base, "\"bytes\": 200,", "\"bytes\": 2e2,"), kInvalid},
      {"negative count", Replace(base, "\"bytes\": 200,", "\"bytes\": -1,"), kInvalid},
      {"count as text", Replace(base, "\"bytes\": 200,", "\"bytes\": \"1\","), kInvalid},
      {"percentage 1e-400", Replace(base, "66.66666666666667", "1e-400"), kInvalid},
      {"percentage 0.0e5", Replace(base, "66.66666666666667", "0.0e5"), "ok"},
      {"negative percentage", Replace(base, "66.66666666666667", "-1.5"), kInvalid},
      {"percentage 1e400", Replace(base, "66.66666666666667", "1e400"), kInvalid},
      {"metrics before its version", Replace(base, version, "\"1.0.0\""), kInvalid},
      {"version past the accepted ones",
       Replace(base, version, "\"1." + std::to_string(AcceptedVersions().size()) + ".0\""), kUnsupported},
      {"version without its last part", Replace(base, version, "\"1.10\""), kUnsupported},
      {"version as a number", Replace(base, version, "1.1"), kInvalid},
      {"no version", Replace(base, "\"schema_version\": " + version + ",", ""), kInvalid},
      {"bad metrics status", Replace(base, "\"status\": \"complete\"", "\"status\": \"done\""), kInvalid},
      {"bad metrics source", Replace(base, "\"source\": \"directory\"", "\"source\": \"svn\""), kInvalid},
      {"top-level array", "[" + base + "]", kInvalid},
      {"two top-level values", base + base, kInvalid},
      {"trailing characters", base + "x", kInvalid},
      {"trailing white space", base + " \n\t", "ok"},
      {"truncated", base.substr(0, base.size() / 2), kInvalid},
      {"invalid UTF-8", Replace(base, "/src/repo", "/src/\xff"), kInvalid},
      {"lone surrogate escape", Replace(base, "/src/repo", "/src/\\ud800"), kInvalid},
      {"empty", "", kInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.doc), c.want) << c.name;
}

// The token bounds, at and one past each limit.
TEST(SavedReport, TokenBounds) {
  const std::string base = BaseDocument();
  const std::string root = "\"root\": \"/src/repo\",";
  // Builds a document whose innermost scalar lies at depth `containers`. For 64, the top-level
  // object is at depth 0, the 63 arrays are at depths 1 to 63 and the scalar is at 64, the deepest
  // level allowed.
  auto nested = [&](int containers) {
    // `containers` arrays around a scalar, inside the raw top-level object (which is one container itself).
    std::string v = std::string(containers - 1, '[') + "0" + std::string(containers - 1, ']');
    return Replace(base, root, root + " \"x\": " + v + ",");
  };
  // The text is inserted raw, so a literal such as 1E-1024 reaches the loader exactly as spelled,
  // without a writer normalising it.
  auto member = [&](const std::string& text) { return Replace(base, root, root + " " + text + ","); };
  struct Case {
    std::string name;
    std::string doc;
    std::string want;
  };
  // With "0" appended this makes a number of 128 characters, the longest allowed; with "00" it
  // makes 129.
  const std::string digits(127, '1');
  const std::vector<Case> cases = {
      // Both pass the token step; the undeclared member then fails the shape.
      {"depth 64", nested(64), kInvalid},
      {"depth 65", nested(65), kLimits},
      {"text of 65536 bytes", Replace(base, "/src/repo", std::string(65536, 'a')), "ok"},
      {"text of 65537 bytes", Replace(base, "/src/repo", std::string(65537, 'a')), kLimits},
      {"escaped text of 65537 bytes", Replace(base, "/src/repo", "\\u00e9" + std::string(65535, 'a')), kLimits},
      {"key of 65537 bytes", member("\"" + std::string(65537, 'k') + "\": 1"), kLimits},
      {"number of 128 characters", member("\"n\": " + digits + "0"), kInvalid},
      {"number of 129 characters", member("\"n\": " + digits + "00"), kLimits},
      {"exponent 1024", member("\"n\": 1e1024"), kInvalid},
      {"exponent -1024", member("\"n\": 1E-1024"), kInvalid},
      {"exponent 1025", member("\"n\": 1e1025"), kLimits},
      {"exponent -1025", member("\"n\": 1e-1025"), kLimits},
      {"exponent past 32 bits", member("\"n\": 1e+99999999999"), kLimits},
      {"limit before a later syntax error", member("\"n\": 1e2000, ]"), kLimits},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.doc), c.want) << c.name;

  // A million values pass; one more does not. Each array element is one value, the array and the
  // document's own values the rest.
  base::Result<json::Value> tree = json::Decode(base);
  ASSERT_TRUE(tree.ok());
  // Counts the values the base document already holds: the top-level object, every member's value
  // and every array element, containers included. Member names are not counted as values.
  size_t own = 0;
  // The walk keeps pointers into the tree, which stay good because nothing changes the tree while
  // it runs.
  std::vector<const json::Value*> stack = {&*tree};
  while (!stack.empty()) {
    const json::Value* v = stack.back();
    stack.pop_back();
    ++own;
    if (v->is_array())
      for (const auto& i : v->items()) stack.push_back(&i);
    if (v->is_object())
      for (const auto& m : v->members()) stack.push_back(&m.value);
  }
  // Adds one array of n zeros, which is n + 1 values on top of the document's own. Each element
  // takes about two bytes, so a million of them stay far below the input size bound.
  auto many = [&](size_t n) {
    std::string list = "[";
    for (size_t i = 0; i < n; ++i) list += i ? ",0" : "0";
    return member("\"x\": " + list + "]");
  };
  // The total is own + 1 + (kMaxValues - own - 1), exactly the maximum, so the count passes and
  // the undeclared member is refused by the shape check.
  EXPECT_EQ(Outcome(many(kMaxValues - own - 1)), kInvalid);
  // One element more makes kMaxValues + 1 values, which the token step refuses.
  EXPECT_EQ(Outcome(many(kMaxValues - own)), kLimits);
}

// The input bound: exactly 32 MiB is read and checked; one byte more is refused before anything else.
TEST(SavedReport, InputBound) {
  const std::string base = BaseDocument();
  // White space may follow the report, so padding with spaces brings the input to the exact size
  // without changing what it says.
  std::string exact = base + std::string(kMaxInputBytes - base.size(), ' ');
  ASSERT_EQ(exact.size(), static_cast<size_t>(kMaxInputBytes));
  EXPECT_EQ(Outcome(exact), "ok");
  EXPECT_EQ(Outcome(exact + " "), kLimits);

  // The commands' road: the file read whole under the same bound, then the same checks. One byte over is refused
  // by the read, before anything is decoded.
  TempDir dir("tovrik-savedreport-input");
  dir.Write("big.json", exact + " ");
  dir.Write("ok.json", base);
  base::Result<platform::FileHandle> big =
      platform::OpenNamedFile(*platform::OSDirectories(), dir / "big.json", "base report");
  ASSERT_TRUE(big.ok());
  base::Result<Evidence> refused = ReadFileEvidence(**big);
  ASSERT_FALSE(refused.ok());
  // On the file road the oversize error comes from the platform's reader and not from the loader,
  // so a caller that looks for kErrLimits alone would miss it.
  EXPECT_TRUE(base::Is(refused.error(), platform::ErrFileTooLarge)) << refused.error().message();

  // The digest is that of the bytes read, as sha256sum computes it, on either road.
  TOVRIK_REQUIRE_TOOL("sha256sum", "sha256sum --version");
  // The tool prints the 64 hexadecimal digits first and the file name after them; only the digits
  // are kept.
  const std::string want = RunOk("sha256sum " + ShellQuote(dir / "ok.json")).substr(0, 64);
  base::Result<platform::FileHandle> ok =
      platform::OpenNamedFile(*platform::OSDirectories(), dir / "ok.json", "base report");
  ASSERT_TRUE(ok.ok());
  // Both roads load the same content, so digest, byte count and the validated mark must agree.
  // Both loads run while the list is built, before the first pass through the body.
  for (base::Result<Evidence> ev : {ReadFileEvidence(**ok), ReadEvidence(base)}) {
    ASSERT_TRUE(ev.ok()) << ev.error().message();
    EXPECT_EQ(ev->digest, want);
    EXPECT_EQ(ev->snapshot.sha256, want);
    EXPECT_EQ(ev->snapshot.bytes, static_cast<int64_t>(base.size()));
    EXPECT_TRUE(ev->snapshot.validated);
  }
}

// A load stops between its steps once its context is done, with the context's error: a cancelled command does
// not decode the rest of a large report first. A live context changes nothing.
TEST(SavedReport, CancelledLoadEndsWithTheContextsError) {
  const std::string base = BaseDocument();
  // One context serves both halves: it is used live first and cancelled afterwards, so the
  // different result comes from the cancellation alone.
  base::Context run = base::Context::WithCancel(base::Context::Background());
  base::Result<Snapshot> live = LoadBytes(base, run);
  ASSERT_TRUE(live.ok()) << live.error().message();
  EXPECT_TRUE(live->validated);
  run.Cancel();
  // The second document has exactly the largest size allowed. The loader checks the size before it
  // looks at the context, so one byte more would give kErrLimits here even though the context is
  // cancelled.
  for (const std::string& doc : {base, base + std::string(kMaxInputBytes - base.size(), ' ')}) {
    base::Result<Snapshot> stopped = LoadBytes(doc, run);
    ASSERT_FALSE(stopped.ok());
    EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled)) << stopped.error().message();
  }
}

// A member of the document at a path of member names; nullptr when absent.
json::Value* At(json::Value& doc, std::initializer_list<std::string_view> path) {
  // The walk goes by member names only and ends at the first one missing. The pointer leads into
  // the document itself, so assigning through it edits the document in place. Elements of an array
  // are reached through items() on the result.
  json::Value* v = &doc;
  for (std::string_view name : path) {
    v = v->Find(name);
    if (!v) return nullptr;
  }
  return v;
}

// Sections that disagree with each other, or with their fixed identity, are refused as a whole.
TEST(SavedReport, CrossSectionIdentities) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  TempDir dir("tovrik-savedreport-identities");
  MakeFixture(dir);
  RunOk("cd " + ShellQuote(dir.path()) +
        " && git init -q -b main && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm init");
  // The same without the broken manifest: a declarations section without diagnostics, against which the ids of
  // the assessment's structural summary are checked.
  TempDir clean("tovrik-savedreport-identities-clean");
  MakeFixture(clean);
  // The manifest is removed before the files are added, so the commit does not contain it either.
  RunOk("cd " + ShellQuote(clean.path()) +
        " && rm broken/package.json && git init -q -b main && git add -A && "
        "git -c user.name=t -c user.email=t@example.com commit -qm init");
  const std::string bin = ShellQuote(tovrik::testing::TovrikBin());
  // Each profiler runs once per fixture; the cases that edit the same report edit copies of it.
  std::map<std::pair<std::string, bool>, json::Value> written;
  // Returns a copy of the stored document, so an edit made by one case does not reach the next.
  // The key includes the fixture, because the same profiler gives different reports for the two
  // repositories.
  auto profile = [&](const std::string& profiler, bool clean_fixture) {
    auto [at, fresh] = written.try_emplace({profiler, clean_fixture});
    // A document that fails to decode leaves an empty value under its key. It is not tried again,
    // and later cases with that key fail on their own checks.
    if (fresh) {
      base::Result<json::Value> v = json::Decode(
          RunOk(bin + " analyze " + profiler + " --json " + ShellQuote(clean_fixture ? clean.path() : dir.path())));
      EXPECT_TRUE(v.ok());
      if (v.ok()) at->second = *v;
    }
    return at->second;
  };
  struct Case {
    std::string name;
    std::string profiler;
    std::function<void(json::Value&)> edit;
    bool clean = false;
  };
  // Forty hexadecimal digits have the form of a Git SHA-1 object name, so the edited tree still
  // looks like one and only disagrees with the other sections.
  const std::string other_tree(40, 'a');
  // Each entry edits a report that loads as written. Most edits keep the changed member's type and
  // put in another plausible value, so that the shape check has nothing to object to and the
  // refusal has to come from a later check.
  const std::vector<Case> cases = {
      {"availability provider version", "availability",
       [](json::Value& d) {
         *At(d, {"availability", "provider_version"}) = json::Value::String("1.0.1");
       }},
      {"availability consistency", "availability",
       [](json::Value& d) {
         *At(d, {"availability", "source", "consistency"}) = json::Value::String("live_directory");
       }},
      {"availability tree against declarations", "all --availability --declarations",
       [&](json::Value& d) {
         *At(d, {"availability", "source", "tree"}) = json::Value::String(other_tree);
       }},
      {"environments tree against declarations", "environments",
       [&](json::Value& d) {
         *At(d, {"declarations", "tree"}) = json::Value::String(other_tree);
       }},
      {"lockfiles source against declarations", "lockfiles",
       [](json::Value& d) {
         *At(d, {"declarations", "source"}) = json::Value::String("directory");
       }},
      {"assessment without lockfiles", "assessment",
       [](json::Value& d) {
         // The whole section is taken out rather than emptied: the assessment is built on the
         // lockfiles section and may not appear without it.
         auto& m = d.members();
         std::erase_if(m, [](const json::Value::Member& x) { return x.name == "lockfiles"; });
       }},
      {"assessment inventory against discovery", "assessment",
       [](json::Value& d) {
         json::Value* files = At(d, {"discovery", "inventory", "files"});
         *files = json::Value::Int(*files->AsInt64() + 1);
       }},
      {"assessment tree against discovery", "assessment",
       [&](json::Value& d) {
         *At(d, {"discovery", "source", "tree"}) = json::Value::String(other_tree);
       }},
      {"assessment manifest population", "assessment",
       [](json::Value& d) {
         // Adding one to the count leaves a valid integer that no longer matches the rest of the
         // report.
         json::Value* count = At(d, {"assessment", "manifest_candidate_population", "count"});
         *count = json::Value::Int(*count->AsInt64() + 1);
       }},
      {"assessment entry-point count", "assessment",
       [](json::Value& d) {
         json::Value* count = At(d, {"assessment", "structure", "entry_point_count"});
         *count = json::Value::Int(*count->AsInt64() + 1);
       }},
      {"assessment entry point of an undeclared project", "assessment",
       [](json::Value& d) {
         // The last row sorts last still, and every count stays as it was: only the declared projects disagree.
         json::Value& last = At(d, {"assessment", "structure", "entry_points"})->items().back();
         // A failed ASSERT leaves only this edit function. The document then stays as it was, and
         // the loop's second check fails as well, since an unedited report loads.
         ASSERT_NE(last.Find("project_id"), nullptr);
         *last.Find("project_id") = json::Value::String("zz/Cargo.toml");
       },
       true},
      {"assessment component of an undeclared project", "assessment",
       [](json::Value& d) {
         // The last component, of one project, keeps its place with a greater id.
         json::Value& c = At(d, {"assessment", "structure", "dependencies", "components"})->items().back();
         // The component must hold a single project, because the edit renames the component and
         // its project list together. With more projects, replacing the list would upset the count
         // as well and blur what the case shows.
         ASSERT_EQ(c.Find("project_count")->AsInt64(), 1);
         *c.Find("id") = json::Value::String("zz/go.mod");
         // The list takes the same new name as the id, so the component still agrees with itself
         // and only its project is unknown to the declarations.
         c.Find("projects")->items() = {json::Value::String("zz/go.mod")};
       },
       true},
      {"assessment 1.1.0 without its summary", "assessment",
       [](json::Value& d) {
         auto& m = At(d, {"assessment"})->members();
         std::erase_if(m, [](const json::Value::Member& x) { return x.name == "structure"; });
       }},
      {"assessment excluded kind", "assessment",
       [](json::Value& d) {
         // The member is added to the structural summary with one excluded kind and a count of 1,
         // while the rest of the assessment stays unchanged.
         At(d, {"assessment", "structure"})
             ->members()
             .push_back(
                 {"excluded_non_entry_kinds", json::Value::Object({{"Kubernetes:service", json::Value::Int(1)}})});
       }},
      {"focus scope id", "focus --project src/App/App.csproj",
       [](json::Value& d) {
         *At(d, {"focus", "scope", "id"}) = json::Value::String(std::string(64, '0'));
       }},
      {"focus primary against scope", "focus --project src/App/App.csproj",
       [](json::Value& d) {
         *At(d, {"focus", "primary_project", "id"}) = json::Value::String("src/Lib/Lib.csproj");
       }},
      {"focused metrics scope id", "focus --project src/App/App.csproj --metrics",
       [](json::Value& d) {
         *At(d, {"focused_metrics", "scope_id"}) = json::Value::String(std::string(64, '0'));
       }},
      {"focused metrics source", "focus --project src/App/App.csproj --metrics",
       [](json::Value& d) {
         *At(d, {"focused_metrics", "primary", "source"}) = json::Value::String("directory");
       }},
      {"metrics status", "metrics",
       [](json::Value& d) {
         *At(d, {"metrics", "status"}) = json::Value::String("finished");
       }},
      {"declarations source word", "declarations",
       [](json::Value& d) {
         *At(d, {"declarations", "source"}) = json::Value::String("svn");
       }},
  };
  for (const Case& c : cases) {
    json::Value doc = profile(c.profiler, c.clean);
    // The unedited report is decoded, written again and loaded first. This shows that the trip
    // through the value tree does no harm, so the refusal below is due to the edit.
    EXPECT_EQ(Outcome(json::Marshal(doc, json::Style::kIndent)), "ok") << c.name;
    c.edit(doc);
    // Shape, schema and state failures share this one message, so the check shows that the
    // document is refused but not by which step.
    EXPECT_EQ(Outcome(json::Marshal(doc, json::Style::kIndent)), kInvalid) << c.name;
  }
}

// The explanation section: the explain command's documents of both roads load and write back byte for byte;
// an edited explanation is refused unless it is still exactly what its builder makes of its own members.
TEST(SavedReport, ExplanationSection) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  TempDir dir("tovrik-savedreport-explanation");
  MakeFixture(dir);
  // The attribute is set on docs/notes.txt, the file that the first query below asks about.
  dir.Write(".gitattributes", "docs/notes.txt linguist-documentation=false\n");
  RunOk("cd " + ShellQuote(dir.path()) +
        " && git init -q -b main && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm init");
  const std::string bin = ShellQuote(tovrik::testing::TovrikBin());
  TempDir aux("tovrik-savedreport-explanation-aux");
  // This saved report feeds the --report road further down. It is kept outside the repository, so
  // the later runs over that directory do not see it.
  aux.Write("all.json", RunOk(bin + " analyze all --declarations --breakdown --json " + ShellQuote(dir.path())));
  std::vector<std::string> docs;
  // Two sources with four queries give eight documents. One query names a project the fixture does
  // not have: the command must still succeed and write an explanation.
  for (const char* source : {"directory", "git"}) {
    for (const char* query :
         {"--file docs/notes.txt", "--file svc/main.go", "--project src/App/App.csproj", "--project none/pom.xml"}) {
      docs.push_back(
          RunOk(bin + " analyze explain --json --source " + source + " " + query + " " + ShellQuote(dir.path())));
    }
  }
  // These three queries are answered from the saved report, without naming the repository. One of
  // them asks about a file that does not exist, and it too must end with status 0.
  for (const char* query : {"--file web/index.js", "--file nowhere.c", "--project src/App/App.csproj"}) {
    docs.push_back(RunOk(bin + " analyze explain --json --report " + ShellQuote(aux / "all.json") + " " + query));
  }
  for (const std::string& doc : docs) {
    // Without this check a document that lacked the section could round-trip and prove nothing
    // about it.
    ASSERT_NE(doc.find("\"explanation\""), std::string::npos) << doc;
    EXPECT_EQ(LoadAndWrite(doc), doc);
  }

  // The edits start from the first document, the explanation of docs/notes.txt read from the plain
  // directory.
  base::Result<json::Value> fresh = json::Decode(docs[0]);
  ASSERT_TRUE(fresh.ok());
  struct Case {
    std::string name;
    std::function<void(json::Value&)> edit;
    std::string want;
  };
  // Returns a reference, so the cases can assign to a member of the explanation directly. The name
  // must exist there, as the result of At is used without a null check.
  auto member = [](json::Value& d, std::string_view name) -> json::Value& { return *At(d, {"explanation", name}); };
  const std::vector<Case> cases = {
      {"as written", [](json::Value&) {}, "ok"},
      // The shape allows null for an optional section; the profile schema does not.
      {"null in place of the section", [](json::Value& d) { *d.Find("explanation") = json::Value::Null(); }, kInvalid},
      {"before its version", [](json::Value& d) { *d.Find("schema_version") = json::Value::String("1.5.0"); },
       kInvalid},
      {"status that disagrees", [&](json::Value& d) { member(d, "status") = json::Value::String("partial"); },
       kInvalid},
      {"observation id of another question",
       [&](json::Value& d) { member(d, "observation_id") = json::Value::String(std::string(64, 'a')); }, kInvalid},
      {"member added",
       [&](json::Value& d) {
         // The extra member goes into the nested decision record, which shows that undeclared
         // names are refused below the top of the section too.
         member(d, "decision").members().push_back({"note", json::Value::String("x")});
       },
       kInvalid},
      {"list missing",
       [&](json::Value& d) {
         // The list is removed altogether, which is a different case from the null list below.
         std::erase_if(At(d, {"explanation"})->members(),
                       [](const json::Value::Member& m) { return m.name == "facts"; });
       },
       kInvalid},
      {"list as null", [&](json::Value& d) { member(d, "steps") = json::Value::Null(); }, kInvalid},
      {"negative extent",
       [&](json::Value& d) {
         *At(d, {"explanation", "extent", "file_bytes"}) = json::Value::Int(-1);
       },
       kInvalid},
      {"unsupported query kind",
       [&](json::Value& d) {
         *At(d, {"explanation", "query", "kind"}) = json::Value::String("module");
       },
       kInvalid},
      {"an omission added",
       [&](json::Value& d) {
         // The added omission is one that the builder would not make from the other members, so
         // the explanation no longer matches its own rebuilding.
         json::Value o = json::Value::Object();
         o.members().push_back({"reason", json::Value::String("x")});
         o.members().push_back({"count", json::Value::Int(1)});
         member(d, "omissions").Append(std::move(o));
       },
       kInvalid},
  };
  for (const Case& c : cases) {
    // Each case edits its own copy, so the edits do not add up.
    json::Value doc = *fresh;
    c.edit(doc);
    // The case without an edit expects "ok" on this same path, which shows that decoding and
    // writing again do not cause the refusals of the others.
    EXPECT_EQ(Outcome(json::Marshal(doc, json::Style::kIndent)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tovrik::savedreport
