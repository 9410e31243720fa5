/*
 * Tests the command tree by running command lines against a small fixture and checking the
 * selected command, the remaining arguments, the flag values, the printed text and the errors.
 * Tree binds the flags to its own fields, sends output to a string stream and gives most commands
 * a run function that records its call in ran. An empty ran therefore shows that a run was
 * prevented. Flag values and changed marks live in the fixture, so table cases build a new Tree
 * for each command line.
 */
#include "command/command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovrik::command {
namespace {

// A small tree: prog [path] { analyze { metrics [path], all [path] }, other }.
struct Tree {
  // The flags write to these variables through their addresses. They are declared before root and
  // so are destroyed after it.
  bool json = false;
  std::string rev, tree;
  int workers = 0;
  bool files = false;
  bool deep = false;
  std::unique_ptr<Command> root = std::make_unique<Command>("prog [path]");
  // Borrowed pointers into the tree that root owns.
  Command* analyze = nullptr;
  Command* metrics = nullptr;
  // A recorded run holds at least the path and a colon, so an empty string means that no recorder
  // was called.
  std::string ran;  // "<command path>:<args joined by |>"
  std::ostringstream out;

  Tree() {
    root->short_help = "Root short";
    root->long_help = "Root long text.";
    root->version = "9.9.9";
    root->SetOut(&out);
    auto& pf = root->PersistentFlags();
    pf.Bool(&json, "json", "j", false, "Emit JSON");
    pf.String(&rev, "rev", "r", "HEAD", "Git revision");
    pf.String(&tree, "tree", "", "", "Exact tree");
    pf.Int(&workers, "workers", "", 0, "Workers");
    // Set on the root, but checked for commands below it too, as the group test does with metrics.
    root->MarkFlagsMutuallyExclusive({"rev", "tree"});
    root->run = Recorder();
    auto a = std::make_unique<Command>("analyze");
    a->short_help = "Run a selected profiler";
    a->run = Recorder();
    analyze = &root->AddCommand(std::move(a));
    auto m = std::make_unique<Command>("metrics [path]");
    m->short_help = "Analyze metrics";
    m->example = "  prog analyze metrics --files";
    // Local to metrics: neither its parent analyze nor its sibling all accepts this flag.
    m->Flags().Bool(&files, "files", "", false, "Per-file rows");
    m->run = Recorder();
    metrics = &analyze->AddCommand(std::move(m));
    auto all = std::make_unique<Command>("all [path]");
    all->Flags().Bool(&deep, "deep", "d", false, "Deep");
    all->run = Recorder();
    analyze->AddCommand(std::move(all));
    // Has no run function, so selecting it has to print its help.
    auto group = std::make_unique<Command>("group");
    group->short_help = "Only a group";
    auto leaf = std::make_unique<Command>("leaf");
    leaf->run = Recorder();
    group->AddCommand(std::move(leaf));
    root->AddCommand(std::move(group));
  }

  // The returned function captures this, so the Tree must not be moved or destroyed while its
  // commands can still run.
  RunFunc Recorder() {
    return [this](Command& cmd, const Args& args) -> base::Error {
      ran = cmd.CommandPath() + ":";
      for (size_t i = 0; i < args.size(); ++i) ran += (i ? "|" : "") + args[i];
      return base::Error();
    };
  }
};

// Checks which command Find selects and that only the command names leave the arguments. In
// {"-jr", "main", "analyze"} j needs no value and r takes "main", so "analyze" is the first word
// and {"-jr", "main"} remains. In {"analyze", "--files", "metrics"} analyze does not know --files,
// takes "metrics" for its value and ends the walk.
TEST(CommandFind, WalksCommandNamesPastFlagsAndValues) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{}, "prog", {}},
      {{"analyze", "metrics", "x"}, "prog analyze metrics", {"x"}},
      {{"--json", "analyze", "metrics"}, "prog analyze metrics", {"--json"}},
      {{"--rev", "analyze", "analyze"}, "prog analyze", {"--rev", "analyze"}},  // the first word is a value
      {{"-r", "main", "analyze"}, "prog analyze", {"-r", "main"}},
      {{"-jr", "main", "analyze"}, "prog analyze", {"-jr", "main"}},
      {{"-rmain", "analyze"}, "prog analyze", {"-rmain"}},
      {{"--rev=x", "analyze", "all", "-d"}, "prog analyze all", {"--rev=x", "-d"}},
      {{"/path", "analyze"}, "prog", {"/path", "analyze"}},  // a path first: no subcommand
      {{"analyze", "metircs"}, "prog analyze", {"metircs"}},
      {{"--", "analyze"}, "prog", {"--", "analyze"}},
      {{"--unknown", "analyze"}, "prog", {"--unknown", "analyze"}},  // unknown flags are assumed to take values
      {{"analyze", "--files", "metrics"}, "prog analyze", {"--files", "metrics"}},
  };
  for (const auto& c : cases) {
    // Find adds default flags to the commands it visits, so each case starts from an untouched
    // tree.
    Tree t;
    auto [cmd, rest] = t.root->Find(c.args);
    EXPECT_EQ(cmd->CommandPath(), c.path);
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

// After "analyze" is removed, -j is stepped over and "metrics" is found behind it. "dir" names no
// child of metrics, so the walk stops and the parser leaves it as the only positional argument.
TEST(CommandExecute, RunsTheSelectedCommandWithInterspersedArguments) {
  Tree t;
  auto outcome = t.root->Execute({"analyze", "-j", "metrics", "dir", "--files", "--workers", "3"});
  ASSERT_FALSE(outcome.err) << outcome.err.message();
  EXPECT_EQ(outcome.command, t.metrics);
  EXPECT_EQ(t.ran, "prog analyze metrics:dir");
  EXPECT_TRUE(t.json);
  EXPECT_TRUE(t.files);
  EXPECT_EQ(t.workers, 3);
  // The json flag is defined on the root; asking metrics for it exercises the search through the
  // ancestors.
  EXPECT_TRUE(t.metrics->Changed("json"));
  EXPECT_TRUE(t.metrics->Changed("files"));
  EXPECT_FALSE(t.metrics->Changed("rev"));
}

TEST(CommandExecute, LocalFlagsAreNotInherited) {
  Tree t;
  auto outcome = t.root->Execute({"analyze", "all", "--files"});
  ASSERT_TRUE(outcome.err);
  const ParseError* pe = AsParseError(outcome.err);
  // Stops the test here, since the next check dereferences the pointer.
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->kind, ParseErrorKind::kUnknownFlag);
  EXPECT_EQ(outcome.command->CommandPath(), "prog analyze all");
  // The version flag belongs to the root alone.
  outcome = t.root->Execute({"analyze", "--version"});
  ASSERT_TRUE(outcome.err);
  // The error holds the flag's name without its dashes.
  EXPECT_EQ(AsParseError(outcome.err)->name, "version");
}

