// The content nodes of the map: one per inventory population, per language row, per file whose content role the
// inventory or the format census establishes, and per summarised tree.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "discovery/census.h"
#include "formats/census.h"
#include "mapbuild/observers.h"
#include "profile/report.h"

namespace tovrik::mapbuild {

namespace {

// Assembles evidence that rests on a rule: span and provider stay unset. The strings are taken by
// value and moved, so callers can hand over temporaries or give up their own copy.
mapdoc::Evidence ruleEvidence(std::string basis, std::string path, std::string sourceKind,
                              const mapdoc::Producer& rule) {
  return {.basis = std::move(basis),
          .path = std::move(path),
          .span = std::nullopt,
          .source_kind = std::move(sourceKind),
          .rule = rule,
          .provider = std::nullopt};
}

// Exact, case-sensitive comparison. File endings need the case-insensitive check inside formatRole
// instead.
bool oneOf(std::string_view v, std::initializer_list<std::string_view> values) {
  for (std::string_view x : values) {
    if (v == x) return true;
  }
  return false;
}

// Records why a node was left out. Callers may pass null when they don't want reasons; the node is
// still left out then, just without a record.
void note(Withheld* withheld, std::string_view reason) {
  if (withheld && !reason.empty()) withheld->content.insert(std::string(reason));
}

}  // namespace

// Fixed four decimals keep the text uniform from one row to the next: 50 becomes "50.0000" and
// 12.345678 rounds to "12.3457". snprintf never writes past the buffer and always terminates it.
std::string percentageText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", value);
  return buf;
}

// The id comes from the kind, path and role passed to NewNode. Format and basis are not part of
// it, so two sources that agree on path and role produce the same id, and contentNodes relies on
// that to drop the repeat. Callers check fileNodeRefusal first.
mapdoc::Node fileNode(const std::string& path, const std::string& role, const std::string& format,
                      std::string_view basis, int64_t bytes) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {path}, "role:" + role);
  n.name = std::string(base::path::Base(path));
  n.properties["role"] = role;
  // Goes through setProperty because the format text comes from the caller and may be refused, in
  // which case a withheld marker takes its place.
  setProperty(n.properties, "format", format);
  n.properties["bytes"] = std::to_string(bytes);
  // These three bases mean that the file's bytes were examined. Anything else, such as
  // "extension", "filename" or "extension_hint", counts as a guess from the name and can give
  // partial coverage at best.
  const bool content = oneOf(basis, {"signature_match", "complete_validation", "parsed_prefix"});
  n.evidence.push_back(ruleEvidence(content ? "rule_inferred" : "filename_hint", path, "file", kContentRole));
  if (!content) {
    n.coverage = {mapdoc::CoverageStatus::kPartial, {"filename_hint_unverified"}};
  } else if (basis == "complete_validation") {
    n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  } else {
    n.coverage = {mapdoc::CoverageStatus::kPartial, {"prefix_or_header_only"}};
  }
  return n;
}

// Returns an empty view when a node may be made, otherwise the reason to record. The views refer
// to string literals, so they stay valid after the call. "." is refused because it names the
// repository directory and not a file.
std::string_view fileNodeRefusal(std::string_view path, std::string_view role) {
  if (!mapdoc::ValidPath(path) || path == ".") return "file_node_withheld_invalid_path";
  if (role != "documentation" && mapdoc::DocumentationPath(path)) return "file_node_withheld_documentation_path";
  return "";
}

// Population nodes all sit at ".", so the name in the discriminator is what keeps their ids
// distinct. Coverage is complete because the node claims nothing beyond the inventory's own
// totals.
mapdoc::Node population(const std::string& name, int64_t files, int64_t bytes) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"."}, "population:" + name);
  n.name = name + " population";
  n.properties = {{"scope", "inventory_population"},
                  {"role", name},
                  {"files", std::to_string(files)},
                  {"bytes", std::to_string(bytes)}};
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence.push_back(ruleEvidence("rule_inferred", ".", "directory", kDiscoveryPopulation));
  return n;
}

