/*
 * Checks the diagnostics helpers, first as plain functions on tables of text and then through a
 * command tree. TreeFixture builds that tree with NewRootCommand plus a stub compare, and Run
 * returns the message of the error RunTree ends with. Loops over command lines build a new fixture
 * for each case, so parsed flags do not carry over. Tests that depend on what exists on disk use
 * InTempDir, which changes the working directory of the whole process and restores it afterwards.
 */
#include "cli/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli/entry.h"
#include "cli/tree.h"
#include "platform/fs.h"
#include "profile/report.h"

namespace tovrik::cli {
namespace {

TEST(TerminalValue, EscapesUnsafeTextOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"quote \" and \\ stay", "quote \" and \\ stay"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\tb", "a\\tb"},
      {"caf\xC3\xA9\n", "caf\\u00e9\\n"},
      {"say \"hi\"\r", "say \\\"hi\\\"\\r"},
      {"zero\xE2\x80\x8Bwidth", "zero\\u200bwidth"},
      {"\xEF\xBB\xBF"
       "bom",
       "\\ufeffbom"},
      {"bad\xFF", "bad\\xff"},
      {"\x07\x08\x0B\x0C\x01\x7F", "\\a\\b\\v\\f\\x01\\x7f"},
      {"\xC2\x85", "\\u0085"},  // a C1 control
      {"\xF0\x9F\x98\x80\n", "\\U0001f600\\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalValue(c.in), c.out) << c.in;
}

// A scan warning's line: path and message made terminal-safe, the code as it stands.
TEST(WarningLine, PathAndMessageTerminalSafe) {
  struct Case {
    profile::Warning w;
    std::string want;
  };
  const Case cases[] = {
      {{"a/b.txt", "file_too_large", "file exceeds 10 bytes"},
       "warning: a/b.txt: file exceeds 10 bytes (file_too_large)\n"},
      {{"bad\x1b[31m.txt", "read_error", "open: \ndenied"},
       "warning: bad\\x1b[31m.txt: open: \\ndenied (read_error)\n"},
      {{"", "git_head_not_found", "HEAD not found"}, "warning: : HEAD not found (git_head_not_found)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WarningLine(c.w), c.want) << c.w.path;
}

TEST(DiagnosticValue, CutsAt256BytesOnACharacterBoundary) {
  struct Case {
    std::string in, out;
  };
  const std::string a256(256, 'a');
  // The euro sign takes 3 bytes, so after 255 letters it would end at byte 258; it is dropped
  // whole and 255 letters remain. An invalid byte also ends the prefix, here after 10 letters,
  // long before the limit. Cutting comes before escaping, so the line feed after 300 letters
  // leaves no trace.
  const Case cases[] = {
      {a256, a256},
      {a256 + "b", a256 + "..."},
      {std::string(255, 'a') + "\xE2\x82\xAC", std::string(255, 'a') + "..."},
      {std::string(10, 'a') + "\xFF" + std::string(300, 'b'), std::string(10, 'a') + "..."},
      {std::string(300, 'a') + "\n", a256 + "..."},  // the line feed is past the cut
      {"x\ny", "x\\ny"},
  };
  for (const auto& c : cases) EXPECT_EQ(DiagnosticValue(c.in), c.out) << c.in.size();
}

TEST(SafeCLIError, ReplacesOnlyUnsafeTextsAndKeepsTheCause) {
  EXPECT_FALSE(SafeCLIError(base::Error()));
  base::Error plain = base::NewError("plain");
  EXPECT_TRUE(SafeCLIError(plain).SameAs(plain));
  base::Error unsafe = base::Wrap(platform::ErrNotExist, "open a\nb");
  base::Error safe = SafeCLIError(unsafe);
  EXPECT_EQ(safe.message(), "open a\\nb: file does not exist");
  // Replacing the text must not hide the cause, as IsNotExist looks for it through the chain.
  EXPECT_TRUE(base::Is(safe, platform::ErrNotExist));
  EXPECT_NE(base::As<DiagnosticError>(safe), nullptr);
}

TEST(IsTypoCandidate, Rules) {
  struct Case {
    std::string text;
    bool want;
  };
  const Case cases[] = {
      {"metrics", true}, {"", false},     {std::string(64, 'a'), true}, {std::string(65, 'a'), false}, {"-x", false},
      {"a/b", false},    {"a\\b", false}, {"tab\there", false},         {"caf\xC3\xA9", true}};
  for (const auto& c : cases) EXPECT_EQ(IsTypoCandidate(c.text), c.want) << c.text;
}

// A tree as the entry builds it, with a saved-input command `compare` and a `map compare` added the way their
// own builders will add them.
struct TreeFixture {
  std::ostringstream out, err;
  std::unique_ptr<command::Command> root;
  bool exit_code = false;
  // The name is given to the root and also put in the context under kNameContextKey, so a fixture
  // made with tovk can show that messages use the name of the run.
  explicit TreeFixture(std::string_view name = "tovrik") {
    root = NewRootCommand(name, out, err);
    root->SetContext(base::Context::WithValue(base::Context::Background(), kNameContextKey, std::string(name)));
    auto compare = std::make_unique<command::Command>("compare <before> <after>");
    // Does nothing; compare is needed only so that the tree holds a command whose name is in the
    // saved-input list.
    compare->run = [](command::Command&, const command::Args&) { return base::Error(); };
    root->AddCommand(std::move(compare));
  }
  std::string Run(const std::vector<std::string>& args) { return RunTree(*root, args).message(); }
};

TEST(FlagErrorWithHint, MessagesByKind) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The value after = plays no part in the suggestion. In -jx the j is accepted and only x is
  // reported, and -t is reported under its long name. A flag is compared with flag names only, so
  // --metrics gets no hint from the profiler of that name.
  const Case cases[] = {
      {{"--jsno"}, "unknown flag: --jsno; did you mean --json?; see: tovrik --help"},
      {{"--jsno=1", "x"}, "unknown flag: --jsno; did you mean --json?; see: tovrik --help"},
      {{"analyze", "metrics", "--filez"},
       "unknown flag: --filez; did you mean --files?; see: tovrik analyze metrics --help"},
      {{"analyze", "metrics", "--metrics"}, "unknown flag: --metrics; see: tovrik analyze metrics --help"},
      {{"--strategi"}, "unknown flag: --strategi; did you mean --strategies?; see: tovrik --help"},
      // Below the root an inherited name stands twice in the list, so the second pass ties.
      {{"analyze", "metrics", "--strategi"}, "unknown flag: --strategi; see: tovrik analyze metrics --help"},
      {{"analyze", "metrics", "--strategis"},
       "unknown flag: --strategis; did you mean --strategies?; see: tovrik analyze metrics --help"},
      {{"--js\xFFno"}, "unknown flag: --js\\xffno; see: tovrik --help"},
      {{"-x"}, "unknown shorthand flag: \"x\"; see: tovrik --help"},
      {{"-jx"}, "unknown shorthand flag: \"x\"; see: tovrik --help"},
      {{"-\xC3\xA9"}, "unknown shorthand flag: \"\xC3\xA9\"; see: tovrik --help"},
      {{"--workers=x"}, "invalid value for --workers; expected int; see: tovrik --help"},
      {{"analyze", "structure", "--structural-timeout", "10"},
       "invalid value for --structural-timeout; expected duration; see: tovrik analyze structure --help"},
      {{"--json=maybe"}, "invalid value for --json; expected bool; see: tovrik --help"},
      {{"--rev"}, "--rev requires a string value; see: tovrik --help"},
      {{"analyze", "-t"}, "--tree-size requires a int value; see: tovrik analyze --help"},
      {{"---json"}, "invalid flag syntax; use --name=value or --name value; see: tovrik --help"},
      // Saved-input commands never suggest the scan flags they refuse.
      {{"compare", "--sourc"}, "unknown flag: --sourc; see: tovrik compare --help"},
      {{"--sourc"}, "unknown flag: --sourc; did you mean --source?; see: tovrik --help"},
      {{"compare", "--jsno"}, "unknown flag: --jsno; did you mean --json?; see: tovrik compare --help"},
  };
  for (const auto& c : cases) {
    TreeFixture t;
    base::Error err = RunTree(*t.root, c.args);
    EXPECT_EQ(err.message(), c.want) << c.args[0];
    EXPECT_NE(command::AsParseError(err), nullptr) << "the parser's error stays the cause";
    EXPECT_EQ(t.out.str(), "");
    EXPECT_EQ(t.err.str(), "");
  }
  TreeFixture short_name("tovk");
  EXPECT_EQ(short_name.Run({"analyze", "--jsno"}),
            "unknown flag: --jsno; did you mean --json?; see: tovk analyze --help");
}

TEST(SavedReportFlagRejected, CommandsAndFlags) {
  TreeFixture t;
  command::Command* compare = t.root->FindChild("compare");
  command::Command* analyze = t.root->FindChild("analyze");
  // Spells the flags out instead of looping over kRefusedScanFlags, so a name dropped from that
  // array makes the test fail.
  for (const char* flag :
       {"breakdown", "strategies", "workers", "max-file-bytes", "source", "rev", "tree", "tree-size", "on-error"}) {
    EXPECT_TRUE(SavedReportFlagRejected(*compare, flag)) << flag;
    EXPECT_FALSE(SavedReportFlagRejected(*analyze, flag)) << flag;
  }
  EXPECT_FALSE(SavedReportFlagRejected(*compare, "json"));
  for (const char* name : {"capabilities", "plan", "locate", "route", "settings"}) {
    // These commands stand alone without a tree, which suffices because only the name is read; it
    // is the first word of the usage text, without [x].
    command::Command c(std::string(name) + " [x]");
    EXPECT_TRUE(SavedReportFlagRejected(c, "rev")) << name;
  }
}

TEST(AnalysisSelectionError, SuggestionOrChoice) {
  const std::string choose =
      "choose an analysis; for a metadata inventory use: tovrik analyze discovery --json /path/to/source; for "
      "language statistics use: tovrik analyze languages --json /path/to/source; list profilers with: tovrik "
      "analyze --help";
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // A word close to nothing gets the same advice as no word at all. In the last case the flag is
  // taken out first, so discovry is the first argument, and x is ignored.
  const Case cases[] = {
      {{"analyze"}, choose},
      {{"analyze", "zzzzzzzz"}, choose},
      {{"analyze", "metircs"},
       "unknown analysis \"metircs\"; did you mean: tovrik analyze metrics --json /path/to/source"},
      {{"analyze", "--json", "discovry", "x"},
       "unknown analysis \"discovry\"; did you mean: tovrik analyze discovery --json /path/to/source"},
  };
  for (const auto& c : cases) {
    TreeFixture t;
    EXPECT_EQ(t.Run(c.args), c.want);
  }
  TreeFixture t("tovk");
  EXPECT_EQ(t.Run({"analyze", "grahp"}),
            "unknown analysis \"grahp\"; did you mean: tovk analyze graph --json /path/to/source");
}

// Runs the test body inside a fresh empty directory.
class InTempDir : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart, and remove_all clears what may be left under the
  // same name. The old directory is read before the change, as TearDown needs it.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("tovrik-cli-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so the process does not stay in one that no longer
    // exists.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
};

using PathArgsTest = InTempDir;

TEST_F(PathArgsTest, CountAndSuggestion) {
  std::filesystem::create_directory("analyz");  // exists: no hint
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The word analyzz names nothing on disk and is close to analyze, so it gets the hint; analyz is
  // close too but exists, and ./analyzz contains a slash, so these two keep the plain count
  // message.
  const Case cases[] = {
      {{"a", "b"}, "expected at most one directory path, received 2"},
      {{"a", "b", "c"}, "expected at most one directory path, received 3"},
      {{"analyzz", "b"}, "expected at most one directory path, received 2; did you mean `tovrik analyze`?"},
      {{"analyz", "b"}, "expected at most one directory path, received 2"},
      {{"./analyzz", "b"}, "expected at most one directory path, received 2"},
      {{"analyze", "metrics", "a", "b"}, "expected at most one directory path, received 2"},
      {{"analyze", "metrics", "-j", "a", "b"}, "expected at most one directory path, received 2"},
  };
  for (const auto& c : cases) {
    TreeFixture t;
    EXPECT_EQ(t.Run(c.args), c.want) << c.args[0];
  }
  TreeFixture t("tovk");
  EXPECT_EQ(t.Run({"analyzz", "b"}), "expected at most one directory path, received 2; did you mean `tovk analyze`?");
}

using MissingPathCommandHintTest = InTempDir;

TEST_F(MissingPathCommandHintTest, HintsOnlyForMissingCommandLikeWords) {
  std::filesystem::create_symlink("nowhere", "graph");  // a dangling link exists: no hint
  // The error is made by hand and no path is really opened, so the condition on the error and the
  // one on the disk can be varied independently.
  const base::Error missing = base::Wrap(platform::ErrNotExist, "stat path");
  struct Case {
    std::vector<std::string> args;
    base::Error err;
    std::string want;
  };
  // A -- rules out the hint even when one argument is left, as in the case of -- followed by
  // metrics. The link makes graph an existing entry, though it is also a profiler name. The last
  // case has a fitting word but an error of another kind.
  const Case cases[] = {
      {{"metrics"},
       missing,
       "stat path: file does not exist; if you intended the profiler, use: tovrik analyze metrics --json "
       "/path/to/source"},
      {{"analyz"}, missing, "stat path: file does not exist; if you intended the command, use: tovrik analyze --help"},
      {{"hlep"}, missing, "stat path: file does not exist; if you intended the command, use: tovrik help --help"},
      {{"graph"}, missing, "stat path: file does not exist"},
      {{"./metrics"}, missing, "stat path: file does not exist"},
      {{"zzzzzzzz"}, missing, "stat path: file does not exist"},
      {{"metrics", "--", "x"}, missing, "stat path: file does not exist"},
      {{"--", "metrics"}, missing, "stat path: file does not exist"},
      {{"metrics"}, base::NewError("other failure"), "other failure"},
  };
  for (const auto& c : cases) {
    TreeFixture t;
    base::Error given = c.err;
    base::Error result;
    // Replaces the root's action so that the function gets the command and arguments as really
    // parsed, and keeps its result; the captured locals outlive the run.
    t.root->run = [&](command::Command& cmd, const command::Args& args) {
      result = MissingPathCommandHint(cmd, args, given);
      return result;
    };
    // Removes the argument check, so that the case with two arguments reaches run and is not
    // stopped before it.
    t.root->args = nullptr;
    (void)t.Run(c.args);
    EXPECT_EQ(result.message(), c.want) << c.args[0];
    // With or without a hint, the result must still count as not found. The other failure never
    // did, so it is left out.
    if (c.err.SameAs(missing)) {
      EXPECT_TRUE(base::Is(result, platform::ErrNotExist));
    }
  }
  TreeFixture t;
  // No error in gives no error out, even for a word that would otherwise earn a hint.
  EXPECT_FALSE(MissingPathCommandHint(*t.root, {"metrics"}, base::Error()));
}

}  // namespace
}  // namespace tovrik::cli
