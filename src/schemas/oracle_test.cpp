// The exported schemas against two independent validators, python's jsonschema and ajv in strict mode: both must
// accept every schema, every document the program writes must be valid in all three, and a corpus of mutated
// documents must get the same verdict from all three.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/test_source.h"
#include "json/value.h"
#include "json/writer.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"
#include "schemas/schemas.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::schemas {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

struct Doc {
  std::string schema;
  std::string label;
  std::string text;
  bool python_only = false;  // bounds past 2^53, which JavaScript numbers cannot hold
};

std::string Testdata(const std::string& file) {
  return testsupport::ReadFile(tovrik::testing::SourceDir() + "/src/schemas/testdata/" + file);
}

std::string RunOk(const std::string& command) {
  testsupport::CommandResult r = RunCommand(command);
  EXPECT_EQ(r.status, 0) << command;
  return r.out;
}

// A small repository: an npm web app, a Go service, Python and a Dockerfile, as a plain directory and committed.
void MakeFixture(const testsupport::TempDir& dir) {
  dir.Write("web/package.json", R"({"name": "web", "dependencies": {"react": "18.2.0", "express": "4.19.0"}})");
  dir.Write("web/src/index.js", "const express = require('express');\nexpress().listen(8080);\n");
  dir.Write("svc/go.mod", "module example.com/svc\n\ngo 1.21\n");
  dir.Write("svc/main.go",
            "package main\n\nimport \"net/http\"\n\nfunc main() { http.ListenAndServe(\":80\", nil) }\n");
  dir.Write("tools/app.py", "import flask\napp = flask.Flask(__name__)\n");
  dir.Write("Dockerfile", "FROM alpine:3.19\nCOPY svc /svc\nEXPOSE 80\n");
  dir.Write("README.md", "# fixture\n");
}

// Documents the program writes: the root command's languages, the analyze findings, maps of the map command (as a
// directory, with its run statistics, and from Git) and their comparison, generated maps, and documents made by
// hand from their layout (run statistics at their bounds, forest documents, whose writer is not in this tree yet).
std::vector<Doc> ProgramDocuments() {
  std::vector<Doc> docs;
  static testsupport::TempDir dir("tovrik-schemas-fixture");
  static testsupport::TempDir repo("tovrik-schemas-repo");
  MakeFixture(dir);
  MakeFixture(repo);
  RunOk("cd " + ShellQuote(repo.path()) +
        " && git init -q -b main && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm init");
  const std::string bin = ShellQuote(TOVRIK_BIN);
  const std::string d = ShellQuote(dir.path());
  docs.push_back({"languages", "languages", RunOk(bin + " --json " + d)});
  docs.push_back({"languages", "languages-breakdown", RunOk(bin + " --json --breakdown " + d)});
  docs.push_back({"languages", "languages-git", RunOk(bin + " --json --breakdown " + ShellQuote(repo.path()))});
  docs.push_back({"languages", "languages-nan", Testdata("languages_nan.json")});
  docs.push_back({"languages", "languages-bounds", Testdata("languages_bounds.json")});
  docs.push_back({"findings", "ecosystems", RunOk(bin + " analyze ecosystems --json " + d)});
  docs.push_back({"findings", "frameworks", RunOk(bin + " analyze frameworks --json " + d)});
  static testsupport::TempDir stats("tovrik-schemas-stats");
  const std::string stats_path = stats.path() + "/stats.json";
  const std::string dir_map = RunOk(bin + " map --json --stats-json " + ShellQuote(stats_path) + " " + d);
  const std::string git_map = RunOk(bin + " map --json " + ShellQuote(repo.path()));
  docs.push_back({"map", "map-directory", dir_map});
  docs.push_back({"map", "map-git", git_map});

  mapdoc::testing::MapShape shape;
  shape.nodes = 8;
  mapdoc::Document generated = mapdoc::testing::GenerateMap(11, shape);
  generated.coverage_ledger.at(0).binding = "caller_asserted";
  docs.push_back({"map", "map-caller-asserted", *mapdoc::Marshal(generated)});
  mapdoc::Document other = mapdoc::testing::GenerateMap(12, shape);
  docs.push_back({"map", "map-generated", *mapdoc::Marshal(other)});

  auto compare = [&](const std::string& label, const std::string& base, const std::string& head) {
    auto b = mapdoc::UnmarshalStrict(base);
    auto h = mapdoc::UnmarshalStrict(head);
    ASSERT_TRUE(b.ok() && h.ok());
    auto report = mapdiff::Compare(*b, *h);
    ASSERT_TRUE(report.ok()) << report.error().message();
    docs.push_back({"map-compare", label, mapdiff::ToJSON(*report) + "\n"});
  };
  compare("compare-directory-git", dir_map, git_map);
  compare("compare-same", git_map, git_map);
  compare("compare-generated", *mapdoc::Marshal(generated), *mapdoc::Marshal(other));

  docs.push_back({"stats", "stats", Testdata("stats.json"), true});
  docs.push_back({"stats", "stats-map-run", RunOk("cat " + ShellQuote(stats_path))});
  docs.push_back({"stats", "stats-minimal", Testdata("stats_minimal.json")});
  docs.push_back({"forest", "forest", Testdata("forest.json")});
  return docs;
}

