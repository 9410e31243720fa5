// The availability collector: one per scan, fed by the scan's merging task, finished once.
//
//   Collector c = Collector(options);          // bounds clamped, source identity filled in
//   c.AddGitlink({path, commit});              // a gitlink of the selected tree
//   c.AddFile({path, size, "tracked", read});  // a selected regular file: a pointer candidate
//   c.AddGitmodules(".gitmodules", bytes, size);
//   c.AddSparseMetadata(InspectGitIndex(".git/index", bytes, size, 0));
//   c.AddMissingReference({project, kind, target, evidence});
//   TOVRIK_ASSIGN_OR_RETURN(auto report, c.Finish(ctx));
//
// Every kind of evidence is kept by the first-N-by-key retention, so the section does not depend on the order of
// arrival; whatever is dropped is counted under a reason code and turns the status "partial". Invalid input never
// fails a call. `Finish` reads at most 1024 bytes of each retained candidate (at most content_bytes in all),
// qualifies each missing reference by the first boundary (gitlink, skip-worktree entry, sparse directory or
// pointer file) that explains it within a budget of comparisons, and trims the section to its output bound.
// It fails only on cancellation or a failed candidate read. One task uses a collector; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "availability/readers.h"
#include "availability/report.h"
#include "availability/retention.h"
#include "base/bounded_heap.h"
#include "base/error.h"
#include "scanner/collectors.h"
#include "scanner/job.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::availability {

struct Options {
  Source source;
  int64_t MaxFileBytes = 0;
  int64_t ContentBytes = 0;
  int64_t GitmodulesBytes = 0;
  int64_t CheckoutMetadataBytes = 0;
  int64_t EvidenceLimit = 0;
  int64_t DiagnosticLimit = 0;
  int64_t BoundaryPaths = 0;
  int64_t CorrelationWork = 0;
  int64_t OutputBytes = 0;
  int64_t StringBytes = 0;
  bool InventoryComplete = false;
  bool InventoryStatusSet = false;
  // Threads that read the candidates after the walk; 0 or less: the processors the process may use (at most 16).
  int Workers = 0;
};

// The bounded read of one selected file: at most `n` leading bytes and the file's size in the snapshot.
using Read = scanner::ReaderRead;

// The pointer inspection of a file's first bytes, made from a read that already happened: how many bytes it
// saw, the file's size in that read, and the inspection when it observed something.
struct Inspected {
  int64_t bytes = 0;
  int64_t size = 0;
  std::shared_ptr<const PointerInspection> pointer;  // null: no observation
};
// Inspects `data` (at most kPointerBytes are looked at) of a file of `size` bytes.
Inspected InspectHead(std::string_view data, int64_t size);

// One pointer candidate.
struct File {
  std::string Path;
  int64_t Size = 0;
  std::string LFSAttribute;  // "tracked", "untracked" or "unknown"
  Read read;
};

class Collector {
 public:
  explicit Collector(const Options& options);
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // A candidate read after the walk; with `inspected`, one whose first bytes were already inspected, which is then
  // not read again (its read still makes it a valid candidate). `valid_path`, when given, is what validPath
  // answers for its path, found by the caller.
  void AddFile(File file, std::optional<Inspected> inspected = std::nullopt,
               std::optional<bool> valid_path = std::nullopt);
  // Whether a file of this path could still be kept for inspection: when not, AddFile only counts it, and the
  // caller may give it a read that is never called.
  bool MayKeep(std::string_view path) const { return files_.Admits(path); }
  // What AddFile does with a file, with a read, that MayKeep refused: it is only counted.
  void CountFile(std::string_view path, int64_t size, std::string_view lfs_attribute,
                 std::optional<bool> valid_path = std::nullopt);
  // How many candidates it keeps for inspection.
  size_t Capacity() const { return files_.limit(); }
  void AddGitlink(const Gitlink& gitlink);
  void AddSubmoduleDeclaration(const SubmoduleDeclaration& declaration);
  void AddSparseIndication(const SparseIndication& indication);
  void AddMissingReference(const MissingReference& reference);
  void AddDiagnostic(std::string_view path, std::string_view code, std::string_view message);
  // Parses `.gitmodules` content (`size` is the file's own size) and merges the result.
  void AddGitmodules(std::string_view path, std::string_view data, int64_t size);
  // Records that `.gitmodules` was not read ("gitmodules_omitted" when `code` is empty).
  void OmitGitmodules(std::string_view path, std::string_view code);
  // Merges one checkout-metadata inspection (a configuration file or the index).
  void AddSparseMetadata(const SparseMetadata& metadata);
  void MarkInventoryIncomplete(std::string_view reason);
  void MarkCheckoutMetadataInspected();
  void MarkCheckoutMetadataIncomplete(std::string_view reason);

