// The `availability` section: what the selected source does not hold in full, and why.
//
// Every list is ordered by its evidence key (see retention.h), never by arrival; the omissions map counts every
// omission by reason code. The section is filled by the `Collector` (collector.h) and written with its keys in
// the fixed order below.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::availability {

// Its own source block, not profile::SectionSource: availability adds what it did with the checkout metadata.
struct Source {
  // The four fields depend on one another, and ValidSaved in section_row.cpp checks the
  // combination: "git" needs a tree id, while "directory" must not have one. A new mode or
  // spelling has to be added there too, or saved reports that use it are refused.
  std::string mode;               // "git" or "directory"
  std::string tree;               // the selected tree id; left out when empty
  std::string consistency;        // "selected_git_tree" or "live_directory"
  std::string checkout_metadata;  // "not_inspected_for_git_tree", "confined_local_metadata" or "not_inspected"
};

// The limits stated in the report. Several defaults equal constants in readers.h, such as
// pointer_bytes and kPointerBytes (1024) or evidence_per_kind and kReaderEvidence (4096). That
// header includes this one, so the numbers are written out here, and nothing makes the compiler
// notice when only one side changes.
struct Bounds {
  int64_t pointer_bytes = 1024;
  // Has no limit of its own by default; the 0 is written to the report unless a value is set.
  int64_t max_file_bytes = 0;
  int64_t content_bytes = 16777216;
  int64_t gitmodules_bytes = 1048576;
  int64_t checkout_metadata_bytes = 16777216;
  int64_t evidence_per_kind = 4096;
  int64_t diagnostics = 1024;
  int64_t boundary_paths = 16384;
  int64_t correlation_work = 1048576;
  int64_t output_bytes = 8388608;
  int64_t string_bytes = 8192;
};

// The inventory starts as complete and is to be lowered on a loss, while both metadata flags start
// false and have to be earned. An untouched record therefore claims nothing about the checkout
// metadata.
struct Coverage {
  bool selected_inventory_complete = true;
  bool checkout_metadata_inspected = false;
  bool checkout_metadata_complete = false;
  int64_t selected_regular_files = 0;
  int64_t pointer_candidates = 0;
  int64_t pointer_inspections = 0;
  int64_t content_bytes_read = 0;
  int64_t omitted_pointer_files = 0;
  int64_t indexed_boundary_paths = 0;
  int64_t omitted_boundary_paths = 0;
  int64_t correlation_work = 0;
  int64_t omitted_correlations = 0;
  int64_t omitted_evidence = 0;
  int64_t omitted_diagnostics = 0;
};

// Plain totals held apart from the lists of the report. Nothing here derives them from the list
// lengths, so code that fills a list has to update its count as well.
struct Counts {
  int64_t valid_pointers = 0;
  int64_t canonical_pointers = 0;
  int64_t pointer_like_files = 0;
  int64_t lfs_tracked_files = 0;
  int64_t lfs_attributed_non_pointer_files = 0;
  int64_t gitlinks = 0;
  int64_t submodule_declarations = 0;
  int64_t matched_submodules = 0;
  int64_t sparse_indications = 0;
  int64_t missing_references = 0;
  int64_t qualified_missing_references = 0;
};

// The fields from version on match those of PointerInspection in readers.h. For a pointer-like
// file the inspection leaves version and digest empty and the declared size 0, so `reason` is what
// explains such a record.
struct LFSObservation {
  std::string path;
  std::string kind;           // "valid_pointer" or "pointer_like"
  std::string reason;         // why a pointer-like file is no valid pointer; left out when empty
  std::string lfs_attribute;  // "tracked", "untracked" or "unknown"
  int64_t source_file_bytes = 0;
  bool metadata_complete = false;
  std::string version;
  std::string oid_algorithm;
  std::string oid_digest;
  int64_t declared_object_bytes = 0;
  bool canonical = false;
  int64_t extension_count = 0;  // left out when 0
};

