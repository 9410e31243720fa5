// Explanations the scan writes, through the analyze road's section readers, for every file of a small fixture (as
// a directory and committed to Git), checked by three validators of the explanation schema (ours, python's
// jsonschema, ajv), by the canonical-form check, and by an independent computation of their observation ids with
// python's hashlib. Documents broken on purpose must get the same verdict from all three validators.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "base/context.h"
#include "base/test_source.h"
#include "explain/explain.h"
#include "explain/test_readers.h"
#include "json/value.h"
#include "json/writer.h"
#include "profile/report.h"
#include "scanner/scan.h"
#include "schemas/schemas.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::explain {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// A failing command is reported with its output but does not end the test; the output is returned
// either way, and callers find missing results by their keys.
std::string RunOk(const std::string& command) {
  testsupport::CommandResult r = RunCommand(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
  return r.out;
}

// Seventeen files and one link, chosen to lead the scan to different decisions. The test checks
// the total, so a file added here must be added to that number too.
void MakeFixture(const testsupport::TempDir& dir) {
  // Covers attributes with a value, one set without a value and one set to false, as well as
  // plain, single-directory and `**` patterns. The `*.dat` line makes data/model.dat, written
  // below as pointer text, an LFS file.
  dir.Write(".gitattributes",
            "data/blob.bin linguist-language=Python\n"
            "*.dat filter=lfs\n"
            "notes.txt linguist-detectable=true\n"
            "gen/*.py linguist-generated\n"
            "docs/*.rb linguist-documentation=false\n"
            "src/**/*.h linguist-language=C++\n");
  dir.Write("src/main.py", "print('hello')\n");
  dir.Write("src/util/helpers.h", "int f(void);\n");
  // Spaces, markup characters and UTF-8 letters in a path, which ends up in the document and in
  // the hashed text of its id.
  dir.Write("src/odd <&> \xc3\xa9t\xc3\xa9.go", "package main\n");
  dir.Write("vendor/lib.js", "var x = 1;\n");
  dir.Write(".github/workflows/ci.yml", "on: push\njobs: {}\n");
  // 300,001 bytes with the newline, far above the limit of 1000 that one of the explanations is
  // made with.
  dir.Write("big.py", std::string(300000, '#') + "\n");
  // The length is given because the bytes begin with NUL: built from the literal alone, the string
  // would be empty.
  dir.Write("data/raw.bin", std::string("\x00\x01\x02", 3));
  dir.Write("data/blob.bin", std::string("\x00\x01\x02\x03", 4));
  dir.Write("data/model.dat",
            "version https://git-lfs.github.com/spec/v1\noid sha256:" + std::string(64, 'a') + "\nsize 12\n");
  dir.Write("gen/out.py", "x = 2\n");
  dir.Write("docs/guide.rb", "puts 1\n");
  dir.Write("notes.txt", "plain notes\n");
  dir.Write("data.unknownext", "plain text\n");
  dir.Write("empty.c", "");
  dir.Write("app/app.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\"></Project>\n");
  dir.Write("web/package.json", "{\"name\": \"web\"}\n");
  dir.Symlink("src/main.py", "link.py");
}

// Every regular file and link below `root`, root-relative, without the Git directory.
std::vector<std::string> Files(const std::string& root) {
  std::vector<std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::end(it); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), root).generic_string();
    // The iterator must be told not to descend before the loop goes on; skipping the entry alone
    // would still list the repository's own files.
    if (rel == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    // is_directory follows links, so a link to a directory would be dropped without the second
    // test.
    if (!it->is_directory() || it->is_symlink()) out.push_back(rel);
  }
  // Directory iteration has no fixed order. Sorting keeps the corpus the same from run to run, and
  // with it the choice of documents that are broken on purpose.
  std::sort(out.begin(), out.end());
  return out;
}

struct Doc {
  std::string label;
  std::string text;  // the explanation section as the profile document carries it
};

