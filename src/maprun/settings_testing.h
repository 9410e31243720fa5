// Helpers of the map run's tests: the settings of a run from `--set` values, and shell commands that must succeed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "maprun/settings.h"
#include "testsupport/test_support.h"

namespace tovrik::maprun::testing {

// The resolved settings of the default preset with `sets` ("name=value") applied.
inline ResolvedMapSettings SettingsOf(std::vector<std::string> sets) {
  ResolveInput in;
  in.flags.overrides = std::move(sets);
  in.enumError = [](std::string_view flag, std::string_view, std::string_view, const std::vector<std::string>&) {
    return base::NewError(std::string(flag));
  };
  auto s = ResolveMapSettings(in);
  EXPECT_TRUE(s.ok()) << s.error().message();
  return s.ok() ? *s : ResolvedMapSettings();
}

// Runs a shell command that must succeed; its standard output.
inline std::string Sh(const std::string& command) {
  testsupport::CommandResult r = testsupport::RunCommand(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
  return r.out;
}

}  // namespace tovrik::maprun::testing
