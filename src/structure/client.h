// The client of the structural worker: the outside program, named explicitly by the caller, that parses source
// files and reports parse counts, syntax observations, metric groups, function spaces and hotspot populations.
//
// The client trusts nothing the worker says. It runs one worker process per file and one at a time across all
// callers (an admission token held while the process exists and its reply is checked), each under the per-call
// time limit and output caps of platform::Run, which kills the worker's whole process tree on time-out,
// cancellation or overflow. A reply is accepted only whole, after the strict JSON reading of strict.h and the
// identity, provenance, single-parse and arithmetic checks; otherwise the call fails and yields only the
// "skipped" template.
//
// The worker runs with the user's rights: it is a trusted tool the caller selected, not a sandboxed one.
//
// After `New` a client is read-only (but for its admission token) and may be shared by any number of threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/queue.h"
#include "platform/process.h"
#include "scanner/options.h"
#include "structure/records.h"

namespace tovrik::structure {

inline constexpr int64_t kDefaultMaxFileBytes = 8388608;
inline constexpr size_t kMaxPathBytes = 16384;
inline constexpr size_t kReplyLimit = 16777216;
inline constexpr size_t kStderrLimit = 65536;
inline constexpr size_t kHandshakeLimit = 4096;

// The per-file errors a caller may turn into a skipped file: a call that ran out of its own time limit, and a
// worker that ended with a failure status, each while the caller's context was still live. The error returned
// keeps the message of (and wraps) the full error; `IsPerFileError` tells it by its fixed value.
extern const base::Error kErrWorkerTimeout;         // "structure worker per-file timeout"
extern const base::Error kErrWorkerProcessFailure;  // "structure worker process failure"
bool IsPerFileError(const base::Error& err, const base::Error& sentinel);

struct Options {
  std::string Worker;
  bool Functions = false;
  bool Hotspots = false;
  int64_t MaxFileBytes = 0;             // 0: 8388608
  std::chrono::nanoseconds Timeout{0};  // 0: 10 s
};

class Client : public scanner::StructureClient {
 public:
  static base::Result<std::shared_ptr<Client>> New(Options options);

  bool FunctionMetricsEnabled() const override { return options_.Functions; }
  bool HotspotsEnabled() const override { return options_.Hotspots; }
  int64_t MaxFileBytes() const override { return options_.MaxFileBytes; }
  const std::string& WorkerPath() const { return options_.Worker; }

  base::Error CheckCapabilities(const base::Context& ctx) override;

  struct Result {
    FileRecord file;
    base::Error err;
  };
  Result AnalyzeFile(const base::Context& ctx, const std::string& path, const std::string& language,
                     std::string_view source);

  // The scanner's view.
  bool Supports(std::string_view language) const override;
  std::shared_ptr<const FileRecord> Skipped(const std::string& path, const std::string& language, int64_t size,
                                            std::string_view reason) const override;
  Outcome Analyze(const base::Context& ctx, const std::string& path, const std::string& language,
                  std::string_view source) override;
  std::string_view RecoverableReason(const base::Error& err) const override;

 private:
  Client(Options options, std::shared_ptr<platform::Executable> exe)
      : options_(std::move(options)), exe_(std::move(exe)), admission_(1) {}
  Result Decide(const base::Context& ctx, const base::Context& call, const platform::RunResult& run,
                std::string_view source, FileRecord tmpl) const;

  Options options_;
  std::shared_ptr<platform::Executable> exe_;
  base::BoundedQueue<char> admission_;
};

// The request sent for one file (compact JSON, no newline).
std::string EncodeRequest(const std::string& path, const std::string& language, std::string_view source, bool functions,
                          bool hotspots);
// Whether the handshake output is a valid capability reply offering what is requested.
bool ValidCapabilityReply(std::string_view out, bool functions, bool hotspots);
// Whether a failed worker's output is the reply of a worker that does not know the request member `member`.
bool UnsupportedMemberReply(std::string_view out, std::string_view member);
// The reply checks of a successful run: the completed record, or the template with the error.
Client::Result DecodeEnrichedResponse(std::string_view out, std::string_view source, bool functions, bool hotspots,
                                      FileRecord tmpl);

}  // namespace tovrik::structure
