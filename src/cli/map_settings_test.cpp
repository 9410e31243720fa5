/*
 * Tests how settings flags are resolved from real parsed command lines, and which scan flags a
 * saved-map command refuses. A small helper builds a command tree like the one around `map`, runs
 * it and keeps the resolved settings for inspection. The tables cover precedence between flags,
 * error texts, and the order in which refused flags are reported.
 */
#include "cli/map_settings_flags.h"

#include <gtest/gtest.h>

#include "base/context.h"
#include "cli/saved_input.h"

namespace tovrik::cli {
namespace {

// A command with the shared scan flags that `map` inherits, its own --budget-files and the settings flags, whose
// run resolves the settings: the way the map command sees them.
struct MapLike {
  Options options;
  maprun::MapSettingsFlags flags;
  int budget = 100000;
  // Starts as an error, so a run whose callback was not reached cannot pass for a successful
  // resolution.
  base::Result<maprun::ResolvedMapSettings> got = base::NewError("not run");

  // The commands live only for this call, while the flag targets and the result are members and
  // can be read afterwards. The values are bound by address, so use a fresh object for each
  // command line.
  base::Error Run(const std::vector<std::string>& args) {
    command::Command root("tovrik");
    root.PersistentFlags().Int(&options.workers, "workers", "", 0, "");
    root.PersistentFlags().Int(&options.maxTreeSize, "tree-size", "t", 100000, "");
    root.PersistentFlags().Int64(&options.maxFileBytes, "max-file-bytes", "", 0, "");
    auto map = std::make_unique<command::Command>("map");
    map->Flags().Int(&budget, "budget-files", "", 100000, "");
    AddMapSettingsFlags(*map, flags, "tovrik");
    // Stores the result for Row and also returns its error, so that parse failures and resolution
    // failures both come out of Run.
    map->run = [this](command::Command& cmd, const command::Args&) {
      got = ResolveMapSettings(cmd, options, budget, flags);
      return got.ok() ? base::Error() : got.error();
    };
    root.AddCommand(std::move(map));
    std::vector<std::string> line = {"map"};
    line.insert(line.end(), args.begin(), args.end());
    return root.Execute(line).err;
  }
  // Needs a successful Run first, because it dereferences the result. An unknown name gives two
  // empty strings, which then fail the comparison with the wanted row.
  std::pair<std::string, std::string> Row(const std::string& name) const {
    for (const auto& r : got->Report.settings) {
      if (r.name == name) return {r.value, r.origin};
    }
    return {};
  }
};

TEST(ResolveMapSettingsOnTheCommandLine, NamedFlagsOverrideSetOnlyWhenGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string row;
    std::pair<std::string, std::string> want;
  };
  // Besides a named flag beating --set, the rows fix two orders: the last of two --set values
  // wins, 8 then 5 giving 5, and --budget-files beats --tree-size for inventory.files, 11 over 9.
  // The memory value " 2 GiB " is accepted with its spaces and becomes 2 × 1073741824 =
  // 2147483648.
  const Case cases[] = {
      {{"--set", "workers=8", "--workers", "2"}, "workers", {"2", "--workers"}},
      // A named flag given with its default value still overrides.
      {{"--set", "workers=8", "--workers", "0"}, "workers", {"0", "--workers"}},
      {{"--set", "workers=8", "--set", "workers=5"}, "workers", {"5", "--set"}},
      {{"--preset", "thorough", "--set", "inventory.files=7"}, "inventory.files", {"7", "--set"}},
      {{"--preset", "thorough", "--tree-size", "9"}, "inventory.files", {"9", "--tree-size"}},
      {{"-t", "9", "--budget-files", "11"}, "inventory.files", {"11", "--budget-files"}},
      {{"--max-file-bytes", "5", "--set", "content.file_bytes=6"}, "content.file_bytes", {"5", "--max-file-bytes"}},
      {{"--set", "runtime.cpu=3", "--cpu-limit", "2"}, "runtime.cpu", {"2", "--cpu-limit"}},
      {{"--memory-limit", " 2 GiB "}, "runtime.memory_bytes", {"2147483648", "--memory-limit"}},
      {{"--memory-limit", "0"}, "runtime.memory_bytes", {"0", "--memory-limit"}},
      {{"--cpu-limit", "0"}, "runtime.cpu", {"0", "--cpu-limit"}},
      {{}, "runtime.cpu", {"0", "inherited"}},
  };
  for (const Case& c : cases) {
    MapLike m;
    base::Error err = m.Run(c.args);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(m.Row(c.row), c.want) << c.args[0];
  }
}

TEST(ResolveMapSettingsOnTheCommandLine, FlagFailures) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // Mixes range, size and spelling failures. 512KiB is 524288 bytes, below the minimum of 1048576,
  // while "1gib" fails because suffixes are case-sensitive. "Thorough" is likewise refused, but
  // with a suggestion.
  const Case cases[] = {
      {{"--tree-size", "0"}, "inventory file limit must be between 1 and 10000000"},
      {{"--cpu-limit", "-1"}, "CPU limit must be between 0 and 1024"},
      {{"--workers", "2000"}, "workers must be between 0 and 1024"},
      {{"--max-file-bytes", "-1"}, "content file byte limit must be zero or greater"},
      {{"--memory-limit", "512KiB"}, "--memory-limit: requires zero or at least 1MiB (1048576 bytes)"},
      {{"--memory-limit", "1gib"},
       "--memory-limit: requires zero or a positive integer in bytes or with a KiB, MiB, or GiB suffix"},
      {{"--preset", "Thorough"}, "--preset must be balanced, low-memory, thorough; did you mean thorough?"},
      {{"--set", "source.digest=gti"}, "--set source.digest must be git, raw, or off; did you mean git?"},
  };
  for (const Case& c : cases) {
    MapLike m;
    base::Error err = m.Run(c.args);
    ASSERT_TRUE(err) << c.args[1];
    EXPECT_EQ(err.message(), c.want);
  }
}

