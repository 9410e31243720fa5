// The discovery census: the metadata-only inventory of a scan. It sorts every selected regular file into a census
// category by its name and extension, counts roles (vendored, generated, documentation, test candidate) from
// attributes and path rules, and keeps the 256 lexically smallest paths of each candidate kind ("manifest",
// "shared_configuration", "artifact") for heavier readers. It never reads file content.
//
//   auto census = discovery::New("directory", "", 100000);
//   census->Add(file);                    // once per selected regular file, from the merging task
//   profile::SectionPtr section = census->Finish();
//
// The collector is used by one task and has no locks; the classification tables are built once, on first use,
// and only read afterwards. `ClassifyCandidate` may be called from any thread once the language tables exist.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/bounded_heap.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"
#include "scanner/collectors.h"
#include "scanner/job.h"

namespace tovrik::discovery {

// The Linguist data version the language rules follow.
inline constexpr std::string_view kLinguistDataCommit = "e0c78d62c42abae6122235d8e68a7aa43eef89da";
inline constexpr size_t kEvidenceLimitPerKind = 256;

// Its own source block, not profile::SectionSource: the census names the commit too, between the tree and the
// consistency.
struct Source {
  std::string mode;         // "git" or "directory"
  std::string tree;         // left out when empty
  std::string commit;       // left out when empty
  std::string consistency;  // "selected_git_tree" or "live_directory_metadata"
};

struct Scope {
  std::string population = "regular_files_including_vendor_and_data";
  std::string content_inspection = "none";
  std::string attributes = "existing_scanner_attribute_policy";
  bool archive_expansion = false;
  int64_t max_tree_size = 0;
  int64_t evidence_limit_per_kind = static_cast<int64_t>(kEvidenceLimitPerKind);
};

struct Counts {
  int64_t files = 0;
  int64_t bytes = 0;
};

struct Group {
  std::string name;
  std::string basis;
  int64_t files = 0;
  int64_t bytes = 0;
};

struct Candidate {
  std::string path;
  std::string root;    // the directory of the path, "." at the top
  std::string kind;    // "manifest", "shared_configuration" or "artifact"
  std::string format;  // from the classification tables
  std::string basis;   // "filename" or "extension"
  int64_t bytes = 0;
};

// The `discovery` section of the profile report.
struct Report : profile::Section {
  std::string linguist_data_commit = std::string(kLinguistDataCommit);
  std::string status{profile::Spell(profile::Status::kComplete)};  // "complete", "partial" or "skipped"
  std::string engine = "tovrik-metadata";
  std::string rule_version = "1.0.0";
  Source source;
  Scope scope;
  Counts inventory;
  std::vector<Group> categories;
  std::vector<Group> roles;
  std::vector<Group> candidate_counts;
  std::vector<Candidate> candidates;
  std::map<std::string, int64_t> omitted_candidates;
  std::map<std::string, int64_t> omissions;
  int64_t classification_bytes_read = 0;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Source> auto& r) {
  r.Req("mode", &Source::mode).Opt("tree", &Source::tree).Opt("commit", &Source::commit);
  r.Req("consistency", &Source::consistency);
}

void Fields(json::RecordOf<Scope> auto& r) {
  using T = Scope;
  r.Req("population", &T::population).Req("content_inspection", &T::content_inspection);
  r.Req("attributes", &T::attributes).Req("archive_expansion", &T::archive_expansion);
  r.Req("max_tree_size", &T::max_tree_size).Req("evidence_limit_per_kind", &T::evidence_limit_per_kind);
}

void Fields(json::RecordOf<Counts> auto& r) { r.Req("files", &Counts::files).Req("bytes", &Counts::bytes); }

void Fields(json::RecordOf<Group> auto& r) {
  r.Req("name", &Group::name).Req("basis", &Group::basis).Req("files", &Group::files).Req("bytes", &Group::bytes);
}

void Fields(json::RecordOf<Candidate> auto& r) {
  using T = Candidate;
  r.Req("path", &T::path).Req("root", &T::root).Req("kind", &T::kind).Req("format", &T::format);
  r.Req("basis", &T::basis).Req("bytes", &T::bytes);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("linguist_data_commit", &T::linguist_data_commit).Req("status", &T::status).Req("engine", &T::engine);
  r.Req("rule_version", &T::rule_version).Req("source", &T::source).Req("scope", &T::scope);
  r.Req("inventory", &T::inventory).Req("categories", &T::categories).Req("roles", &T::roles);
  r.Req("candidate_counts", &T::candidate_counts).Req("candidates", &T::candidates);
  r.Req("omitted_candidates", &T::omitted_candidates).Req("omissions", &T::omissions);
  r.Req("classification_bytes_read", &T::classification_bytes_read);
}

// The census category of a path, its basis, and the candidate when the name or extension makes it one.
struct Classification {
  std::string_view category;           // a fixed text of the rules
  std::string_view basis;              // a fixed text of the rules
  std::optional<Candidate> candidate;  // `bytes` 0; a fresh value the caller may change
};

// The classification of a path by its name and extension (the language tables must be built).
Classification ClassifyCandidate(std::string_view path);

namespace internal {
// What the classification of a path takes from its base name alone (every text is one of the rules' own).
struct NameClass {
  std::string_view category;
  std::string_view basis;
  std::string_view format;  // a candidate's
  bool candidate = false;
};
NameClass ClassifyName(std::string_view name);
// The classification of `path`, whose base name classifies as `name`.
Classification ClassifyPath(std::string_view path, const NameClass& name);
}  // namespace internal

// The file record the scan hands to `Add`.
using File = scanner::DiscoveryFile;

// `Vendored` when present; otherwise the vendor path rule (`VendorPath` when present, else the rules).
inline bool LinguistVendored(const File& f) { return f.LinguistVendored(); }

class Collector {
 public:
  Collector(std::string_view mode, std::string_view tree, int64_t max_tree_size);

