/*
 * Checks how a command line is named, run and ended: the program name chosen, the version shown,
 * the exit status of an outcome and the text that reaches the error stream. Errors go from a
 * command's run through RunTree to ExitStatusFor or FinishRun, so the tables state the final code
 * and print flag. The probe and RunTree tests build a fresh MapTree for each case, because its
 * flags are bound to its members and would carry values over. The FinishRun and ExecuteAs tests
 * use the tree from NewRootCommand, with string streams in place of the process's own.
 */
#include "cli/entry.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <system_error>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/diagnostics.h"
#include "cli/tree.h"
#include "cli/version.h"
#include "command/command.h"

namespace tovrik::cli {
namespace {

// The OS decides how the name is compared, not how the path is cut: `.exe` goes in any letter case
// on both. So `TOVK.EXE` is the short name on windows and the full one on linux, while `tovk.EXE`
// is the short name on linux too.
TEST(DetectNameForOS, WindowsAndOtherRules) {
  struct Case {
    const char* path;
    const char* os;
    const char* want;
  };
  const Case cases[] = {
      {"tovk", "windows", "tovk"},
      {"TOVK.EXE", "windows", "tovk"},
      {"C:\\Tools\\Tovk.exe", "windows", "tovk"},
      {"C:tovk.exe", "windows", "tovk"},
      {"/usr/local/bin/tovk", "windows", "tovk"},
      {"dir\\sub/tovk.Exe", "windows", "tovk"},
      {"tovk-beta.exe", "windows", "tovrik"},
      {"tovrik2", "windows", "tovrik"},
      {"tovrik.exe", "windows", "tovrik"},
      {"tovk.exe.exe", "windows", "tovrik"},
      {"", "windows", "tovrik"},
      {"tovk/", "windows", "tovk"},
      {"/usr/bin/tovk", "linux", "tovk"},
      {"/usr/bin/TOVK", "linux", "tovrik"},
      {"TOVK.EXE", "linux", "tovrik"},
      {"tovk.EXE", "linux", "tovk"},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectNameForOS(c.path, c.os), c.want) << c.path << " on " << c.os;
}

// A recorded version replaces the built-in 1.5.0 when its form is accepted: `v2.3.4-rc.1` gives
// `2.3.4-rc.1`. A missing `v`, build metadata after `+` or a second hyphenated part makes the
// result fall back to the built-in text.
TEST(Version, ModuleVersionAndEffectiveVersion) {
  struct Case {
    const char* built_in;
    std::optional<std::string_view> recorded;
    const char* want;
  };
  const Case cases[] = {
      {"1.5.0", std::nullopt, "1.5.0"},
      {"1.5.0", "v2.3.4", "2.3.4"},
      {"1.5.0", "v2.3.4-rc.1", "2.3.4-rc.1"},
      {"1.5.0", "v2.3.4-rc.1-x", "1.5.0"},
      {"1.5.0", "v2.3.4+meta", "1.5.0"},
      {"1.5.0", "(devel)", "1.5.0"},
      {"1.5.0", "2.3.4", "1.5.0"},
      {"1.5.0", "", "1.5.0"},
      {"2.0.0-custom", "v9.9.9", "2.0.0-custom"},  // a replaced built-in text wins
  };
  for (const auto& c : cases) EXPECT_EQ(EffectiveVersion(c.built_in, c.recorded), c.want) << c.built_in;
  EXPECT_EQ(ModuleVersion("v"), "");
  // The form without arguments has to agree with the `--version` output that the ExecuteAs test
  // expects.
  EXPECT_EQ(EffectiveVersion(), "1.5.0");
}

TEST(ExitStatusFor, Mapping) {
  // Kept in a variable because a check below asks whether the marked error still unwraps to this
  // one.
  base::Error handled = base::NewError("boom");
  struct Case {
    base::Error err;
    int code;
    bool print;
  };
  // The wrapped rows guard the search through the error chain: context added around an outcome
  // must leave its status at 3 or 2 and not turn it into the general 1.
  const Case cases[] = {
      {base::Error(), 0, false},
      {handled, 1, true},
      {NewComparisonErrorExit(handled), 3, true},
      {base::Wrap(NewComparisonErrorExit(handled), "outer"), 3, true},
      {NewComparisonExit(1, "changed"), 1, false},
      {NewComparisonExit(2, "uncertain"), 2, false},
      {base::Wrap(NewComparisonExit(2, "uncertain"), "outer"), 2, false},
  };
  for (const auto& c : cases) {
    ExitStatus s = ExitStatusFor(c.err);
    EXPECT_EQ(s.code, c.code) << c.err.message();
    EXPECT_EQ(s.print, c.print) << c.err.message();
  }
  EXPECT_EQ(NewComparisonErrorExit(handled).message(), "boom");
  EXPECT_TRUE(base::Is(NewComparisonErrorExit(handled), handled));
  EXPECT_EQ(NewComparisonExit(1, "changed").message(), "map comparison: changed");
}

// What a command lets out ends the run the way the process entry ends it: one "Error: ..." line, status 1.
TEST(FinishRun, EscapedExceptionsGiveOneErrorLine) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*raise)();
    const char* line;
  };
  const Case cases[] = {
      {"allocation", [] { throw std::bad_alloc(); }, "Error: out of memory\n"},
      {"failed result", [] { (void)base::Result<int>(base::NewError("read pack: truncated")).value(); },
       "Error: value of a failed result: read pack: truncated\n"},
      // Text that escaped without passing the command's error check is made terminal-safe all the same.
      {"failed result with controls", [] { (void)base::Result<int>(base::NewError("read \x1b[31mpack\r")).value(); },
       "Error: value of a failed result: read \\x1b[31mpack\\r\n"},
      {"thread start",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "start worker"); },
       "Error: start worker: Resource temporarily unavailable\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, errout;
    std::unique_ptr<command::Command> root = NewRootCommand("tovrik", out, errout);
    auto boom = std::make_unique<command::Command>("boom");
    // Capturing the case by reference holds because the tree is destroyed at the end of the same
    // iteration. The return after the raise gives the lambda its result type.
    boom->run = [&c](command::Command&, const command::Args&) {
      c.raise();
      return base::Error();
    };
    root->AddCommand(std::move(boom));
    root->SetContext(base::Context::Background());
    // RunTree has no catch of its own, so the exception passes through it and becomes an error
    // here, as it does in Main. It therefore misses SafeCLIError, and the row with controls shows
    // FinishRun escaping the text itself.
    base::Error err = base::CatchAll([&] { return RunTree(*root, {"boom"}); });
    std::ostringstream stdout_text, stderr_text;
    EXPECT_EQ(FinishRun(err, stdout_text, stderr_text, nullptr), 1) << c.name;
    EXPECT_EQ(stderr_text.str(), c.line) << c.name;
  }
  // A run without an error must end with 0 and leave the error stream empty. The null signal
  // watcher is accepted in both calls.
  std::ostringstream stdout_text, stderr_text;
  EXPECT_EQ(FinishRun(base::Error(), stdout_text, stderr_text, nullptr), 0);
  EXPECT_EQ(stderr_text.str(), "");
}

