// Differential tests: our decoder against two peers over a corpus of real-world files (Compose, Kubernetes as
// kubectl and kustomize print it, Helm, GitHub Actions, GitLab CI, OpenAPI, Swagger, CloudFormation, SAM,
// Serverless, Skaffold, and a file of YAML's own syntax forms):
//   PyYAML's libyaml C loader (Debian's python3-yaml), compared with map entries sorted, since it orders merged
//   keys differently (decode.h);
//   the npm yaml package in its YAML 1.1 mode (installed under the build directory by scripts/deps.sh, from
//   tests/npm), compared in document order.
// Then the known differences that decode.h lists are shown to be real: each case gives our result and each peer's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/test_source.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"
#include "yaml/decode.h"
#include "yaml/test_canonical.h"

namespace tovrik::yaml {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Runs a shell command; its standard output, and its exit status in *status.
std::string Run(const std::string& command, int* status) {
  testsupport::CommandResult r = testsupport::RunCommand(command);
  *status = r.status;
  return std::move(r.out);
}

// Splits a peer's output ("== FILE" headers, then lines) into FILE -> lines.
std::map<std::string, std::vector<std::string>> Blocks(const std::string& out) {
  std::map<std::string, std::vector<std::string>> blocks;
  std::vector<std::string>* cur = nullptr;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      cur = &blocks[line.substr(3)];
    } else if (cur != nullptr) {
      cur->push_back(line);
    }
  }
  return blocks;
}

// Our lines for a whole stream: one per document, "error" where decoding stops.
std::vector<std::string> Ours(const std::string& text, bool sorted) {
  Options o;
  o.top = Options::Top::kAny;
  o.max_documents = 10000;
  std::vector<std::string> lines;
  Stream s(text, o);
  for (;;) {
    auto d = s.Next();
    if (!d.ok()) {
      lines.push_back("error");
      break;
    }
    if (!d->has_value()) break;
    lines.push_back(testing::Canonical(**d, sorted));
  }
  return lines;
}

std::string OracleDir() { return tovrik::testing::SourceDir() + "/src/yaml/testdata/oracle"; }

// Both peers' lines for the given files; fails the test when a peer cannot run.
struct Peers {
  std::map<std::string, std::vector<std::string>> pyyaml, npm;
};

Peers RunPeers(const std::vector<std::string>& files) {
  Peers peers;
  std::string args;
  for (const std::string& f : files) args += " " + ShellQuote(f);
  int status = 0;
  std::string py = Run("/usr/bin/python3 " + ShellQuote(OracleDir() + "/pyyaml_canonical.py") + args, &status);
  EXPECT_EQ(status, 0) << "PyYAML with its C loader is needed (Debian package python3-yaml; scripts/deps.sh)";
  peers.pyyaml = Blocks(py);

  const std::string dir = testsupport::NpmOracleDir();
  EXPECT_TRUE(fs::exists(dir + "/node_modules/yaml/package.json"))
      << "the npm package yaml of tests/npm is not installed under " << dir << " (scripts/deps.sh installs it)";
  std::string js = Run("node " + ShellQuote(OracleDir() + "/npm_canonical.js") + " " + ShellQuote(dir) + args, &status);
  EXPECT_EQ(status, 0) << "node and the npm yaml package are needed";
  peers.npm = Blocks(js);
  return peers;
}

TEST(YamlDifferential, CorpusAgreesWithPyYAMLAndNpmYaml) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(tovrik::testing::SourceDir() + "/src/yaml/testdata/corpus")) {
    files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 15u);
  Peers peers = RunPeers(files);
  size_t documents = 0;
  for (const std::string& f : files) {
    std::string text = Slurp(f);
    std::vector<std::string> sorted = Ours(text, true);
    std::vector<std::string> ordered = Ours(text, false);
    documents += ordered.size();
    EXPECT_EQ(std::count(ordered.begin(), ordered.end(), "error"), 0) << f;
    ASSERT_TRUE(peers.pyyaml.count(f)) << f;
    ASSERT_TRUE(peers.npm.count(f)) << f;
    EXPECT_EQ(sorted, peers.pyyaml[f]) << f << " against PyYAML";
    EXPECT_EQ(ordered, peers.npm[f]) << f << " against npm yaml";
  }
  EXPECT_GE(documents, 30u);
}

