/*
 * Builds complete command trees, turns them into contracts and checks the result against the
 * parser's live flags, the schema list, the planner's vocabulary and the two writers. Each Tree
 * fixture creates a root command, runs DescribeCLI on it and keeps both, so a test can look up a
 * contract entry and then ask the same root what it really accepts or prints. Tables of paths with
 * expected values drive many of the checks, and some commands are skipped when the build does not
 * contain them. Expected lists are compared as whole vectors, so order counts as well as content.
 */
#include "cli/cli_contract.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/strings.h"
#include "cli/tree.h"
#include "maprun/settings.h"
#include "schemas/schemas.h"

namespace tovrik::cli {
namespace {

// Everything the saved-input commands refuse: the scan flags plus the two language-output flags.
// The list is kept in alphabetical order and with dashes because it is compared for exact equality
// with rejected_inherited_flags; a new refused flag has to be inserted at its sorted place.
const std::vector<std::string> kRejected = {"--breakdown",  "--max-file-bytes", "--on-error",  "--rev",    "--source",
                                            "--strategies", "--tree",           "--tree-size", "--workers"};

// One command tree with its contract. The streams are declared before root, so they are destroyed
// after the commands that were given them.
struct Tree {
  std::ostringstream out, err;
  std::unique_ptr<command::Command> root;
  CLIContract contract;
  // DescribeCLI adds the default help command and flags to the root itself, so root and contract
  // describe the same tree afterwards. With the default, empty planner the contract is built
  // without any planner names.
  explicit Tree(std::string_view name = "tovrik", PlannerVocabulary planner = {}) {
    root = NewRootCommand(name, out, err);
    contract = DescribeCLI(*root, planner);
  }
  // Matches the path joined with single spaces, program name first, as in "tovrik map compare".
  // The pointer refers into contract.commands, so it lives only as long as this Tree; null means
  // the build has no such command.
  const CLICommandContract* Find(const std::string& path) const {
    for (const auto& c : contract.commands) {
      if (base::Join(c.path, " ") == path) return &c;
    }
    return nullptr;
  }
  // Takes the flag name without dashes. Null can mean either an unknown command or a flag the
  // command does not describe, so a test that expects absence needs to know by other means that
  // the command exists.
  const CLIFlagContract* Flag(const std::string& path, const std::string& name) const {
    const CLICommandContract* c = Find(path);
    if (c == nullptr) return nullptr;
    for (const auto& f : c->flags) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }
};

TEST(DescribeCLI, CommandsAreSortedAndCarryTheirRestrictionsAndContracts) {
  Tree t;
  ASSERT_FALSE(t.contract.commands.empty());
  // Strictly less, so a duplicated path fails as well as a misplaced one. A prefix sorts before
  // its extensions, which is why the bare root has to come first and is read with front() below.
  for (size_t i = 1; i < t.contract.commands.size(); ++i) {
    EXPECT_LT(base::Join(t.contract.commands[i - 1].path, " "), base::Join(t.contract.commands[i].path, " "));
  }
  const CLICommandContract& root = t.contract.commands.front();
  EXPECT_EQ(root.path, std::vector<std::string>{"tovrik"});
  EXPECT_EQ(root.usage, "tovrik [path] [flags]");
  EXPECT_EQ(root.restrictions, std::vector<std::string>{"At most one source path. --rev and --tree are mutually "
                                                        "exclusive. --rev requires a Git source."});
  EXPECT_EQ(root.output_contracts, (std::vector<std::string>{"languages-directory", "languages-file"}));
  EXPECT_EQ(root.examples.front(), "tovrik --json /checkout");

  const CLICommandContract* analyze = t.Find("tovrik analyze");
  ASSERT_NE(analyze, nullptr);
  // The size is asserted, not just expected, because the next line indexes the first element.
  ASSERT_EQ(analyze->restrictions.size(), 1u);
  EXPECT_TRUE(base::HasPrefix(analyze->restrictions[0], "Group entry point: choose a profiler subcommand."));
  EXPECT_TRUE(analyze->output_contracts.empty());

  const CLICommandContract* map = t.Find("tovrik map");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->restrictions.size(), 1u);
  EXPECT_TRUE(base::HasPrefix(map->restrictions[0], "At most one directory path. --budget-files"));
  EXPECT_EQ(map->output_contracts, (std::vector<std::string>{"map", "map-summary"}));

