// The seams through which the section readers of later subsystems plug into a scan.
//
// The scan engine decides when each collector is made, fed and finished (the merging task, in arrival order, then
// a fixed finish order); what a collector does inside belongs to its own subsystem. `SectionReaders` bundles the
// path tests per-file analysis asks and the construction of the collectors, both keyed by the section's id (the
// section catalog above the scanner supplies each section's test and constructor); a selected section whose
// constructor gives nothing is left out of the report. `DefaultSectionReaders()` is the set the scan uses.
//
// Collectors are used by the merging task only and need no locks: the one step the workers call, inspectHead,
// changes nothing; a collector the merge feeds on a lane of its own (ParallelTraits::mergesApart) is only ever used by
// that lane until the finish. Their read functions may be called from the merging task after the walk.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/report.h"
#include "profile/sections.h"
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

class Accumulator;

// The threads that the finish steps done aside (Accumulator::FinishAside) run and read on, together at most the
// run's workers: each step's own thread holds one place while it runs; a step that reads on more threads takes
// what is free when it starts reading and gives it back when the reads are done. Any thread may use it.
class FinishReaders {
 public:
  explicit FinishReaders(size_t places) : free_(places) {}
  FinishReaders(const FinishReaders&) = delete;
  FinishReaders& operator=(const FinishReaders&) = delete;
  // At most `want` places, as many as are free (maybe none).
  size_t Take(size_t want);
  void Give(size_t n) { free_.fetch_add(n); }
  size_t free() const { return free_.load(); }

 private:
  std::atomic<size_t> free_;
};

// The threads of one parallel read of `n` items in a finish step: with `share` (the step runs aside), its own
// thread and the places it could take; else BoundedThreads(workers, cap). Never more than `cap` or `n` (at least
// one). The places go back when it ends.
class FinishThreads {
 public:
  FinishThreads(FinishReaders* share, int workers, size_t cap, size_t n);
  ~FinishThreads();
  FinishThreads(const FinishThreads&) = delete;
  FinishThreads& operator=(const FinishThreads&) = delete;
  size_t count() const { return count_; }

 private:
  FinishReaders* share_;
  size_t taken_ = 0;
  size_t count_ = 1;
};

// What a collector does in the workers, for the files they hold, so that the merging task does little per file
// and nothing is read again after the walk: it inspects the leading bytes, at most `bytes` of each file (all of
// a shorter one), of the lexically first `files` paths that `admits` accepts (the collector keeps no more) and,
// with `whenRead`, of every other file whose content a worker reads anyway; with `everyFile`, it makes a note of
// every other file too, without its bytes. A collector that gets no note of a file does the work itself, as it
// would without any, so where the work is done changes no output.
struct HeadDemand {
  int64_t bytes = 0;  // 0: no bytes
  size_t files = 0;
  // Whether the collector would keep a file of this path and size at all; null: every file. Asked by the walk.
  std::function<bool(std::string_view path, int64_t size)> admits;
  bool whenRead = false;
  bool everyFile = false;
};

// A file as a worker hands it to Accumulator::inspectHead: its leading bytes when it read them.
struct FileHead {
  std::string_view path;
  int64_t listed = 0;     // the size the walk gave the job
  bool read = false;      // false: a note without the bytes (HeadDemand::everyFile); `data` and `size` are unset
  std::string_view data;  // at most the demand's bytes, from the file's first byte
  int64_t size = 0;       // the file's size in that read
};

// What a collector's finish step receives.
struct FinishContext {
  const base::Context* ctx = nullptr;
  platform::FileSystem* root = nullptr;
  // The declarations collector of the run (declarations::Collector::FromScan reaches its records), or nullptr.
  const Accumulator* declarations = nullptr;
  profile::Report* report = nullptr;
  // The tree-size warnings of the walk: each is one more omission or skip of the inventory.
  size_t tree_limits = 0;

  // The run's context, or the background context when a caller (a test, a report without a scan) gave none.
  const base::Context& Ctx() const;
};

// A section's collector: every section the scan accumulates goes through these steps. The merge hands each result
// to `Add` (in the order of the scan's section table), a summarized tree to `AddSummarizedTree`; `Finish` then
// writes the section into the report. A run that stops at the tree-size limit before its walk calls only
// `FinishTreeLimit`, which writes the section's skipped (or partial) form.
// What a collector may do in parallel, declared once, when it is made; the scan reads it and runs the steps.
struct ParallelTraits {
  // The merge may feed it on a lane of its own, beside the other collectors (see reportBuilder::planLanes): its Add
  // and AddSummarizedTree read the result only, keep no part of it that another collector changes, and touch no
  // state that another collector's steps touch. It still takes every result in arrival order.
  bool mergesApart = false;
  // Part of its finishing depends on nothing but its own state (no other section, nothing of the report): a
  // finishing run may do it (FinishAside) on a task of its own, after the last Add and beside the finish steps of
  // other sections, with only the run's context and root; Finish then completes it, and does all of it when it was
  // not done aside.
  bool finishesAside = false;
};

