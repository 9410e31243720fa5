// The leading bytes of files that collectors inspect in the workers (Accumulator::headDemand), so that a file is
// read once, by the worker that holds it, or, when analysis does not read it, by a worker while the walk goes on,
// rather than once more after the walk.
//
// The walk marks the jobs each head reader wants (HeadMarks, in the producer); the worker hands the marked readers
// the bytes analysis read (takeHeads), and reads the file itself, once, for the marked readers still without a
// note once analysis is done (finishHeads). A reader that gets no note of a file it keeps reads the file after the
// walk as before: the marks decide only where a file is read, never what a section says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/collectors.h"
#include "scanner/job.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::scanner {

struct AnalysisEnv;

// One file a walk will hand out, as `HeadMarks::foresee` takes it.
struct ForeseenFile {
  std::string_view path;
  int64_t size = 0;
};

// Which jobs a walk hands out with a request for their leading bytes, per head reader: those among the
// lexically first `files` paths its demand admits. A walk that knows every file before its first job (a Git
// tree) says so through `foresee`, and the choice is exact; otherwise the first `files` admitted jobs in the
// walk's order are chosen, which a walk in about path order (the directory walk) mostly gets right. Used by the
// producer only.
class HeadMarks {
 public:
  explicit HeadMarks(const HeadReaders& readers);
  bool empty() const { return slots_.empty(); }
  // Every regular file the walk will hand out, before the first job; an error when a choice could not be made
  // (memory ran out).
  [[nodiscard]] base::Error foresee(const std::vector<ForeseenFile>& files);
  // Sets the job's headFor bits.
  void mark(job& j);

 private:
  struct Slot {
    uint32_t bit = 0;
    const HeadDemand* demand = nullptr;
    bool foreseen = false;
    bool all = false;   // foreseen, and no admitted file falls past the first `files`
    std::string last;   // foreseen and not all: the greatest path chosen
    size_t chosen = 0;  // not foreseen: the jobs chosen so far
  };
  std::vector<Slot> slots_;
};

// Hands the bytes analysis read of the job's file (`data`, from its first byte; `size`, the file's size in that
// read) to each head reader that marked it or takes every read file, when they cover what it wants.
void takeHeads(const AnalysisEnv& env, const job& j, std::string_view data, int64_t size, result& res);

// What a worker keeps of a marked job, to read the file once analysis has taken the job.
struct HeadSource {
  std::string path;
  int64_t size = 0;
  uint32_t headFor = 0;
  JobRead read;
  std::shared_ptr<const ContentViews> view;
  bool listed = false;
};
// The job's source when a head reader marked it, else none.
std::optional<HeadSource> headSource(const AnalysisEnv& env, const job& j);

// After an analysis that succeeded (`res` names the job's file, `listed` is the job's size): one read of the most
// bytes that the readers which marked the job (`marked`, may be null) and have no note yet want, handed to each of
// them; then a note without bytes from each reader that takes every file and still has none. A done context or a
// failed read leaves the readers that wanted bytes to their bare notes.
void finishHeads(const base::Context& ctx, const AnalysisEnv& env, const HeadSource* marked, int64_t listed,
                 result& res);

}  // namespace tovrik::scanner
