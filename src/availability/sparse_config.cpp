// The sparse-checkout switches of one local Git configuration file.
//
// Only sections, keys and boolean values are understood; a subsection is read as its section, includes are
// reported and never followed, and nothing else of the file is kept.
#include <array>

#include "availability/line_reader.h"
#include "availability/readers.h"
#include "base/strings.h"
#include "base/unicode.h"

namespace tovrik::availability {
namespace {

namespace uni = base::unicode;

// `name` is the section and key joined by a dot and must be in lower case, because the parser
// lowers both before comparing.
struct Switch {
  std::string_view name;
  std::string_view kind;
};
// The order here is the order of the indications in the result, whatever order the file sets them
// in.
constexpr std::array<Switch, 4> kSwitches{{
    {"core.sparsecheckout", "sparse_checkout_enabled"},
    {"core.sparsecheckoutcone", "sparse_checkout_cone"},
    {"index.sparse", "sparse_index_config"},
    {"extensions.worktreeconfig", "worktree_config_enabled"},
}};

}  // namespace

std::optional<bool> parseGitBool(std::string_view text) {
  const std::string word = uni::ToLower(uni::TrimSpace(text));
  if (word.empty() || word == "1" || word == "on" || word == "yes" || word == "true") return true;
  if (word == "0" || word == "no" || word == "off" || word == "false") return false;
  return std::nullopt;
}

SparseMetadata InspectSparseConfig(std::string_view path, std::string_view data, int64_t size, int64_t limit) {
  SparseMetadata res;
  // Zero or a negative limit selects the default instead of refusing every file.
  if (limit < 1) limit = kConfigBytes;
  const std::string evidence(path);
  auto report = [&](std::string_view code, std::string message) {
    AddDiagnostic(res, evidence, code, std::move(message));
  };
  // Tested before completeness: a file over the limit may have been read only in part, and would
  // otherwise be reported as incomplete rather than too large.
  if (size > limit) {
    report("git-config-size-limit",
           "The local Git configuration exceeds the " + std::to_string(limit) + " byte metadata limit.");
    return res;
  }
  if (size < 0 || size != static_cast<int64_t>(data.size())) {
    report("incomplete-git-config", "The local Git configuration was incomplete or changed during inspection.");
    return res;
  }
  // One flag per switch, so the last readable value wins: `true` followed later by `false` gives
  // no indication.
  std::array<bool, kSwitches.size()> on{};
  std::string section;
  LineReader lines(data, kLineBytes);
  std::string_view raw;
  while (lines.Next(&raw)) {
    const std::string_view line = uni::TrimSpace(base::TrimSuffix(raw, "\r"));
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 2) {
        report("unsupported-git-config-syntax", "A local Git configuration section header could not be interpreted.");
        // Keys after a bad header must not count for the section before it. With an empty section
        // a key becomes ".sparsecheckout", which matches no switch. A header with a trailing
        // comment, such as `[core] ; x`, also ends up here.
        section.clear();
        continue;
      }
      std::string_view name = uni::TrimSpace(line.substr(1, line.size() - 2));
      // Cuts off a subsection: `core "x"` becomes `core`. With no blank or quote the search gives
      // npos and the whole name stays.
      name = name.substr(0, name.find_first_of(" \t\""));
      section = uni::ToLower(name);
      if (section == "include" || section == "includeif") {
        report("unsupported-git-config-include",
               "Local Git configuration includes are not followed for sparse metadata.");
      }
      continue;
    }
    // The key ends at the first `=`, space or tab. For `sparseCheckout = true` the rest trims to
    // `= true`, and dropping the `=` leaves `true`.
    const size_t sep = line.find_first_of("= \t");
    if (sep == 0) continue;
    std::string_view key = line;
    std::string_view value;
    if (sep != std::string_view::npos) {
      key = line.substr(0, sep);
      value = uni::TrimSpace(line.substr(sep));
      if (!value.empty() && value.front() == '=') value = uni::TrimSpace(value.substr(1));
    }
    const std::string name = section + "." + uni::ToLower(uni::TrimSpace(key));
    for (size_t i = 0; i < kSwitches.size(); ++i) {
      if (name != kSwitches[i].name) continue;
      std::optional<bool> b;
      // A bare key such as `sparseCheckout` has no value and counts as on. It is handled apart
      // from parseConfigValue, whose empty result means an unreadable value.
      if (value.empty()) {
        b = parseGitBool("");
      } else if (std::optional<std::string> text = parseConfigValue(value)) {
        b = parseGitBool(*text);
      }
      if (b) {
        on[i] = *b;
      } else {
        // The flag keeps its earlier state: `true` followed by `maybe` still yields the
        // indication, but the result is marked incomplete.
        report("invalid-sparse-config-value",
               "A sparse-checkout-related local Git configuration value is not a supported boolean.");
      }
      break;
    }
  }
  // Asked once after the loop, and without returning, so switches already found are still
  // reported.
  if (lines.overLong()) {
    report("git-config-line-limit", "A local Git configuration line exceeds the supported metadata limit.");
  }
  for (size_t i = 0; i < kSwitches.size(); ++i) {
    if (on[i]) res.Indications.push_back({std::string(kSwitches[i].kind), "", evidence, true});
  }
  return res;
}

}  // namespace tovrik::availability