class Accumulator {
 public:
  Accumulator() = default;
  explicit Accumulator(ParallelTraits traits) : traits_(traits) {}
  virtual ~Accumulator() = default;
  // Merges one result. The result is the one every collector is given, some on other lanes at the same time: Add
  // reads it, and may move out of it only its own note (result::takeHead), which no other collector reads.
  virtual base::Error Add(result& r) = 0;
  // A directory analysed as one summarized tree, not file by file.
  virtual void AddSummarizedTree(std::string_view path) { (void)path; }
  virtual base::Error Finish(const FinishContext& fc) = 0;
  virtual base::Error FinishTreeLimit(const FinishContext& fc) {
    (void)fc;
    return base::Error();
  }
  // The selected files it could not read (each becomes one read-error warning of the run).
  virtual std::vector<std::string> ReadErrors() const { return {}; }

  // What it may do in parallel, as it declared when it was made.
  const ParallelTraits& traits() const { return traits_; }
  // The part of finishing that depends on nothing but the collector's own state, for a collector whose traits say
  // it finishes aside: see ParallelTraits::finishesAside. Its error is the run's, at the collector's turn, before
  // its Finish.
  virtual base::Error FinishAside(const base::Context& ctx, platform::FileSystem* root) {
    (void)ctx;
    (void)root;
    return base::Error();
  }
  // The threads a step done aside shares with the others (set by the run around FinishAside only; null otherwise).
  void ShareFinishReaders(FinishReaders* readers) { finishReaders_ = readers; }

  // What it does in the workers (nothing by default).
  virtual HeadDemand headDemand() const { return {}; }
  // Called by the workers, several at once, for a file its demand chose: what its Add will take of this file
  // (nullptr: nothing), handed over with the result. It must change nothing the merging task uses.
  virtual std::unique_ptr<HeadNote> inspectHead(const FileHead& head) const {
    (void)head;
    return nullptr;
  }

 protected:
  // What ShareFinishReaders set: for FinishAside to read with.
  FinishReaders* finishReaders() const { return finishReaders_; }

 private:
  ParallelTraits traits_;
  FinishReaders* finishReaders_ = nullptr;
};

// The collectors of a run that inspect files' leading bytes in the workers, with their demands, in the order the
// bits of job::headFor name them (at most kMaxHeadReaders).
inline constexpr size_t kMaxHeadReaders = 32;
struct HeadReader {
  const Accumulator* by = nullptr;
  HeadDemand demand;
};
using HeadReaders = std::vector<HeadReader>;

// The omission reason of a result that carries no file record: its own, else "non_regular_file".
std::string OmissionReason(const result& r);

// The warning code, omission and skip reason of a directory at or over the tree-size limit.
inline constexpr std::string_view kTreeSizeLimit = "tree_size_limit";

// What a collector constructor receives.
struct CollectorSetup {
  const Options* options = nullptr;
  SourceIdentity source;
  const ContentSource* snapshot = nullptr;  // the Git snapshot, or nullptr for a directory
};

// A section's collector constructor, as each section folder defines it: nullptr leaves the section out of the
// run; an error refuses the run.
using CollectorMaker = base::Result<std::unique_ptr<Accumulator>> (*)(const CollectorSetup& setup);

class SectionReaders {
 public:
  virtual ~SectionReaders() = default;

  // The path test of section `id` asked by per-file analysis: whether its collector reads the file at `path`
  // (the section catalog binds each section's own test); false for a section without one.
  virtual bool Reads(profile::SectionId id, std::string_view path) const {
    (void)id, (void)path;
    return false;
  }
  // The project document of a manifest the projects collector reads, and whether the declarations keep it as
  // their record of a .NET or JVM project.
  virtual std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                                 std::string_view content) const {
    (void)path, (void)content;
    return nullptr;
  }
  virtual bool IsDotnetOrJVMProject(std::string_view path) const {
    (void)path;
    return false;
  }

  // The collector of section `id`; nullptr leaves the section out. An error refuses the run.
  virtual base::Result<std::unique_ptr<Accumulator>> NewCollector(profile::SectionId id,
                                                                  const CollectorSetup& setup) const {
    (void)id, (void)setup;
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
// The same from what a collector kept of the job: its read (may be empty), path and size.
base::Result<ReadResult> ReadHeld(const base::Context& ctx, platform::FileSystem* root, const JobRead& read,
                                  std::string_view path, int64_t size, int64_t n);

// The omission of a merged result that leaves a section's inventory incomplete: any omission but a file that could
// not be read under the "continue" policy (the run reports that one itself); empty when there is none.
std::string_view IncompleteBy(const result& r, profile::ErrorPolicy policy);

}  // namespace tovrik::scanner
