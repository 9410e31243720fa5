/*
 * Builds command trees in memory and checks their flags, command order, help text and the way
 * parsed arguments land in the shared option record. Each test builds its own Tree, because a
 * parse leaves its values behind in that tree's options and flags. Arguments go in through the
 * root's Execute or through RunTree, and the tests then read the error, the output or the record.
 * Where a test has to get past parsing without profiling anything, it first swaps the command's
 * run function for a stub that returns an empty error.
 */
#include "cli/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "base/test_source.h"
#include "base/unicode.h"
#include "cli/entry.h"
#include "cli/profilers.h"
#include "profile/documented.h"

namespace tovrik::cli {
namespace {

// Reads the names from the live table, so the tests that loop over them also cover a profiler
// added later.
std::vector<std::string_view> ProfilerNames() {
  std::vector<std::string_view> names;
  for (const Profiler& p : Profilers()) names.push_back(p.name);
  return names;
}

// The streams are declared before root because members are built in that order: NewRootCommand is
// handed both, and on destruction the commands go before the streams they write to.
struct Tree {
  std::ostringstream out, err;
  std::unique_ptr<command::Command> root;
  explicit Tree(std::string_view name = "tovrik") : root(NewRootCommand(name, out, err)) {
    // The name goes in twice, to the constructor and through the context. The context gets a
    // std::string of its own, so it does not depend on the caller's view.
    root->SetContext(base::Context::WithValue(base::Context::Background(), kNameContextKey, std::string(name)));
  }
  // The name must be one registered under `analyze`, since neither lookup is checked before it is
  // dereferenced.
  command::Command& Profiler(std::string_view name) { return *root->FindChild("analyze")->FindChild(name); }
  std::string Help(const std::vector<std::string>& args) {
    // The result is all that `out` has gathered so far. A second call on the same Tree would
    // return both texts joined and break the tests that look at how the text begins, so each help
    // text gets a new Tree.
    base::Error e = RunTree(*root, args);
    EXPECT_FALSE(e) << e.message();
    return out.str();
  }
};

// "name=type:default" for every flag of a set, sorted by name.
std::string Describe(const command::FlagSet& set) {
  // A space follows each entry, the last one included, so the expected strings end in a space. A
  // flag with an empty default shows nothing after the colon, as in "tree=string: ".
  std::string s;
  for (const auto& f : set.Sorted()) s += f->name + "=" + f->value->Type() + ":" + f->default_text + " ";
  return s;
}

TEST(RootCommand, SharedFlagsTypesAndDefaults) {
  Tree t;
  EXPECT_EQ(Describe(t.root->PersistentFlags()),
            "breakdown=bool:false json=bool:false max-file-bytes=int64:0 on-error=string:fail rev=string:HEAD "
            "source=string:auto strategies=bool:false tree=string: tree-size=int:100000 workers=int:0 ");
  // Describe leaves shorthands out, so they are gathered here. Indexing a missing name also gives
  // "", so the check on workers relies on the list above to show that the flag exists.
  std::map<std::string, std::string> shorthands;
  for (const auto& f : t.root->PersistentFlags().InOrder()) shorthands[f->name] = f->shorthand;
  EXPECT_EQ(shorthands["json"], "j");
  EXPECT_EQ(shorthands["breakdown"], "b");
  EXPECT_EQ(shorthands["strategies"], "s");
  EXPECT_EQ(shorthands["rev"], "r");
  EXPECT_EQ(shorthands["tree-size"], "t");
  EXPECT_EQ(shorthands["workers"], "");
}

TEST(ProfilerCommands, OrderAndLocalFlags) {
  Tree t;
  std::vector<std::string> order;
  for (const auto& c : t.root->FindChild("analyze")->Commands()) order.push_back(c->Name());
  const std::vector<std::string> profilers = {"languages", "assessment", "lockfiles",    "environments", "availability",
                                              "focus",     "formats",    "declarations", "registries",   "rules",
                                              "packages",  "discovery",  "graph",        "projects",     "structure",
                                              "metrics",   "frameworks", "ecosystems",   "all"};
  // The profilers in their table's order (the sections' in the catalog's), then `explain`; a section added later
  // adds its profiler among them.
  std::vector<std::string> commands = profilers;
  commands.push_back("explain");
  EXPECT_EQ(profile::testing::Documented(order, commands), commands);
  // One command for each row of the profiler table, plus `explain`; the total catches a command
  // that was added or lost on one side only.
  EXPECT_EQ(order.size(), Profilers().size() + 1);

  // 16777216 is 16 MiB (16 * 1024 * 1024), and the 8388608 below is 8 MiB.
  const std::string metrics = "files=bool:false metrics-max-file-bytes=int64:16777216 metrics-scope=string:source ";
  const std::string structure =
      "files=bool:false functions=bool:false hotspots=bool:false structural-max-file-bytes=int64:8388608 "
      "structural-timeout=duration:10s structural-worker=string: ";
  const std::string packages =
      "syft-report=string: syft-report-max-bytes=int64:16777216 syft-report-sha256=string: syft-root=string: "
      "syft-source-tree=string: ";
  // Keyed by name, so the loop below runs in name order; the order of the commands is settled
  // above. A profiler without an entry here is not checked for its local flags.
  const std::map<std::string, std::string> want = {
      {"languages", ""},
      {"discovery", ""},
      {"formats", ""},
      {"rules", "discovery=bool:false rules-file=string: "},
      {"registries", "discovery=bool:false "},
      {"metrics", metrics},
      {"projects", ""},
      {"declarations", ""},
      {"environments", ""},
      {"lockfiles", "npm-workspace-locks=bool:false "},
      {"assessment", packages},
      {"focus",
       "affected-by=string: files=bool:false metrics=bool:false metrics-max-file-bytes=int64:16777216 "
       "metrics-scope=string:source project=string: related-project=stringArray:[] "},
      {"availability", ""},
      {"graph", ""},
      {"packages", packages},
      {"structure", structure},
      {"frameworks", ""},
      {"ecosystems", ""},
      {"all",
       "assessment=bool:false availability=bool:false declarations=bool:false discovery=bool:false "
       "environments=bool:false files=bool:false formats=bool:false functions=bool:false graph=bool:false "
       "hotspots=bool:false lockfiles=bool:false metrics=bool:false metrics-max-file-bytes=int64:16777216 "
       "metrics-scope=string:source npm-workspace-locks=bool:false projects=bool:false registries=bool:false "
       "rules-file=string: structural-max-file-bytes=int64:8388608 structural-timeout=duration:10s "
       "structural-worker=string: structure=bool:false syft-report=string: syft-report-max-bytes=int64:16777216 "
       "syft-report-sha256=string: syft-root=string: syft-source-tree=string: "},
  };
  for (const auto& [name, flags] : want) {
    command::Command& cmd = t.Profiler(name);
    EXPECT_EQ(cmd.use, name + " [path]");
    if (name != "all") {
      EXPECT_EQ(Describe(cmd.Flags()), flags) << name;
      continue;
    }
    // A section added later adds its selector, and only that, to `all`.
    const std::string text = Describe(cmd.Flags());
    // Fields returns views into the strings it splits, so both texts must be named variables that
    // live through the loop; splitting the result of Describe directly would leave the views
    // dangling.
    const std::vector<std::string_view> documented = base::unicode::Fields(flags);
    const std::vector<std::string_view> described = base::unicode::Fields(text);
    EXPECT_EQ(profile::testing::Documented(described, documented), documented);
    for (std::string_view flag : described) {
      if (std::find(documented.begin(), documented.end(), flag) != documented.end()) continue;
      // The part before "=" must itself be a profiler's name: "graph=bool:false" is looked up as
      // "graph". The entry passes only if that profiler has selector help and the flag is a bool
      // that is off by default.
      const Profiler* p = FindProfiler(flag.substr(0, flag.find('=')));
      EXPECT_TRUE(p != nullptr && !p->selector_help.empty() && flag.ends_with("=bool:false")) << flag;
    }
  }
}

TEST(ProfilerCommands, FlagsBindTheSharedRecord) {
  Tree t;
  // --structural-timeout is not a focus flag.
  EXPECT_TRUE(t.root->Execute({"analyze", "focus", "--project", "p", "--structural-timeout=1m"}).err);
  // A new tree, as the refused command line above may already have stored its --project value in
  // the first one.
  Tree u;
  // Taken by reference before parsing, so the checks below see what Execute writes into the
  // record.
  Options& o = TreeOptions(*u.root);
  command::Command* focus = &u.Profiler("focus");
  focus->run = [](command::Command&, const command::Args&) { return base::Error(); };
  // Mixes flags local to focus with the root's shared ones, -j and -t, which are accepted after
  // the subcommand's name too.
  ASSERT_FALSE(u.root
                   ->Execute({"analyze", "focus", "--related-project", "a,b", "--related-project", "c", "--project",
                              "p", "--metrics", "-j", "-t", "5"})
                   .err);
  // Each use of the flag appends one entry in order, and a comma does not split it: "a,b" stays
  // whole.
  EXPECT_EQ(o.focusRelated, (std::vector<std::string>{"a,b", "c"}));
  EXPECT_EQ(o.focusProject, "p");
  EXPECT_TRUE(o.metrics);
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.maxTreeSize, 5);
  // Flags that were not given keep their defaults.
  EXPECT_EQ(o.source, "auto");
  EXPECT_EQ(o.revision, "HEAD");
  EXPECT_EQ(o.displayName, "tovrik");
  // focus has no such flag, as shown above, yet the shared record still carries the default that
  // belongs to other commands.
  EXPECT_EQ(o.structuralTimeout, std::chrono::seconds(10));
  // Changed tells a flag that was given from one that merely holds its default.
  EXPECT_TRUE(focus->Changed("project"));
  EXPECT_FALSE(focus->Changed("affected-by"));
}

// The selectors of section profilers and --discovery set their section's bit of the shared record; the line
// counter's selector its own field. `=false` clears a bit, and a bad value is refused like any bool flag's.
TEST(ProfilerCommands, SelectorsSetSectionBits) {
  using S = profile::SectionId;
  Tree t;
  Options& o = TreeOptions(*t.root);
  t.Profiler("all").run = [](command::Command&, const command::Args&) { return base::Error(); };
  // The last use of a flag wins, so --formats followed by --formats=false leaves the bit clear,
  // while "=1" counts as true.
  ASSERT_FALSE(t.root
                   ->Execute({"analyze", "all", "--graph", "--discovery=1", "--formats", "--formats=false", "--metrics",
                              "--structure=true"})
                   .err);
  EXPECT_EQ(o.selected, (profile::SectionBits{S::kGraph, S::kDiscovery, S::kStructure}));
  EXPECT_TRUE(o.metrics);
  // The computed mask is more than a copy of the selected bits: kProjects is in it although
  // --projects was not given, and kMetrics is there although metrics has a field of its own.
  EXPECT_EQ(SelectedSections(*FindProfiler("all"), o),
            section::kDetectors | section::kGraph | section::kProjects | section::kStructure | section::kMetrics);
  Tree u;
  // With the stub in place, a value wrongly accepted would end without an error and be caught by
  // the assertion below.
  u.Profiler("all").run = [](command::Command&, const command::Args&) { return base::Error(); };
  const base::Error err = u.root->Execute({"analyze", "all", "--graph=maybe"}).err;
  ASSERT_TRUE(err);
  EXPECT_NE(err.message().find("--graph"), std::string::npos) << err.message();
}

TEST(ProfilerCommands, ExtendedHelp) {
  // A name other than the default shows that the examples are built from the name passed in, not
  // from fixed text.
  Tree t("tovk");
  struct Case {
    const char* name;
    std::string summary;
    std::string examples;
  };
  const Case cases[] = {
      {"languages", "Classify source languages with Linguist-compatible statistics",
       "  tovk --json /checkout\n  tovk analyze languages --source directory --breakdown /content"},
      {"frameworks", "Report frameworks inferred from supported filename and manifest hints",
       "  tovk analyze frameworks --json /checkout"},
      {"ecosystems", "Report ecosystems inferred from supported filename and manifest hints",
       "  tovk analyze ecosystems --json /checkout"},
      {"assessment", "Measure repository populations, project relationships, and lockfile associations",
       "  tovk analyze assessment --source directory --json /content\n  tovk analyze all --assessment --json "
       "/checkout\n  tovk capabilities --schema assessment"},
      {"focus", "Profile a declared project with its original-root context",
       "  tovk analyze focus --project services/app/app.csproj --metrics --json .\n  tovk analyze focus "
       "--affected-by Directory.Build.props --json ."},
  };
  for (const auto& c : cases) {
    command::Command& cmd = t.Profiler(c.name);
    EXPECT_EQ(cmd.short_help, c.summary) << c.name;
    EXPECT_EQ(cmd.example, c.examples) << c.name;
    EXPECT_FALSE(cmd.long_help.empty()) << c.name;
  }
  EXPECT_EQ(t.Profiler("frameworks").long_help, t.Profiler("ecosystems").long_help);
  // Every profiler but focus gets a description ending in a full stop and examples naming the program.
  for (std::string_view p : ProfilerNames()) {
    command::Command& cmd = t.Profiler(p);
    EXPECT_EQ(cmd.long_help.back(), '.') << p;
    // rfind with a start of 0 can match only at the beginning, so this is a prefix test; the help
    // tests below use it the same way.
    EXPECT_EQ(cmd.example.rfind("  tovk ", 0), 0u) << p;
    EXPECT_EQ(cmd.example.back() == '\n', false) << p;
  }
  // A name outside the table keeps the composed summary.
  command::Command unknown("other [path]");
  unknown.short_help = "Analyze other";
  // With no entry for "other", the call must leave the summary as it was and the two longer texts
  // empty.
  SetExtendedCommandHelp(unknown, "other", "tovrik");
  EXPECT_EQ(unknown.short_help, "Analyze other");
  EXPECT_TRUE(unknown.long_help.empty());
  EXPECT_TRUE(unknown.example.empty());
}

TEST(HelpOutput, RootAnalyzeAndProfilers) {
  {
    Tree t;
    std::string help = t.Help({"--help"});
    EXPECT_EQ(help.rfind("Analyze languages in a Git revision", 0), 0u) << help;
    EXPECT_NE(help.find("--source directory scans current files.\n\nAutomation: --json emits data on stdout;"),
              std::string::npos);
    EXPECT_NE(help.find("Usage:\n  tovrik [path] [flags]\n  tovrik [command]\n"), std::string::npos) << help;
    EXPECT_NE(help.find("Examples:\n  tovrik --json /checkout\n  tovrik analyze discovery --source directory --json "
                        "/content\n  tovrik analyze all --declarations --json /checkout\n  tovrik capabilities "
                        "--cli --json\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  analyze        Run a selected profiler\n  capabilities   Describe modules supported by "
                        "saved-report planning\n  compare        Compare two saved profiles without rescanning their "
                        "sources\n  help           Help about any command\n"),
              std::string::npos)
        << help;
    EXPECT_EQ(help.find("completion"), std::string::npos);
    EXPECT_NE(help.find("  -v, --version"), std::string::npos);
    EXPECT_NE(help.find("  -t, --tree-size int"), std::string::npos);
    EXPECT_NE(help.find("(default \"auto\")"), std::string::npos);
  }
  {
    Tree t;
    std::string help = t.Help({"analyze", "--help"});
    EXPECT_EQ(help.rfind("Choose the profiler for the evidence you need.", 0), 0u) << help;
    EXPECT_NE(help.find("Examples:\n  tovrik analyze discovery --json /checkout\n"), std::string::npos) << help;
    // The line break and indent before the name and the space after it keep a short name such as
    // "all" from matching inside running text.
    for (std::string_view p : ProfilerNames())
      EXPECT_NE(help.find("\n  " + std::string(p) + " "), std::string::npos) << p;
    EXPECT_NE(help.find("Global Flags:\n"), std::string::npos);
  }
  {
    Tree t;
    std::string help = t.Help({"analyze", "metrics", "--help"});
    EXPECT_EQ(help.rfind("Measure the selected files with the ucx counter.", 0), 0u) << help;
    EXPECT_NE(help.find("Usage:\n  tovrik analyze metrics [path] [flags]\n"), std::string::npos) << help;
    for (const char* flag : {"--files ", "--metrics-scope string", "--metrics-max-file-bytes int64", "--json"}) {
      EXPECT_NE(help.find(flag), std::string::npos) << flag;
    }
    // The trailing space matters: "--metrics-scope" has a hyphen at that point, so only a selector
    // called exactly --metrics would match, and that belongs to other commands.
    EXPECT_EQ(help.find("--metrics "), std::string::npos) << help;
    EXPECT_NE(help.find("(default 16777216)"), std::string::npos);
  }
  {
    Tree t;
    // Reaches the help through the `help` command and a path of names instead of the --help flag.
    std::string help = t.Help({"help", "analyze", "structure"});
    EXPECT_NE(help.find("--structural-timeout duration"), std::string::npos) << help;
    EXPECT_NE(help.find("(default 10s)"), std::string::npos) << help;
  }
}

TEST(RootCommand, MutuallyExclusiveRevisionAndTree) {
  // Both lists are in name order, whatever the order on the command line: the second case gives
  // tree first and rev as "-ra", yet expects "[rev tree]".
  const std::string group =
      "if any flags in the group [rev tree] are set none of the others can be; [rev tree] were all set";
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{"--rev", "a", "--tree", "b"}, group},
      {{"analyze", "metrics", "--tree=b", "-ra"}, group},
      {{"--rev", "a"}, ""},
      {{"analyze", "graph", "--tree", "b"}, ""},
  };
  for (const auto& c : cases) {
    Tree t;
    // Only root and graph are stubbed, as only they are meant to run. The metrics case must be
    // refused before its run function is reached.
    t.root->run = [](command::Command&, const command::Args&) { return base::Error(); };
    t.Profiler("graph").run = t.root->run;
    // An empty expected text stands for success.
    EXPECT_EQ(RunTree(*t.root, c.args).message(), c.want) << c.args[0];
  }
}

// Every profiler command runs the analyze road under its own name: given a file, the profilers other than
// languages refuse it by name (packages, rules and structure fail their own input checks first).
TEST(RootCommand, AnalyzeRoadNamesTheProfiler) {
  // This test's own source serves as a path that exists but is not a directory.
  const std::string file = tovrik::testing::SourceDir() + "/src/cli/tree_test.cpp";
  for (std::string_view p : ProfilerNames()) {
    if (p == "languages" || p == "packages" || p == "rules" || p == "structure") continue;
    // Nothing is stubbed here: the commands' real run functions must produce the message.
    Tree t;
    EXPECT_EQ(RunTree(*t.root, {"analyze", std::string(p), file}).message(),
              std::string(p) + " analysis requires a directory");
  }
}

}  // namespace
}  // namespace tovrik::cli
