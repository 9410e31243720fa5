// The observers of the map builder and the helpers they share. Internal to the builder; declared here for its
// tests and benchmark.
//
// Every observer follows the same rules: nodes and edges only through mapdoc::NewNode and mapdoc::NewEdge, with
// their coverage set and at least one evidence item naming a "tovrik/..." rule with a three-number version; counts
// written as decimal text; an edge whose id already exists is not added again; nothing fails, and what cannot be
// settled becomes "partial" or "unknown" coverage with a reason code.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "componentmap/withheld.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/owner_index.h"

namespace tovrik::profile {
struct Report;
struct Language;
}  // namespace tovrik::profile
namespace tovrik::declarations {
class Report;
}
namespace tovrik::intentmap {
struct Report;
}
namespace tovrik::formats {
struct Evidence;
}

namespace tovrik::mapbuild {

// The rule producers of the builder.
inline const mapdoc::Producer kContentRole{"tovrik/content-role", "1.0.0"};
inline const mapdoc::Producer kDiscoveryPopulation{"tovrik/discovery-population", "1.0.0"};
inline const mapdoc::Producer kLanguagePopulation{"tovrik/linguist-language-population", "1.0.0"};
inline const mapdoc::Producer kEnvTree{"tovrik/env-tree-recognizer", "1.0.0"};
inline const mapdoc::Producer kLocalArtifact{"tovrik/local-artifact-declaration", "1.1.0"};
inline const mapdoc::Producer kSelectedInventory{"tovrik/selected-inventory", "1.0.0"};
inline constexpr std::string_view kIntentRulePrefix = "tovrik/intent/";
inline constexpr std::string_view kIntentRuleVersion = "1.1.0";

// The longest text the builder copies from the repository into one map value: the withheld-value rule's bound.
inline constexpr size_t kTextBound = componentmap::kMapTextBound;

// ---- sanitising repository text ----

// Why a text may not stand as a map value: "absolute_path" (it reads as one: "/x", "\x", "C:/x"),
// "control_characters" (bytes 0x00-0x1F or 0x7F) or "text_too_long" (over kTextBound bytes); "" when it may.
std::string_view textRefusal(std::string_view text);
// Sets props[key] = value, or, when the map refuses the value, props[key + "_withheld"] = the reason. A key that
// is itself refused (empty, or refused as text) sets nothing and returns false.
bool setProperty(mapdoc::Properties& props, std::string_view key, std::string_view value);
// A text as an identity (a discriminator) may hold it: the text itself when textRefusal lets it stand, else
// "withheld:" and the first 16 hexadecimal digits of its SHA-256, so that what is withheld from a name is withheld
// from the identity made of it, and two withheld texts still make two identities.
std::string identityText(std::string_view text);
// Sets the fact's value, or withholds it like a property: the value stays empty and the property "value_withheld"
// holds the reason. A value may read like an absolute path (a copy source, a destination).
void setFactValue(mapdoc::Fact& f, std::string_view value);
// Whether a path can be evidence: a valid map path, and not documentation unless the statement is documentation.
bool evidencePath(std::string_view path, bool documentation = false);

// Evidence read from a configuration file by one of the builder's rules (no span), and evidence that a declared
// path is a file the scan selected.
mapdoc::Evidence configEvidence(std::string path, const mapdoc::Producer& rule);
mapdoc::Evidence inventoryEvidence(std::string path);

// Reasons for withheld statements, per question; the build adds them to that question's reasons.
struct Withheld {
  std::set<std::string> content;
  std::set<std::string> components;
  std::set<std::string> intent;
  std::set<std::string> deployables;
};

// ---- the driver's helpers ----

// Every key whose count is above zero, over all maps, sorted and unique.
std::vector<std::string> reasons(const std::vector<const std::map<std::string, int64_t>*>& counts);
// "fixture", "test", "example" for the placeholder names, "" otherwise.
std::string placeholderNameRole(std::string_view name);
// The last segment of a Go module path ("v2"-like last segments skipped), "" when there is none.
std::string goModuleDisplayName(std::string_view name);

// ---- content, language and file nodes ----

mapdoc::Node fileNode(const std::string& path, const std::string& role, const std::string& format,
                      std::string_view basis, int64_t bytes);
// Whether a file node of that path and role passes the map's rules; the reason for `Withheld` when not.
std::string_view fileNodeRefusal(std::string_view path, std::string_view role);
mapdoc::Node population(const std::string& name, int64_t files, int64_t bytes);
std::vector<mapdoc::Node> contentNodes(const profile::Report& report, Withheld* withheld = nullptr);
struct FormatRole {
  std::string role, format, basis;
  bool operator==(const FormatRole&) const = default;
};
FormatRole formatRole(std::string_view path, const std::vector<formats::Evidence>& evidence);
std::vector<mapdoc::Node> languageNodes(const std::vector<profile::Language>& rows, const mapdoc::Coverage& coverage);
std::vector<mapdoc::Node> summarizedTreeNodes(const profile::Report& report, Withheld* withheld = nullptr);
// A percentage with exactly four digits after the point, correctly rounded.
std::string percentageText(double value);

// ---- local artifact references ----

std::pair<std::string, std::string> artifactContentKind(std::string_view path);
std::vector<mapdoc::Node> artifactReferenceNodes(const declarations::Report* report);
void addArtifactReferenceEdges(mapdoc::Document& doc, const declarations::Report* report, Withheld* withheld = nullptr);

// ---- intent nodes and edges ----

// Once `ctx` is done it stops at the next observation and leaves the document unfinished (the caller returns the
// context's error).
void addIntent(const base::Context& ctx, mapdoc::Document& doc, const intentmap::Report& report,
               Withheld* withheld = nullptr);

// ---- path owners ----

// Component root directory -> the ids of the component nodes rooted there, in node order: the map's owner index
// answers it (OwnerIndex::componentRoots).
using RootIndex = mapdoc::OwnerIndex::ComponentRoots;
struct Owners {
  std::vector<std::string> owners;
  bool ambiguous = false;
};
// The components of the nearest directory at or above `path` that has any; several of them are ambiguous. The
// walk ends at "." or at a directory that is its own parent, so no path can make it loop.
Owners componentAncestorOwners(const RootIndex& index, std::string_view path);
// (owner id, reason): "path_outside_repository", "ambiguous_component_root" or "" with the owner or none.
std::pair<std::string, std::string> localPathOwner(const RootIndex& index, std::string_view path, bool ancestors);

}  // namespace tovrik::mapbuild