TEST(YamlDifferential, TheKnownDifferencesAreReal) {
  struct Case {
    const char* text;
    std::vector<std::string> ours, pyyaml, npm;  // ours in document order; PyYAML's maps sorted
  } cases[] = {
      // An exponent makes a double here; PyYAML wants a point and a signed exponent.
      {"a: 1e3\n", {"{\"a\":d:408f400000000000}"}, {"{\"a\":\"1e3\"}"}, {"{\"a\":d:408f400000000000}"}},
      {"a: 1.5E3\n", {"{\"a\":d:4097700000000000}"}, {"{\"a\":\"1.5E3\"}"}, {"{\"a\":d:4097700000000000}"}},
      {"a: -.5\n", {"{\"a\":d:bfe0000000000000}"}, {"{\"a\":\"-.5\"}"}, {"{\"a\":d:bfe0000000000000}"}},
      // y and n are text here and in PyYAML, booleans in npm yaml; 09 is text here and in PyYAML.
      {"a: y\nb: n\n", {"{\"a\":\"y\",\"b\":\"n\"}"}, {"{\"a\":\"y\",\"b\":\"n\"}"}, {"{\"a\":true,\"b\":false}"}},
      {"a: 09\n", {"{\"a\":\"09\"}"}, {"{\"a\":\"09\"}"}, {"{\"a\":i:9}"}},
      // A %YAML 1.2 directive switches npm yaml to the 1.2 rules.
      {"%YAML 1.2\n---\na: yes\n", {"{\"a\":true}"}, {"{\"a\":true}"}, {"{\"a\":\"yes\"}"}},
      {"a: !!float \"1\"\n", {"{\"a\":d:3ff0000000000000}"}, {"{\"a\":d:3ff0000000000000}"}, {"{\"a\":\"1\"}"}},
      // An anchor named twice.
      {"a: &x 1\nb: &x 2\nc: *x\n",
       {"{\"a\":i:1,\"b\":i:2,\"c\":i:2}"},
       {"error"},
       {"{\"a\":i:1,\"b\":i:2,\"c\":i:2}"}},
      // Python's equality makes 1, 1.0 and true one key.
      {"{1: a, 1.0: b, true: c}\n",
       {"{i:1:\"a\",d:3ff0000000000000:\"b\",true:\"c\"}"},
       {"{i:1:\"c\"}"},
       {"{i:1:\"a\",d:3ff0000000000000:\"b\",true:\"c\"}"}},
      // Of two << entries, the earlier wins here and in npm yaml, the later in PyYAML.
      {"b: &b {x: 1}\no: &o {x: 2}\nm: {<<: *b, <<: *o}\n",
       {"{\"b\":{\"x\":i:1},\"o\":{\"x\":i:2},\"m\":{\"x\":i:1}}"},
       {"{\"b\":{\"x\":i:1},\"m\":{\"x\":i:2},\"o\":{\"x\":i:2}}"},
       {"{\"b\":{\"x\":i:1},\"o\":{\"x\":i:2},\"m\":{\"x\":i:1}}"}},
      // Complex keys: refused here and in PyYAML, taken by npm yaml.
      {"? [a, b]\n: 1\n", {"error"}, {"error"}, {"{[\"a\",\"b\"]:i:1}"}},
  };
  fs::path dir = fs::temp_directory_path() / ("yaml_differences_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> files;
  for (size_t i = 0; i < std::size(cases); ++i) {
    files.push_back((dir / ("case" + std::to_string(i) + ".yaml")).string());
    std::ofstream(files.back(), std::ios::binary) << cases[i].text;
  }
  Peers peers = RunPeers(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Ours(c.text, false), c.ours) << c.text;
    EXPECT_EQ(peers.pyyaml[files[i]], c.pyyaml) << c.text << " in PyYAML";
    EXPECT_EQ(peers.npm[files[i]], c.npm) << c.text << " in npm yaml";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tovrik::yaml
