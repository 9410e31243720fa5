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

#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::availability {

// Its own source block, not profile::SectionSource: availability adds what it did with the checkout metadata.
struct Source {
  std::string mode;               // "git" or "directory"
  std::string tree;               // the selected tree id; left out when empty
  std::string consistency;        // "selected_git_tree" or "live_directory"
  std::string checkout_metadata;  // "not_inspected_for_git_tree", "confined_local_metadata" or "not_inspected"
};

struct Bounds {
  int64_t pointer_bytes = 1024;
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

struct Gitlink {
  std::string path;
  std::string commit;  // 40 or 64 lower-case hexadecimal digits
  bool declared = false;
};

struct SubmoduleDeclaration {
  std::string path;
  std::string evidence;
  bool has_gitlink = false;
};

struct SparseIndication {
  std::string kind;
  std::string path;  // left out when empty
  std::string evidence;
  bool supported = true;
};

struct MissingReference {
  std::string project;
  std::string kind;
  std::string target;
  std::string evidence;
};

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
  std::string provider = "tovrik";
  std::string provider_version = "1.0.0";
  std::string status = "complete";  // "complete" or "partial"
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
  std::map<std::string, int64_t> omissions;

  void WriteJson(json::Writer& w) const override;
};

void WriteJson(json::Writer& w, const Source& s);
void WriteJson(json::Writer& w, const Bounds& b);
void WriteJson(json::Writer& w, const Coverage& c);
void WriteJson(json::Writer& w, const Counts& c);
void WriteJson(json::Writer& w, const LFSObservation& l);
void WriteJson(json::Writer& w, const Gitlink& g);
void WriteJson(json::Writer& w, const SubmoduleDeclaration& d);
void WriteJson(json::Writer& w, const SparseIndication& s);
void WriteJson(json::Writer& w, const ReferenceCorrelation& c);

}  // namespace tovrik::availability