// A tree with a `map compare` command offering --exit-code, --format and -o, whose run returns `result`, under a
// root with two of the shared flags, so the probe sees inherited flags too. The program's own tree carries the real
// `map compare`, whose flags have no shorthands.
struct MapTree {
  // Declared before the root, which is given their addresses: members are destroyed in reverse
  // order, so the streams outlive the tree.
  std::ostringstream out, err;
  std::unique_ptr<command::Command> root = std::make_unique<command::Command>("tovrik [path]");
  bool json = false;
  std::string revision;
  bool exit_code = false;
  std::string format;
  bool other = false;
  // What compare returns unless a test replaces it. The probe test never runs the command, so
  // there the value plays no part.
  base::Error result = base::NewError("read before map: file does not exist");
  // Flags are bound to the addresses of members and compare's run captures `this`, so a MapTree
  // has to stay where it was constructed. The tests keep it as a local variable for that reason.
  MapTree() {
    root->SetOut(&out);
    root->SetErr(&err);
    root->SetFlagErrorFunc(FlagErrorWithHint);
    root->PersistentFlags().Bool(&json, "json", "j", false, "Emit JSON");
    root->PersistentFlags().String(&revision, "rev", "r", "HEAD", "Git revision to analyze");
    auto map = std::make_unique<command::Command>("map [path]");
    map->run = [](command::Command&, const command::Args&) { return base::Error(); };
    auto compare = std::make_unique<command::Command>("compare <before> <after>");
    compare->Flags().Bool(&exit_code, "exit-code", "e", false, "Exit 1 when the maps differ, 2 when uncertain");
    compare->Flags().String(&format, "format", "f", "json", "Output format");
    compare->Flags().Bool(&other, "other", "o", false, "Another switch");
    compare->run = [this](command::Command&, const command::Args&) { return result; };
    map->AddCommand(std::move(compare));
    root->AddCommand(std::move(map));
  }
};