TEST(RejectMapSavedInputFlags, FirstScanFlagInFixedOrderThenCancellation) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // In the first row -b is typed last yet reported first, so the order comes from the check and
  // not from the command line. --json is accepted because it concerns output.
  const Case cases[] = {
      {{"--on-error", "fail", "--workers", "1", "-b"}, "--breakdown does not apply to saved map input"},
      {{"--tree-size", "5", "--rev", "HEAD"}, "--rev does not apply to saved map input"},
      {{"--on-error", "fail"}, "--on-error does not apply to saved map input"},
      {{"--json"}, ""},
  };
  for (const Case& c : cases) {
    Options o;
    // Several flags share one variable, since the check looks at which flags were given and not at
    // their values. --rev HEAD and --on-error fail repeat their defaults and must still be
    // refused.
    command::Command root("tovrik");
    bool b = false;
    int n = 0;
    std::string s;
    root.PersistentFlags().Bool(&b, "breakdown", "b", false, "");
    root.PersistentFlags().Bool(&b, "json", "j", false, "");
    root.PersistentFlags().Int(&n, "workers", "", 0, "");
    root.PersistentFlags().Int(&n, "tree-size", "t", 0, "");
    root.PersistentFlags().String(&s, "rev", "r", "HEAD", "");
    root.PersistentFlags().String(&s, "on-error", "", "fail", "");
    auto cmp = std::make_unique<command::Command>("compare");
    base::Error seen;
    // The refusal is put aside and success returned, so an error from Execute below can only mean
    // that the command line did not parse.
    cmp->run = [&seen](command::Command& cmd, const command::Args&) {
      seen = RejectMapSavedInputFlags(cmd);
      return base::Error();
    };
    root.AddCommand(std::move(cmp));
    std::vector<std::string> line = {"compare"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    ASSERT_FALSE(root.Execute(line).err);
    EXPECT_EQ(seen ? seen.message() : "", c.want);
  }
  // This command has no scan flags to refuse, so the check gets as far as the cancelled context
  // and returns its error.
  command::Command alone("locate");
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  alone.SetContext(ctx);
  EXPECT_EQ(RejectMapSavedInputFlags(alone).message(), "context canceled");
}

}  // namespace
}  // namespace tovrik::cli