// GitlinkKey orders these by path, then commit. `declared` is not part of the key, so setting it
// later does not disturb the order.
struct Gitlink {
  std::string path;
  std::string commit;  // 40 or 64 lower-case hexadecimal digits
  bool declared = false;
};

// DeclarationKey uses path and evidence only, so has_gitlink can be filled in after sorting.
struct SubmoduleDeclaration {
  std::string path;
  std::string evidence;
  bool has_gitlink = false;
};

// InspectSparseConfig builds this by position as kind, path, evidence, supported. Three of the
// members are strings, so reordering them would compile and silently swap values. A configuration
// switch has an empty path, and its key then begins with a NUL byte, which sorts it before the
// entries that have a path.
struct SparseIndication {
  std::string kind;
  std::string path;  // left out when empty
  std::string evidence;
  bool supported = true;
};

// An input record, filled through MissingReferenceSource and not written to the report itself.
// ReferenceKey compares the target first, so references to the same target end up next to each
// other.
struct MissingReference {
  std::string project;
  std::string kind;
  std::string target;
  std::string evidence;
};

// The first four members mirror MissingReference; the rest say whether a boundary accounts for the
// missing target.
struct ReferenceCorrelation {
  std::string project;
  std::string kind;
  std::string target;
  std::string evidence;
  std::string boundary_kind;  // left out when empty
  std::string boundary_path;  // left out when empty
  std::string qualification;  // "established_boundary", "unqualified" or "unknown"
};

using Diagnostic = profile::Diagnostic;

struct Report : profile::Section {
  // ValidSaved compares the provider and its version with the same literals, so a change here must
  // be made there too, or newly saved reports no longer pass.
  std::string provider = "tovrik";
  std::string provider_version = "1.0.0";
  std::string status{profile::Spell(profile::Status::kComplete)};  // "complete" or "partial"
  Source source;
  Bounds bounds;
  Coverage coverage;
  Counts counts;
  std::vector<LFSObservation> lfs;
  std::vector<Gitlink> gitlinks;
  std::vector<SubmoduleDeclaration> submodules;
  std::vector<SparseIndication> sparse;
  std::vector<ReferenceCorrelation> references;
  std::vector<Diagnostic> diagnostics;
  // A sorted map, so the reasons are written in the same order whatever order they were counted
  // in.
  std::map<std::string, int64_t> omissions;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Source> auto& r) {
  // The order of the calls is the order of the keys in the output. Req members are written
  // whatever their value, Opt members are left out when empty, so a directory report has no "tree"
  // key. The constraint on the parameter picks the overload for each record type.
  r.Req("mode", &Source::mode).Opt("tree", &Source::tree).Req("consistency", &Source::consistency);
  r.Req("checkout_metadata", &Source::checkout_metadata);
}

void Fields(json::RecordOf<Bounds> auto& r) {
  using T = Bounds;
  // All of these are Req, so a limit of 0 still appears.
  r.Req("pointer_bytes", &T::pointer_bytes).Req("max_file_bytes", &T::max_file_bytes);
  r.Req("content_bytes", &T::content_bytes).Req("gitmodules_bytes", &T::gitmodules_bytes);
  r.Req("checkout_metadata_bytes", &T::checkout_metadata_bytes).Req("evidence_per_kind", &T::evidence_per_kind);
  r.Req("diagnostics", &T::diagnostics).Req("boundary_paths", &T::boundary_paths);
  r.Req("correlation_work", &T::correlation_work).Req("output_bytes", &T::output_bytes);
  r.Req("string_bytes", &T::string_bytes);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("selected_inventory_complete", &T::selected_inventory_complete);
  r.Req("checkout_metadata_inspected", &T::checkout_metadata_inspected);
  r.Req("checkout_metadata_complete", &T::checkout_metadata_complete);
  r.Req("selected_regular_files", &T::selected_regular_files).Req("pointer_candidates", &T::pointer_candidates);
  r.Req("pointer_inspections", &T::pointer_inspections).Req("content_bytes_read", &T::content_bytes_read);
  r.Req("omitted_pointer_files", &T::omitted_pointer_files);
  r.Req("indexed_boundary_paths", &T::indexed_boundary_paths);
  r.Req("omitted_boundary_paths", &T::omitted_boundary_paths).Req("correlation_work", &T::correlation_work);
  r.Req("omitted_correlations", &T::omitted_correlations).Req("omitted_evidence", &T::omitted_evidence);
  r.Req("omitted_diagnostics", &T::omitted_diagnostics);
}