// No command runs here. Find picks the command and the words left for it, and the probe gets both
// in the way RunTree passes them on. A bundle such as `-oe` must set the flag too, as `-o` takes
// no value.
TEST(MapCompareExitCodesSelected, Probe) {
  struct Case {
    std::vector<std::string> args;
    bool want;
  };
  const Case cases[] = {
      {{"a", "b", "--exit-code"}, true},
      {{"--exit-code=true", "a"}, true},
      {{"-e", "a"}, true},
      {{"-oe", "a"}, true},
      {{"--bogus", "--exit-code"}, true},  // unknown flags are skipped
      {{"-x", "-e"}, true},
      {{"--exit-code=maybe"}, true},  // unparsable: the probe's error names the flag
      {{"-e=maybe"}, true},
      {{"a", "b"}, false},
      {{"--exit-code=false", "a"}, false},
      {{"--exit-code", "--exit-code=false"}, false},
      {{"--format", "--exit-code"}, false},  // the word is --format's value
      {{"--", "--exit-code"}, false},
      {{"--json", "--rev", "x", "--exit-code"}, true},  // inherited flags are copied too
  };
  for (const auto& c : cases) {
    MapTree t;
    command::Args full = {"map", "compare"};
    full.insert(full.end(), c.args.begin(), c.args.end());
    auto [cmd, rest] = t.root->Find(full);
    ASSERT_EQ(cmd->CommandPath(), "tovrik map compare");
    EXPECT_EQ(MapCompareExitCodesSelected(*cmd, rest), c.want) << c.args[0];
    // The probe must not write through to the tree's own flag, even in the rows where it answers
    // true.
    EXPECT_FALSE(t.exit_code) << "the probe binds fresh values";
  }
}

// A row's error matters only when the flags parse. With `--exit-code --bogus` the run is not
// reached, yet the probe skips the unknown flag, finds the other one and the status is 3. A
// ComparisonExit passes unmarked and keeps its 1 or 2, and a success returns before the probe.
TEST(RunTree, MapCompareOutcomes) {
  struct Case {
    std::vector<std::string> args;
    base::Error result;
    int code;
    bool print;
  };
  const Case cases[] = {
      {{"a", "b"}, base::NewError("read failed"), 1, true},
      {{"a", "b", "--exit-code"}, base::NewError("read failed"), 3, true},
      {{"--exit-code", "--bogus"}, base::Error(), 3, true},  // a flag error of an --exit-code line
      {{"--bogus"}, base::Error(), 1, true},
      {{"--exit-code=maybe", "a", "b"}, base::Error(), 3, true},
      {{"--exit-code", "a", "b"}, NewComparisonExit(1, "changed"), 1, false},
      {{"--exit-code", "a", "b"}, NewComparisonExit(2, "uncertain"), 2, false},
      {{"--exit-code", "a", "b"}, base::Error(), 0, false},
  };
  for (const auto& c : cases) {
    MapTree t;
    // The run lambda reads this member when it is called, so setting it after construction still
    // takes effect.
    t.result = c.result;
    command::Args full = {"map", "compare"};
    full.insert(full.end(), c.args.begin(), c.args.end());
    base::Error err = RunTree(*t.root, full);
    ExitStatus s = ExitStatusFor(err);
    EXPECT_EQ(s.code, c.code) << c.args[0];
    EXPECT_EQ(s.print, c.print) << c.args[0];
  }
}

TEST(ExecuteAs, NameVersionAndArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  // ExecuteAs knows two names: anything but the exact short name, such as `tovrik2` or an empty
  // text, is shown as the full one.
  const Case cases[] = {
      {"tovrik", {"--version"}, "tovrik 1.5.0\n"},
      {"tovk", {"-v"}, "tovk 1.5.0\n"},
      {"tovrik2", {"--version"}, "tovrik 1.5.0\n"},
      {"", {"--version"}, "tovrik 1.5.0\n"},
  };
  for (const auto& c : cases) {
    base::Context ctx;
    std::ostringstream out, err;
    EXPECT_FALSE(ExecuteAs(ctx, c.name, c.args, out, err));
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), "");
  }
  // Other names show "tovrik" in help and hints.
  base::Context ctx;
  // Both calls below write to these streams. The help check looks for a substring, so earlier text
  // would not disturb it.
  std::ostringstream out, err;
  EXPECT_EQ(ExecuteAs(ctx, "other", {"--jsno"}, out, err).message(),
            "unknown flag: --jsno; did you mean --json?; see: tovrik --help");
  // Letter case counts in ExecuteAs, so `TOVK` becomes the full name here; ignoring case is left
  // to DetectNameForOS.
  ASSERT_FALSE(ExecuteAs(ctx, "TOVK", {"--help"}, out, err));
  EXPECT_NE(out.str().find("  tovrik --json /checkout"), std::string::npos);
}

// An unknown flag is echoed in its error, which would carry a raw escape byte from the argument to
// the terminal. The byte must be gone and its visible form `\x1b` present, so escaping is required
// and dropping it is not enough.
TEST(ExecuteAs, ErrorTextsAreTerminalSafe) {
  base::Context ctx;
  std::ostringstream out, err;
  base::Error e = ExecuteAs(ctx, "tovrik", {"--js\x1b[31mon"}, out, err);
  EXPECT_EQ(e.message().find('\x1b'), std::string::npos) << e.message();
  EXPECT_NE(e.message().find("\\x1b"), std::string::npos) << e.message();
}

}  // namespace
}  // namespace tovrik::cli