json::Value Decoded(const std::string& text) {
  json::Options options;
  options.duplicates = json::Duplicates::kLastWins;  // as python's json and JSON.parse read repeated members
  auto v = json::Decode(text, options);
  EXPECT_TRUE(v.ok()) << v.error().message();
  return v.ok() ? *v : json::Value();
}

std::string Compact(const json::Value& v) {
  json::Writer w(json::Style::kCompact);
  w.WriteValue(v);
  return *w.Document();
}

// A position in a value: member or element indexes from the root.
using Path = std::vector<size_t>;

json::Value* At(json::Value* v, const Path& path, size_t n) {
  for (size_t i = 0; i < n; ++i) v = v->is_array() ? &v->items()[path[i]] : &v->members()[path[i]].value;
  return v;
}

// Some value of another type than `v`.
json::Value Retyped(const json::Value& v) {
  if (v.is_string()) return json::Value::Int(7);
  if (v.is_number()) return json::Value::String(v.number_text());
  if (v.is_bool()) return json::Value::Null();
  if (v.is_array()) return json::Value::Object();
  if (v.is_object()) return json::Value::Array();
  return json::Value::Bool(false);
}

// Mutations of one document: members dropped, renamed, duplicated and retyped, elements dropped and repeated,
// strings emptied or given a final newline, numbers made negative, fractional, exponent-written or too big,
// versions and kinds bumped. A sample of at most `budget` positions, spread over the document.
std::vector<Doc> Mutations(const Doc& doc, size_t budget) {
  const json::Value root = Decoded(doc.text);
  std::vector<Path> paths;
  std::vector<Path> stack{{}};
  while (!stack.empty()) {
    Path p = std::move(stack.back());
    stack.pop_back();
    json::Value* v = At(const_cast<json::Value*>(&root), p, p.size());
    if (!p.empty()) paths.push_back(p);
    for (size_t i = v->size(); i-- > 0;) {
      if (!v->is_array() && !v->is_object()) break;
      Path child = p;
      child.push_back(i);
      stack.push_back(std::move(child));
    }
  }
  std::vector<Doc> out;
  auto add = [&](const std::string& what, const json::Value& v, bool python_only = false) {
    out.push_back(
        {doc.schema, doc.label + "~" + what + "~" + std::to_string(out.size()), Compact(v) + "\n", python_only});
  };
  const size_t step = paths.size() > budget ? paths.size() / budget : 1;
  for (size_t k = 0; k < paths.size(); k += step) {
    const Path& p = paths[k];
    auto mutate = [&](const std::string& what, auto&& change, bool python_only = false) {
      json::Value copy = root;
      json::Value* parent = At(&copy, p, p.size() - 1);
      change(*parent, p.back());
      add(what, copy, python_only);
    };
    mutate("drop", [](json::Value& parent, size_t i) {
      if (parent.is_array()) {
        parent.items().erase(parent.items().begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        parent.members().erase(parent.members().begin() + static_cast<std::ptrdiff_t>(i));
      }
    });
    mutate("retype", [](json::Value& parent, size_t i) {
      json::Value& v = parent.is_array() ? parent.items()[i] : parent.members()[i].value;
      v = Retyped(v);
    });
    mutate("repeat", [](json::Value& parent, size_t i) {
      if (parent.is_array()) {
        parent.items().insert(parent.items().begin() + static_cast<std::ptrdiff_t>(i), parent.items()[i]);
      } else {  // the member again, later, with another type: the later one counts
        json::Value::Member m = parent.members()[i];
        m.value = Retyped(m.value);
        parent.members().push_back(std::move(m));
      }
    });
    const json::Value& target = *At(const_cast<json::Value*>(&root), p, p.size());
    const json::Value& parent = *At(const_cast<json::Value*>(&root), p, p.size() - 1);
    if (parent.is_object()) {
      mutate("rename", [](json::Value& parent, size_t i) { parent.members()[i].name += "_"; });
    }
    auto set = [&](const std::string& what, json::Value value, bool python_only = false) {
      mutate(
          what,
          [&](json::Value& parent, size_t i) {
            (parent.is_array() ? parent.items()[i] : parent.members()[i].value) = value;
          },
          python_only);
    };
    if (target.is_string()) {
      set("empty", json::Value::String(""));
      set("newline", json::Value::String(target.string_value() + "\n"));
      set("other", json::Value::String("x" + target.string_value()));
    } else if (target.is_number()) {
      set("negative", json::Value::Int(-1));
      set("fraction", json::Value::Number("1.5"));
      set("exponent", json::Value::Number("2.0e1"));
      set("int64-past", json::Value::Number("9223372036854775808"), true);
      set("uint64-past", json::Value::Number("18446744073709551616"), true);
      set("uint64-max", json::Value::Number("18446744073709551615"), true);
    }
  }
  if (root.is_object()) {
    for (const char* member : {"schema_version", "kind"}) {
      if (root.Find(member) == nullptr) continue;
      for (const char* bumped : {"1.0.1", "2.0.0", "map_comparisons"}) {
        json::Value copy = root;
        copy.Set(member, json::Value::String(bumped));
        add(std::string(member) + "-bumped", copy);
      }
    }
  }
  return out;
}

// Verdicts by document path from an oracle's output lines "PATH<TAB>valid|invalid".
std::map<std::string, bool> Verdicts(const std::string& output) {
  std::map<std::string, bool> verdicts;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) verdicts[line.substr(0, tab)] = line.substr(tab + 1) == "valid";
    start = end + 1;
  }
  return verdicts;
}

