/*
 * Turns the text of a repository's configuration into a checked Config. ReadConfig collects the
 * whole stream and hands it to Unmarshal, which decodes it and then looks at the pack window, the
 * branches and the remotes' fetch refspecs, in that order. Other sections need only be well
 * formed.
 */
#include "gitvault/config/config.h"

#include <string>

#include "gitvault/plumbing/reference.h"

namespace tovrik::gitvault::config {
namespace {

base::Result<uint32_t> ParseUint32(std::string_view s) {
  auto fail = [&](const char* why) { return base::NewError("invalid pack.window \"" + std::string(s) + "\": " + why); };
  if (s.empty()) return fail("invalid syntax");
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fail("invalid syntax");
    // v is at most 4294967295 before each step, so v * 10 + 9 is at most 42949672959 and cannot
    // wrap in 64 bits.
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return fail("value out of range");
  }
  return static_cast<uint32_t>(v);
}

size_t CountByte(std::string_view s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c;
  return n;
}

}  // namespace

base::Error ValidateRefSpec(std::string_view spec) {
  size_t colon = spec.find(':');
  // An empty spec has no colon, so the count test returns before back() is called. An empty source
  // passes: ":refs/heads/gone" has one colon and does not end with it.
  if (CountByte(spec, ':') != 1 || spec.back() == ':') return ErrRefSpecMalformedSeparator;
  size_t src = CountByte(spec.substr(0, colon), '*');
  size_t dst = CountByte(spec.substr(colon + 1), '*');
  if (src != dst || src > 1) return ErrRefSpecMalformedWildcard;
  return base::Error();
}

base::Error Config::Unmarshal(std::string_view data) {
  Raw = format::config::New();
  TOVRIK_RETURN_IF_ERROR(format::config::DecodeBytes(data, &Raw));

  std::string window = Raw.Section("pack").Options.Get("window");
  // An absent or empty window leaves Pack.Window as it was, which is 10 in a Config from
  // NewConfig.
  if (!window.empty()) {
    auto w = ParseUint32(window);
    if (!w.ok()) return w.error();
    Pack.Window = *w;
  }

  for (const auto& sub : Raw.Section("branch").Subsections) {
    if (sub.Name.empty()) return ErrBranchEmptyName;
    std::string merge = sub.Options.Get("merge");
    if (!merge.empty() && !merge.starts_with("refs/heads/")) return ErrBranchInvalidMerge;
    std::string rebase = sub.Options.Get("rebase");
    if (!rebase.empty() && rebase != "true" && rebase != "interactive" && rebase != "false") {
      return ErrBranchInvalidRebase;
    }
    TOVRIK_RETURN_IF_ERROR(plumbing::NewBranchReferenceName(sub.Name).Validate());
  }

  for (const auto& sub : Raw.Section("remote").Subsections) {
    // Every value of a repeated fetch is checked, whereas Get above yields a single value for a
    // key.
    for (const std::string& fetch : sub.Options.GetAll("fetch")) {
      if (fetch.empty()) return ErrRefSpecMalformedSeparator;
      TOVRIK_RETURN_IF_ERROR(ValidateRefSpec(fetch));
    }
  }
  return base::Error();
}

base::Result<Config> ReadConfig(ioutil::Reader& r) {
  std::string data;
  TOVRIK_RETURN_IF_ERROR(ioutil::ReadAll(r, &data));
  Config cfg = NewConfig();
  TOVRIK_RETURN_IF_ERROR(cfg.Unmarshal(data));
  return cfg;
}

}  // namespace tovrik::gitvault::config
