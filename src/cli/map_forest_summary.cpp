// The text summary of a forest: the roots table, the environment trees by kind and ecosystem, the residual totals
// and the roots of unknown identity.
#include <algorithm>
#include <map>
#include <ostream>
#include <utility>

#include <fmt/format.h>

#include "base/strings.h"
#include "base/utf8.h"
#include "cli/diagnostics.h"
#include "cli/map_forest.h"
#include "cli/output.h"

namespace tovrik::cli {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::string_view kMiddleDot = " \xC2\xB7 ";   // space, U+00B7, space
// A text of up to 30 bytes prints whole; a longer one keeps at most 29 and the ellipsis fills the
// last place. The Pad calls in RootRow and the heading line repeat both widths as literals, so
// they have to change together.
constexpr size_t kPathColumn = 30;
constexpr size_t kBranchColumn = 9;

// `text` followed by spaces up to `width` characters (a text that is wider stays as it is).
std::string Pad(std::string_view text, size_t width) {
  std::string out(text);
  const size_t runes = base::utf8::RuneCount(text);
  if (runes < width) out.append(width - runes, ' ');
  return out;
}

// The calendar date (UTC) of a time in seconds since the Unix epoch, as YYYY-MM-DD.
std::string UTCDate(int64_t seconds) {
  int64_t days = seconds / 86400;
  // Division rounds toward zero, so a part day before 1970 needs one step down: -1 gives day 0,
  // then day -1, which is 1969-12-31.
  if (seconds % 86400 < 0) --days;
  // Days to the civil calendar (proleptic Gregorian), eras of 400 years starting on 0000-03-01.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // The leap days are taken out before dividing by 365, which gives a year of the era from 0 to
  // 399. For 951782400 the shifted day is 730484, era 4 and doe 146096, so yoe is 145999 / 365 =
  // 399 and doy is 365.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so a leap day is the last day of the year. With doy 365, mp is 11,
  // day is 365 - 337 + 1 = 29 and month is 2; January and February fall in the next calendar year,
  // giving 2000-02-29.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

// The first non-empty label stands unless a remote named origin comes later and replaces it, so
// the order mirror, origin shows the origin. Without remotes the label is empty.
std::string RemoteLabel(const forest::RootIdentity& id) {
  std::string label;
  for (const forest::Remote& r : id.Remotes) {
    std::string own = extractRemoteLabel(r.Name, r.Kind, r.URL, r.Redacted);
    if (r.Name == "origin" || label.empty()) label = std::move(own);
  }
  return label;
}

// Path and branch go through TerminalValue before the cut, because escaping can lengthen them and
// the width has to hold for the text as printed.
std::string RootRow(const maprun::ForestRoot& root) {
  const forest::RootIdentity& id = root.identity;
  const std::string path = CutForColumn(TerminalValue(id.Path), kPathColumn, kPathColumn - 1);
  // Other refs keep their prefix, so refs/tags/v1 is shown as its first eight bytes and the
  // ellipsis.
  const std::string branch =
      CutForColumn(TerminalValue(base::TrimPrefix(id.HEAD, "refs/heads/")), kBranchColumn, kBranchColumn - 1);
  const std::string commit = TerminalValue(id.Commit.substr(0, std::min<size_t>(8, id.Commit.size())));
  // A time of zero or less leaves the cell blank.
  const std::string date = id.CommitterTime > 0 ? UTCDate(id.CommitterTime) : std::string();
  std::vector<std::string> languages;
  for (const std::string& l : root.languages) {
    if (languages.size() == maprun::kRootLanguages) break;
    languages.push_back(TerminalValue(l));
  }
  std::string last = base::Join(languages, ", ");
  const std::string remote = TerminalValue(RemoteLabel(id));
  if (!remote.empty()) last = last.empty() ? remote : last + std::string(kMiddleDot) + remote;
  return "  " + Pad(path, 30) + " " + Pad(TerminalValue(id.Kind), 14) + " " + Pad(branch, 9) + " " + Pad(commit, 9) +
         " " + Pad(date, 12) + " " + Pad(std::to_string(root.components), 5) + " " +
         Pad(std::to_string(languages.size()), 5) + " " + last + "\n";
}

}  // namespace

std::string CutForColumn(std::string_view text, size_t limit, size_t maxBytes) {
  if (text.size() <= limit) return std::string(text);
  const size_t keep = base::utf8::ValidPrefixLength(text, maxBytes);
  return std::string(text.substr(0, keep)) + std::string(kEllipsis);
}

std::string extractRemoteLabel(std::string_view, std::string_view kind, const std::optional<std::string>& url, bool) {
  if (kind == forest::kRemoteLocalPath) return "local";
  if (!url) return "";
  std::string_view a = *url;
  if (size_t scheme = a.find("://"); scheme != std::string_view::npos) {
    std::string_view rest = a.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find('/')));
  }
  if (size_t colon = a.find(':'); colon != std::string_view::npos) return std::string(a.substr(0, colon));
  return std::string(a);
}