void Fields(json::RecordOf<Counts> auto& r) {
  using T = Counts;
  r.Req("valid_pointers", &T::valid_pointers).Req("canonical_pointers", &T::canonical_pointers);
  r.Req("pointer_like_files", &T::pointer_like_files).Req("lfs_tracked_files", &T::lfs_tracked_files);
  r.Req("lfs_attributed_non_pointer_files", &T::lfs_attributed_non_pointer_files).Req("gitlinks", &T::gitlinks);
  r.Req("submodule_declarations", &T::submodule_declarations).Req("matched_submodules", &T::matched_submodules);
  r.Req("sparse_indications", &T::sparse_indications).Req("missing_references", &T::missing_references);
  r.Req("qualified_missing_references", &T::qualified_missing_references);
}

void Fields(json::RecordOf<LFSObservation> auto& r) {
  using T = LFSObservation;
  r.Req("path", &T::path).Req("kind", &T::kind).Opt("reason", &T::reason).Req("lfs_attribute", &T::lfs_attribute);
  r.Req("source_file_bytes", &T::source_file_bytes).Req("metadata_complete", &T::metadata_complete);
  r.Opt("version", &T::version).Opt("oid_algorithm", &T::oid_algorithm).Opt("oid_digest", &T::oid_digest);
  // Required even when 0: a valid pointer may declare `size 0`, and that must be told apart from
  // an absent value.
  r.Req("declared_object_bytes", &T::declared_object_bytes).Req("canonical", &T::canonical);
  // For a number, Opt leaves out 0, so the key shows up only for pointers with extension lines.
  r.Opt("extension_count", &T::extension_count);
}

void Fields(json::RecordOf<Gitlink> auto& r) {
  r.Req("path", &Gitlink::path).Req("commit", &Gitlink::commit).Req("declared", &Gitlink::declared);
}

void Fields(json::RecordOf<SubmoduleDeclaration> auto& r) {
  using T = SubmoduleDeclaration;
  r.Req("path", &T::path).Req("evidence", &T::evidence).Req("has_gitlink", &T::has_gitlink);
}

void Fields(json::RecordOf<SparseIndication> auto& r) {
  using T = SparseIndication;
  // An indication from a configuration switch has an empty path and is written without that key.
  r.Req("kind", &T::kind).Opt("path", &T::path).Req("evidence", &T::evidence).Req("supported", &T::supported);
}

void Fields(json::RecordOf<ReferenceCorrelation> auto& r) {
  using T = ReferenceCorrelation;
  r.Req("project", &T::project).Req("kind", &T::kind).Req("target", &T::target).Req("evidence", &T::evidence);
  // A reference that matched no boundary leaves both keys out; `qualification` is written either
  // way.
  r.Opt("boundary_kind", &T::boundary_kind).Opt("boundary_path", &T::boundary_path);
  r.Req("qualification", &T::qualification);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("provider", &T::provider).Req("provider_version", &T::provider_version).Req("status", &T::status);
  r.Req("source", &T::source).Req("bounds", &T::bounds).Req("coverage", &T::coverage).Req("counts", &T::counts);
  // The lists are required, so an empty one is still written.
  r.Req("lfs", &T::lfs).Req("gitlinks", &T::gitlinks).Req("submodules", &T::submodules).Req("sparse", &T::sparse);
  r.Req("references", &T::references).Req("diagnostics", &T::diagnostics).Req("omissions", &T::omissions);
}

}  // namespace tovrik::availability
