// Differential tests against the go command: `go mod edit -json` and `go work edit -json` read the same fixtures
// (made here, at test time) and must accept and refuse the same texts and yield the same structure.
//
// The packaged go command is older than some of the grammar (toolchain, godebug, tool and ignore directives,
// "1.21.3"-style go versions, raw strings as values, Windows directory replacements): those forms are tested in
// modfile_test.cpp and left out here.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gomod/modfile.h"
#include "json/value.h"
#include "testsupport/test_tools.h"

namespace tovrik::gomod {
namespace {

// Gives each test its own temporary directory for the fixtures, go's output and go's caches, so
// two tests never read each other's numbered files.
class GoOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    TOVRIK_REQUIRE_TOOL("go", "command -v go");
    std::string tmpl = ::testing::TempDir() + "/gomod_oracle_XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable data(). On failure the assertion
    // leaves SetUp here, with dir_ still empty.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp failed, and an empty dir_ then means there is no
    // directory to remove.
    if (!dir_.empty()) (void)std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Runs `go <kind> edit -json` on every text at once (kind "mod" or "work"), a few processes in parallel; an
  // entry is null where go refused the text.
  std::vector<std::optional<json::Value>> RunAll(const std::string& kind, const std::vector<std::string>& texts) {
    // Each text goes to a file named by its index. The temporary stream closes at the end of the
    // statement, so the file is complete before go reads it, and binary mode keeps "\r\n" and
    // control bytes as written.
    for (size_t i = 0; i < texts.size(); i++) {
      std::ofstream(dir_ + "/" + std::to_string(i) + "." + kind, std::ios::binary) << texts[i];
    }
    // The environment keeps go off the network, on its installed toolchain, and inside dir_ for
    // its home and caches. For "3.mod" the inner shell writes "3.mod.json" and "3.mod.rc". Its
    // last command is echo, so it exits with 0 even when go refuses the text, and a refusal is
    // seen only in the .rc file.
    std::string cmd = "cd '" + dir_ +
                      "' && export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= GO111MODULE=on HOME='" + dir_ +
                      "' GOPATH='" + dir_ + "/gopath' GOCACHE='" + dir_ + "/cache' && ls *." + kind +
                      " | xargs -P 4 -I{} sh -c 'go " + kind + " edit -json {} > {}.json 2>/dev/null; echo $? > {}.rc'";
    // The pipeline's status is that of xargs, so a nonzero value here means the run itself broke,
    // not that go refused a fixture.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::optional<json::Value>> out;
    // Results are read back by index, because ls sorts "10.mod" before "2.mod" and the parallel
    // processes finish in any order. out[i] thus belongs to texts[i].
    for (size_t i = 0; i < texts.size(); i++) {
      std::string base = dir_ + "/" + std::to_string(i) + "." + kind;
      std::string rc = Slurp(base + ".rc");
      // echo ends the number with a newline, so success is exactly "0\n". A missing .rc file reads
      // as an empty string and counts as a refusal.
      if (rc != "0\n") {
        out.emplace_back();
        continue;
      }
      base::Result<json::Value> v = json::Decode(Slurp(base + ".json"));
      EXPECT_TRUE(v.ok()) << texts[i];
      // Output that does not decode has failed the check above, but still adds a non-null entry so
      // that out keeps one entry per text.
      out.emplace_back(v.ok() ? *v : json::Value());
    }
    return out;
  }

