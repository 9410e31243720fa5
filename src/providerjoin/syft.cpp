// The package inventory reader: each artifact of a Syft JSON inventory becomes a package node, tied to the tool
// run, to the component that owns the paths it was found at and to the packages the inventory relates it to;
// then the packages are compared with the requirements their owning components declare.
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/strings.h"
#include "base/unicode.h"
#include "packageevidence/internal.h"
#include "projects/kinds.h"
#include "providerjoin/internal.h"
#include "providerjoin/lenient.h"
#include "providerjoin/uri.h"

namespace tovrik::providerjoin::internal {

namespace kinds = projects::kinds;

namespace {

// Texts are kept as the inventory spells them; a member that is absent stays empty. ingestSyft
// cleans them and frees most of them as it goes.
struct Artifact {
  std::string id, name, version, type, purl;
  std::vector<std::pair<std::string, std::string>> locations;  // path, accessPath
};

struct Relationship {
  std::string parent, child, type;
};

// `sourceType` decides how absolute locations are read: cleanSyftPath accepts them only for a
// directory scan.
struct Inventory {
  std::string tool, version, sourceType;
  std::vector<Artifact> artifacts;  // the first `limit`
  // Counts the artifacts dropped past the limit too; ingestSyft adds it to relationshipCount to
  // see whether the report was cut.
  int64_t artifactCount = 0;
  std::vector<Relationship> relationships;  // the first `limit`
  int64_t relationshipCount = 0;
};

// Reads the report into an Inventory, keeping at most `limit` artifacts and `limit` relationships
// while counting all of both. Callbacks get the position of a member in its name table, so each
// table's order is tied to the code that uses the index. The joint limit over both lists is
// applied later, by ingestSyft.
base::Result<Inventory> decodeInventory(const base::Context& ctx, std::string_view bytes, int64_t limit) {
  static constexpr std::string_view kInventory[] = {"descriptor", "source", "artifacts", "artifactRelationships"};
  static constexpr std::string_view kDescriptor[] = {"name", "version"};
  static constexpr std::string_view kSource[] = {"type"};
  static constexpr std::string_view kArtifact[] = {"id", "name", "version", "type", "purl", "locations"};
  static constexpr std::string_view kLocation[] = {"path", "accessPath"};
  static constexpr std::string_view kRelationship[] = {"parent", "child", "type"};
  Lenient in(bytes);
  Inventory inv;
  TOVRIK_RETURN_IF_ERROR(in.Object(kInventory, [&](size_t f) -> base::Error {
    switch (f) {
      case 0: return in.Object(kDescriptor, [&](size_t k) { return in.Text(k == 0 ? inv.tool : inv.version); });
      case 1: return in.Object(kSource, [&](size_t) { return in.Text(inv.sourceType); });
      case 2:
        // Reset with its count, so that a repeated member would replace the first list instead of
        // extending it.
        inv.artifacts.clear();
        inv.artifactCount = 0;
        return in.Array([&]() -> base::Error {
          if (ctx.Done()) return ctx.Err();
          Artifact a;
          // Runs parallel to the first five names of kArtifact; index 5, "locations", is handled
          // apart. A new text member has to be added in both places and the bound below raised.
          std::string* texts[] = {&a.id, &a.name, &a.version, &a.type, &a.purl};
          TOVRIK_RETURN_IF_ERROR(in.Object(kArtifact, [&](size_t k) -> base::Error {
            if (k < 5) return in.Text(*texts[k]);
            a.locations.clear();
            return in.Array([&]() -> base::Error {
              std::pair<std::string, std::string> loc;
              TOVRIK_RETURN_IF_ERROR(
                  in.Object(kLocation, [&](size_t m) { return in.Text(m == 0 ? loc.first : loc.second); }));
              // Locations are not held to `limit`; only whole artifacts are.
              a.locations.push_back(std::move(loc));
              return base::Error();
            });
          }));
          if (inv.artifactCount++ < limit) inv.artifacts.push_back(std::move(a));
          return base::Error();
        });
      default:
        inv.relationships.clear();
        inv.relationshipCount = 0;
        return in.Array([&]() -> base::Error {
          if (ctx.Done()) return ctx.Err();
          Relationship r;
          TOVRIK_RETURN_IF_ERROR(in.Object(kRelationship, [&](size_t k) {
            return in.Text(k == 0 ? r.parent : k == 1 ? r.child : r.type);
          }));
          if (inv.relationshipCount++ < limit) inv.relationships.push_back(std::move(r));
          return base::Error();
        });
    }
  }));
  TOVRIK_RETURN_IF_ERROR(in.Finish());
  return inv;
}

// A text without a slash comes back whole, and "group/name" gives "name".
std::string afterLastSlash(std::string_view s) {
  const size_t slash = s.rfind('/');
  return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
}

// Gives the text before the first blank, so "example.com/m v1.2.3" becomes "example.com/m"; blank
// input gives an empty string.
std::string firstField(std::string_view s) {
  std::vector<std::string_view> fields = base::unicode::Fields(s);
  return fields.empty() ? std::string() : std::string(fields.front());
}

// A package URL, name or version as the map may hold it: what could carry a credential, a URL or a path is
// withheld (a package URL loses its qualifiers and subpath first, where credentials travel).
std::string safePURL(std::string_view purl) {
  // With neither mark present the position is npos, and substr then takes the whole text.
  const size_t cut = purl.find_first_of("?#");
  return packageevidence::internal::SafePURL(purl.substr(0, cut));
}

// A package that may answer a declared requirement. `node` is a position in the result's nodes and
// not a pointer, so it stays right while that vector grows.
struct Observation {
  size_t node;
  std::string key;
  std::string owner;
};

// Builds the fact for one requirement compared with the report. Its coverage is partial by design:
// `first` says what was not settled, and the second reason spells the binding. The reporting
// side's evidence comes before the declaration's.
mapdoc::Fact comparisonFact(const char* kind, const std::string& name, const std::string& key, const char* state,
                            const char* first, const Binding& binding, const std::vector<mapdoc::Evidence>& own,
                            const std::vector<mapdoc::Evidence>& declared) {
  mapdoc::Fact f;
  f.kind = kind;
  f.name = name;
  f.value = key;
  f.state = state;
  f.coverage = {mapdoc::CoverageStatus::kPartial, {first, "provider_snapshot_binding_" + std::string(Spell(binding))}};
  f.evidence = own;
  f.evidence.insert(f.evidence.end(), declared.begin(), declared.end());
  return f;
}

// The package keys the map's components declare requirements for.
std::unordered_set<std::string> declaredKeys(const JoinInput& in) {
  // Uses the same key function as reconcile, so a package left out here is one that reconcile
  // could not have matched.
  std::unordered_set<std::string> declared;
  for (const mapdoc::Node& c : in.nodes) {
    if (c.kind != mapdoc::NodeKind::kComponent) continue;
    for (const mapdoc::Fact& fact : c.facts) {
      if (std::optional<std::string> key = declaredPackageKey(fact)) declared.insert(std::move(*key));
    }
  }
  return declared;
}

// `observations` holds only the packages whose key some component declares (declaredKeys).
void reconcile(JoinResult& out, const Binding& binding, const std::vector<Observation>& observations,
               const JoinInput& in, FactBudget& facts) {
  // The keys are views into the observations' own strings, so `observations` must not change while
  // this map is in use.
  std::unordered_map<std::string_view, std::vector<const Observation*>> byKey;
  for (const Observation& o : observations) byKey[o.key].push_back(&o);
  // Nothing has been added to any node at this point, so leaving before the sort at the end loses
  // nothing.
  if (byKey.empty()) return;
  for (const mapdoc::Node& c : in.nodes) {
    if (c.kind != mapdoc::NodeKind::kComponent) continue;
    for (const mapdoc::Fact& fact : c.facts) {
      std::optional<std::string> key = declaredPackageKey(fact);
      if (!key) continue;
      auto it = byKey.find(*key);
      if (it == byKey.end()) continue;
      // A package is compared only with requirements of the component that owns its paths. The
      // same key declared in another component finds no partner here.
      std::vector<const Observation*> owned;
      for (const Observation* o : it->second) {
        if (o->owner == c.id) owned.push_back(o);
      }
      // The budget is asked last, so a requirement without an owned package does not use up any of
      // it.
      if (owned.empty() || !facts.take()) continue;
      // One candidate gives a fact on the package and an edge to the component. With two or more,
      // say the same npm name reported twice under one owner, choosing would be a guess, so the
      // tool run records the ambiguity and no edge is made.
      if (owned.size() == 1) {
        // The reference holds because only facts and edges are added in this loop; no node is.
        mapdoc::Node& pkg = out.nodes[owned.front()->node];
        mapdoc::Fact f =
            comparisonFact("declared_requirement_match", fact.name, *key, "candidate_identity_unverified_binding",
                           "version_and_resolution_not_compared", binding, pkg.evidence, fact.evidence);
        mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, pkg.id, c.id, "declared_requirement:" + *key);
        e.coverage = f.coverage;
        e.evidence = f.evidence;
        pkg.facts.push_back(std::move(f));
        out.edges.push_back(std::move(e));
      } else {
        // ingestSyft puts the tool run first, and this line relies on it.
        mapdoc::Node& tool = out.nodes.front();
        tool.facts.push_back(comparisonFact("declared_requirement_comparison", fact.name, *key,
                                            "ambiguous_reported_identity", "multiple_provider_artifacts_share_identity",
                                            binding, tool.evidence, fact.evidence));
      }
    }
  }
  // Facts were added in the order of the map's components. Sorting by kind, name, value and state
  // makes the order depend on content, and the stable sort leaves equal facts as they came.
  for (mapdoc::Node& n : out.nodes) {
    std::stable_sort(n.facts.begin(), n.facts.end(), [](const mapdoc::Fact& a, const mapdoc::Fact& b) {
      return mapdoc::JoinKey({a.kind, a.name, a.value, a.state}) < mapdoc::JoinKey({b.kind, b.name, b.value, b.state});
    });
  }
}

}  // namespace

