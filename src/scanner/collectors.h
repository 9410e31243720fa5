// The seams through which the section readers of later subsystems plug into a scan.
//
// The scan engine decides when each collector is made, fed and finished (the merging task, in arrival order, then
// a fixed finish order); what a collector does inside belongs to its own subsystem. `SectionReaders` bundles the
// path tests per-file analysis asks and the constructors of the collectors; a selected section whose constructor
// gives nothing is left out of the report. `DefaultSectionReaders()` is the set the scan uses.
//
// Collectors are used by the merging task only and need no locks. Their read functions may be called from it
// after the walk.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/report.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::platform {
class FileSystem;
}

namespace tovrik::scanner {

class ContentSource;

// The snapshot a section describes.
struct SourceIdentity {
  std::string mode;    // "git" or "directory"
  std::string tree;    // 40 lower-case hexadecimal digits (Git only)
  std::string commit;  // 40 lower-case hexadecimal digits (Git from a commit only)
};

// The format census.
class FormatCensus {
 public:
  virtual ~FormatCensus() = default;
  virtual void SetErrorPolicy(profile::ErrorPolicy policy) = 0;
  virtual void Add(const Candidate& candidate) = 0;
  virtual void Omit(std::string_view reason) = 0;  // counts the reason, status "partial"
  virtual void Skip(std::string_view reason) = 0;  // counts the reason, status "skipped"
  virtual base::Result<profile::SectionPtr> Finish(const base::Context& ctx) = 0;
  virtual profile::SectionPtr Current() const = 0;  // the section as it stands, unfinished
  virtual std::vector<std::string> ReadErrors() const = 0;
};

// The discovery census.
class DiscoveryCensus {
 public:
  virtual ~DiscoveryCensus() = default;
  virtual void Add(const DiscoveryFile& file) = 0;
  virtual void Omit(std::string_view reason) = 0;     // count only
  virtual void Partial(std::string_view reason) = 0;  // status "partial" and count
  virtual void Skip(std::string_view reason) = 0;     // status "skipped" and count
  virtual profile::SectionPtr Finish() = 0;           // may be called again after a Skip
};

// The ecosystem declarations collector.
class DeclarationsCollector {
 public:
  virtual ~DeclarationsCollector() = default;
  virtual void SetErrorPolicy(profile::ErrorPolicy policy) = 0;
  virtual void EnableProjectRecords() = 0;
  virtual void Add(const std::string& path, const DeclarationCandidate* candidate) = 0;
  virtual void RecordSelectedFileSize(const std::string& path, int64_t size) = 0;
  virtual void OmitTree(const std::string& path) = 0;
  virtual void OmitPath(const std::string& path) = 0;
  virtual base::Result<profile::SectionPtr> Finish(const base::Context& ctx) = 0;
  // Status "skipped" with one diagnostic at "." (tree-size limit).
  virtual void Skip(std::string_view code, std::string_view message) = 0;
  virtual profile::SectionPtr Current() const = 0;
  virtual std::vector<std::string> ReadErrors() const = 0;
};

// The project inventory collector.
class ProjectsCollector {
 public:
  virtual ~ProjectsCollector() = default;
  virtual void Add(const result& r) = 0;  // an inventoried result: path, size, role, document, diagnostics
  virtual void Omit() = 0;                // one more omitted file
  virtual profile::SectionPtr Finish() = 0;
  virtual void Skip(std::string_view code, std::string_view message) = 0;  // status "skipped", one diagnostic
  virtual profile::SectionPtr Current() const = 0;
};

// The repository assessment collector.
class AssessmentCollector {
 public:
  virtual ~AssessmentCollector() = default;
  virtual void Add(const DiscoveryFile& file) = 0;
  virtual void Partial(std::string_view reason) = 0;  // status "partial" unless "skipped"
  virtual void Skip(std::string_view reason) = 0;
  virtual base::Result<profile::SectionPtr> Finish(const profile::Report& report,
                                                   const DeclarationsCollector* declarations, bool complete) = 0;
};

// What an accumulator's finish step receives.
struct FinishContext {
  const base::Context* ctx = nullptr;
  platform::FileSystem* root = nullptr;
  DeclarationsCollector* declarations = nullptr;
  profile::Report* report = nullptr;