// The profile report of a scan that explains `path`, and its `explanation` member.
Doc Explain(const std::string& root, const std::string& path, const std::string& source, int64_t max_file_bytes) {
  scanner::Options o;
  // One scan explains one path, so the fixture is scanned again for each document.
  o.ExplainPath = path;
  o.Source = source;
  o.MaxFileBytes = max_file_bytes;
  auto report = scanner::Scan(base::Context(), root, o, testing::ExplanationReaders());
  EXPECT_TRUE(report.ok()) << path << ": " << report.error().message();
  // The check above only records the failure, so the function has to leave before the report is
  // read. The empty document it returns fails later, when its text is parsed.
  if (!report.ok()) return {};
  auto profile = profile::MarshalReport(*report);
  EXPECT_TRUE(profile.ok());
  // The section is taken from the marshalled profile, not from the report in memory, so the
  // validators judge what is really written.
  auto decoded = json::Decode(*profile);
  EXPECT_TRUE(decoded.ok());
  const json::Value* section = decoded->Find("explanation");
  EXPECT_NE(section, nullptr) << path;
  if (section == nullptr) return {};
  EXPECT_EQ(decoded->Find("schema_version")->string_value(), "1.6.0");
  // Marshalled again on its own, indented and with a final newline. The label, such as
  // "git:src/main.py", serves only messages.
  return {source + ":" + path, json::Marshal(*section, json::Style::kIndent) + "\n"};
}

// Reads the scripts' output of one "key, tab, value" per line into a map: a document's path leads
// to its verdict or its id. Lines without a tab are dropped, a last line without a newline still
// counts, and a repeated key keeps its last value.
std::map<std::string, std::string> Lines(const std::string& output) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (const size_t tab = line.find('\t'); tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    start = end + 1;
  }
  return out;
}