// Gives the spellings of one Python project a single form: "Foo__Bar.baz" becomes "foo--bar-baz"
// and then "foo-bar-baz". Both key functions go through it, so a change here affects both sides
// alike. The replacement is repeated because one pass leaves "a----b" as "a--b".
std::string pythonPackageName(std::string_view name) {
  std::string out = base::unicode::ToLower(name);
  for (char& c : out) {
    if (c == '_' || c == '.') c = '-';
  }
  while (out.find("--") != std::string::npos) out = base::ReplaceAll(out, "--", "-");
  return out;
}

// Names a package as "ecosystem:name", without its version, in the form declaredPackageKey gives
// to requirements. The package URL is preferred; type and name serve when it is absent, malformed
// or of another ecosystem. An empty result means the package cannot be compared.
std::string syftPackageKey(std::string_view type, std::string_view purl, std::string_view name) {
  if (base::HasPrefix(purl, "pkg:")) {
    std::string_view rest = purl.substr(4);
    // Qualifiers and subpath go first, so that a slash or an "@" inside them cannot be taken for
    // part of the name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
      const std::string_view purlType = rest.substr(0, slash);
      std::string_view remainder = rest.substr(slash + 1);
      if (size_t at = remainder.rfind('@'); at != std::string_view::npos) remainder = remainder.substr(0, at);
      std::optional<std::string> decodedOpt = base::PercentDecode(remainder);
      // A bad escape does not cost the package its key: the undecoded text is used instead.
      const std::string decoded = decodedOpt ? *decodedOpt : std::string(remainder);
      if (purlType == "npm") return "npm:" + base::unicode::ToLower(decoded);
      if (purlType == "pypi") return "pypi:" + pythonPackageName(afterLastSlash(decoded));
      if (purlType == "cargo") return "cargo:" + base::unicode::ToLower(afterLastSlash(decoded));
      if (purlType == "nuget") return "nuget:" + base::unicode::ToLower(afterLastSlash(decoded));
      // Module paths keep their case and all their segments, unlike the lower-cased names above.
      if (purlType == "golang") return "golang:" + decoded;
      if (purlType == "maven") {
        std::vector<std::string_view> parts = base::Split(decoded, "/");
        // The last segment is the artifact and the others form the group, so "org/example/lib"
        // gives "maven:org.example:lib". With a single segment there is no group, and the fallback
        // by type is tried.
        if (parts.size() >= 2) {
          std::vector<std::string_view> group(parts.begin(), parts.end() - 1);
          return "maven:" + base::Join(group, ".") + ":" + std::string(parts.back());
        }
      }
    }
  }
  // Reached without a usable package URL. These type names belong to the inventory and differ from
  // the URL's: "go-module" here stands against "golang" there, and both give the same prefix.
  const std::string t = base::unicode::ToLower(type);
  if (t == "npm") return "npm:" + base::unicode::ToLower(name);
  if (t == "maven" || t == "gradle" || t == "java-archive") {
    // Without "group:artifact" in the name the group is unknown, and a key made from the artifact
    // alone would match nothing declared.
    if (!base::ContainsByte(name, ':')) return "";
    std::vector<std::string_view> parts = base::Split(name, ":");
    return "maven:" + std::string(parts[0]) + ":" + std::string(parts[1]);
  }
  if (t == "dotnet") return "nuget:" + base::unicode::ToLower(name);
  if (t == "python") return "pypi:" + pythonPackageName(name);
  if (t == "go-module") return "golang:" + std::string(name);
  if (t == "rust-crate") return "cargo:" + base::unicode::ToLower(name);
  return "";
}