  // A file that cannot be opened yields an empty string, not an error.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Set only after mkdtemp succeeded. It has no trailing slash, so users add their own.
  std::string dir_;
};

// A missing key and a non-string both become "", which matches the value_or("") used for our own
// optional fields.
std::string Str(const json::Value& obj, const char* key) {
  const json::Value* v = obj.Find(key);
  return v != nullptr && v->is_string() ? v->string_value() : "";
}

// A missing key or a null in place of the array gives an empty list, so callers can loop without a
// check.
std::vector<json::Value> Items(const json::Value& obj, const char* key) {
  const json::Value* v = obj.Find(key);
  return v != nullptr && v->is_array() ? v->items() : std::vector<json::Value>{};
}

// Must print exactly what DescribeGoReplaces prints. An absent version leaves a bare "@": "a =>
// ./a" becomes "replace a@ => ./a@".
std::string DescribeReplaces(const std::vector<Replace>& list) {
  std::string out;
  for (const Replace& r : list) {
    out += "replace " + r.old_path + "@" + r.old_version + " => " + r.new_path + "@" + r.new_version + "\n";
  }
  return out;
}

std::string DescribeGoReplaces(const json::Value& doc) {
  std::string out;
  for (const json::Value& r : Items(doc, "Replace")) {
    // go writes both objects for every replacement, so the pointers are used without a null check.
    const json::Value* o = r.Find("Old");
    const json::Value* n = r.Find("New");
    out += "replace " + Str(*o, "Path") + "@" + Str(*o, "Version") + " => " + Str(*n, "Path") + "@" +
           Str(*n, "Version") + "\n";
  }
  return out;
}

// Groups the directives by kind, so the comparison covers the order within one kind but not the
// order between kinds. DescribeGoMod must use the same groups and spelling, or equal files would
// differ.
std::string Describe(const ModFile& m) {
  std::string out = "module " + m.module.value_or("") + "\ngo " + m.go.value_or("") + "\n";
  for (const Require& r : m.require)
    out += "require " + r.path + " " + r.version + (r.indirect ? " indirect" : "") + "\n";
  for (const Exclude& e : m.exclude) out += "exclude " + e.path + " " + e.version + "\n";
  out += DescribeReplaces(m.replace);
  for (const Retract& r : m.retract) out += "retract " + r.low + " " + r.high + "\n";
  return out;
}

std::string DescribeGoMod(const json::Value& doc) {
  const json::Value* module = doc.Find("Module");
  std::string out = "module " + (module != nullptr ? Str(*module, "Path") : "") + "\ngo " + Str(doc, "Go") + "\n";
  for (const json::Value& r : Items(doc, "Require")) {
    // go leaves Indirect out when it is false, so a missing key means a direct requirement.
    const json::Value* ind = r.Find("Indirect");
    out += "require " + Str(r, "Path") + " " + Str(r, "Version") +
           (ind != nullptr && ind->bool_value() ? " indirect" : "") + "\n";
  }
  for (const json::Value& e : Items(doc, "Exclude"))
    out += "exclude " + Str(e, "Path") + " " + Str(e, "Version") + "\n";
  out += DescribeGoReplaces(doc);
  // go reports a single retracted version as an interval with equal ends, so "retract v3.0.0"
  // prints the version twice, and our low and high must both be set to match.
  for (const json::Value& r : Items(doc, "Retract")) out += "retract " + Str(r, "Low") + " " + Str(r, "High") + "\n";
  return out;
}

std::string Describe(const WorkFile& w) {
  std::string out = "go " + w.go.value_or("") + "\n";
  for (const std::string& u : w.use) out += "use " + u + "\n";
  return out + DescribeReplaces(w.replace);
}

// Compares only the directory of each use entry, as our WorkFile side lists plain strings.
std::string DescribeGoWork(const json::Value& doc) {
  std::string out = "go " + Str(doc, "Go") + "\n";
  for (const json::Value& u : Items(doc, "Use")) out += "use " + Str(u, "DiskPath") + "\n";
  return out + DescribeGoReplaces(doc);
}

TEST_F(GoOracle, GoModFixtures) {
  const std::vector<std::string> fixtures = {
      "module example.com/m\n",
      "module \"example.com/m\" // c\n\ngo 1.19\n",
      "module (\n\texample.com/m\n)\n",
      "module x\r\ngo 1.18\r\nrequire a v1.0.0\r\n",
      "module x\nrequire (\n\ta v1.0.0 // indirect\n\tb v1.2 //indirect; pinned\n\tc v1.0.0 // indirect;x\n"
      "\td v1.0.0 // indirect // more\n\t// indirect\n\te v1.0.0\n\tf v1.0.0//indirect\n)\n",
      "module x\nrequire (\n\ta v1\n\tb v1.0.0-rc.1+build.5\n\tc v2.0.0+incompatible\n\td/v2 v2.3.4\n"
      "\tgopkg.in/yaml.v3 v3.0.1\n\tgopkg.in/check.v1 v0.0.0-20161208181325-20d25e280405\n"
      "\te v0.0.0-20200101000000-abcdefabcdef\n\tf/v2 v2.0.0+incompatible\n)\n",
      "module x\nrequire \"a b\" \"v1.0.0\"\nrequire \"\\x61\\u00e9\\101\" v1.0.0\nrequire é v1.0.0\n",
      "module x\nrequire a=>b v1.0.0\nrequire a%b!c v1.0.0\nrequire -a v1.0.0\nrequire a/ v1.0.0\n",
      "module x\nrequire (\n)\nrequire ( )\nexclude (\n\ta v1.0.0\n)\nexclude b v1.1\n",
      "module x\nreplace (\n\ta => ./a\n\tb v1.0.0 => ../b\n\tc => c2 v1.1\n\td v1.0.0 => /abs/d\n"
      "\tg => \"./g h\"\n\th => c3/v2 v1.0.0\n)\n",
      "module x\nretract v1.0\nretract [v1.1.0, v1.2.0]\nretract (\n\t[ v2.0.0 , v2.1.0 ] // broken\n\tv3.0.0\n)\n"
      "retract [v1.9.0,v1.8.0]\nretract \"v1.5.0\"\nretract v1.6.0+meta\n",
      // Retracted versions are kept as written and not checked.
      "module x\nretract [v1.0.0, latest]\nretract foo\n",
      "go 1.19\nrequire a v1.0.0\n",
      "",
      // Refused by both (the whole table of refusals is in bench/gomod_oracle.sh).
      "module x\nfoo bar\n",
      "module x\nmodule y\n",
      "module x\ngo 1\n",
      "module x\nrequire a v1.0.0 extra\n",
      "module x\nrequire a(b v1.0.0\n",
      "module x\nrequire a v01.0.0\n",
      "module x\nrequire a v2.0.0\n",
      "module x\nrequire a/v1 v1.0.0\n",
      "module x\nrequire a'b v1.0.0\n",
      "module x\n/* old */\n",
      "module x\nrequire a v1.0.0\x01\n",
      "module x\nrequire (\n\ta v1.0.0\n",
      "module x\nreplace a => b\n",
      "module x\nreplace a => ./b v1.0.0\n",
      "module x\nreplace a/v1 => ./b\n",
      "module x\nretract [v1.0.0, v1.1.0\n",
  };
  std::vector<std::optional<json::Value>> docs = RunAll("mod", fixtures);
  int accepted = 0;
  for (size_t i = 0; i < fixtures.size(); i++) {
    const std::string& text = fixtures[i];
    base::Result<ModFile> ours = ParseMod("go.mod", text);
    // Must be an ASSERT: after a disagreement one of the two results is absent, and the comparison
    // below would dereference it.
    ASSERT_EQ(ours.ok(), docs[i].has_value()) << text << "\n" << (ours.ok() ? "" : ours.error().message());
    if (!docs[i]) continue;
    accepted++;
    EXPECT_EQ(Describe(*ours), DescribeGoMod(*docs[i])) << text;
  }
  // Agreement would also hold if both sides refused everything. This floor makes sure that
  // structures really get compared; 14 fixtures stand before the group marked as refused.
  EXPECT_GE(accepted, 12);
}

TEST_F(GoOracle, GoWorkFixtures) {
  // The first text puts relative, bare, quoted, absolute and dot directories into one use block,
  // followed by a replacement by directory and one by module version.
  const std::vector<std::string> fixtures = {
      "go 1.18\nuse ./a\nuse (\n\t../b\n\tc // bare\n\t\"d e\"\n\t/abs\n\t.\n)\nreplace a v1.0.0 => ./x\n"
      "replace b => c v1.2\n",
      "module x\n",
      "require a v1.0.0\n",
      "use a b\n",
      "go 1.18\ngo 1.19\n",
      "replace a => b\n",
      "use (\n\t./a\n",
  };
  std::vector<std::optional<json::Value>> docs = RunAll("work", fixtures);
  for (size_t i = 0; i < fixtures.size(); i++) {
    const std::string& text = fixtures[i];
    base::Result<WorkFile> ours = ParseWork("go.work", text);
    ASSERT_EQ(ours.ok(), docs[i].has_value()) << text << "\n" << (ours.ok() ? "" : ours.error().message());
    if (docs[i]) {
      EXPECT_EQ(Describe(*ours), DescribeGoWork(*docs[i])) << text;
    }
  }
}

}  // namespace
}  // namespace tovrik::gomod