  const CLICommandContract* map_compare = t.Find("tovrik map compare");
  ASSERT_NE(map_compare, nullptr);
  ASSERT_EQ(map_compare->restrictions.size(), 1u);
  EXPECT_TRUE(base::HasPrefix(map_compare->restrictions[0], "Exactly two saved map documents;"));

  // One row per command: its exact output contract ids in order, and how many restriction texts it
  // carries.
  struct Want {
    std::string path;
    std::vector<std::string> contracts;
    size_t restrictions;  // 2: the source-path text first
  };
  const Want wants[] = {
      {"tovrik analyze languages", {"languages-directory", "languages-file"}, 1},
      {"tovrik analyze ecosystems", {"findings"}, 1},
      {"tovrik analyze frameworks", {"findings"}, 1},
      {"tovrik analyze all", {"profile"}, 2},
      {"tovrik analyze structure", {"profile"}, 2},
      {"tovrik analyze discovery", {"profile"}, 1},
      {"tovrik map route", {"map-routing"}, 1},
      {"tovrik map locate", {"sarif-located", "sarif-location-summary"}, 1},
      {"tovrik map settings", {"map-settings"}, 1},
      {"tovrik capabilities",
       {"planner-capabilities", "cli-capabilities", "guide", "json-schema", "accuracy-cards"},
       1},
      {"tovrik help", {"help-text"}, 1},
  };
  for (const Want& w : wants) {
    const CLICommandContract* c = t.Find(w.path);
    ASSERT_NE(c, nullptr) << w.path;
    EXPECT_EQ(c->output_contracts, w.contracts) << w.path;
    EXPECT_EQ(c->restrictions.size(), w.restrictions) << w.path;
  }
  // Commands of other parts of the front end, when they are part of the build.
  if (const CLICommandContract* explain = t.Find("tovrik analyze explain")) {
    // A command that may be absent is checked only when found. Its own rule is at index 1 because
    // the general source-path text takes index 0, as in the rows above that expect two
    // restrictions.
    ASSERT_EQ(explain->restrictions.size(), 2u);
    EXPECT_TRUE(base::HasPrefix(explain->restrictions[1], "Exactly one of --file or --project."));
    EXPECT_EQ(explain->output_contracts, std::vector<std::string>{"profile"});
  }
}

TEST(DescribeCLI, SavedInputCommandsListTheScanFlagsAsRejected) {
  Tree t;
  // Counts the commands really found, so that skipping absent ones cannot turn the whole test into
  // one that checks nothing.
  size_t checked = 0;
  for (const char* path : {"tovrik capabilities", "tovrik plan", "tovrik compare", "tovrik map compare",
                           "tovrik map locate", "tovrik map route", "tovrik map settings"}) {
    const CLICommandContract* c = t.Find(path);
    if (c == nullptr) continue;  // not part of this build
    ++checked;
    EXPECT_EQ(c->rejected_inherited_flags, kRejected) << path;
    for (const auto& f : c->flags) {
      // Contract flags carry no dashes while the rejected list does, so "rev" is looked up as
      // "--rev". A refused flag must not be described as usable in the same entry.
      EXPECT_EQ(std::find(kRejected.begin(), kRejected.end(), "--" + f.name), kRejected.end()) << path << f.name;
    }
    // --json is inherited too but is not refused, which shows that only the listed flags are
    // dropped and not inherited flags in general.
    const CLIFlagContract* json = t.Flag(path, "json");
    ASSERT_NE(json, nullptr) << path;
    EXPECT_TRUE(json->inherited);
    EXPECT_EQ(json->shorthand, "j");
    EXPECT_EQ(json->type, "bool");
    EXPECT_EQ(json->default_text, "false");
  }
  // Seven paths are tried, so at most two of them may be absent from a build.
  EXPECT_GE(checked, 5u);
  // The scan commands describe them.
  const CLIFlagContract* workers = t.Flag("tovrik analyze metrics", "workers");
  ASSERT_NE(workers, nullptr);
  EXPECT_TRUE(workers->inherited);
  EXPECT_EQ(workers->type, "int");
  EXPECT_EQ(workers->default_text, "0");
  EXPECT_TRUE(t.Find("tovrik analyze metrics")->rejected_inherited_flags.empty());
}

// Commands that write no language rows refuse --breakdown and --strategies: the contract lists them as rejected,
// describes them nowhere, and the command's help leaves them out; the commands that use them keep them.
TEST(DescribeCLI, LanguageOutputFlagsAreRejectedWhereRefused) {
  const std::vector<std::string> language = {"--breakdown", "--strategies"};
  // The words lead from the root to the command and are also the arguments it is run with; an
  // empty list stands for the root itself.
  struct Case {
    std::vector<std::string> words;  // below the root
    std::vector<std::string> rejected;
  };
  const Case cases[] = {
      {{"map"}, language},
      {{"analyze", "focus"}, language},
      {{"analyze", "explain"}, language},
      {{"map", "route"}, kRejected},
      {{"analyze", "languages"}, {}},
      {{"analyze", "all"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // A new tree for each case, because help text is collected in t.out. With a shared stream, the
    // help of an earlier command would still be there and spoil the search for absent flags.
    Tree t;
    std::string path = "tovrik";
    for (const std::string& w : c.words) path += " " + w;
    const CLICommandContract* contract = t.Find(path);
    ASSERT_NE(contract, nullptr) << path;
    EXPECT_EQ(contract->rejected_inherited_flags, c.rejected) << path;
    for (const std::string& flag : language) {
      const bool refused = std::find(c.rejected.begin(), c.rejected.end(), flag) != c.rejected.end();
      // substr(2) drops the dashes for the lookup. The flag must be missing from the description
      // exactly when it is refused: for "map" the lookup of "breakdown" gives null and refused is
      // true, for "analyze all" it finds the flag and refused is false.
      EXPECT_EQ(t.Flag(path, flag.substr(2)) == nullptr, refused) << path << " " << flag;
    }
    std::vector<std::string> args = c.words;
    args.push_back("--help");
    ASSERT_FALSE(t.root->Execute(args).err) << path;
    const std::string help = t.out.str();
    for (const std::string& flag : language) {
      // Testing for an empty rejected list is enough here, since each non-empty list in the table
      // contains both language flags.
      EXPECT_EQ(help.find(flag) == std::string::npos, !c.rejected.empty()) << flag << "\n" << help;
    }
    EXPECT_NE(help.find("--json"), std::string::npos) << help;
    // Where only the language flags are refused, --workers must still be printed, with its
    // indentation and type intact, so hiding flags does not disturb the rest of the help layout.
    // "map route" is left out because it refuses --workers as well.
    if (c.rejected == language) {
      EXPECT_NE(help.find("      --workers int "), std::string::npos) << help;
    }
  }
}

TEST(DescribeCLI, FlagsAreTheParsersOwn) {
  Tree t;
  // Each described flag is the flag the command accepts, with its parser type, default and usage.
  for (const auto& c : t.contract.commands) {
    command::Command* cmd = t.root.get();
    // Starts at 1 because path[0] is the program name, which t.root already stands for. The path
    // {"tovrik", "map", "route"} therefore takes two steps down.
    for (size_t i = 1; i < c.path.size(); ++i) cmd = cmd->FindChild(c.path[i]);
    ASSERT_NE(cmd, nullptr) << base::Join(c.path, " ");
    // Flags within a command are strictly ascending by name, so none is listed twice. A command
    // without flags simply skips the loop.
    for (size_t i = 1; i < c.flags.size(); ++i) EXPECT_LT(c.flags[i - 1].name, c.flags[i].name);
    // Holds the command's own and inherited flags together, so one lookup serves both kinds;
    // LocalFlags below then tells them apart.
    command::FlagSet all = cmd->AllFlags();
    for (const auto& f : c.flags) {
      const command::Flag* flag = all.Lookup(f.name);
      ASSERT_NE(flag, nullptr) << f.name;
      EXPECT_EQ(f.type, flag->value->Type());
      EXPECT_EQ(f.default_text, flag->default_text);
      EXPECT_EQ(f.shorthand, flag->shorthand);
      EXPECT_EQ(f.inherited, cmd->LocalFlags().Lookup(f.name) == nullptr) << c.usage << " " << f.name;
      // The help command is excluded because the contract rewrites its flag descriptions, which
      // HelpCommandFlagsSayTheyAreIgnored checks. Type, default and shorthand must still match
      // there.
      if (c.path != std::vector<std::string>{"tovrik", "help"}) {
        EXPECT_EQ(f.description, flag->usage);
      }
    }
  }
  // Durations are described by the parser's own default text, "10s", and not by a bare number.
  const CLIFlagContract* duration = t.Flag("tovrik analyze structure", "structural-timeout");
  ASSERT_NE(duration, nullptr);
  EXPECT_EQ(duration->type, "duration");
  EXPECT_EQ(duration->default_text, "10s");
  // The version flag belongs to the root alone: it is local there and must not show up among the
  // flags of a subcommand.
  const CLIFlagContract* version = t.Flag("tovrik", "version");
  ASSERT_NE(version, nullptr);
  EXPECT_FALSE(version->inherited);
  EXPECT_EQ(t.Flag("tovrik analyze", "version"), nullptr);
}

// Three treatments are pinned: --json has a text of its own that points to structured guidance,
// --workers gets the general notice followed by its normal usage text, and help's own local --help
// flag keeps the parser's description.
TEST(DescribeCLI, HelpCommandFlagsSayTheyAreIgnored) {
  Tree t;
  const CLIFlagContract* json = t.Flag("tovrik help", "json");
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(json->description,
            "Ignored by help; help always emits plain text. Use tovrik capabilities --guide --json or tovrik "
            "capabilities --cli --json for structured guidance. Retained only for parser compatibility.");
  const CLIFlagContract* workers = t.Flag("tovrik help", "workers");
  ASSERT_NE(workers, nullptr);
  EXPECT_EQ(workers->description,
            "Ignored by help; retained only for parser compatibility. Analysis-command meaning: Number of concurrent "
            "file workers (0 selects automatically)");
  const CLIFlagContract* help = t.Flag("tovrik help", "help");
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->inherited);
  EXPECT_EQ(help->description, "help for help");
}

TEST(FlagAllowedValues, ByCommandAndFlag) {
  // The lists are deliberately unsorted and hold duplicates ("focus", "source"), so the checks at
  // the end can tell sorted, unique output from a plain copy.
  PlannerVocabulary planner;
  planner.modules = {"structure", "focus", "declarations", "focus"};
  planner.questions = {"source-structure", "project-scope", "project-declarations"};
  planner.inputs = {"source", "structural-worker", "project", "source"};
  Tree t("tovrik", planner);
  struct Case {
    std::string path, flag;
    std::vector<std::string> want;
  };
  // An empty expected list means that the flag is described but no choices are given for it; the
  // assertion on the lookup below keeps this apart from a flag that is missing altogether.
  const Case cases[] = {
      {"tovrik map compare", "on-uncertain", {"fail", "allow"}},
      {"tovrik map", "preset", maprun::PresetNames()},
      {"tovrik map settings", "preset", {"balanced", "low-memory", "thorough"}},
      {"tovrik", "on-error", {"fail", "continue"}},
      {"tovrik analyze", "source", {"auto", "git", "directory"}},
      {"tovrik map", "source", {"auto", "git", "directory"}},
      {"tovrik analyze formats", "on-error", {"fail", "continue"}},
      {"tovrik analyze all", "metrics-scope", {"source", "text"}},
      {"tovrik analyze focus", "metrics", {}},
      {"tovrik analyze metrics", "metrics-scope", {"source", "text"}},
      {"tovrik capabilities", "schema", schemas::Names()},
      {"tovrik help", "source", {}},
      {"tovrik map compare", "format", {}},  // enumerated, but the contract does not list its choices
      {"tovrik map", "attach-binding", {}},
      {"tovrik analyze structure", "structural-timeout", {}},
  };
  for (const Case& c : cases) {
    const CLIFlagContract* f = t.Flag(c.path, c.flag);
    ASSERT_NE(f, nullptr) << c.path << " --" << c.flag;
    EXPECT_EQ(f->allowed_values, c.want) << c.path << " --" << c.flag;
  }
  // The planner's vocabulary, sorted and unique; plan's inputs never offer what the planner supplies itself.
  command::Command plan_like("plan");
  command::Command root("tovk");
  auto child = std::make_unique<command::Command>("plan");
  // The root owns the child from here on; the plain pointer is only for calling the rules and must
  // not outlive root.
  command::Command* plan = &root.AddCommand(std::move(child));
  EXPECT_EQ(FlagAllowedValues(*plan, "module", planner),
            (std::vector<std::string>{"declarations", "focus", "structure"}));
  EXPECT_EQ(FlagAllowedValues(*plan, "question", planner),
            (std::vector<std::string>{"project-declarations", "project-scope", "source-structure"}));
  // Of the four entries, "source" (listed twice) and "project" are dropped and only
  // "structural-worker" remains.
  EXPECT_EQ(FlagAllowedValues(*plan, "input", planner), std::vector<std::string>{"structural-worker"});
  EXPECT_TRUE(FlagAllowedValues(plan_like, "module", planner).empty());
}

TEST(DescribeCLI, SchemaResourcesAndFixedTables) {
  Tree t;
  const std::vector<std::string> names = schemas::Names();
  ASSERT_EQ(t.contract.schema_resources.size(), names.size());
  // Resources follow the order of schemas::Names(), one for each name, so a newly added schema is
  // expected here without editing the test.
  for (size_t i = 0; i < names.size(); ++i) {
    const CLISchemaResource& r = t.contract.schema_resources[i];
    EXPECT_EQ(r.name, names[i]);
    EXPECT_EQ(r.export_argv, (std::vector<std::string>{"tovrik", "capabilities", "--schema", names[i], "--json"}));
    if (r.name == "hotspots") {
      EXPECT_EQ(r.profile_pointer, "/structure/hotspots");
    }
    if (r.name == "declarations") {
      EXPECT_EQ(r.profile_pointer, "/declarations");
    }
    // These schemas describe a complete document, so there is no place inside a profile to point
    // to and the pointer is empty; the two above name the part of the profile they cover.
    if (r.name == "profile" || r.name == "map") {
      EXPECT_EQ(r.scope, "whole output");
      EXPECT_EQ(r.profile_pointer, "");
    }
  }
  std::vector<int> codes;
  for (const auto& e : t.contract.exit_codes) codes.push_back(e.code);
  // Checks the codes and their order; the meanings are not compared.
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 141}));
  // The fixed tables are pinned by size, so adding or removing a row means updating these numbers.
  // The environment size is asserted because rows 0 and 1 are read by index below.
  EXPECT_EQ(t.contract.output_contracts.size(), 19u);
  EXPECT_EQ(t.contract.source_selection.size(), 4u);
  ASSERT_EQ(t.contract.environment.size(), 3u);
  // The memory row says what the flag does in this build: the target is recorded, and nothing shrinks to fit it.
  const std::string& memory = t.contract.environment[1].effect;
  EXPECT_TRUE(base::HasPrefix(memory, "map --memory-limit sets that cooperative memory target for the run.")) << memory;
  EXPECT_NE(memory.find("nothing consults it: no cache shrinks"), std::string::npos) << memory;
  EXPECT_NE(memory.find("Neither setting is a hard limit"), std::string::npos) << memory;
  EXPECT_NE(t.contract.environment[0].effect.find("map --cpu-limit sets it for the run"), std::string::npos);
  EXPECT_EQ(t.contract.behavior.size(), 6u);
  EXPECT_EQ(t.contract.provider_version, "1.5.0");
  // Every output contract a command names is one of the table's ids.
  std::set<std::string> ids;
  for (const auto& o : t.contract.output_contracts) ids.insert(o.id);
  for (const auto& c : t.contract.commands) {
    for (const auto& id : c.output_contracts) EXPECT_EQ(ids.count(id), 1u) << id;
  }
}