// Text that does not parse is reported and becomes a default value, so the remaining documents are
// still checked.
json::Value Parse(const std::string& text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Documents the schema refuses, each one member away from a valid one.
std::vector<Doc> Broken(const Doc& d) {
  const json::Value root = Parse(d.text);
  std::vector<std::pair<std::string, std::function<void(json::Value&)>>> edits = {
      {"unknown-without-digest", [](json::Value& v) { v.Find("source")->Set("mode", json::Value::String("unknown")); }},
      {"git-without-tree",
       [](json::Value& v) {
         // Setting the mode makes the edit work on directory documents too; erasing a tree that is
         // not there changes nothing.
         json::Value& s = *v.Find("source");
         s.Set("mode", json::Value::String("git"));
         auto& m = s.members();
         m.erase(std::remove_if(m.begin(), m.end(), [](const auto& x) { return x.name == "tree"; }), m.end());
       }},
      {"reported-language", [](json::Value& v) { v.Find("decision")->Set("status", json::Value::String("reported")); }},
      {"kind", [](json::Value& v) { v.Find("query")->Set("kind", json::Value::String("module")); }},
      {"id-upper", [](json::Value& v) { v.Set("observation_id", json::Value::String(std::string(64, 'A'))); }},
      {"status", [](json::Value& v) { v.Set("status", json::Value::String("unknown")); }},
      {"extra", [](json::Value& v) { v.Find("scope")->Set("module_version", json::Value::String("1")); }},
      {"negative-bytes", [](json::Value& v) { v.Find("extent")->Set("read_bytes", json::Value::Int(-1)); }},
      {"fraction", [](json::Value& v) { v.Find("extent")->Set("file_bytes", json::Value::Number("1.5")); }},
      {"limit", [](json::Value& v) { v.Find("limits")->Set("facts", json::Value::Int(257)); }},
      {"long-text",
       [](json::Value& v) { v.Find("decision")->Set("reason", json::Value::String(std::string(8193, 'x'))); }},
      {"omission-zero",
       [](json::Value& v) {
         // Reason and count are both present, so only the value 0 is wrong: an omission has to
         // count at least one thing.
         json::Value o = json::Value::Object();
         o.Set("reason", json::Value::String("x"));
         o.Set("count", json::Value::Int(0));
         v.Find("omissions")->Append(o);
       }},
      {"seventeen-omissions",
       [](json::Value& v) {
         // Seventeen entries are added to whatever the document already held, so the list has at
         // least that length in any document chosen.
         for (int i = 0; i < 17; ++i) {
           json::Value o = json::Value::Object();
           o.Set("reason", json::Value::String("r"));
           o.Set("count", json::Value::Int(1));
           v.Find("omissions")->Append(o);
         }
       }},
      {"override-retained-without-line",
       [](json::Value& v) {
         // A retained override must name its source and a line of at least 1. FromScan turns a row
         // that cannot do so into an unavailable one, so the scan does not write this form.
         json::Value o = json::Value::Object();
         o.Set("attribute", json::Value::String("linguist-language"));
         o.Set("value", json::Value::String("Go"));
         o.Set("source", json::Value::String(".gitattributes"));
         o.Set("provenance", json::Value::String("retained"));
         v.Find("overrides")->Append(o);
       }},
      {"override-unavailable-with-line",
       [](json::Value& v) {
         // The reverse case: the origin is stated as unavailable, yet a line is given.
         json::Value o = json::Value::Object();
         o.Set("attribute", json::Value::String("linguist-language"));
         o.Set("value", json::Value::String("Go"));
         o.Set("line", json::Value::Int(2));
         o.Set("provenance", json::Value::String("unavailable"));
         v.Find("overrides")->Append(o);
       }},
      {"steps-null", [](json::Value& v) { v.Set("steps", json::Value::Null()); }},
      {"no-facts",
       [](json::Value& v) {
         // The member is removed altogether, which differs from an empty list: `facts` has to be
         // present even when there are none.
         auto& m = v.members();
         m.erase(std::remove_if(m.begin(), m.end(), [](const auto& x) { return x.name == "facts"; }), m.end());
       }},
  };
  std::vector<Doc> out;
  for (const auto& [what, edit] : edits) {
    // Each edit gets its own copy, so defects do not pile up and a wrong verdict points to the one
    // named after the "~".
    json::Value copy = root;
    edit(copy);
    out.push_back({d.label + "~" + what, json::Marshal(copy) + "\n"});
  }
  return out;
}

// Runs in three stages: explain every path from the directory and from Git, check those documents
// in process, then write them to disk with the broken ones for the outside validators. The file
// path is the key that joins the verdicts of all sides.
TEST(ExplanationOracles, EveryFileOfAFixtureInBothModes) {
  TOVRIK_REQUIRE_TOOL("python3-jsonschema", "/usr/bin/python3 -c 'from jsonschema import Draft202012Validator'");
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  const std::string npm = testsupport::NpmOracleDir();
  ASSERT_TRUE(std::filesystem::exists(npm + "/node_modules/ajv/dist/2020.js"))
      << "the npm package ajv of tests/npm is not installed under " << npm << " (scripts/deps.sh --npm)";

  testsupport::TempDir repo("tovrik-explain-fixture");
  MakeFixture(repo);
  // The identity is passed on the command line, so the commit does not depend on the machine's Git
  // configuration. The Git scans need the commit, since they read a tree and not the working
  // files.
  RunOk("cd " + ShellQuote(repo.path()) +
        " && git init -q -b main && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm init");
  std::vector<std::string> paths = Files(repo.path());
  ASSERT_EQ(paths.size(), 18u);
  // A path the walk never meets and a directory: both still get an answer.
  paths.push_back("missing/file.py");
  paths.push_back("src/util");

  std::vector<Doc> docs;
  // 18 fixture paths and the two extra ones, in two modes, give 40 documents, the directory ones
  // first.
  for (const char* source : {"directory", "git"}) {
    for (const std::string& p : paths) docs.push_back(Explain(repo.path(), p, source, 0));
  }
  // The 41st document has a file limit of 1000 bytes, which big.py exceeds, and so leads to
  // "excluded/file_too_large".
  docs.push_back(Explain(repo.path(), "big.py", "directory", 1000));

  auto validator = schemas::BuiltinValidator("explanation");
  ASSERT_TRUE(validator.ok()) << validator.error().message();
  std::set<std::string> decisions;
  for (const Doc& d : docs) {
    const json::Value v = Parse(d.text);
    EXPECT_TRUE(validator->Validate(v).ok()) << d.label << ": " << validator->Validate(v).message();
    // The schema check judges single members; decoding and ValidateReport also test the canonical
    // form, which the schema does not cover.
    auto r = Decode(v);
    ASSERT_TRUE(r.ok()) << d.label;
    EXPECT_TRUE(ValidateReport(&*r).ok()) << d.label << ": " << ValidateReport(&*r).message();
    EXPECT_TRUE(Text(&*r).ok());
    // Status and reason are joined into one key, such as "excluded/vendored", so the set shows how
    // many different outcomes the fixture reached.
    decisions.insert(std::string(Spell(r->decision.status)) + "/" + r->decision.reason);
  }
  // The fixture reaches every decision status and a spread of reasons.
  EXPECT_TRUE(decisions.count("included/included")) << ::testing::PrintToString(decisions);
  EXPECT_TRUE(decisions.count("excluded/vendored")) << ::testing::PrintToString(decisions);
  EXPECT_TRUE(decisions.count("excluded/file_too_large")) << ::testing::PrintToString(decisions);
  EXPECT_TRUE(decisions.count("unavailable/not_in_selected_inventory")) << ::testing::PrintToString(decisions);
  EXPECT_GE(decisions.size(), 6u) << ::testing::PrintToString(decisions);

  testsupport::TempDir work("tovrik-explain-oracle");
  auto schema = schemas::Export("explanation");
  ASSERT_TRUE(schema.ok());
  work.Write("schemas/explanation.schema.json", *schema);
  std::vector<Doc> corpus = docs;
  // Every seventh of the 41 documents, at 0, 7, 14, 21, 28 and 35, is broken in 17 ways: 102
  // broken documents, half from directory scans and half from Git. They go behind the scan's
  // documents, so an index below docs.size() marks one expected to be valid.
  for (size_t i = 0; i < docs.size(); i += 7) {
    std::vector<Doc> broken = Broken(docs[i]);
    corpus.insert(corpus.end(), broken.begin(), broken.end());
  }
  std::string manifest, ids;
  std::map<std::string, size_t> index_of;
  std::map<std::string, bool> ours;
  for (size_t i = 0; i < corpus.size(); ++i) {
    // Files are named by index because labels hold slashes, spaces and markup characters.
    const std::string path = work / ("docs/" + std::to_string(i) + ".json");
    testsupport::WriteFile(path, corpus[i].text);
    index_of[path] = i;
    // Our validator judges the text parsed again, the same bytes the two scripts read from the
    // file.
    ours[path] = validator->Validate(Parse(corpus[i].text)).ok();
    manifest += "explanation\t" + path + "\n";
    // Ids are recomputed for the scan's documents only. Broken ones were edited after their id was
    // made, so theirs need not match.
    if (i < docs.size()) ids += " " + ShellQuote(path);
  }
  work.Write("all.tsv", manifest);
  const std::string schemas_testdata = tovrik::testing::SourceDir() + "/src/schemas/testdata/";
  const auto python = Lines(RunOk("/usr/bin/python3 " + ShellQuote(schemas_testdata + "jsonschema_verdicts.py") + " " +
                                  ShellQuote(work / "schemas") + " " + ShellQuote(work / "all.tsv")));
  const auto ajv = Lines(RunOk("node " + ShellQuote(schemas_testdata + "ajv_verdicts.js") + " " + ShellQuote(npm) +
                               " " + ShellQuote(work / "schemas") + " " + ShellQuote(work / "all.tsv")));
  const auto hashlib =
      Lines(RunOk("/usr/bin/python3 " +
                  ShellQuote(tovrik::testing::SourceDir() + "/src/explain/testdata/observation_ids.py") + ids));
  size_t valid = 0, python_agree = 0, ajv_agree = 0, ids_equal = 0;
  for (const auto& [path, verdict] : ours) {
    const Doc& d = corpus[index_of.at(path)];
    const bool program = index_of.at(path) < docs.size();
    // Ends the test if a script gave no verdict for a document, since the lookups with at() below
    // would throw.
    ASSERT_TRUE(python.count(path) && ajv.count(path)) << d.label;
    EXPECT_EQ(verdict ? "valid" : "invalid", python.at(path)) << d.label << " (ours vs python jsonschema)\n" << d.text;
    EXPECT_EQ(verdict ? "valid" : "invalid", ajv.at(path)) << d.label << " (ours vs ajv)\n" << d.text;
    // Agreement is not enough, as three validators could be wrong in the same way: the scan's
    // documents must be valid and the broken ones invalid.
    EXPECT_EQ(verdict, program) << d.label << "\n" << d.text;
    valid += verdict;
    // These counters feed only the summary printed at the end; the checks above decide the test.
    python_agree += python.at(path) == (verdict ? "valid" : "invalid");
    ajv_agree += ajv.at(path) == (verdict ? "valid" : "invalid");
    if (program) {
      ASSERT_TRUE(hashlib.count(path)) << d.label;
      EXPECT_EQ(hashlib.at(path), Parse(d.text).Find("observation_id")->string_value()) << d.label;
      ids_equal += hashlib.at(path) == Parse(d.text).Find("observation_id")->string_value();
    }
  }
  std::printf(
      "explanation oracles: %zu scan documents (%zu decisions), %zu broken; valid %zu; python jsonschema agrees "
      "on %zu/%zu, ajv on %zu/%zu; hashlib observation ids equal on %zu/%zu\n",
      docs.size(), decisions.size(), corpus.size() - docs.size(), valid, python_agree, corpus.size(), ajv_agree,
      corpus.size(), ids_equal, docs.size());
}

// The observation id's escaping, on texts no builder would accept (a carriage return, NUL) as well as the
// characters the writer escapes: computed here and, independently, by python's hashlib.
TEST(ExplanationOracles, ObservationIDEscapingAgainstHashlib) {
  // Only the interpreter is asked for, as hashlib belongs to Python's standard library.
  TOVRIK_REQUIRE_TOOL("python3", "/usr/bin/python3 --version");
  // The text with a NUL is given its length of 10 (3 letters, NUL, 3 letters, 3 control
  // characters), or it would end after "nul". The "sep" text holds U+2028 and U+2029, which are
  // valid in JSON but which some writers escape.
  const std::string texts[] = {
      "plain",
      "<script>&amp;</script>",
      "line\nfeed\ttab\rreturn\bback\fform",
      std::string("nul\0and\x01\x1f\x7f", 10),
      "sep\xe2\x80\xa8par\xe2\x80\xa9",
      "quote\" back\\slash",
      "caf\xc3\xa9 \xf0\x9f\x98\x80",
  };
  testsupport::TempDir work("tovrik-explain-ids");
  std::string args;
  std::map<std::string, std::string> ours;
  int n = 0;
  for (const std::string& t : texts) {
    // Chooses what varies: 0 puts the text in the source mode, 1 fills the report digest, 2 puts
    // the text in the query path and 3 in the engine. Seven texts make 28 reports.
    for (int member = 0; member < 4; ++member) {
      Report r;
      // Reports are filled in directly and not through the builder, which would refuse some of
      // these texts before an id was computed.
      r.source = {member == 0 ? t : "git", member == 0 ? "" : std::string(40, 'a'), "selected_git_tree",
                  member == 1 ? std::string(64, 'b') : ""};
      r.query = {QueryKind::kLanguagePath, member == 2 ? t : "a.go"};
      r.scope = {Module::kLanguages, member == 3 ? t : "engine", Evidence::kFresh, "inventory", "content"};
      // The running number keeps the 28 files apart, "0.json" to "27.json".
      const std::string path = work / (std::to_string(n++) + ".json");
      json::Writer w(json::Style::kIndent);
      // The report's own id member is never set, so the file gives the script no answer to copy;
      // our id is kept only in the map.
      r.WriteJson(w);
      testsupport::WriteFile(path, *w.Document());
      ours[path] = observationID(r);
      args += " " + ShellQuote(path);
    }
  }
  const auto hashlib =
      Lines(RunOk("/usr/bin/python3 " +
                  ShellQuote(tovrik::testing::SourceDir() + "/src/explain/testdata/observation_ids.py") + args));
  // Compared first so that a document the script left out ends the test here and not as an
  // exception from at().
  ASSERT_EQ(hashlib.size(), ours.size());
  for (const auto& [path, id] : ours) EXPECT_EQ(hashlib.at(path), id) << testsupport::ReadFile(path);
}

}  // namespace
}  // namespace tovrik::explain
