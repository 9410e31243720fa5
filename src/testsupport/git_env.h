// The one rule under which tests run the git command line to make their fixtures, so that git makes the same
// objects and the same packs from a recipe every time, on every machine. Tests only; header-only.
#pragma once

#include <cstdlib>
#include <string>

#include "testsupport/test_support.h"

namespace tovrik::testsupport {

// The pack.threads a fixture's git runs with: 1. With several threads git's delta search shares the objects
// out among them as their work goes, and the same repository packs differently from run to run (one fixture
// came out between 480 and 630 KB over twenty builds): a test reading a pack's bytes would see another layout
// each time. TOVRIK_FIXTURE_PACK_THREADS gives another value (0: git's default, a thread per processor); only
// tests/fixture_stability.sh sets it, to show that the tests hold for whatever pack git makes.
inline std::string FixturePackThreads() {
  const char* v = std::getenv("TOVRIK_FIXTURE_PACK_THREADS");
  return v != nullptr && *v != '\0' ? std::string(v) : std::string("1");
}

// The variable assignments, as shell words, that a fixture's git command runs under: no system, global or
// user-wide configuration or attribute file but `global_config` ("/dev/null": none), HOME at `home`, one
// identity and one date for every commit and tag, and the pack settings above, added after the command-line
// configuration the environment already holds (GIT_CONFIG_COUNT's entries, which ctest sets, stay in force).
inline std::string GitEnvironment(const std::string& home, const std::string& global_config = "/dev/null") {
  const char* count = std::getenv("GIT_CONFIG_COUNT");
  const int n = count != nullptr ? std::atoi(count) : 0;
  const std::string k = std::to_string(n);
  return "GIT_CONFIG_NOSYSTEM=1 GIT_ATTR_NOSYSTEM=1 GIT_CONFIG_GLOBAL=" + ShellQuote(global_config) +
         " HOME=" + ShellQuote(home) + " XDG_CONFIG_HOME=" + ShellQuote(home + "/.xdg-none") +
         " GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.com GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.com"
         " GIT_AUTHOR_DATE=2020-01-01T00:00:00Z GIT_COMMITTER_DATE=2020-01-01T00:00:00Z" +
         " GIT_CONFIG_COUNT=" + std::to_string(n + 1) + " GIT_CONFIG_KEY_" + k + "=pack.threads GIT_CONFIG_VALUE_" + k +
         "=" + ShellQuote(FixturePackThreads());
}

// What a fixture made by git depends on beside its recipe, for a cache of fixtures to be keyed by: the git that
// makes it (`git --version`) and the settings of GitEnvironment.
inline const std::string& GitFixtureKey() {
  static const std::string* key =
      new std::string(FirstLine("git --version 2>/dev/null") + "\npack.threads=" + FixturePackThreads() + "\n");
  return *key;
}

}  // namespace tovrik::testsupport
