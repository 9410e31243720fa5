// The options of one scan run: which report sections to build, in which targeted or exclusive mode, where the
// content comes from, how file errors are handled and under which limits the run stays.
//
// `Scan` takes an `Options` by value and works on its own checked copy (`CheckOptions`): implications and
// defaults change only that copy. Shared references inside the record (detectors, run counters, the focus
// request, the rules program, the structural worker client) are used, not copied, and must stay unchanged while
// the run goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "profile/detector.h"
#include "profile/profiler_row.h"
#include "profile/section.h"
#include "profile/section_bits.h"

namespace tovrik::focus {
struct Request;
}
namespace tovrik::rules {
struct Program;
}
namespace tovrik::structure {
struct FileRecord;
}
namespace tovrik::base {
template <typename T>
class BoundedQueue;
}
namespace tovrik::platform {
class Directories;
}

namespace tovrik::scanner {

struct LanguageTrace;

inline constexpr std::string_view kSourceAuto = "auto";
inline constexpr std::string_view kSourceGit = "git";
inline constexpr std::string_view kSourceDirectory = "directory";
// Short names of the run's error policies for the scan code.
inline constexpr profile::ErrorPolicy kPolicyFail = profile::ErrorPolicy::kFail;
inline constexpr profile::ErrorPolicy kPolicyContinue = profile::ErrorPolicy::kContinue;

inline constexpr int64_t kDefaultMaxTreeSize = 100000;
inline constexpr int kMaxWorkers = 1024;
inline constexpr int kAutoWorkerCap = 16;

using MetricsOptions = codemetrics::MetricsOptions;
using SectionId = profile::SectionId;

// Counters the caller owns and reads after the run; workers add to them atomically.
struct RunCounters {
  std::atomic<int64_t> FilesContentRead{0};  // files whose content a worker read from the source
  std::atomic<int64_t> BytesRequested{0};    // the sizes those reads reported
};

// The structural worker client as the scan sees it: its handshake is confirmed before the run; `Analyze` is
// called from the scan's workers concurrently (the client runs one worker process at a time).
class StructureClient {
 public:
  struct Outcome {
    std::shared_ptr<const structure::FileRecord> record;  // always set: at least the "skipped" template
    base::Error err;
  };
  virtual ~StructureClient() = default;
  virtual base::Error CheckCapabilities(const base::Context& ctx) = 0;
  virtual bool Supports(std::string_view language) const = 0;
  virtual int64_t MaxFileBytes() const = 0;
  virtual bool FunctionMetricsEnabled() const = 0;
  virtual bool HotspotsEnabled() const = 0;
  // A "skipped" record the scan makes itself (path, language, size and reason only).
  virtual std::shared_ptr<const structure::FileRecord> Skipped(const std::string& path, const std::string& language,
                                                               int64_t size, std::string_view reason) const = 0;
  virtual Outcome Analyze(const base::Context& ctx, const std::string& path, const std::string& language,
                          std::string_view source) = 0;
  // "structural_timeout" or "structural_worker_failure" for the client's per-file errors; empty otherwise.
  virtual std::string_view RecoverableReason(const base::Error& err) const = 0;
};

// The exclusive forms of a scan (profile/profiler_row.h). `CheckOptions` reads one table of these modes: per
// mode the section it builds, the sections it allows beside it, and the refusal texts.
using Only = profile::Only;

struct Options {
  // The report sections the scan builds. The caller selects the sections of the flags; the sections of the
  // payloads below (`Focus`, `Rules`, `Structure`) are selected by their presence: `CheckOptions` sets their bits
  // on its copy from the payloads (a caller's bit for them is replaced), so every test of the checked record's
  // selection reads these bits.
  profile::SectionBits Sections;
  bool NPMWorkspaceLocks = false;
  std::shared_ptr<const focus::Request> Focus;
  std::string ExplainPath;
  Only Exclusive = Only::kNone;
  std::shared_ptr<const rules::Program> Rules;
  std::string Source;    // "auto" (empty), "git" or "directory"
  std::string Revision;  // empty: HEAD
  std::string Tree;      // exact tree id, 40 hexadecimal characters
  profile::ErrorPolicy ErrorPolicy = profile::ErrorPolicy::kFail;
  int64_t MaxTreeSize = 0;   // 0: 100,000
  int Workers = 0;           // 0: min(processors, 16); at most 1024
  int64_t MaxFileBytes = 0;  // 0: no limit
  bool IncludeFiles = false;
  bool IncludeStrategies = false;
  std::vector<std::shared_ptr<profile::Detector>> Detectors;
  std::optional<MetricsOptions> Metrics;
  std::shared_ptr<StructureClient> Structure;
  bool StructureFiles = false;
  ::tovrik::scanner::RunCounters* RunCounters = nullptr;
  int64_t GitObjectCacheBytes = 0;  // 0 or less: 96 MiB
  bool SummarizeTrees = false;
  int64_t SummarizeTreeEntryCap = 0;         // 0: the summariser's default
  std::map<std::string, bool> ExcludePaths;  // root-relative directories a directory walk skips (value true)
  // Where a Git source finds its repository, the Git directory a `.git` file or `commondir` names and the
  // attributes of `info/`; none: the operating system's directories. A caller that maps a repository found
  // below a directory of its own passes a view confined to that directory.
  std::shared_ptr<platform::Directories> GitDirectories;

  // Internal: the explanation record of the one file being explained; per-file analysis appends its steps and
  // decision to it. Set only on the copy the traced analysis makes; `CheckOptions` drops a caller's value.
  std::shared_ptr<LanguageTrace> languageTrace;
  // Internal: the structure gate, one slot that admits one worker task at a time to the structural re-read and
  // worker call. Made by `CheckOptions` when `Structure` is set; a caller's value is replaced.
  std::shared_ptr<base::BoundedQueue<char>> structureGate;
};

// The sections a scan can build: those the registry gives a scan phase.
profile::SectionSet ScanSections();
// The sections selected by the presence of their payload (`Focus`, `Rules`, `Structure`), not by their bit.
inline constexpr profile::SectionSet kPayloadSections =
    profile::Bit(SectionId::kFocus) | profile::Bit(SectionId::kRules) | profile::Bit(SectionId::kStructure);

// The targeted-mode checks, on the flags as the caller gave them.
base::Error validateTargetedOptions(const Options& o);
// Whether a path may be explained: a clean, root-relative file path.
bool validTargetPath(std::string_view path);
// The processor limit used for the automatic worker count.
int ProcessorLimit();

// Every check, implication and default that `Scan` applies before it resolves the root, in order (targeted
// checks, implications, exclusive forms, the structural worker's handshake, metrics, limits, source, policy,
// revision and tree, file limit, detectors, the caller's context); the first failure is returned. `processors`
// stands for the runtime's processor limit.
base::Result<Options> CheckOptions(const base::Context& ctx, Options o, int processors);

// Whether the exclude set names `path` with the value true.
inline bool ExcludesPath(const Options& o, const std::string& path) {
  auto it = o.ExcludePaths.find(path);
  return it != o.ExcludePaths.end() && it->second;
}

}  // namespace tovrik::scanner