TEST(DescribeCLI, AliasTreeKeepsItsNameButTheRulesMatch) {
  Tree full("tovrik");
  Tree alias("tovk");
  // Asserted before the loop, which uses one index for both lists.
  ASSERT_EQ(full.contract.commands.size(), alias.contract.commands.size());
  for (size_t i = 0; i < full.contract.commands.size(); ++i) {
    const auto& a = full.contract.commands[i];
    const auto& b = alias.contract.commands[i];
    EXPECT_EQ(b.path.front(), "tovk");
    // Compares the paths without their first element, so {"tovrik", "map"} and {"tovk", "map"}
    // both give {"map"}. Restrictions and output contracts are chosen by canonical path and must
    // not change with the program's name.
    EXPECT_EQ(std::vector<std::string>(a.path.begin() + 1, a.path.end()),
              std::vector<std::string>(b.path.begin() + 1, b.path.end()));
    EXPECT_EQ(a.restrictions, b.restrictions);
    EXPECT_EQ(a.output_contracts, b.output_contracts);
    EXPECT_EQ(a.rejected_inherited_flags, b.rejected_inherited_flags);
  }
  std::ostringstream text;
  ASSERT_FALSE(WriteCLIContract(text, "tovk", alias.contract));
  EXPECT_TRUE(base::HasPrefix(text.str(),
                              "CLI capabilities: tovk 1.5.0 (contract 1.0.0)\nUse --json for command flags, output "
                              "contracts, schema resources, and restrictions.\n  tovk: Profile source code repos"));
  // The newline and two spaces tie the match to the start of a command row, and the colon makes
  // sure the path ends there.
  EXPECT_NE(text.str().find("\n  tovk map compare: "), std::string::npos);
}

TEST(DescribeCLI, JsonHasEveryListAndNoNull) {
  Tree t;
  const std::string json = CLIContractJSON(t.contract);
  EXPECT_TRUE(base::HasPrefix(json,
                              "{\"schema_version\":\"1.0.0\",\"kind\":\"tovrik-cli-capabilities\","
                              "\"provider_version\":\"1.5.0\",\"commands\":[{\"path\":[\"tovrik\"],"));
  // Searches the whole text, so an absent list written as null fails, and so would any description
  // that contained the word. Empty lists have to appear as [], which the next check confirms.
  EXPECT_EQ(json.find("null"), std::string::npos);
  EXPECT_NE(json.find("\"rejected_inherited_flags\":[]"), std::string::npos);
  // The closing brace directly before the newline shows that exactly one newline ends the
  // document.
  EXPECT_TRUE(base::HasSuffix(json, "}\n"));
}

}  // namespace
}  // namespace tovrik::cli