// Gives the key a declared requirement would have as a package. Keys are compared as whole
// strings, so prefixes and case rules must stay in step with syftPackageKey. Other facts,
// unresolved ones and values without a name give no key and are left out of the comparison.
std::optional<std::string> declaredPackageKey(const mapdoc::Fact& fact) {
  if (fact.kind != "declared_requirement" || fact.state == "unresolved") return std::nullopt;
  const std::string_view value = base::unicode::TrimSpace(fact.value);
  if (value.empty()) return std::nullopt;
  const std::string& n = fact.name;
  if (n == kinds::kGoRequire) return "golang:" + firstField(value);
  if (n == kinds::kNpmDependency) {
    std::string_view v = value;
    // An "@" at the start belongs to the scope and is not a version mark: "@scope/pkg" stays
    // whole, while "@scope/pkg@^1.0" and "lodash@4" lose what follows the last "@".
    if (size_t at = v.rfind('@'); at != std::string_view::npos && at != 0) v = v.substr(0, at);
    return "npm:" + base::unicode::ToLower(v);
  }
  if (n == kinds::kPackageReference) return "nuget:" + base::unicode::ToLower(value.substr(0, value.find('@')));
  if (n == kinds::kMavenDependency || n == kinds::kGradleDependency) {
    std::vector<std::string_view> parts = base::Split(value, ":");
    // Group and artifact are both needed; a third part, such as a version, is ignored.
    if (parts.size() < 2) return std::nullopt;
    return "maven:" + std::string(parts[0]) + ":" + std::string(parts[1]);
  }
  if (n == kinds::kCargoDependency || n == kinds::kCargoWorkspaceDependency) {
    std::string name = firstField(value);
    // A renamed crate is keyed by its real name, since that is what a package URL carries: "alias
    // 1.0 (package=serde)" gives "cargo:serde". The 9 below is the length of the marker. If the
    // closing bracket is missing, the first field stays.
    if (size_t open = value.find("(package="); open != std::string_view::npos) {
      const size_t from = open + 9;
      if (size_t close = value.find(')', from); close != std::string_view::npos) {
        name = std::string(value.substr(from, close - from));
      }
    }
    return "cargo:" + base::unicode::ToLower(name);
  }
  if (n == kinds::kPythonDependency || n == kinds::kPythonBuildRequirement) {
    std::string_view v = base::unicode::TrimSpace(value);
    // The name ends at the first blank, extra, version operator, marker or "@", so
    // "requests[socks]>=2" gives "requests". A value that starts with one of these has no name.
    size_t end = 0;
    while (end < v.size() && !base::IsSpaceASCII(v[end]) &&
           std::string_view("[<>=!~;@").find(v[end]) == std::string_view::npos) {
      ++end;
    }
    if (end == 0) return std::nullopt;
    return "pypi:" + pythonPackageName(v.substr(0, end));
  }
  return std::nullopt;
}