// The hook is set on the root but receives the selected command, metrics. Its returned error
// becomes the outcome, and nothing runs.
TEST(CommandExecute, FlagErrorHookRewritesParseErrors) {
  Tree t;
  std::string seen_path;
  t.root->SetFlagErrorFunc([&](Command& cmd, const base::Error& err) {
    seen_path = cmd.CommandPath();
    return base::WrapWithText(err, "hooked: " + AsParseError(err)->name);
  });
  auto outcome = t.root->Execute({"analyze", "metrics", "--filez"});
  EXPECT_EQ(outcome.err.message(), "hooked: filez");
  EXPECT_EQ(seen_path, "prog analyze metrics");
  EXPECT_TRUE(t.ran.empty());
}

TEST(CommandExecute, MutuallyExclusiveGroup) {
  Tree t;
  // The flags are given as tree, then rev, while the expected message lists the given ones in
  // sorted order.
  auto outcome = t.root->Execute({"analyze", "metrics", "--tree", "b", "--rev", "a"});
  EXPECT_EQ(outcome.err.message(),
            "if any flags in the group [rev tree] are set none of the others can be; [rev tree] were all set");
  EXPECT_TRUE(t.ran.empty());
  // Either flag alone, or neither, must pass.
  for (const std::vector<std::string>& ok : {std::vector<std::string>{"--rev", "a"}, {"--tree", "b"}, {}}) {
    Tree u;
    EXPECT_FALSE(u.root->Execute(ok).err);
  }
}

// The command line breaks two rules at once: two words where one is allowed, and both flags of the
// exclusive group. Only the argument rule's error may come back, which fixes the order of the
// checks.
TEST(CommandExecute, ArgumentRuleRunsBeforeGroupsAndRun) {
  Tree t;
  t.root->args = [](Command&, const Args& args) {
    return args.size() > 1 ? base::NewError("too many") : base::Error();
  };
  // "a" names no subcommand, so the root stays selected and both words reach its rule.
  auto outcome = t.root->Execute({"a", "b", "--rev", "x", "--tree", "y"});
  EXPECT_EQ(outcome.err.message(), "too many");
  EXPECT_TRUE(t.ran.empty());
}

TEST(CommandExecute, VersionFlagOnRoot) {
  Tree t;
  t.root->SetVersionTemplate("prog {{.Version}}\n");
  auto outcome = t.root->Execute({"--version"});
  ASSERT_FALSE(outcome.err);
  EXPECT_EQ(t.out.str(), "prog 9.9.9\n");
  EXPECT_TRUE(t.ran.empty());
  // No template is set on this tree, so the default text is expected.
  Tree u;
  ASSERT_FALSE(u.root->Execute({"-v"}).err);
  EXPECT_EQ(u.out.str(), "prog version 9.9.9\n");
}

