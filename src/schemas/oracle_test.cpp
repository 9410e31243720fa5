// The exported schemas against two independent validators, python's jsonschema and ajv in strict mode: both must
// accept every schema, every document the program writes must be valid in all three, and a corpus of mutated
// documents must get the same verdict from all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/test_source.h"
#include "capabilities/capabilities.h"
#include "json/value.h"
#include "json/writer.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"
#include "schemas/schemas.h"
#include "structure/test_programs.h"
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

// A repository for the profile sections: .NET projects with a reference, a solution and a lock, an npm workspace
// with its lockfile, uv, Cargo, Maven and Go projects, registry configurations, toolchain files, a Git LFS pointer
// and a Dockerfile; `git` adds a gitlink and its .gitmodules declaration.
void MakeProfileFixture(const testsupport::TempDir& dir, bool git) {
  dir.Write("app.sln",
            "Microsoft Visual Studio Solution File, Format Version 12.00\n"
            "Project(\"{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}\") = \"Api\", \"src\\Api\\Api.csproj\", "
            "\"{11111111-1111-1111-1111-111111111111}\"\nEndProject\n");
  dir.Write("src/Api/Api.csproj",
            "<Project Sdk=\"Microsoft.NET.Sdk.Web\"><PropertyGroup><TargetFramework>net8.0</TargetFramework>"
            "<OutputType>Exe</OutputType></PropertyGroup><ItemGroup><ProjectReference "
            "Include=\"..\\Core\\Core.csproj\" /><PackageReference Include=\"Serilog\" Version=\"3.1.1\" />"
            "</ItemGroup></Project>\n");
  dir.Write("src/Api/packages.lock.json",
            R"j({"version": 1, "dependencies": {"net8.0": {"Serilog": {"type": "Direct", "requested": "[3.1.1, )",)j"
            R"( "resolved": "3.1.1"}}}})");
  dir.Write("src/Api/Program.cs", "class Program { static void Main() { } }\n");
  dir.Write("src/Core/Core.csproj",
            "<Project Sdk=\"Microsoft.NET.Sdk\"><PropertyGroup><TargetFramework>net8.0</TargetFramework>"
            "</PropertyGroup></Project>\n");
  dir.Write("src/Core/Thing.cs", "namespace Core { public class Thing { public int Add(int a) { return a + 1; } } }\n");
  dir.Write("global.json", R"({"sdk": {"version": "8.0.100", "rollForward": "latestFeature"}})");
  dir.Write("nuget.config",
            "<configuration><packageSources><clear /><add key=\"nuget\" "
            "value=\"https://user:pw@api.nuget.org/v3/index.json?x=1\" /></packageSources></configuration>\n");
  dir.Write("web/package.json", R"({"name": "web", "private": true, "workspaces": ["packages/*"],)"
                                R"( "dependencies": {"left-pad": "1.3.0"}})");
  dir.Write("web/package-lock.json",
            R"({"name": "web", "lockfileVersion": 3, "requires": true, "packages": {"": {"name": "web",)"
            R"( "workspaces": ["packages/*"], "dependencies": {"left-pad": "1.3.0"}}, "node_modules/left-pad":)"
            R"( {"version": "1.3.0"}, "packages/ui": {"name": "ui", "version": "1.0.0"}}})");
  dir.Write("web/packages/ui/package.json", R"({"name": "ui", "version": "1.0.0"})");
  dir.Write("web/packages/ui/index.js", "export function f(a) { if (a) { return 1; } return 2; }\n");
  dir.Write("web/.npmrc", "registry=https://registry.npmjs.org/\n@corp:registry=https://npm.corp.example/\n");
  dir.Write("web/.nvmrc", "20.11.0\n");
  dir.Write("py/pyproject.toml",
            "[project]\nname = \"py\"\nversion = \"0.1.0\"\nrequires-python = \">=3.11\"\n"
            "dependencies = [\"flask>=3\"]\n");
  dir.Write("py/uv.lock", "version = 1\nrequires-python = \">=3.11\"\n");
  dir.Write("py/.python-version", "3.12\n");
  dir.Write("py/app.py", "import flask\n\ndef main(x):\n    return x + 1\n");
  dir.Write("rs/Cargo.toml", "[package]\nname = \"rs\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
  dir.Write("rs/src/main.rs", "fn main() { println!(\"hi\"); }\n");
  dir.Write("rs/rust-toolchain.toml", "[toolchain]\nchannel = \"1.75.0\"\n");
  dir.Write("rs/.cargo/config.toml", "[registries.corp]\nindex = \"sparse+https://cargo.corp.example/index/\"\n");
  dir.Write("jvm/pom.xml",
            "<project><modelVersion>4.0.0</modelVersion><groupId>g</groupId>"
            "<artifactId>a</artifactId><version>1</version><properties>"
            "<maven.compiler.release>17</maven.compiler.release></properties></project>\n");
  dir.Write("jvm/settings.xml",
            "<settings><mirrors><mirror><id>m</id><url>https://repo.corp.example/maven</url>"
            "<mirrorOf>*</mirrorOf></mirror></mirrors></settings>\n");
  dir.Write("go/go.mod", "module example.com/go\n\ngo 1.21\n");
  dir.Write("go/main.go", "package main\n\nfunc main() {}\n");
  dir.Write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
  dir.Write("assets/model.bin",
            "version https://git-lfs.github.com/spec/v1\noid sha256:" + std::string(64, 'a') + "\nsize 3000\n");
  dir.Write("Dockerfile", "FROM alpine:3.19\nCOPY . /app\n");
  dir.Write("data/config.yaml", "a: 1\nb: [2, 3]\n");
  if (!git) return;
  dir.Write(".gitmodules", "[submodule \"libs/sub\"]\n\tpath = libs/sub\n\turl = https://example.com/sub.git\n");
  RunOk("cd " + ShellQuote(dir.path()) +
        " && git init -q -b main && git add -A && git update-index --add --cacheinfo "
        "160000,ea51b9beaa01dc05b60ebecded46d33a3b909e8b,libs/sub && "
        "git -c user.name=t -c user.email=t@example.com commit -qm init");
}

// A Syft JSON report of the native schema the package evidence imports, naming one of the fixture's manifests.
std::string SyftReport() {
  return R"({"artifacts": [{"id": "a1", "name": "flask", "version": "3.0.0", "type": "python",)"
         R"( "foundBy": "python-installed-package-cataloger", "locations": [{"path": "/checkout/py/pyproject.toml",)"
         R"( "accessPath": "/checkout/py/pyproject.toml"}], "licenses": [], "language": "python", "cpes": [],)"
         R"( "purl": "pkg:pypi/flask@3.0.0", "metadataType": "python-package", "metadata": {"name": "flask"}}],)"
         R"( "artifactRelationships": [{"parent": "a1", "child": "f1", "type": "evident-by"}],)"
         R"( "files": [{"id": "f1", "location": {"path": "/checkout/py/pyproject.toml"}}],)"
         R"( "source": {"id": "d1563248892cd59af469f406eee907c76fa4f9041f5410d45b93aef903bc4216",)"
         R"( "name": "checkout", "version": "", "type": "directory", "metadata": {"path": "/checkout"}},)"
         R"( "distro": {}, "descriptor": {"name": "syft", "version": "1.18.1", "configuration": {}},)"
         R"( "schema": {"version": "16.1.10", "url": "https://raw.githubusercontent.com/anchore/syft/main/)"
         R"(schema/json/schema-16.1.10.json"}})";
}

// Whether the schema set must accept a profile report the program wrote. The one exception: a report of "1.10.0"
// must carry an assessment of "1.1.0" (with its structural summary); one whose assessment is still "1.0.0" is
// refused, as the version gates say.
bool AcceptableProfile(const std::string& text) {
  auto decoded = json::Decode(text);
  if (!decoded.ok()) return false;
  const json::Value& v = *decoded;
  const json::Value* a = v.Find("assessment");
  return a == nullptr || a->Find("version")->string_value() != "1.0.0" ||
         v.Find("schema_version")->string_value() != "1.10.0";
}

// The analyze profilers' runs over the profile fixture, in independent groups: the inventory sections, the
// profilers built on them (metrics, assessment, rules, packages, focus), and structure and all.
enum class ProfileGroup { kInventory, kBuiltOnIt, kStructureAndAll };

// Profile reports of the group's analyze profilers over the profile fixture, as a plain directory and from Git, and
// plans made from some of them.
void AddProfileDocuments(ProfileGroup group, std::vector<Doc>* docs) {
  const testsupport::TempDir dir("tovrik-schemas-profile-dir");
  const testsupport::TempDir repo("tovrik-schemas-profile-git");
  const testsupport::TempDir inputs("tovrik-schemas-profile-inputs");
  MakeProfileFixture(dir, false);
  MakeProfileFixture(repo, true);
  inputs.Write("rules.json", R"({"schema_version": "1.0.0", "rules": [{"id": "cs", "match": {"extensions": [".cs"]},)"
                             R"( "content": {"contains_utf8": "class"}}, {"id": "docker", "match": {"filenames":)"
                             R"( ["Dockerfile"]}}]})");
  inputs.Write("syft.json", SyftReport());
  const std::string rules = ShellQuote(inputs / "rules.json");
  const std::string syft = ShellQuote(inputs / "syft.json");
  const std::string worker = ShellQuote(tovrik::testing::StructureWorker());
  const std::vector<std::pair<std::string, std::string>> inventory = {
      {"discovery", "discovery"},       {"formats", "formats"},
      {"projects", "projects"},         {"graph", "graph"},
      {"declarations", "declarations"}, {"lockfiles", "lockfiles --npm-workspace-locks"},
      {"environments", "environments"}, {"registries", "registries"},
      {"availability", "availability"},
  };
  const std::vector<std::pair<std::string, std::string>> built_on_it = {
      {"metrics", "metrics --files"},
      {"assessment", "assessment"},
      {"rules", "rules --discovery --rules-file " + rules},
      {"packages", "packages --syft-report " + syft + " --syft-root /checkout"},
      {"focus", "focus --project src/Api/Api.csproj --related-project src/Core/Core.csproj --metrics --files"},
      {"focus-affected", "focus --affected-by src/Core/Core.csproj"},
  };
  const std::vector<std::pair<std::string, std::string>> structure_and_all = {
      {"structure", "structure --structural-worker " + worker + " --functions --hotspots --files"},
      {"structure-plain", "structure --structural-worker " + worker},
      {"all",
       "all --discovery --declarations --lockfiles --environments --availability --formats --projects --graph"
       " --registries --metrics --rules-file " +
           rules + " --syft-report " + syft + " --syft-root /checkout"},
      {"all-structure", "all --structure --structural-worker " + worker + " --functions --files --projects"},
  };
  const std::string bin = ShellQuote(tovrik::testing::TovrikBin());
  for (const auto& [label, args] : group == ProfileGroup::kInventory   ? inventory
                                   : group == ProfileGroup::kBuiltOnIt ? built_on_it
                                                                       : structure_and_all) {
    for (const auto& [mode, path] : {std::pair{"directory", dir.path()}, std::pair{"git", repo.path()}}) {
      docs->push_back({"profile", "profile-" + label + "-" + mode,
                       RunOk(bin + " analyze " + args + " --json --source " + mode + " " + ShellQuote(path))});
    }
  }
  // Plans of every module from some of those reports, saved as the caller would save them.
  const std::string every =
      " --module assessment,availability,declarations,discovery,environments,focus,formats,lockfiles,metrics,structure"
      " --project src/Api/Api.csproj --json";
  for (const char* label : {"profile-all-git", "profile-all-directory", "profile-focus-git", "profile-discovery-git"}) {
    auto it = std::find_if(docs->begin(), docs->end(), [&](const Doc& d) { return d.label == label; });
    if (it == docs->end()) continue;
    inputs.Write(std::string(label) + ".json", it->text);
    const std::string saved = ShellQuote(inputs / (std::string(label) + ".json"));
    docs->push_back({"planning", std::string("plan-") + label, RunOk(bin + " plan " + saved + every)});
    docs->push_back({"planning", std::string("plan-worker-") + label,
                     RunOk(bin + " plan " + saved + every + " --input structural-worker")});
  }
}

// The small repository of MakeFixture as a plain directory and committed, made once per process.
struct CommandFixture {
  testsupport::TempDir dir{"tovrik-schemas-fixture"};
  testsupport::TempDir repo{"tovrik-schemas-repo"};
  CommandFixture() {
    MakeFixture(dir);
    MakeFixture(repo);
    RunOk("cd " + ShellQuote(repo.path()) +
          " && git init -q -b main && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm init");
  }
};

const CommandFixture& Fixture() {
  static const CommandFixture fixture;
  return fixture;
}

// Documents the program writes apart from maps: the root command's languages, the analyze findings and the
// capability documents, with languages documents made by hand at their bounds.
std::vector<Doc> CommandDocuments() {
  std::vector<Doc> docs;
  const std::string bin = ShellQuote(tovrik::testing::TovrikBin());
  const std::string d = ShellQuote(Fixture().dir.path());
  docs.push_back({"languages", "languages", RunOk(bin + " --json " + d)});
  docs.push_back({"languages", "languages-breakdown", RunOk(bin + " --json --breakdown " + d)});
  docs.push_back(
      {"languages", "languages-git", RunOk(bin + " --json --breakdown " + ShellQuote(Fixture().repo.path()))});
  docs.push_back({"languages", "languages-nan", Testdata("languages_nan.json")});
  docs.push_back({"languages", "languages-bounds", Testdata("languages_bounds.json")});
  docs.push_back({"findings", "ecosystems", RunOk(bin + " analyze ecosystems --json " + d)});
  docs.push_back({"findings", "frameworks", RunOk(bin + " analyze frameworks --json " + d)});
  docs.push_back({"cli-capabilities", "cli-capabilities", RunOk(bin + " capabilities --cli --json")});
  docs.push_back({"guide", "guide", RunOk(bin + " capabilities --guide --json")});
  docs.push_back({"capabilities", "capabilities", RunOk(bin + " capabilities --json")});
  json::Writer descriptor;
  descriptor.Write(capabilities::Tovrik(capabilities::kProviderVersion));
  docs.push_back({"capabilities", "capabilities", *descriptor.Document()});
  return docs;
}

// The map documents: maps of the map command (as a directory, with its run statistics, and from Git) and their
// comparison, generated maps, and documents made by hand from their layout (run statistics at their bounds, forest
// documents, whose writer is not in this tree yet).
std::vector<Doc> MapDocuments() {
  std::vector<Doc> docs;
  const std::string bin = ShellQuote(tovrik::testing::TovrikBin());
  const std::string d = ShellQuote(Fixture().dir.path());
  const testsupport::TempDir stats("tovrik-schemas-stats");
  const std::string stats_path = stats.path() + "/stats.json";
  const std::string dir_map = RunOk(bin + " map --json --stats-json " + ShellQuote(stats_path) + " " + d);
  const std::string git_map = RunOk(bin + " map --json " + ShellQuote(Fixture().repo.path()));
  docs.push_back({"map", "map-directory", dir_map});
  docs.push_back({"map", "map-git", git_map});

  mapdoc::testing::MapShape shape;
  shape.nodes = 8;
  mapdoc::Document generated = mapdoc::testing::GenerateMap(11, shape);
  generated.coverage_ledger.at(0).binding = mapdoc::LedgerBinding::kCallerAsserted;
  docs.push_back({"map", "map-caller-asserted", *mapdoc::Marshal(generated)});
  mapdoc::Document other = mapdoc::testing::GenerateMap(12, shape);
  docs.push_back({"map", "map-generated", *mapdoc::Marshal(other)});

  auto compare = [&](const std::string& label, const std::string& base, const std::string& head) {
    auto b = mapdoc::UnmarshalStrict(base);
    auto h = mapdoc::UnmarshalStrict(head);
    ASSERT_TRUE(b.ok() && h.ok());
    auto report = mapdiff::Compare(base::Context(), *b, *h);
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

// Targeted changes of a real profile report that every validator must refuse: a section provider version, the
// declarations selection, the order of the lockfile semantics, an assessment of "1.1.0" without its structural
// summary, a top-level metrics skip that belongs only to focused metrics, and Git sources without their tree.
std::vector<Doc> ProfileCases(const Doc& doc) {
  const json::Value root = Decoded(doc.text);
  std::vector<Doc> out;
  auto add = [&](const std::string& what, auto&& change) {
    json::Value copy = root;
    if (!change(copy)) return;
    out.push_back({doc.schema, doc.label + "~case~" + what, Compact(copy) + "\n"});
  };
  auto member = [](json::Value& v, std::initializer_list<const char*> path) {
    json::Value* at = &v;
    for (const char* p : path) {
      if (at == nullptr || !at->is_object()) return static_cast<json::Value*>(nullptr);
      at = at->Find(p);
    }
    return at;
  };
  add("availability-provider-version", [&](json::Value& v) {
    json::Value* x = member(v, {"availability", "provider_version"});
    return x && (*x = json::Value::String("1.0.1"), true);
  });
  add("declarations-selection", [&](json::Value& v) {
    json::Value* x = member(v, {"declarations", "selection"});
    return x && (*x = json::Value::String("selected-regular-files"), true);
  });
  add("lockfiles-semantics-order", [&](json::Value& v) {
    json::Value* x = member(v, {"lockfiles", "semantics"});
    if (x == nullptr || x->size() < 2) return false;
    std::swap(x->items()[0], x->items()[1]);
    return true;
  });
  add("assessment-newer-without-structure", [&](json::Value& v) {
    json::Value* a = member(v, {"assessment"});
    json::Value* x = member(v, {"assessment", "version"});
    if (a == nullptr || x == nullptr) return false;
    *x = json::Value::String("1.1.0");
    auto& ms = a->members();
    ms.erase(std::remove_if(ms.begin(), ms.end(), [](const json::Value::Member& m) { return m.name == "structure"; }),
             ms.end());
    return true;
  });
  add("metrics-focus-scope-partial", [&](json::Value& v) {
    json::Value* x = member(v, {"metrics", "skipped"});
    if (x == nullptr) return false;
    x->items().push_back(Decoded(R"({"reason": "focus_scope_partial"})"));
    return true;
  });
  for (const char* section : {"discovery", "lockfiles", "environments", "registries", "availability", "projects"}) {
    add(std::string(section) + "-git-without-tree", [&](json::Value& v) {
      json::Value* s = member(v, {section});
      if (s == nullptr) return false;
      json::Value* holder = s->Find("source") && s->Find("source")->is_object() ? s->Find("source") : s;
      auto& ms = holder->members();
      const size_t before = ms.size();
      ms.erase(std::remove_if(ms.begin(), ms.end(), [](const json::Value::Member& m) { return m.name == "tree"; }),
               ms.end());
      return ms.size() != before;
    });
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

// Skips (or fails under CI) unless both oracles are there.
#define TOVRIK_REQUIRE_ORACLES()                                                                                  \
  TOVRIK_REQUIRE_TOOL("python3-jsonschema", "/usr/bin/python3 -c 'from jsonschema import Draft202012Validator'"); \
  TOVRIK_REQUIRE_TOOL("node", "node --version");                                                                  \
  ASSERT_TRUE(std::filesystem::exists(testsupport::NpmOracleDir() + "/node_modules/ajv/dist/2020.js"))            \
      << "the npm package ajv of tests/npm is not installed under " << testsupport::NpmOracleDir()                \
      << " (scripts/deps.sh --npm)"

// The exported schemas, the program's documents and their mutations against both oracles: every schema compiles in
// all three validators, all three give each document the same verdict, and each document the program wrote is
// valid. Each caller's set of documents is a corpus of its own, which must exercise both verdicts.
void ExpectOraclesAgree(const std::vector<Doc>& program) {
  const std::string npm = testsupport::NpmOracleDir();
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

  std::vector<Doc> corpus = program;
  for (const Doc& d : program) {
    // Profile reports are large and many: a few positions of each Git-mode report are enough to reach every
    // section schema, alongside the targeted cases below.
    if (d.schema == "profile" && d.label.ends_with("-directory")) continue;
    std::vector<Doc> m = Mutations(d, d.schema == "profile" ? 3 : 40);
    corpus.insert(corpus.end(), m.begin(), m.end());
  }
  for (const Doc& d : program) {
    if (d.label == "profile-all-git" || d.label == "profile-assessment-git") {
      std::vector<Doc> t = ProfileCases(d);
      corpus.insert(corpus.end(), t.begin(), t.end());
    }
  }
  std::string all_manifest, ajv_manifest;
  std::map<std::string, bool> our_verdicts;
  std::map<std::string, const Doc*> by_path;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const Doc& d = corpus[i];
    const std::string path = work / ("docs/" + std::to_string(i) + ".json");
    testsupport::WriteFile(path, d.text);
    by_path[path] = &d;
    const json::Value value = Decoded(d.text);
    base::Error verdict = ours.at(d.schema).Validate(value);
    our_verdicts[path] = verdict.ok();
    if (d.schema == "profile") {
      EXPECT_EQ(ValidateProfile(value).ok(), our_verdicts[path]) << d.label;
    }
    if (i < program.size()) {  // the documents the program wrote, first in the corpus
      if (d.schema == "profile" && !AcceptableProfile(d.text)) {
        EXPECT_FALSE(verdict.ok()) << d.label;
      } else {
        EXPECT_TRUE(verdict.ok()) << d.label << ": " << verdict.message() << "\n" << d.text;
      }
    }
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
    if (d.label.find("~case~") != std::string::npos) {
      EXPECT_FALSE(verdict) << d.label;
    }
    ASSERT_TRUE(python.count(path)) << d.label;
    EXPECT_EQ(verdict, python.at(path)) << d.label << " (ours vs python jsonschema)\n" << d.text;
    python_agree += verdict == python.at(path);
    if (d.python_only) continue;
    ++ajv_total;
    ASSERT_TRUE(ajv.count(path)) << d.label;
    EXPECT_EQ(verdict, ajv.at(path)) << d.label << " (ours vs ajv)\n" << d.text;
    ajv_agree += verdict == ajv.at(path);
  }
  std::printf(
      "schema oracles: %zu documents (%zu written by the program or by hand), %zu valid, %zu invalid; "
      "python jsonschema agrees on %zu/%zu, ajv on %zu/%zu\n",
      corpus.size(), program.size(), valid, corpus.size() - valid, python_agree, corpus.size(), ajv_agree, ajv_total);
  // The corpus must exercise both verdicts.
  EXPECT_GT(valid, corpus.size() / 10);
  EXPECT_GT(corpus.size() - valid, corpus.size() / 3);
}

TEST(SchemaOracles, CommandDocumentsAgreeWithJsonschemaAndAjv) {
  TOVRIK_REQUIRE_ORACLES();
  ExpectOraclesAgree(CommandDocuments());
}

TEST(SchemaOracles, MapDocumentsAgreeWithJsonschemaAndAjv) {
  TOVRIK_REQUIRE_ORACLES();
  ExpectOraclesAgree(MapDocuments());
}

TEST(SchemaOracles, ProfileReportsOfTheInventorySectionsAgreeWithJsonschemaAndAjv) {
  TOVRIK_REQUIRE_ORACLES();
  std::vector<Doc> docs;
  AddProfileDocuments(ProfileGroup::kInventory, &docs);
  ExpectOraclesAgree(docs);
}

TEST(SchemaOracles, ProfileReportsOfTheProfilersBuiltOnThemAgreeWithJsonschemaAndAjv) {
  TOVRIK_REQUIRE_ORACLES();
  std::vector<Doc> docs;
  AddProfileDocuments(ProfileGroup::kBuiltOnIt, &docs);
  ExpectOraclesAgree(docs);
}

TEST(SchemaOracles, ProfileReportsOfStructureAndAllAgreeWithJsonschemaAndAjv) {
  TOVRIK_REQUIRE_ORACLES();
  std::vector<Doc> docs;
  AddProfileDocuments(ProfileGroup::kStructureAndAll, &docs);
  ExpectOraclesAgree(docs);
}

}  // namespace
}  // namespace tovrik::schemas