  // The finish step's reads and inspections of the kept candidates, which depend on nothing else: done once, by
  // Finish or before it, after the last AddFile. With `readers`, it runs aside and reads on the threads it can
  // take from them.
  void PrepareCandidates(const base::Context& ctx, scanner::FinishReaders* readers = nullptr);
  // The finished section. Runs once; later calls return the first call's outcome.
  base::Result<std::shared_ptr<Report>> Finish(const base::Context& ctx);

  // The section as it stands (finished or not); for tests.
  const Report& report() const { return *report_; }

  bool validText(std::string_view text) const;
  bool validEvidencePath(std::string_view path) const;
  bool validPath(std::string_view path) const;
  // validPath under a string bound of `string_bytes` (this collector's is bounds.string_bytes); it depends on
  // nothing else, so any thread may ask it.
  static bool ValidPath(std::string_view path, int64_t string_bytes);

  struct Boundary {
    std::string path;
    std::string kind;  // "gitlink", "skip_worktree", "sparse_directory" or "lfs_pointer"
    std::string key;   // the retention key, path and kind joined, made once (the heap compares it often)
  };

 private:
  struct Candidate {
    File file;
    std::optional<Inspected> inspected;
  };
  struct FileKey {
    const std::string& operator()(const Candidate& c) const { return c.file.Path; }
  };
  struct BoundaryKey {
    const std::string& operator()(const Boundary& b) const { return b.key; }
  };

  bool mutable_() const { return !finished_; }
  // The accounting of a file offered to AddFile; whether it is then offered to the candidates.
  bool admitFile(std::string_view path, int64_t size, std::string_view lfs_attribute, bool has_read,
                 std::optional<bool> valid_path);
  void omit(std::string_view code, int64_t n = 1);
  // A candidate lost to the inspection limit.
  void omitPastLimit();
  void addBoundary(std::string path, std::string kind);
  base::Error finishRelationships(const base::Context& ctx);
  void boundOutput();

  std::shared_ptr<Report> report_;
  int workers_;
  base::BoundedHeap<Candidate, FileKey> files_;
  base::BoundedHeap<Gitlink, GitlinkKey> gitlinks_;
  base::BoundedHeap<SubmoduleDeclaration, DeclarationKey> submodules_;
  base::BoundedHeap<SparseIndication, SparseKey> sparse_;
  base::BoundedHeap<MissingReference, ReferenceKey> references_;
  base::BoundedHeap<Diagnostic, DiagnosticKey> diagnostics_;
  base::BoundedHeap<Boundary, BoundaryKey> boundaries_;
  bool finished_ = false;
  base::Error finishError_;
  // The count of the inspection-limit omissions, found once: most files of a large tree add to it.
  int64_t* pastLimit_ = nullptr;
  // What PrepareCandidates made: the candidates whose outcome depends on their order (a pointer observation, or a
  // read after the walk), in path order, each inspected or with its read's failure; the sums of the others.
  struct Plain {
    int64_t inspections = 0;
    int64_t bytes = 0;
    int64_t changed = 0;
    int64_t attributed = 0;  // tracked by the LFS attribute, no pointer, its first bytes all seen
  };
  bool prepared_ = false;
  size_t candidates_ = 0;
  Plain plain_;
  std::vector<Candidate> sorted_;
  std::vector<base::Error> failed_;
  base::Error prepareError_;
};

}  // namespace tovrik::availability