  void Add(const File& file);
  void Omit(std::string_view reason);     // count only
  void Partial(std::string_view reason);  // status "partial" and count
  void Skip(std::string_view reason);     // status "skipped" and count
  profile::SectionPtr Finish();           // may be called again after a Skip

  // The commit the snapshot came from (40 hexadecimal digits; an all-zero id is ignored).
  void SetCommit(std::string_view commit);

 private:
  struct PathKey {
    const std::string& operator()(const Candidate& c) const { return c.path; }
  };
  using GroupKey = std::pair<std::string, std::string>;
  // Orders keys as std::pair of strings does, and finds a key from two views without building it.
  struct GroupLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<std::string_view, std::string_view>(a.first, a.second) <
             std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
  };
  using Groups = std::map<GroupKey, Group, GroupLess>;
  static discovery::Group& GroupOf(Groups& groups, std::string_view name, std::string_view basis);
  static void Count(Groups& groups, std::string_view name, std::string_view basis, int64_t size);
  // The role groups a file can count in, each found in `roles_` once (map nodes never move).
  enum Role : uint8_t {
    kVendoredByAttribute,
    kVendoredByPath,
    kGeneratedByAttribute,
    kDocumentationByAttribute,
    kDocumentationByPath,
    kTestCandidate,
    kRoleCount,
  };
  void countRole(Role role, int64_t size);
  // Whether a directory of the path names tests: the answer for the directory of the path asked last is kept, as
  // files arrive mostly directory by directory.
  bool testDirectory(std::string_view path);

  std::shared_ptr<Report> report_;
  Groups categories_;
  Groups roles_;
  Groups candidate_kinds_;
  std::map<std::string, base::BoundedHeap<Candidate, PathKey>> heaps_;
  // What the census took from a base name seen before (many files share a name), for up to kNameMemo names: its
  // classification, whether it names a test, and its category's group once counted (map nodes never move).
  struct NameEntry {
    internal::NameClass cls;
    bool test_name = false;
    discovery::Group* category = nullptr;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, NameEntry, NameHash, std::equal_to<>> names_;
  std::array<discovery::Group*, kRoleCount> role_groups_{};
  std::string last_directory_;  // with its final "/", empty for the root
  bool last_directory_tests_ = false;
};

// A census with status "complete", the fixed values, zero counts and empty lists.
std::unique_ptr<Collector> New(std::string_view mode, std::string_view tree, int64_t max_tree_size);
// The census for a scan: its source identity (commit included) and tree-size limit.
base::Result<std::unique_ptr<scanner::Accumulator>> NewCensus(const scanner::CollectorSetup& setup);

}  // namespace tovrik::discovery