  // The run's context, or the background context when a caller (a test, a report without a scan) gave none.
  const base::Context& Ctx() const;
};

// The environments, lockfiles, availability, focus, rules and registries accumulators.
class Accumulator {
 public:
  virtual ~Accumulator() = default;
  virtual base::Error Add(const result& r) = 0;
  virtual base::Error Finish(const FinishContext& fc) = 0;
  // Counts an omission of the whole inventory (rules and registries: the tree-size limit).
  virtual base::Error Omit(std::string_view reason) {
    (void)reason;
    return base::Error();
  }
  // Sets the section as skipped for `code` (lockfiles and environments in a tree-limit report).
  virtual void Skip(std::string_view code, const SourceIdentity& source, profile::Report& report) {
    (void)code, (void)source, (void)report;
  }
  virtual std::vector<std::string> ReadErrors() const { return {}; }
};

// The structure section (the structural worker's replies).
class StructureCollector {
 public:
  virtual ~StructureCollector() = default;
  virtual base::Error Add(const result& r) = 0;
  virtual void Skip(std::string_view reason) = 0;
  virtual profile::SectionPtr Finish() = 0;
};

// What a collector constructor receives.
struct CollectorSetup {
  const Options* options = nullptr;
  SourceIdentity source;
  const ContentSource* snapshot = nullptr;  // the Git snapshot, or nullptr for a directory
};

class SectionReaders {
 public:
  virtual ~SectionReaders() = default;

  // Path tests asked by per-file analysis.
  virtual bool IsProjectManifest(std::string_view path) const {
    (void)path;
    return false;
  }
  virtual bool IsDotnetOrJVMProject(std::string_view path) const {
    (void)path;
    return false;
  }
  virtual std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                                 std::string_view content) const {
    (void)path, (void)content;
    return nullptr;
  }
  virtual bool IsDeclarationManifest(std::string_view path) const {
    (void)path;
    return false;
  }
  virtual bool IsRegistryConfiguration(std::string_view path) const {
    (void)path;
    return false;
  }

  // Constructors; nullptr leaves the section out. An error refuses the run.
  virtual std::unique_ptr<FormatCensus> NewFormatCensus(const CollectorSetup&) const { return nullptr; }
  virtual std::unique_ptr<DiscoveryCensus> NewDiscoveryCensus(const CollectorSetup&) const { return nullptr; }
  virtual std::unique_ptr<DeclarationsCollector> NewDeclarations(const CollectorSetup&) const { return nullptr; }
  virtual std::unique_ptr<ProjectsCollector> NewProjects(const CollectorSetup&) const { return nullptr; }
  virtual std::unique_ptr<AssessmentCollector> NewAssessment(const CollectorSetup&) const { return nullptr; }
  virtual std::unique_ptr<StructureCollector> NewStructure(const CollectorSetup&) const { return nullptr; }
  virtual base::Result<std::unique_ptr<Accumulator>> NewEnvironments(const CollectorSetup&) const {
    return std::unique_ptr<Accumulator>();
  }
  virtual base::Result<std::unique_ptr<Accumulator>> NewLockfiles(const CollectorSetup&) const {
    return std::unique_ptr<Accumulator>();
  }
  virtual base::Result<std::unique_ptr<Accumulator>> NewAvailability(const CollectorSetup&) const {
    return std::unique_ptr<Accumulator>();
  }
  virtual base::Result<std::unique_ptr<Accumulator>> NewFocus(const CollectorSetup&) const {
    return std::unique_ptr<Accumulator>();
  }
  virtual base::Result<std::unique_ptr<Accumulator>> NewRules(const CollectorSetup&) const {
    return std::unique_ptr<Accumulator>();
  }
  virtual base::Result<std::unique_ptr<Accumulator>> NewRegistries(const CollectorSetup&) const {
    return std::unique_ptr<Accumulator>();
  }

  // The explanation builder: the completed trace of a targeted language explanation in; the `explanation`
  // section, or an error when the trace is inconsistent. nullptr leaves the section out.
  virtual base::Result<profile::SectionPtr> LanguageReport(const LanguageTrace& trace) const {
    (void)trace;
    return profile::SectionPtr();
  }
};

// The readers every scan uses.
const SectionReaders& DefaultSectionReaders();

// The bounded read of a job a collector held from the merge until its finish step: the job's own read (a Git
// blob), else at most `n` bytes of its file below `root` with the file's size; for n <= 0 only the size the walk
// saw. A done context refuses.
base::Result<ReadResult> ReadHeldJob(const base::Context& ctx, platform::FileSystem* root, const job& j, int64_t n);

// The omission of a merged result that leaves a section's inventory incomplete: any omission but a file that could
// not be read under the "continue" policy (the run reports that one itself); empty when there is none.
std::string_view IncompleteBy(const result& r, profile::ErrorPolicy policy);

}  // namespace tovrik::scanner
