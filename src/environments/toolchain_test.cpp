#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "environments/internal.h"
#include "environments/test_util.h"

namespace tovrik::environments::internal {
namespace {

using testing::MemoryInput;

struct Expect {
  std::string path, content;
  std::vector<std::string> values;
  std::string state, code;
};

TEST(ToolchainGrammars, Cases) {
  const std::string seventeen = [] {
    std::string s;
    for (int i = 0; i < 17; ++i) s += "3." + std::to_string(i) + "\n";
    return s;
  }();
  const std::vector<Expect> cases = {
      {".python-version", "3.12.1\n", {"3.12.1"}, "declared", ""},
      {".python-version", "3.12.1\r\n# c\n\n  pypy3.10-7.3.15  \n", {"3.12.1", "pypy3.10-7.3.15"}, "declared", ""},
      {".python-version", "", {}, "unresolved", "invalid-toolchain-text"},
      {".python-version", "# only\n\n", {}, "unresolved", "invalid-toolchain-text"},
      {".python-version", seventeen, {}, "unsupported", "unsupported-toolchain-value"},
      {".python-version", "3.12 3.11\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".python-version", "../x\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".python-version", std::string("3.12\0\n", 6), {}, "unresolved", "invalid-toolchain-text"},
      {".node-version", " 18.17.1 \n", {"18.17.1"}, "declared", ""},
      {".node-version", "18\n20\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".node-version", "$NODE\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".nvmrc", "lts/* # the long-term line\n", {"lts/*"}, "declared", ""},
      {".nvmrc", "node\nengine-strict=true\n", {"node"}, "declared", ""},
      {".nvmrc", "=20\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".nvmrc", "   \n# c\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".nvmrc", "", {}, "unresolved", "invalid-toolchain-text"},
      {".nvmrc", "18\n20\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".nvmrc", "v20.1.0\n", {"v20.1.0"}, "declared", ""},
      {".nvmrc", "n\xC3\xA9\n", {}, "unsupported", "unsupported-toolchain-value"},
      {".nvmrc", "\xff\n", {}, "unresolved", "invalid-toolchain-text"},
      {"rust-toolchain", "stable\n", {"stable"}, "declared", ""},
      {"rust-toolchain", "[toolchain]\nchannel = \"nightly-2024-01-01\"\n", {"nightly-2024-01-01"}, "declared", ""},
      {"rust-toolchain", "channel=\"beta\"\n", {}, "unsupported", "unsupported-toolchain-toml"},
      {"rust-toolchain.toml",
       "[toolchain]\nchannel = \"1.75.0\"\ncomponents = [\"rustfmt\", \"clippy\"]\n"
       "targets = [\n  \"wasm32-unknown-unknown\",\n]\nprofile = \"minimal\"\n",
       {"1.75.0"},
       "declared",
       ""},
      {"rust-toolchain.toml",
       "[toolchain]\nchannel = \"stable\"\npath = \"/opt/rust\"\n",
       {},
       "unresolved",
       "invalid-toolchain-toml"},
      {"rust-toolchain.toml", "[toolchain]\npath = \"/opt/rust\"\n", {}, "unresolved", "unresolved-toolchain-path"},
      {"rust-toolchain.toml", "[toolchain]\npath = 1\n", {}, "unresolved", "invalid-toolchain-toml"},
      {"rust-toolchain.toml",
       "[toolchain]\nchannel = \"stable\"\nprofile = \"weird\"\n",
       {"stable"},
       "declared",
       "unsupported-toolchain-toml"},
      {"rust-toolchain.toml",
       "[toolchain]\nchannel = \"stable\"\ncomponents = [\"a b\"]\n",
       {"stable"},
       "declared",
       "unsupported-toolchain-toml"},
      {"rust-toolchain.toml",
       "[toolchain]\nchannel = \"stable\"\nfoo = 1\n",
       {},
       "unsupported",
       "unsupported-toolchain-toml"},
      {"rust-toolchain.toml",
       "[toolchain]\nchannel = \"stable\"\n[other]\n",
       {},
       "unsupported",
       "unsupported-toolchain-toml"},
      {"rust-toolchain.toml", "[toolchain]\n", {}, "unresolved", "invalid-toolchain-toml"},
      {"rust-toolchain.toml", "# nothing\n\n", {}, "unresolved", "invalid-toolchain-toml"},
      {"rust-toolchain.toml", "toolchain = 1\n", {}, "unresolved", "invalid-toolchain-toml"},
      {"rust-toolchain.toml", "[toolchain]\nchannel = 5\n", {}, "unresolved", "invalid-toolchain-channel"},
      {"rust-toolchain.toml", "[toolchain]\nchannel = \"stable;rm\"\n", {}, "unresolved", "invalid-toolchain-channel"},
      {"rust-toolchain.toml", "[toolchain\nchannel = \"stable\"\n", {}, "unresolved", "invalid-toolchain-toml"},
      {"rust-toolchain.toml", "toolchain.channel = \"nightly\"\n", {"nightly"}, "declared", ""},
      {"rust-toolchain.toml",
       "x = " + std::string(65, '[') + std::string(65, ']') + "\n",
       {},
       "unresolved",
       "invalid-toolchain-toml"},
      {"Cargo.toml", "x", {}, "unsupported", "unsupported-toolchain-file"},
  };
  for (const Expect& c : cases) {
    ParseResult r = ParseToolchainValues(c.path, c.content);
    EXPECT_EQ(r.values, c.values) << c.path << ": " << c.content;
    EXPECT_EQ(r.state, c.state) << c.path << ": " << c.content;
    EXPECT_EQ(r.code, c.code) << c.path << ": " << c.content;
  }
}

TEST(ToolchainGrammars, SafeSelectors) {
  for (const char* ok : {"3.12.1", "lts/*", "lts/hydrogen", "node", "stable-x86_64-unknown-linux-gnu", "1.75+x",
                         "pypy3.10_1", "AKIA1234567890ABCDE", "ghp_short"}) {
    EXPECT_TRUE(SafeToolchainSelector(ok)) << ok;
  }
  for (const std::string& bad : std::vector<std::string>{"",
                                                         "-v",
                                                         "a..b",
                                                         "a b",
                                                         "$x",
                                                         "%x",
                                                         "{x}",
                                                         "a\\b",
                                                         "a,b",
                                                         "a;b",
                                                         "/a",
                                                         "a/",
                                                         "a//b",
                                                         "a/./b",
                                                         "./a",
                                                         ".a",
                                                         "_a",
                                                         "n\xC3\xA9",
                                                         std::string(129, 'a'),
                                                         "AKIA1234567890ABCDEF",
                                                         "ASIAABCDEFGHIJKLMNOP",
                                                         "ghp_" + std::string(20, 'x'),
                                                         "github_pat_" + std::string(20, '1'),
                                                         "sk-" + std::string(20, 'a'),
                                                         "xoxb-" + std::string(20, '1'),
                                                         "AIza" + std::string(20, 'Q')}) {
    EXPECT_FALSE(SafeToolchainSelector(bad)) << bad;
  }
  EXPECT_TRUE(SafeToolchainSelector(std::string(128, 'a')));
  EXPECT_TRUE(CredentialLookingSelector("AKIAABCDEFGHIJKLMNOP"));
  EXPECT_FALSE(CredentialLookingSelector("AKIAABCDEFGHIJKLMNOPQ"));
  EXPECT_FALSE(CredentialLookingSelector("AKIAabcdefghijklmnop"));
  EXPECT_FALSE(CredentialLookingSelector("ghp_" + std::string(19, 'x')));
  EXPECT_TRUE(SafeRustupListValue("rust-src"));
  EXPECT_FALSE(SafeRustupListValue("a/b"));
  EXPECT_FALSE(SafeRustupListValue(""));
}

std::shared_ptr<Report> analyze(MemoryInput& m) {
  auto r = Analyze(base::Context(), m.Build());
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : std::make_shared<Report>();
}

TEST(ToolchainFiles, ConflictsAndNesting) {
  MemoryInput m;
  m.Add("web/.node-version", "18\n");
  m.Add("web/.nvmrc", "20\n");
  m.Add("api/.node-version", "20\n");
  m.Add("api/.nvmrc", "20\n");
  m.Add("a/.python-version", "3.12\n");
  m.Add("a/b/.python-version", "3.11\n");
  m.Add("a/b/c/.node-version", "18\n");
  m.Add(".nvmrc", "lts/*\n");
  m.Add("x/.node-version", "18\n");
  auto r = analyze(m);
  ASSERT_EQ(r->toolchain_declarations.size(), 9u);
  EXPECT_EQ(r->coverage.toolchain_candidates, 9);
  EXPECT_EQ(r->coverage.toolchain_read, 9);
  EXPECT_EQ(r->coverage.toolchain_bytes, 3 + 3 + 3 + 3 + 5 + 5 + 3 + 6 + 3);
  ASSERT_EQ(r->conflicts.size(), 1u);
  const Conflict& c = r->conflicts[0];
  EXPECT_EQ(c.context_id, "toolchain:node@web");
  EXPECT_EQ(c.values, (std::vector<std::string>{"18", "20"}));
  EXPECT_EQ(c.evidence, (std::vector<std::string>{"web/.node-version", "web/.nvmrc"}));
  std::vector<std::string> nested;
  for (const Boundary& b : r->boundaries) {
    if (b.reason == "nested-toolchain-declaration") nested.push_back(b.path);
  }
  // Each node file below the root .nvmrc, and the Python file below a/.
  EXPECT_EQ(nested, (std::vector<std::string>{"a/b/.python-version", "a/b/c/.node-version", "api/.node-version",
                                              "api/.nvmrc", "web/.node-version", "web/.nvmrc", "x/.node-version"}));
  EXPECT_EQ(r->status, "complete");
  EXPECT_EQ(ValidateReport(r.get()).message(), "");
}

TEST(ToolchainFiles, ReadBoundsAndFailures) {
  MemoryInput m;
  m.Add("at/.node-version", std::string(65535, ' ') + "1");  // exactly the per-file limit
  m.Add("past/.node-version", std::string(65536, ' ') + "1");
  m.Add("bad/.nvmrc", "");
  auto r = analyze(m);
  ASSERT_EQ(r->toolchain_declarations.size(), 3u);
  EXPECT_EQ(r->toolchain_declarations[0].state, "declared");    // at/
  EXPECT_EQ(r->toolchain_declarations[1].state, "unresolved");  // bad/
  EXPECT_EQ(r->toolchain_declarations[2].state, "unresolved");  // past/
  EXPECT_EQ(r->coverage.omitted_toolchain_files, 1);
  EXPECT_EQ(r->coverage.toolchain_read, 2);
  EXPECT_EQ(r->status, "partial");
  bool unread = false;
  for (const Boundary& b : r->boundaries)
    unread = unread || (b.reason == "toolchain-file-unread" && b.path == "past/.node-version");
  EXPECT_TRUE(unread);
  ASSERT_EQ(r->diagnostics.size(), 1u);
  EXPECT_EQ(r->diagnostics[0].Code, "invalid-toolchain-text");

  // A size in the inventory that differs from the read's, a non-regular entry, and the file-count limit.
  MemoryInput n;
  n.Add(".python-version", "3.12\n");
  n.Add("d/.python-version", "3.12\n");
  n.Build();
  n.input.Files[0].Size = 4;
  n.input.Files[1].NonRegular = true;
  n.input.Limits.toolchain_files = 1;
  auto s = Analyze(base::Context(), n.input);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ((*s)->toolchain_declarations.size(), 1u);
  EXPECT_EQ((*s)->coverage.omitted_toolchain_files, 2);
  EXPECT_EQ((*s)->diagnostics[0].Code, "incomplete-toolchain-file");
  EXPECT_EQ((*s)->boundaries[0].reason, "toolchain-file-limit");
}

TEST(ToolchainFiles, ReadErrorsFollowThePolicy) {
  MemoryInput m;
  m.Add("rust-toolchain", "stable\n");
  m.Build();
  m.input.Read = [](const base::Context&, const std::string&, int64_t) -> base::Result<scanner::ReadResult> {
    return base::NewError("disk on fire");
  };
  auto failed = Analyze(base::Context(), m.input);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "could not read selected toolchain file rust-toolchain");
  m.input.ErrorPolicy = profile::ErrorPolicy::kContinue;
  auto kept = Analyze(base::Context(), m.input);
  ASSERT_TRUE(kept.ok()) << kept.error().message();
  EXPECT_EQ((*kept)->diagnostics[0].Code, "file-read-error");
  EXPECT_EQ((*kept)->coverage.omitted_files, 1);
  m.input.Read = [](const base::Context&, const std::string&, int64_t) -> base::Result<scanner::ReadResult> {
    return base::kErrCanceled;
  };
  EXPECT_TRUE(base::Is(Analyze(base::Context(), m.input).error(), base::kErrCanceled));
}

TEST(ToolchainFiles, FileCountLimitAtTheDefault) {
  MemoryInput m;
  for (int i = 0; i <= 4096; ++i) m.Add("p" + std::to_string(100000 + i) + "/.nvmrc", "20\n");
  auto r = analyze(m);
  EXPECT_EQ(r->toolchain_declarations.size(), 4096u);
  EXPECT_EQ(r->coverage.omitted_toolchain_files, 1);
  EXPECT_EQ(r->toolchain_declarations.back().source_path, "p104095/.nvmrc");
  EXPECT_EQ(r->status, "partial");
}

// Python's tomllib as the oracle of every TOML fixture: where the reader decodes a document, tomllib accepts it
// and finds the same channel; where tomllib refuses a document, the reader does not declare a value from it.
TEST(ToolchainOracle, TomlFixturesAgreeWithTomllib) {
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import tomllib'");
  const std::vector<std::string> docs = {
      "[toolchain]\nchannel = \"stable\"\n",
      "[toolchain]\nchannel = \"1.75.0\"\ncomponents = [\"rustfmt\", \"clippy\"]\ntargets = [\n  "
      "\"wasm32-unknown-unknown\",\n]\nprofile = \"minimal\"\n",
      "[toolchain]\nchannel = \"stable\"\npath = \"/opt/rust\"\n",
      "[toolchain]\npath = \"/opt/rust\"\n",
      "[toolchain]\nchannel = \"stable\"\nprofile = \"weird\"\n",
      "[toolchain]\nchannel = \"stable\"\nfoo = 1\n",
      "[toolchain]\nchannel = \"stable\"\n[other]\n",
      "toolchain.channel = \"nightly\"\n",
      "[toolchain]\nchannel = 'nightly-2024-02-01' # pinned\n",
      "[toolchain]\nchannel = \"\"\"stable\"\"\"\n",
      "[toolchain]\nchannel = \"sta\\u0062le\"\n",
      "[toolchain]\nchannel = \"stable\"\nchannel = \"beta\"\n",
      "[toolchain\nchannel = \"stable\"\n",
      "[toolchain]\nchannel = stable\n",
      "[toolchain]\n",
      "",
      "x = " + std::string(64, '[') + std::string(64, ']') + "\n",
  };
  testing::TempDir dir;
  const std::string script = dir.Write("check.py",
                                       "import sys, tomllib\n"
                                       "for name in sys.argv[1:]:\n"
                                       "    try:\n"
                                       "        d = tomllib.loads(open(name, encoding='utf-8').read())\n"
                                       "    except Exception:\n"
                                       "        print('invalid'); continue\n"
                                       "    t = d.get('toolchain')\n"
                                       "    c = t.get('channel', '') if isinstance(t, dict) else ''\n"
                                       "    print(c if isinstance(c, str) else '')\n");
  std::string files;
  for (size_t i = 0; i < docs.size(); ++i) files += " " + dir.Write("t" + std::to_string(i) + ".toml", docs[i]);
  const std::string out = testing::Run("python3 " + script + files).out;
  const std::vector<std::string_view> verdicts = base::Split(out, "\n");
  ASSERT_EQ(verdicts.size(), docs.size() + 1);
  for (size_t i = 0; i < docs.size(); ++i) {
    const std::string oracle = std::string(verdicts[i]) + "\n";
    ParseResult r = ParseRustToolchainTOML(docs[i]);
    if (oracle == "invalid\n") {
      EXPECT_EQ(r.code, "invalid-toolchain-toml") << docs[i];
      EXPECT_TRUE(r.values.empty()) << docs[i];
    } else if (r.state == "declared") {
      EXPECT_EQ(oracle, r.values[0] + "\n") << docs[i];
    } else {
      // The document is valid TOML that the reader keeps outside its literal subset (or refuses by shape).
      EXPECT_NE(r.code, "") << docs[i];
    }
  }
}

std::string rustup() {
  if (testing::Have("command -v rustup")) return "rustup";
  if (std::filesystem::exists("/root/.cargo/bin/rustup")) return "/root/.cargo/bin/rustup";
  return "";
}

// rustup itself, never allowed to install anything, run in one fixture directory per file: the legacy one-word
// file and the TOML forms it accepts name the channel the reader declares; the forms the reader refuses by shape
// (channel and path together, an empty toolchain table) are errors for rustup too; unknown keys are accepted by
// rustup, while the reader keeps them outside its literal subset.
TEST(ToolchainOracle, RustupActiveToolchain) {
  const std::string tool = rustup();
  if (tool.empty()) TOVRIK_REQUIRE_TOOL("rustup", "command -v rustup || test -x /root/.cargo/bin/rustup");
  TOVRIK_REQUIRE_TOOL("rustup", tool + " toolchain list | grep -q stable");
  struct Case {
    std::string file, content;
    std::string rustup;  // the channel rustup names, or "error"
  };
  const std::vector<Case> cases = {
      {"rust-toolchain", "stable\n", "stable"},
      {"rust-toolchain.toml", "[toolchain]\nchannel = \"stable\"\n", "stable"},
      {"rust-toolchain.toml", "[toolchain]\nchannel = \"stable\"\ncomponents = [\"rustfmt\"]\n", "stable"},
      {"rust-toolchain.toml", "[toolchain]\nchannel = \"stable\"\npath = \"/opt/rust\"\n", "error"},
      {"rust-toolchain.toml", "[toolchain]\n", "error"},
      {"rust-toolchain.toml", "[toolchain]\nchannel = \"stable\"\nfoo = 1\n", "stable"},
      {"rust-toolchain", "[toolchain]\nchannel = \"stable\"\n", "stable"},
  };
  testing::TempDir dir;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string sub = "c" + std::to_string(i);
    dir.Write(sub + "/" + c.file, c.content);
    const testing::Ran ran =
        testing::Run("cd " + testing::ShellQuote(dir.path() + "/" + sub) +
                     " && RUSTUP_AUTO_INSTALL=0 RUSTUP_TOOLCHAIN= " + tool + " show active-toolchain 2>&1");
    const bool named = ran.status == 0 && ran.out.rfind(c.rustup + "-", 0) == 0;
    if (c.rustup == "error") {
      EXPECT_NE(ran.status == 0 && ran.out.find("overridden by") != std::string::npos, true) << c.content << ran.out;
    } else {
      EXPECT_TRUE(named) << c.content << ran.out;
    }
    ParseResult r = ParseToolchainValues(c.file, c.content);
    if (c.rustup == "error") {
      EXPECT_TRUE(r.values.empty() || r.code == "unsupported-toolchain-toml") << c.content;
      EXPECT_NE(r.code, "") << c.content;
    } else if (r.state == "declared") {
      EXPECT_EQ(r.values, std::vector<std::string>{c.rustup}) << c.content;
    } else {
      EXPECT_EQ(r.code, "unsupported-toolchain-toml") << c.content;  // accepted by rustup, outside our subset
    }
  }
}

// pyenv, with a scratch root in which every named version exists, lists the versions of each `.python-version`
// form the reader declares, in the same order.
TEST(ToolchainOracle, PyenvVersionName) {
  std::string tool = testing::Have("command -v pyenv") ? "pyenv" : "";
  if (tool.empty() && std::filesystem::exists("/root/.pyenv/bin/pyenv")) tool = "/root/.pyenv/bin/pyenv";
  if (tool.empty()) TOVRIK_REQUIRE_TOOL("pyenv", "command -v pyenv || test -x /root/.pyenv/bin/pyenv");
  const std::vector<std::string> forms = {
      "3.12.1\n",          "3.12.1\n3.11.7\n", "# pinned\n3.12.1\n", "  3.12.1  \r\n", "3.12.1\n\n3.10.4\n",
      "pypy3.10-7.3.15\n", "3.12.1",
  };
  testing::TempDir dir;
  for (size_t i = 0; i < forms.size(); ++i) {
    ParseResult r = ParsePythonVersionFile(forms[i]);
    ASSERT_EQ(r.state, "declared") << forms[i];
    const std::string root = dir.path() + "/root" + std::to_string(i);
    for (const std::string& v : r.values) std::filesystem::create_directories(root + "/versions/" + v);
    const std::string work = "w" + std::to_string(i);
    dir.Write(work + "/.python-version", forms[i]);
    const testing::Ran ran = testing::Run("cd " + testing::ShellQuote(dir.path() + "/" + work) + " && PYENV_ROOT=" +
                                          testing::ShellQuote(root) + " PYENV_VERSION= " + tool + " version-name 2>&1");
    std::string joined;
    for (const std::string& v : r.values) joined += (joined.empty() ? "" : ":") + v;
    EXPECT_EQ(ran.out, joined + "\n") << forms[i];
  }
}

}  // namespace
}  // namespace tovrik::environments::internal