// The unit is chosen from the exact number and rounding follows, so 999999 prints as 1000.0k and
// the M form starts at 1000000.
std::string formatCount(int64_t n) {
  if (n < 1000) return std::to_string(n);
  if (n >= 1000000) return fmt::format("{:.1f}M", static_cast<double>(n) / 1000000.0);
  return fmt::format("{:.1f}k", static_cast<double>(n) / 1000.0);
}

std::string formatBytes(int64_t n) {
  if (n < 1024) return std::to_string(n) + " B";
  if (n < 1048576) return fmt::format("{:.1f} KiB", static_cast<double>(n) / 1024.0);
  if (n >= 1073741824) return fmt::format("{:.1f} GiB", static_cast<double>(n) / 1073741824.0);
  return fmt::format("{:.1f} MiB", static_cast<double>(n) / 1048576.0);
}

// Sections come in a fixed order and one without data is left out with its heading; the status
// line is printed even for an empty document.
std::string ForestSummaryText(const maprun::ForestDocument& doc) {
  std::string out = "Forest: " + TerminalValue(Spell(doc.status)) + " (" + std::to_string(doc.roots.size()) +
                    " roots, " + std::to_string(doc.environmentTrees.size()) + " environment trees)\n\n";
  if (!doc.roots.empty()) {
    out += "Roots:\n";
    out += "  " + Pad("Path", 30) + " " + Pad("Kind", 14) + " " + Pad("Branch", 9) + " " + Pad("Commit", 9) + " " +
           Pad("Date", 12) + " " + Pad("Comp", 5) + " " + Pad("Lang", 5) + " Top languages / Remote host\n";
    for (const maprun::ForestRoot& r : doc.roots) out += RootRow(r);
    out += "\n";
  }
  if (!doc.environmentTrees.empty()) {
    struct Group {
      int64_t count = 0, entries = 0, bytes = 0;
    };
    std::map<std::pair<std::string, std::string>, Group> groups;  // ordered by kind, then ecosystem, bytewise
    for (const profile::SummarizedTree& t : doc.environmentTrees) {
      Group& g = groups[{t.kind, t.ecosystem}];
      ++g.count;
      g.entries += t.entries;
      g.bytes += t.bytes;
    }
    out += "Environment trees:\n";
    for (const auto& [key, g] : groups) {
      out += "  " + Pad(TerminalValue(key.first), 20) + " " + Pad(TerminalValue(key.second), 20) + "  " +
             std::to_string(g.count) + " tree(s), " + formatCount(g.entries) + " entries, " + formatBytes(g.bytes) +
             "\n";
    }
    out += "\n";
  }
  // Ready totals win over the residual map. Its nodes are summed when the totals are absent, and
  // with neither the line is left out.
  if (doc.residualTotals) {
    out += "Residual (unrooted): " + formatCount(doc.residualTotals->files) + " files, " +
           formatBytes(doc.residualTotals->bytes) + "\n\n";
  } else if (doc.residual) {
    int64_t files = 0, bytes = 0;
    for (const mapdoc::Node& n : doc.residual->nodes) {
      if (n.kind != mapdoc::NodeKind::kContent || n.Property("scope") != "inventory_population") continue;
      int64_t v = 0;
      // A property that does not parse adds nothing, while the other one of the same node still
      // counts.
      if (base::ParseInt64(n.Property("files"), &v)) files += v;
      if (base::ParseInt64(n.Property("bytes"), &v)) bytes += v;
    }
    out += "Residual (unrooted): " + formatCount(files) + " files, " + formatBytes(bytes) + "\n\n";
  }
  std::vector<std::string> unknowns;
  for (const maprun::ForestRoot& r : doc.roots) {
    if (r.identity.IdentityStatus != forest::kIdentityUnknown) continue;
    unknowns.push_back(TerminalValue(r.identity.Path) + " (" + TerminalValue(r.identity.IdentityReason) + ")");
  }
  if (!unknowns.empty()) {
    out += "Unknowns:\n";
    for (const std::string& u : unknowns) out += "  " + u + "\n";
  }
  return out;
}

base::Error writeForestSummary(std::ostream& out, const maprun::ForestDocument& doc) {
  return WriteWhole(out, ForestSummaryText(doc));
}

}  // namespace tovrik::cli
