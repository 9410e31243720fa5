// The go.mod / go.work parser: in-process figures for a workspace of 500 modules and a module with 500
// requirements, and a dump mode that prints a parsed file as the go command's `edit -json` shape, for
// bench/gomod.sh (timing against `go work edit -json`) and bench/gomod_oracle.sh (the differential corpus).
//   bench_gomod [benchmark flags]
//   bench_gomod --write-work=FILE | --write-mod=FILE     writes the generated input
//   bench_gomod --dump-mod=FILE | --dump-work=FILE       prints the parse as JSON; exit 1 on a refused file
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "gomod/modfile.h"
#include "json/value.h"
#include "json/writer.h"

namespace {

using tovrik::json::Value;

// The text is the same on every call, so the file written by --write-work holds exactly what
// BM_ParseWork500 parses. Entry 8 reads "./services/module-8 // team 1", which gives the parser a
// trailing comment on every use line.
std::string WorkText() {
  std::string t = "go 1.19\n\nuse (\n";
  for (int i = 0; i < 500; i++)
    t += "\t./services/module-" + std::to_string(i) + " // team " + std::to_string(i % 7) + "\n";
  t += ")\n\nreplace (\n";
  for (int i = 0; i < 50; i++) {
    // A versioned module on the left and a local directory on the right, which has no version;
    // this is the form whose New object has no Version key in the dump.
    t += "\texample.com/dep" + std::to_string(i) + " v1." + std::to_string(i) + ".0 => ./third_party/dep" +
         std::to_string(i) + "\n";
  }
  return t + ")\n";
}

std::string ModText() {
  std::string t = "module example.com/big\n\ngo 1.19\n\nrequire (\n";
  for (int i = 0; i < 500; i++) {
    // Every third requirement is marked indirect, 167 of the 500. Number 42 becomes
    // github.com/org2/repo42 v1.42.3 // indirect. The conditional needs its parentheses, because +
    // binds tighter than ?:.
    t += "\tgithub.com/org" + std::to_string(i % 40) + "/repo" + std::to_string(i) + " v1." + std::to_string(i) + ".3" +
         (i % 3 == 0 ? " // indirect" : "") + "\n";
  }
  // One exclude and one retract interval, so those directives are parsed too.
  return t + ")\n\nexclude example.com/old v1.0.0\nretract [v0.1.0, v0.2.0]\n";
}

Value Str(const std::string& s) { return Value::String(s); }

// An empty version leaves the key out instead of writing an empty string. The module directive and
// replacements by a local path rely on this.
Value ModuleVersion(const std::string& path, const std::string& version) {
  Value o = Value::Object();
  o.Set("Path", Str(path));
  if (!version.empty()) o.Set("Version", Str(version));
  return o;
}

// Shared by both dumps, so replacements have the same shape for go.mod and go.work. The order of
// the list is kept, and an empty list gives an empty array.
Value Replaces(const std::vector<tovrik::gomod::Replace>& list) {
  Value a = Value::Array();
  for (const auto& r : list) {
    Value o = Value::Object();
    o.Set("Old", ModuleVersion(r.old_path, r.old_version));
    o.Set("New", ModuleVersion(r.new_path, r.new_version));
    a.Append(std::move(o));
  }
  return a;
}

Value DumpMod(const tovrik::gomod::ModFile& m) {
  Value doc = Value::Object();
  // Module is always written, with an empty Path when the file declares none, whereas Go and
  // Toolchain below appear only when they are set.
  doc.Set("Module", ModuleVersion(m.module.value_or(""), ""));
  if (m.go) doc.Set("Go", Str(*m.go));
  if (m.toolchain) doc.Set("Toolchain", Str(*m.toolchain));
  Value req = Value::Array();
  for (const auto& r : m.require) {
    Value o = ModuleVersion(r.path, r.version);
    // Written only when true; a direct requirement has no Indirect key at all.
    if (r.indirect) o.Set("Indirect", Value::Bool(true));
    req.Append(std::move(o));
  }
  doc.Set("Require", std::move(req));
  Value exc = Value::Array();
  for (const auto& e : m.exclude) exc.Append(ModuleVersion(e.path, e.version));
  doc.Set("Exclude", std::move(exc));
  doc.Set("Replace", Replaces(m.replace));
  Value ret = Value::Array();
  // Each retraction is written as an interval: the generated module's line gives Low v0.1.0 and
  // High v0.2.0.
  for (const auto& r : m.retract) {
    Value o = Value::Object();
    o.Set("Low", Str(r.low));
    o.Set("High", Str(r.high));
    ret.Append(std::move(o));
  }
  doc.Set("Retract", std::move(ret));
  return doc;
}

Value DumpWork(const tovrik::gomod::WorkFile& w) {
  Value doc = Value::Object();
  if (w.go) doc.Set("Go", Str(*w.go));
  if (w.toolchain) doc.Set("Toolchain", Str(*w.toolchain));
  Value use = Value::Array();
  // The parser holds each use as a bare path, so it is wrapped in an object here to get the
  // DiskPath key.
  for (const auto& u : w.use) {
    Value o = Value::Object();
    o.Set("DiskPath", Str(u));
    use.Append(std::move(o));
  }
  doc.Set("Use", std::move(use));
  doc.Set("Replace", Replaces(w.replace));
  return doc;
}

// The text is built once outside the loop and handed over from memory, so neither generating it
// nor file access is timed. The result is not checked for an error, only kept from being optimised
// away.
void BM_ParseWork500(benchmark::State& state) {
  const std::string text = WorkText();
  for (auto _ : state) {
    auto w = tovrik::gomod::ParseWork("go.work", text);
    benchmark::DoNotOptimize(w);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseWork500);

void BM_ParseMod500(benchmark::State& state) {
  const std::string text = ModText();
  for (auto _ : state) {
    auto m = tovrik::gomod::ParseMod("go.mod", text);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseMod500);

// Binary mode keeps line endings as they are in the file. A file that cannot be opened yields an
// empty string, with no error reported here.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  // The first write or dump flag found is carried out and ends the program, so later arguments are
  // ignored. Arguments that match none are left in argv for Google Benchmark.
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
    // Cuts the flag off by its length, so "--dump-mod=a/go.mod" gives "a/go.mod". It must be
    // called only with the flag that arg was just found to start with.
    auto value = [&](std::string_view flag) { return std::string(arg.substr(flag.size())); };
    if (arg.starts_with("--write-work=")) {
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before main returns.
      std::ofstream(value("--write-work="), std::ios::binary) << WorkText();
      return 0;
    }
    if (arg.starts_with("--write-mod=")) {
      std::ofstream(value("--write-mod="), std::ios::binary) << ModText();
      return 0;
    }
    bool mod = arg.starts_with("--dump-mod=");
    if (mod || arg.starts_with("--dump-work=")) {
      std::string file = mod ? value("--dump-mod=") : value("--dump-work=");
      std::string text = Slurp(file);
      Value doc;
      if (mod) {
        auto m = tovrik::gomod::ParseMod(file, text);
        // The comma operator prints the message first and then makes 1 the exit code. Nothing has
        // gone to standard output by then, so a refused file leaves no partial JSON.
        if (!m.ok()) return std::cerr << m.error().message() << "\n", 1;
        doc = DumpMod(*m);
      } else {
        auto w = tovrik::gomod::ParseWork(file, text);
        if (!w.ok()) return std::cerr << w.error().message() << "\n", 1;
        doc = DumpWork(*w);
      }
      std::cout << tovrik::json::Marshal(doc) << "\n";
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