// Covers the ways to reach help: the flag, its shorthand, the help command with and without a
// topic, and a command that has no run function. Only the first output line is compared, which is
// the long text if there is one and otherwise the short text.
TEST(CommandExecute, HelpFlagHelpCommandAndGroupWithoutRun) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  const Case cases[] = {
      {{"--help"}, "Root long text."},
      {{"-h"}, "Root long text."},
      {{"help"}, "Root long text."},
      {{"analyze", "metrics", "--help"}, "Analyze metrics"},
      {{"help", "analyze", "metrics"}, "Analyze metrics"},
      {{"group"}, "Only a group"},  // no run function: its help
  };
  for (const auto& c : cases) {
    Tree t;
    auto outcome = t.root->Execute(c.args);
    ASSERT_FALSE(outcome.err) << outcome.err.message();
    EXPECT_EQ(t.out.str().substr(0, t.out.str().find('\n')), c.first_line) << c.args[0];
    EXPECT_TRUE(t.ran.empty());
  }
  Tree t;
  EXPECT_EQ(t.root->Execute({"help", "nosuch"}).err.message(), "unknown help topic \"nosuch\" for \"prog\"");
}

// Pins the whole help text of a subcommand. Its own and inherited flags are aligned separately:
// the usage texts start 10 columns after the "--" in the first list, set by "--files" plus three
// spaces, and 16 columns after it in the second, set by "--tree string" plus three.
TEST(CommandHelp, DefaultLayout) {
  Tree t;
  ASSERT_FALSE(t.root->Execute({"analyze", "metrics", "--help"}).err);
  EXPECT_EQ(t.out.str(),
            "Analyze metrics\n"
            "\n"
            "Usage:\n"
            "  prog analyze metrics [path] [flags]\n"
            "\n"
            "Examples:\n"
            "  prog analyze metrics --files\n"
            "\n"
            "Flags:\n"
            "      --files   Per-file rows\n"
            "  -h, --help    help for metrics\n"
            "\n"
            "Global Flags:\n"
            "  -j, --json          Emit JSON\n"
            "  -r, --rev string    Git revision (default \"HEAD\")\n"
            "      --tree string   Exact tree\n"
            "      --workers int   Workers\n");
  // The root has subcommands, so its help adds a second usage line, the command list and a closing
  // hint.
  Tree r;
  ASSERT_FALSE(r.root->Execute({"--help"}).err);
  const std::string help = r.out.str();
  EXPECT_NE(help.find("Usage:\n  prog [path] [flags]\n  prog [command]\n"), std::string::npos) << help;
  EXPECT_NE(help.find("Available Commands:\n  analyze   Run a selected profiler\n  group     Only a group\n"
                      "  help      Help about any command\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  -v, --version       version for prog\n"), std::string::npos) << help;
  EXPECT_NE(help.find("Use \"prog [command] --help\" for more information about a command.\n"), std::string::npos);
}

TEST(CommandHelp, HelpFuncIsInherited) {
  Tree t;
  // Set on analyze and reached from metrics. The function receives the command whose help was
  // asked for, hence "custom metrics".
  t.analyze->SetHelpFunc([](Command& cmd, std::ostream& out) {
    out << "custom " << cmd.Name() << "\n";
    return base::Error();
  });
  ASSERT_FALSE(t.root->Execute({"analyze", "metrics", "-h"}).err);
  EXPECT_EQ(t.out.str(), "custom metrics\n");
}

TEST(CommandFlags, MergedInheritedAndLocalViews) {
  Tree t;
  // The views list only flags that exist, so the help flag must be added before they are read.
  t.metrics->InitDefaultFlags();
  auto names = [](const FlagSet& set) {
    std::string out;
    for (const auto& f : set.Sorted()) out += f->name + " ";
    return out;
  };
  EXPECT_EQ(names(t.metrics->AllFlags()), "files help json rev tree workers ");
  EXPECT_EQ(names(t.metrics->InheritedFlags()), "json rev tree workers ");
  EXPECT_EQ(names(t.metrics->LocalFlags()), "files help ");
  t.root->InitDefaultFlags();
  EXPECT_EQ(names(t.root->InheritedFlags()), "");
  // The root's persistent flags count as its own here, and version appears because the root has a
  // version text.
  EXPECT_EQ(names(t.root->LocalFlags()), "help json rev tree version workers ");
}

TEST(CommandContext, ReadFromTheRoot) {
  static const base::ContextKey<std::string> kKey("name");
  Tree t;
  // No command has a context yet, so this reads the background context, which holds no values.
  EXPECT_EQ(t.metrics->Context().Value(kKey), nullptr);
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  t.root->SetContext(base::Context::WithValue(ctx, kKey, std::string("prog")));
  ASSERT_NE(t.metrics->Context().Value(kKey), nullptr);
  EXPECT_EQ(*t.metrics->Context().Value(kKey), "prog");
  // Cancelling the parent context must be visible through the derived one stored on the root.
  ctx.Cancel();
  EXPECT_TRUE(base::Is(t.metrics->Context().Err(), base::kErrCanceled));
}

// With no writer set, help goes to the discarding stream. The absence of an error shows that this
// stream does not enter a failed state.
TEST(CommandExecute, WithoutWritersNothingIsPrinted) {
  Command root("solo");
  root.run = [](Command&, const Args&) { return base::Error(); };
  EXPECT_FALSE(root.Execute({"--help"}).err);  // written to the discarding sink
}

}  // namespace
}  // namespace tovrik::command