// Chooses a role from content signatures first and from the file ending second. Evidence is read
// in order, and the first signature match with a listed format decides. A match with an unlisted
// format is skipped, so a later entry or the ending can still settle it. An empty role means no
// node.
FormatRole formatRole(std::string_view path, const std::vector<formats::Evidence>& evidence) {
  for (const formats::Evidence& e : evidence) {
    if (e.basis != "signature_match") continue;
    if (oneOf(e.format, {"7z", "tar", "zip", "gzip"})) return {"archive", e.format, "signature_match"};
    if (e.format == "sqlite") return {"data", e.format, "signature_match"};
    if (oneOf(e.format, {"pe", "elf", "wasm", "mach_o", "mach_o_fat", "java_class", "dos-executable"})) {
      return {"binary", e.format, "signature_match"};
    }
  }
  // Asked of every observation of the census: each ending below holds one dot, its first byte, so a path has it
  // exactly when the text from the path's last dot is that ending; that text is compared without a lowered copy.
  const size_t dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : path.substr(dot);
  // The bounds are the shortest and longest endings listed below: ".crt" has 4 characters and
  // ".sqlite3" has 8. A new ending outside that range would never match unless the bounds change
  // too. A path without a dot has length 0 and leaves here.
  if (ext.size() < 4 || ext.size() > 8) return {};
  const auto ends = [ext](std::initializer_list<std::string_view> suffixes) {
    for (std::string_view s : suffixes) {
      if (base::EqualFoldASCII(ext, s)) return true;
    }
    return false;
  };
  // The basis "extension_hint" is not among those fileNode accepts as content, so these roles end
  // up as unverified filename hints.
  if (ends({".crt", ".cer", ".pem"})) return {"certificate", "certificate_candidate", "extension_hint"};
  if (ends({".key"})) return {"key_material", "key_candidate", "extension_hint"};
  if (ends({".csv", ".tsv", ".sqlite", ".sqlite3", ".log"})) return {"data", "data_candidate", "extension_hint"};
  return {};
}

// Gathers populations, then inventory candidates, then format observations, and finally removes
// repeated ids. The order matters because the first node with an id is the one kept. Without a
// discovery section the result is empty, even if a format census is present.
std::vector<mapdoc::Node> contentNodes(const profile::Report& report, Withheld* withheld) {
  std::vector<mapdoc::Node> out;
  const auto* disc = profile::SectionAs<discovery::Report>(report.discovery);
  if (!disc) return out;

  // Indexing creates a zeroed entry on first use, so groups that share a name simply add up. The
  // ordered map also makes the node order independent of the order of the groups.
  std::map<std::string, discovery::Counts> counts;
  for (const discovery::Group& g : disc->roles) {
    discovery::Counts& c = counts[g.name == "test_candidate" ? "test" : g.name];
    c.files += g.files;
    c.bytes += g.bytes;
  }
  for (const discovery::Group& g : disc->categories) {
    // Two categories become populations; the rest, such as documentation_candidate, are passed
    // over. They use the same map as the roles, so a role and a category that end up with one name
    // are summed into one population.
    const char* name = g.name == "data_candidate" ? "data" : g.name == "source_candidate" ? "source" : nullptr;
    if (!name) continue;
    discovery::Counts& c = counts[name];
    c.files += g.files;
    c.bytes += g.bytes;
  }
  for (const auto& [name, c] : counts) {
    if (!textRefusal(name).empty() || name.empty()) {
      note(withheld, "population_node_withheld_invalid_name");
      continue;
    }
    out.push_back(population(name, c.files, c.bytes));
  }

  // The single way in for file nodes from both sources below, so neither can skip the path and
  // documentation checks or forget to record a reason.
  const auto file = [&](const std::string& path, const std::string& role, const std::string& format,
                        std::string_view basis, int64_t bytes) {
    if (const std::string_view why = fileNodeRefusal(path, role); !why.empty()) {
      note(withheld, why);
      return;
    }
    out.push_back(fileNode(path, role, format, basis, bytes));
  };
  for (const discovery::Candidate& c : disc->candidates) {
    if (c.kind != "artifact") continue;
    const bool archive = c.format.find("archive") != std::string::npos ||
                         c.format.find("package") != std::string::npos || c.format == "python_wheel";
    file(c.path, archive ? "archive" : "binary", c.format, c.basis, c.bytes);
  }
  if (const auto* fmt = profile::SectionAs<formats::Report>(report.formats)) {
    for (const formats::Observation& o : fmt->observations) {
      FormatRole r = formatRole(o.path, o.evidence);
      if (!r.role.empty()) file(o.path, r.role, r.format, r.basis, o.bytes);
    }
  }

  // For example, lib/a.jar seen as a candidate archive and again with a zip signature keeps the
  // candidate's node. Files given two different roles keep both nodes, because the role is part of
  // the id. Repeats are dropped here without a recorded reason.
  std::set<std::string> ids;
  std::vector<mapdoc::Node> unique;
  unique.reserve(out.size());
  for (mapdoc::Node& n : out) {
    // insert copies the id before the node is moved, so the set does not depend on the moved-from
    // node.
    if (ids.insert(n.id).second) unique.push_back(std::move(n));
  }
  return unique;
}

