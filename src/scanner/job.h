// The records that flow through the scan pipeline: a `job` is one selected regular file handed to a worker; a
// `result` is one file's outcome (or a warning-only or summarised-tree record) handed to the merging task.
//
// Read functions return content from the file's first byte, never more bytes than asked, together with the
// file's size in the scanned snapshot. A reader that must know whether a file exceeds its own limit asks for one
// byte more and compares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "profile/report.h"
#include "scanner/seam.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::projects {
struct Document;
}
namespace tovrik::structure {
struct FileRecord;
}

namespace tovrik::scanner {

struct LanguageTrace;

using ReadResult = codemetrics::ReadResult;
// A job's own read: byte count in; content, size in the snapshot and an error out.
using JobRead = codemetrics::ReadFunction;
// A section reader's read: checks the context first.
using ReaderRead = std::function<base::Result<ReadResult>(const base::Context& ctx, int64_t n)>;

// A submodule entry of a Git tree.
struct Gitlink {
  std::string Path;
  std::string Commit;  // 40 lower-case hexadecimal digits
};

// A file a section reader will read after the walk (formats, registries).
struct Candidate {
  std::string Path;
  int64_t Size = 0;
  ReaderRead Read;
};

// A declarations candidate; `Legacy` is the project document parsed once in the worker, when there is one.
struct DeclarationCandidate {
  std::string Path;
  int64_t Size = 0;
  ReaderRead Read;
  std::shared_ptr<const projects::Document> Legacy;
};

// The metadata record of one selected regular file for the discovery census. The optional flags are absent when
// no attribute sets them.
struct DiscoveryFile {
  std::string Path;
  int64_t Size = 0;
  std::optional<bool> Vendored;
  std::optional<bool> Generated;
  std::optional<bool> Documentation;
  std::optional<bool> VendorPath;  // the vendor path rules' answer, computed once
  // The documentation path rules' answer when no attribute decides, computed by the worker so that the merging
  // task matches no pattern per file.
  std::optional<bool> DocumentationPath;
  // The `linguist-vendored` value when set, else the vendor path rules' answer.
  bool LinguistVendored() const;
};

struct RulesFile {
  std::string Path;
  int64_t Size = 0;
  bool Listed = false;  // the job's listedRegular: the directory walk looked the file up as a regular file
};

// A diagnostic of the project inventory raised while reading a manifest.
struct ProjectDiagnostic {
  std::string path;
  std::string code;
  std::string message;
};

struct job {
  std::optional<Gitlink> gitlink;
  std::string path;  // clean, slash-separated, relative to the scan root
  int64_t size = 0;  // size in the snapshot as the source saw it
  overrides attrs;
  std::vector<tracedOverride> traceOverrides;  // explained path only
  // When set, `attrs` (and with traceAttributes `traceOverrides`) are still to be resolved against these rules:
  // the worker does it (see resolveJobAttributes), so that the walk hands the job out without matching patterns.
  std::shared_ptr<const attributeResolver> attributeRules;
  bool traceAttributes = false;
  JobRead read;                    // the source's own read; empty for directory sources
  std::optional<bool> vendorPath;  // the vendor path rules' answer, when already asked
  bool listedRegular = false;      // the directory walk's own look-up found a regular file here
};

// The leading bytes of a file a result carries for the availability profiler (its pointer inspection window).
inline constexpr int64_t kHeadBytes = 1024;

struct result {
  std::shared_ptr<LanguageTrace> languageTrace;
  std::optional<Gitlink> gitlink;
  std::optional<job> selectedJob;
  std::optional<Candidate> formatFile;
  std::optional<DeclarationCandidate> declarationFile;
  bool declarationSelected = false;
  std::optional<Candidate> registryFile;
  std::optional<DiscoveryFile> discoveryFile;
  std::optional<RulesFile> rulesFile;
  JobRead rulesRead;
  std::string path;  // empty: a warning-only (or summarised-tree) result
  int64_t size = 0;
  std::string language;  // the language counted toward statistics; empty when the file does not count
  std::string strategy;
  bool skipped = false;
  std::vector<profile::Warning> warnings;
  std::vector<profile::Finding> findings;
  std::optional<codemetrics::FileMetrics> metrics;
  std::shared_ptr<const projects::Document> projectDocument;
  std::vector<ProjectDiagnostic> projectDiagnostics;
  int64_t inventorySize = 0;
  bool inventoried = false;
  std::string role;
  std::string omission;
  std::shared_ptr<const structure::FileRecord> structural;
  bool unreadableTree = false;
  std::optional<profile::SummarizedTree> envTree;
  // With the availability profiler: the file's first kHeadBytes (or all of a shorter file) and its size, as the
  // worker read them, so that the pointer inspection after the walk reads nothing again.
  std::optional<ReadResult> head;
};

}  // namespace tovrik::scanner
