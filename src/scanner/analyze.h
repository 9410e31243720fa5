// Per-file analysis and the profiler fan-out: one job becomes one result.
//
// `analyzeSelectedFile` is the worker's entry: it picks the targeted forms (an explanation, a focus prepass, the
// exclusive run that only keeps each job for after the walk) or runs `analyzeFile`, which builds each selected reader's
// candidate, cuts the work short for the exclusive forms, and runs `analyzeFileBase`: the bounded read, the binary
// test, the language, the vendored / generated / documentation / large-file status, line counting and the detectors.
//
// Decisions depend only on the job, the options and the file's content; nothing is kept between files. The run
// counters and the detectors are the only shared things touched.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fs.h"
#include "scanner/collectors.h"
#include "scanner/detect.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::scanner {

// The bytes one file's analysis reads: kContentReadLimit, or kDetectorReadLimit when a detector is configured,
// or kManifestLimit for a project manifest when projects are requested (never past the run's file size limit).
inline constexpr int64_t kContentReadLimit = 131072;
inline constexpr int64_t kDetectorReadLimit = 1048576;
inline constexpr int64_t kManifestLimit = 1048576;

// What every analysis of one run shares (read-only).
struct AnalysisEnv {
  std::shared_ptr<platform::FileSystem> root;  // the confined scan root
  const Options* options = nullptr;            // the checked options
  const SectionReaders* readers = nullptr;
  const HeadReaders* heads = nullptr;  // the collectors that inspect files' leading bytes here; null: none
};

// A result and an error: analysis may return both (a read failure keeps the result built so far).
struct Analysis {
  result res;
  base::Error err;
};

// On a failure other than the context's the result names the file (the worker's record of a file that could not be
// read needs it).
Analysis analyzeSelectedFile(const base::Context& ctx, const AnalysisEnv& env, job j);
Analysis analyzeFile(const base::Context& ctx, const AnalysisEnv& env, job j);
Analysis analyzeFileBase(const base::Context& ctx, const AnalysisEnv& env, const job& j);

// The structural step (when a structural worker is configured): sets the result's structural record, calling the
// worker for a counted file of a supported language within the client's limit; may append one warning. Returns
// an error for cancellation, a failed re-read, or a worker failure the error policy does not turn into a skip.
base::Error countStructure(const base::Context& ctx, const AnalysisEnv& env, result& res, const std::string& language,
                           std::string_view content, const job& j, int64_t size, bool counts);

// The content role of a path once its status is known (only computed when projects are requested).
std::string contentRole(const SectionReaders& readers, std::string_view path, std::string_view language, bool vendored,
                        bool generated, bool documentation);
// Whether the path is a CI hook file whose owning directory is not itself vendored.
bool isCIHookPath(std::string_view path);

// A job read that remembers the first bytes it gave: later reads of the same job are answered from the cache
// when it holds enough, and a fresh read that does not extend the cached bytes fails with
// "%s changed during profiling" (not recoverable).
JobRead cachedFileReader(std::shared_ptr<platform::FileSystem> root, const job& j);

// The read of a candidate (`Candidate`): context first, then the job's read or a bounded read of n bytes.
ReaderRead candidateRead(std::shared_ptr<platform::FileSystem> root, const job& j);

}  // namespace tovrik::scanner