TEST(SchemaOracles, ExportedSchemasAndDocumentsAgreeWithJsonschemaAndAjv) {
  TOVRIK_REQUIRE_TOOL("python3-jsonschema", "/usr/bin/python3 -c 'from jsonschema import Draft202012Validator'");
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  const std::string npm = testsupport::NpmOracleDir();
  ASSERT_TRUE(std::filesystem::exists(npm + "/node_modules/ajv/dist/2020.js"))
      << "the npm package ajv of tests/npm is not installed under " << npm << " (scripts/deps.sh --npm)";

  testsupport::TempDir work("tovrik-schemas-oracle");
  std::map<std::string, Validator> ours;
  for (const std::string& name : Names()) {
    auto text = Export(name);
    ASSERT_TRUE(text.ok());
    work.Write("schemas/" + name + ".schema.json", *text);
    auto v = Validator::Compile(Decoded(*text));
    ASSERT_TRUE(v.ok()) << name << ": " << v.error().message();
    ours.emplace(name, *v);
  }

  const std::vector<Doc> program = ProgramDocuments();
  std::vector<Doc> corpus = program;
  for (const Doc& d : program) {
    std::vector<Doc> m = Mutations(d, 40);
    corpus.insert(corpus.end(), m.begin(), m.end());
  }
  std::string all_manifest, ajv_manifest;
  std::map<std::string, bool> our_verdicts;
  std::map<std::string, const Doc*> by_path;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const Doc& d = corpus[i];
    const std::string path = work / ("docs/" + std::to_string(i) + ".json");
    testsupport::WriteFile(path, d.text);
    by_path[path] = &d;
    our_verdicts[path] = ours.at(d.schema).Validate(Decoded(d.text)).ok();
    all_manifest += d.schema + "\t" + path + "\n";
    if (!d.python_only) ajv_manifest += d.schema + "\t" + path + "\n";
  }
  work.Write("all.tsv", all_manifest);
  work.Write("ajv.tsv", ajv_manifest);
  const std::string testdata = tovrik::testing::SourceDir() + "/src/schemas/testdata/";
  const std::map<std::string, bool> python =
      Verdicts(RunOk("/usr/bin/python3 " + ShellQuote(testdata + "jsonschema_verdicts.py") + " " +
                     ShellQuote(work / "schemas") + " " + ShellQuote(work / "all.tsv")));
  const std::map<std::string, bool> ajv =
      Verdicts(RunOk("node " + ShellQuote(testdata + "ajv_verdicts.js") + " " + ShellQuote(npm) + " " +
                     ShellQuote(work / "schemas") + " " + ShellQuote(work / "ajv.tsv")));

  size_t valid = 0, python_agree = 0, ajv_agree = 0, ajv_total = 0;
  for (const auto& [path, verdict] : our_verdicts) {
    const Doc& d = *by_path[path];
    valid += verdict;
    ASSERT_TRUE(python.count(path)) << d.label;
    EXPECT_EQ(verdict, python.at(path)) << d.label << " (ours vs python jsonschema)\n" << d.text;
    python_agree += verdict == python.at(path);
    if (d.python_only) continue;
    ++ajv_total;
    ASSERT_TRUE(ajv.count(path)) << d.label;
    EXPECT_EQ(verdict, ajv.at(path)) << d.label << " (ours vs ajv)\n" << d.text;
    ajv_agree += verdict == ajv.at(path);
  }
  for (const Doc& d : program) {
    auto v = ours.at(d.schema).Validate(Decoded(d.text));
    EXPECT_TRUE(v.ok()) << d.label << ": " << v.message() << "\n" << d.text;
  }
  std::printf(
      "schema oracles: %zu documents (%zu written by the program or by hand), %zu valid, %zu invalid; "
      "python jsonschema agrees on %zu/%zu, ajv on %zu/%zu\n",
      corpus.size(), program.size(), valid, corpus.size() - valid, python_agree, corpus.size(), ajv_agree, ajv_total);
  // The corpus must exercise both verdicts.
  EXPECT_GT(valid, corpus.size() / 10);
  EXPECT_GT(corpus.size() - valid, corpus.size() / 3);
}

}  // namespace
}  // namespace tovrik::schemas