// Gives each row its own node, with the coverage the caller worked out for the content question.
// Ids depend on the language name and repeats are not removed here, so rows need distinct names:
// Build refuses a document with duplicate ids.
std::vector<mapdoc::Node> languageNodes(const std::vector<profile::Language>& rows, const mapdoc::Coverage& coverage) {
  std::vector<mapdoc::Node> out;
  out.reserve(rows.size());
  for (const profile::Language& l : rows) {
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"."}, "language:" + l.name);
    n.name = l.name;
    n.properties = {{"role", "language_population"},
                    {"bytes", std::to_string(l.bytes)},
                    {"files", std::to_string(l.file_count)},
                    {"percentage", percentageText(l.percentage)}};
    setProperty(n.properties, "language", l.name);
    n.coverage = coverage;
    n.evidence.push_back(ruleEvidence("rule_inferred", ".", "directory", kLanguagePopulation));
    out.push_back(std::move(n));
  }
  return out;
}

// Turns each summarised tree into one directory node, or records why it was left out. The checks
// run in order: path, then id, then citable evidence.
std::vector<mapdoc::Node> summarizedTreeNodes(const profile::Report& report, Withheld* withheld) {
  std::vector<mapdoc::Node> out;
  std::set<std::string> ids;
  for (const profile::SummarizedTree& t : report.summarized_trees) {
    if (!mapdoc::ValidPath(t.path)) {
      note(withheld, "tree_node_withheld_invalid_path");
      continue;
    }
    // The ecosystem separates two environments in one directory, but the kind does not: a
    // virtual_environment and a cache at web/.venv, both python, share an id and the second is
    // withheld.
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {t.path}, "env_tree:" + t.ecosystem);
    if (!ids.insert(n.id).second) {
      note(withheld, "tree_node_withheld_duplicate_id");
      continue;
    }
    n.name = std::string(base::path::Base(t.path));
    setProperty(n.properties, "role", t.kind);
    setProperty(n.properties, "ecosystem", t.ecosystem);
    n.properties["entries"] = std::to_string(t.entries);
    n.properties["bytes"] = std::to_string(t.bytes);
    // An unbounded tree means that counting stopped at the entry cap, so its entries and bytes are
    // lower limits and the node is partial.
    n.coverage = t.bounded ? mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}
                           : mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"entry_cap_reached"}};
    // The marker is the evidence; a marker the map cannot cite gives way to the tree's own directory.
    const bool documentation = t.kind == "documentation";
    std::string evidence = evidencePath(t.marker, documentation) ? t.marker : t.path;
    // The fallback directory has to be citable as well. If neither marker nor directory qualifies,
    // the node is left out rather than added without evidence.
    if (!evidencePath(evidence, documentation)) {
      note(withheld, "tree_node_withheld_invalid_path");
      continue;
    }
    // Must come before the next statement, which moves the evidence string away. The node is still
    // added; the note merely says that it cites its directory instead of the marker.
    if (evidence != t.marker) note(withheld, "tree_marker_withheld");
    // Any basis other than "rule_inferred" is recorded as the weaker filename hint, so an
    // unfamiliar value cannot overstate the evidence.
    n.evidence.push_back(ruleEvidence(t.basis == "rule_inferred" ? "rule_inferred" : "filename_hint",
                                      std::move(evidence), "directory", kEnvTree));
    out.push_back(std::move(n));
  }
  return out;
}

}  // namespace tovrik::mapbuild