// Turns a reported location into a path relative to the scanned tree, or nothing. Backslashes are
// turned before the tests, so Windows spellings meet the same rules; URLs and drive paths such as
// "C:/x" are refused.
std::optional<std::string> cleanSyftPath(std::string_view path, std::string_view sourceType) {
  std::string p(base::unicode::TrimSpace(path));
  std::replace(p.begin(), p.end(), '\\', '/');
  if (base::Contains(p, "://") || (p.size() >= 2 && p[1] == ':')) return std::nullopt;
  if (base::HasPrefix(p, "/")) {
    // In a directory scan "/svc/go.mod" means svc/go.mod below the scanned root, so the slash is
    // dropped. With any other source such a path does not name a file of the tree.
    if (!base::EqualFoldASCII(sourceType, "directory")) return std::nullopt;
    p.erase(0, 1);
  }
  return cleanReportPath(p);
}

// Builds the result in a fixed order: the tool run first, then each package with its edges, then
// the relationships between packages, and last the comparison with declared requirements. Later
// steps refer to nodes by position, so nodes may only be appended, never reordered or removed.
base::Result<JoinResult> ingestSyft(const base::Context& ctx, std::string bytes, int64_t limit,
                                    const std::string& label, const JoinInput& in, const OwnerIndex& owners) {
  TOVRIK_ASSIGN_OR_RETURN(Inventory inv, decodeInventory(ctx, bytes, limit));
  // The inventory holds copies of all it keeps: the report's room serves the records made from it.
  std::string().swap(bytes);
  bool cut = false;
  size_t keptArtifacts = inv.artifacts.size(), keptRelationships = inv.relationships.size();
  // Both lists share one limit and artifacts are served first: with a limit of 100, 80 artifacts
  // and 50 relationships leave all 80 and the first 20. If the artifacts alone fill it, no
  // relationship is kept.
  if (inv.artifactCount + inv.relationshipCount > limit) {
    cut = true;
    keptArtifacts = static_cast<size_t>(std::min<int64_t>(inv.artifactCount, limit));
    keptRelationships =
        static_cast<size_t>(std::min<int64_t>(inv.relationshipCount, limit - static_cast<int64_t>(keptArtifacts)));
  }
  int64_t refused = 0;
  // Returns what may be stored of a text. An empty input is simply absent, while a text that comes
  // back empty from the filter was withheld and is counted as refused.
  const auto safe = [&](const std::string& text, bool purl) {
    if (text.empty()) return text;
    std::string kept = purl ? safePURL(text) : packageevidence::internal::SafeText(text);
    if (kept.empty()) ++refused;
    return kept;
  };
  const std::string tool = valueOr(inv.tool, "syft", refused);
  const std::string version = valueOr(inv.version, "unknown", refused);
  // No identity is passed along, since the decoded inventory holds no revision; the binding rests
  // on the map and the caller.
  const BindingResult bound = binding(in, {});

  JoinResult out;
  // One node for the tool run and one per artifact; at most two edges per artifact, analyzed_by
  // and packaged_in, and one per relationship. Edges added by reconcile come on top.
  reserveRecords(out, in, keptArtifacts + 1, 2 * keptArtifacts + keptRelationships);
  out.nodes.push_back(toolNode(tool, version, label, bound.binding, bound.reason, {}));
  const std::string toolID = out.nodes.front().id;
  // Every artifact of an inventory is found at one of a few paths: each distinct path is kept once, and each
  // distinct set of paths is given its owner once.
  std::unordered_set<std::string> covered;
  std::unordered_map<std::string, std::string> ownerOf;  // the paths, NUL-joined -> their nearest owner
  // Only the keys some component declares are compared, so only the packages of those keys are observed: an
  // inventory of many packages against a map declaring few requirements costs a key and a set look-up per
  // package, and none when the map declares none.
  const std::unordered_set<std::string> declared = declaredKeys(in);
  std::vector<Observation> observations;
  // The views point at the ids inside `inv.artifacts`, so the ids and that vector must stay
  // untouched until the relationships are done. If two artifacts share an id, the later one is
  // found.
  std::unordered_map<std::string_view, size_t> byArtifact;  // artifact id -> position of its node

  for (size_t i = 0; i < keptArtifacts; ++i) {
    if (ctx.Done()) return ctx.Err();
    Artifact& a = inv.artifacts[i];
    // Starting from "." gives a path even to an artifact that has no usable location.
    std::vector<std::string> paths = {"."};
    for (const auto& [path, access] : a.locations) {
      // `accessPath` is a substitute used only where `path` is empty, so a location contributes at
      // most one path.
      const std::string& raw = path.empty() ? access : path;
      if (hasControl(raw)) {
        ++refused;
        continue;
      }
      if (std::optional<std::string> p = cleanSyftPath(raw, inv.sourceType)) {
        // The copy has to be made before the next line moves the string away; looking first spares
        // an insertion for the many repeats.
        if (covered.count(*p) == 0) covered.insert(*p);
        paths.push_back(std::move(*p));
      }
    }
    compact(paths);
    // The first path is the package's evidence, which documentation cannot be.
    if (mapdoc::DocumentationPath(paths.front())) {
      ++refused;
      paths.erase(paths.begin());
    }
    std::string name = safe(a.name, false), pkgVersion = safe(a.version, false), purl = safe(a.purl, true);
    std::string type = safe(a.type, false);
    // The package's identity and the artifact's id are joined across a NUL, so two artifacts with
    // the same package URL still become two nodes. Without an id the position in the list stands
    // in: the first artifact gets "ordinal:0".
    std::string discriminator = !purl.empty() ? purl : type + ":" + name + ":" + pkgVersion;
    discriminator += '\0';
    discriminator += "artifact:";
    discriminator += a.id.empty() ? "ordinal:" + std::to_string(i) : safe(a.id, false);
    // Worked out before the name and URL are moved into the node below.
    std::string key = declared.empty() ? std::string() : syftPackageKey(type, purl, name);
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kPackage, paths, discriminator);
    n.name = std::move(name);
    // Version and URL are left out when empty, while package_type is set even if it has no text.
    if (!pkgVersion.empty()) n.properties.emplace("version", std::move(pkgVersion));
    if (!purl.empty()) n.properties.emplace("purl", std::move(purl));
    n.properties.emplace("package_type", std::move(type));
    n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    n.evidence.push_back(providerEvidence(paths.front(), tool, version));
    // The position is that of the node pushed near the end of this pass, so no other node may be
    // added in between. The id is stored as reported, because relationships quote it that way.
    if (!a.id.empty() && keptRelationships > 0) byArtifact[a.id] = out.nodes.size();

    // The edges are made where they stay, and the package's evidence copied into them there.
    mapdoc::Edge& analyzed = out.edges.emplace_back(mapdoc::NewEdge(mapdoc::EdgeType::kAnalyzedBy, n.id, toolID, ""));
    // This reference is finished with before the next edge is added, which could move the vector's
    // contents.
    analyzed.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    analyzed.evidence = n.evidence;
    std::string pathsKey;
    // Each path is closed by a NUL, so the lists {"a", "b"} and {"ab"} give different keys.
    for (const std::string& p : paths) (pathsKey += p) += '\0';
    auto [known, fresh] = ownerOf.try_emplace(std::move(pathsKey));
    // Only a list of paths seen for the first time pays for the owner search; an empty answer is
    // remembered as well.
    if (fresh) known->second = owners.nearestOwner(paths);
    const std::string& owner = known->second;
    if (!owner.empty()) {
      mapdoc::Edge& e =
          out.edges.emplace_back(mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, n.id, owner, "provider_location"));
      e.coverage = {mapdoc::CoverageStatus::kComplete, {}};
      e.evidence = n.evidence;
    }
    // The node has not been pushed yet, so the current size is the position it will take.
    if (!key.empty() && declared.count(key) > 0) observations.push_back({out.nodes.size(), std::move(key), owner});
    out.nodes.push_back(std::move(n));
    // What the records took of the artifact is copied into them: its texts (all but the id the relationships
    // look it up by) are freed now, so that the next artifacts' records are made in their room rather than in
    // fresh memory beside the whole decoded inventory.
    std::string().swap(a.name);
    std::string().swap(a.version);
    std::string().swap(a.type);
    std::string().swap(a.purl);
    std::vector<std::pair<std::string, std::string>>().swap(a.locations);
  }
  for (size_t i = 0; i < keptRelationships; ++i) {
    if (ctx.Done()) return ctx.Err();
    const Relationship& r = inv.relationships[i];
    auto parent = byArtifact.find(r.parent), child = byArtifact.find(r.child);
    // An end may be something other than an artifact, or an artifact lost to the limit; an edge to
    // a node that does not exist must not be made.
    if (parent == byArtifact.end() || child == byArtifact.end()) continue;
    const std::string type = base::unicode::ToLower(r.type);
    std::optional<mapdoc::EdgeType> edgeType;
    // Both kinds run from child to parent. "A contains B" means B is packaged in A, and "A
    // dependency-of B" means B depends on A. Any other relationship type is skipped.
    if (type == "contains") edgeType = mapdoc::EdgeType::kPackagedIn;
    if (type == "dependency-of") edgeType = mapdoc::EdgeType::kDependsOnLocal;
    if (!edgeType) continue;
    mapdoc::Edge e =
        mapdoc::NewEdge(*edgeType, out.nodes[child->second].id, out.nodes[parent->second].id, "syft:" + r.type);
    e.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    e.evidence.push_back(providerEvidence(".", tool, version));
    out.edges.push_back(std::move(e));
  }
  // The set yields its paths in no fixed order, so they are copied out and passed through compact
  // before they enter the ledger.
  std::vector<std::string> coveredFiles(covered.begin(), covered.end());
  covered = {};
  compact(coveredFiles);
  // The comparison facts get a budget of their own, as large as the record limit, however many
  // records the inventory has used.
  FactBudget facts(limit);
  if (ctx.Done()) return ctx.Err();
  // Runs once the packages and the tool run are all in place, because the observations hold
  // positions in out.nodes.
  reconcile(out, bound.binding, observations, in, facts);
  noteRefused(out.nodes.front(), refused);
  facts.note(out.nodes.front());
  const std::string state = coveredFiles.empty() ? "unknown" : "covered_files_reported";
  // A cut, whether of the inventory or of the comparison facts, is named before the binding's
  // reason; the last field keeps the latter in either case.
  out.entries.push_back({tool, "syft-json", ".", bound.binding, true, std::move(coveredFiles), state,
                         cut || facts.dropped() > 0 ? kRecordLimitReason : bound.reason, refused, bound.reason});
  return out;
}

}  // namespace tovrik::providerjoin::internal
