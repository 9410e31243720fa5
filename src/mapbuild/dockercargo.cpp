// Docker-built Cargo components: a root Dockerfile whose final stage copies the workspace's crates tree from the
// build context and then runs cargo build or cargo zigbuild there builds a Cargo component of the repository.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "intentmap/observation.h"
#include "mapbuild/deploy.h"
#include "projects/kinds.h"

namespace tovrik::mapbuild {

namespace kinds = projects::kinds;

namespace {

using deployables::Definition;
using deployables::Reference;

// One COPY of the crates tree, or of a part of it, from the build context. The line decides
// whether it ran before a build, and the evidence is kept ready to go into the match.
struct CopiedCrate {
  std::string root;
  int64_t line;
  mapdoc::Evidence evidence;
};

mapdoc::Evidence manifestEvidence(std::string path) { return configEvidence(std::move(path), kProjectDeclaration); }

// The commands of a path write: its text without a leading "RUN ", split at every "&&" into word lists.
std::vector<std::vector<std::string>> commandsOf(const Reference& write) {
  // Only "&&" separates commands. In "RUN set -e; cargo build" the first word is "set", so the
  // build is not recognised. An empty piece, as before a leading "&&", gives an empty word list,
  // which is why callers check the size before reading words[0].
  std::string_view s = base::TrimPrefix(write.Value, "RUN ");
  s = base::unicode::TrimSpace(s);
  std::vector<std::vector<std::string>> out;
  for (std::string_view piece : base::Split(s, "&&")) {
    std::vector<std::string>& words = out.emplace_back();
    for (std::string_view w : base::unicode::Fields(piece)) words.emplace_back(w);
  }
  return out;
}

// The subcommand must directly follow "cargo"; with an option or toolchain name in between, the
// command isn't taken as a build.
bool cargoBuild(const std::vector<std::string>& words) {
  return words.size() >= 2 && words[0] == "cargo" && (words[1] == "build" || words[1] == "zigbuild");
}

// Returns a pointer into doc.nodes, valid only while that vector is unchanged, or null for an
// unknown id.
const mapdoc::Node* nodeByID(const mapdoc::Document& doc, const std::string& id) {
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

// The ids of the Cargo components among those here, in order.
std::vector<std::string> cargoHere(const std::vector<std::string>& here, const mapdoc::Document& doc) {
  std::vector<std::string> out;
  for (const std::string& id : here) {
    if (const mapdoc::Node* n = nodeByID(doc, id); n && n->Property("ecosystem") == "cargo") out.push_back(id);
  }
  return out;
}

// The first of the node's paths whose file name is Cargo.toml, or an empty string, which the
// zigbuild matching treats as no match.
std::string manifestPath(const mapdoc::Node& n) {
  for (const std::string& p : n.paths) {
    if (base::path::Base(p) == "Cargo.toml") return p;
  }
  return "";
}

// True when a report records an interface with this bin name, owned by exactly this manifest,
// whose kind is the Cargo default run. Null reports are skipped, so callers may pass optional
// ones.
bool declaresDefaultRun(const std::vector<const intentmap::Report*>& intents, const std::string& bin,
                        const std::string& manifest) {
  for (const intentmap::Report* r : intents) {
    if (!r) continue;
    for (const intentmap::Observation& o : r->Observations) {
      if (o.Kind != intentmap::kInterface || o.Name != bin || o.ProjectID != manifest) continue;
      if (auto it = o.Properties.find("interface_kind");
          it != o.Properties.end() && it->second == kinds::kCargoDefaultRun) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// The comparison is exact and case-sensitive, so the caller strips quotes and directories and
// lower-cases the word first. Versioned names such as python3.12 are caught by the prefix test at
// the end, not by the table.
bool isPythonOrNodeTool(std::string_view word) {
  static constexpr std::string_view kTools[] = {"uv",        "bun",     "npm",     "npx",     "pdm",     "pip",
                                                "rye",       "tox",     "tsc",     "deno",    "gulp",    "next",
                                                "node",      "pip2",    "pip3",    "pipx",    "pnpm",    "pypy",
                                                "vite",      "yarn",    "conda",   "grunt",   "hatch",   "pypy3",
                                                "parcel",    "pipenv",  "poetry",  "pytest",  "python",  "rollup",
                                                "esbuild",   "maturin", "python2", "python3", "webpack", "setup.py",
                                                "micromamba"};
  for (std::string_view t : kTools) {
    if (word == t) return true;
  }
  return base::HasPrefix(word, "python3.") || base::HasPrefix(word, "pip3.");
}

// Returns the one bin named by a separate "--bin name" pair. An empty result covers no bin, a
// repeated "--bin", a missing name and a name with shell or pattern characters, so "--bin $BIN" is
// never taken literally. The scan starts at 2 to pass over "cargo" and its subcommand.
std::string literalCargoBin(const std::vector<std::string>& words) {
  std::string name;
  bool taken = false;
  for (size_t i = 2; i < words.size(); ++i) {
    if (words[i] != "--bin") continue;
    if (taken || i + 1 >= words.size() || words[i + 1].find_first_of("$*?{}") != std::string::npos) return "";
    name = words[++i];
    taken = true;
  }
  return name;
}

// Tells whether an option points cargo at something other than its default target, in which case
// the component beside the Dockerfile can't be assumed. "-pserver" is caught by its prefix, while
// "--profile" is not, since its second character is a dash.
bool cargoTargetOverridden(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "--manifest-path" || base::HasPrefix(w, "--manifest-path=") || w == "--package" ||
        base::HasPrefix(w, "--package=") || w == "-p" || (w.size() > 2 && base::HasPrefix(w, "-p")) ||
        w == "--workspace" || w == "--all" || w == "--all-targets") {
      return true;
    }
  }
  return false;
}

bool dockerHasCargoZigbuild(const Definition& def) {
  for (const Reference& w : def.DockerPathWrites) {
    for (const std::vector<std::string>& words : commandsOf(w)) {
      if (words.size() >= 2 && words[0] == "cargo" && words[1] == "zigbuild") return true;
    }
  }
  return false;
}

// Needs both signs: an npm or Python component among those here, and a matching tool word in a RUN
// of the final stage. Without such a component the commands aren't looked at.
bool dockerHasCoLocatedPythonOrNodeCommand(const std::vector<std::string>& here, const mapdoc::Document& doc,
                                           const Definition& def) {
  bool present = false;
  for (const std::string& id : here) {
    const mapdoc::Node* n = nodeByID(doc, id);
    if (!n) continue;
    const std::string& eco = n->Property("ecosystem");
    if (eco == "npm" || base::HasPrefix(eco, "python")) present = true;
  }
  if (!present) return false;
  for (const Reference& w : def.DockerPathWrites) {
    if (w.Kind != "run_instruction" || w.Stage != def.DockerFinalStage) continue;
    const std::string_view s = base::unicode::TrimSpace(base::TrimPrefix(w.Value, "RUN "));
    for (std::string_view word : base::unicode::Fields(s)) {
      // Each word is tested, arguments included, after quotes, backslashes and directories are
      // removed: "/usr/local/bin/python3.12" becomes "python3.12". So "apt-get install python3"
      // counts as well.
      const std::string_view bare = base::Trim(word, "\\\"'");
      if (isPythonOrNodeTool(base::unicode::ToLower(base::path::Base(bare)))) return true;
    }
  }
  return false;
}

// Collects the copied crates by stage, then tries each cargo command of the final stage in record
// order and returns the first that settles on one component. A default CargoMatch means no match.
CargoMatch dockerCargoComponent(const std::vector<std::string>& here, const mapdoc::Document& doc,
                                const std::vector<const intentmap::Report*>& intents, const Definition& def) {
  // Only a Dockerfile at the repository root qualifies: "svc/Dockerfile" has the directory "svc"
  // and is turned away. An empty path is let through.
  if (def.DockerContextUnknown || (!def.Path.empty() && base::path::Dir(def.Path) != ".")) return {};
  if (dockerHasCoLocatedPythonOrNodeCommand(here, doc, def)) return {};
  std::map<std::string, std::vector<CopiedCrate>> crates;  // stage -> crates copied into it
  for (const Reference& r : def.References) {
    if (r.Kind != "copy_source") continue;
    const std::string p(base::TrimPrefix(base::path::Clean(r.Value), "./"));
    // The slash in the prefix keeps a sibling such as "cratesx" out, and "src/crates" fails
    // because the path has to start with crates.
    if (p == "crates" || base::HasPrefix(p, "crates/")) {
      crates[r.Stage].push_back({p, r.Evidence.Line, declarationEvidence(def.Path, r.Evidence)});
    }
  }
  for (const Reference& w : def.DockerPathWrites) {
    for (const std::vector<std::string>& words : commandsOf(w)) {
      if (!cargoBuild(words) || w.Stage != def.DockerFinalStage || cargoTargetOverridden(words)) continue;
      auto stage = crates.find(w.Stage);
      if (stage == crates.end() || stage->second.empty()) continue;
      const int64_t line = w.Evidence.Line;
      // Holds pointers into the crates map, which is no longer changed once the commands are being
      // read.
      std::vector<const CopiedCrate*> kept;
      std::vector<mapdoc::Evidence> evidence;
      for (const CopiedCrate& c : stage->second) {
        if (c.line < 1 || c.line < line || line < 1) {
          kept.push_back(&c);
          evidence.push_back(c.evidence);
        }
      }
      if (kept.empty()) continue;
      evidence.push_back(declarationEvidence(def.Path, w.Evidence));
      if (words[1] == "zigbuild") {
        const std::string bin = literalCargoBin(words);
        if (bin.empty()) continue;
        const mapdoc::Node* match = nullptr;
        int matches = 0;
        for (const mapdoc::Node& n : doc.nodes) {
          if (n.kind != mapdoc::NodeKind::kComponent || n.Property("ecosystem") != "cargo" || n.name != bin) continue;
          const std::string& root = n.Property("root");
          // The bin must belong to a crate below crates/, so a component at the repository root
          // can't match here even if its name fits.
          if (!base::HasPrefix(root, "crates/")) continue;
          bool within = false;
          for (const CopiedCrate* c : kept) {
            // A copy covers the crate when it took the whole tree, the crate itself or a directory
            // above it. The added slash stops "crates/serv" from covering "crates/server".
            within = within || c->root == "crates" || c->root == root || base::HasPrefix(root, c->root + "/");
          }
          const std::string manifest = manifestPath(n);
          if (!within || manifest.empty() || !declaresDefaultRun(intents, bin, manifest)) continue;
          match = &n;
          ++matches;
        }
        // No candidate or several means the bin doesn't identify one crate, so this command is
        // passed over and later ones still get their chance.
        if (matches != 1) continue;
        evidence.push_back(manifestEvidence(manifestPath(*match)));
        const std::vector<std::string> cargo = cargoHere(here, doc);
        if (cargo.size() != 1) continue;
        evidence.push_back(manifestEvidence(base::path::Join({base::path::Dir(def.Path), "Cargo.toml"})));
        // The match is the Cargo component beside the Dockerfile, not the crate that owns the bin;
        // the crate appears only through its manifest in the evidence.
        return {cargo.front(), std::move(evidence), true};
      }
      const std::vector<std::string> cargo = cargoHere(here, doc);
      // Two or more Cargo components end the search, because no later command could tell them
      // apart. With none, the loop simply runs on and ends in no match.
      if (cargo.size() >= 2) return {};
      if (cargo.size() == 1) return {cargo.front(), std::move(evidence), true};
    }
  }
  return {};
}

}  // namespace tovrik::mapbuild
