// The structural step of per-file analysis: which files go to the structural worker, under the run's structure
// gate, with their complete source.
#include "base/context.h"
#include "base/queue.h"
#include "base/scope_exit.h"
#include "scanner/analyze.h"
#include "scanner/bounded_read.h"

namespace tovrik::scanner {

// Sets res.structural to the worker's record or to a skip with its reason; when an error is
// returned it is left as it was. Scope, language and size are checked before the gate, so a file
// skipped for these never takes it.
base::Error countStructure(const base::Context& ctx, const AnalysisEnv& env, result& res, const std::string& language,
                           std::string_view content, const job& j, int64_t size, bool counts) {
  const Options& o = *env.options;
  StructureClient& client = *o.Structure;
  if (!counts) {
    res.structural = client.Skipped(j.path, language, size, "outside_scope");
    return base::Error();
  }
  if (!client.Supports(language)) {
    res.structural = client.Skipped(j.path, language, size, "unsupported_language");
    return base::Error();
  }
  const int64_t limit = client.MaxFileBytes();
  if (size > limit) {
    res.structural = client.Skipped(j.path, language, size, "file_too_large");
    return base::Error();
  }
  // One worker task at a time re-reads its file and calls the worker; the gate is given back on every way out.
  base::BoundedQueue<char>* gate = o.structureGate.get();
  if (gate != nullptr) {
    if (base::Error err = gate->Push(ctx, 0)) return err;
  }
  // Made only after the push succeeded, so a failed push cannot take out another task's entry.
  base::ScopeExit release([gate] {
    if (gate != nullptr) (void)gate->TryPop();
  });

  std::string reread;
  std::string_view source = content;
  // The content passed in may be only part of the file; a length other than size forces a second
  // read.
  if (static_cast<int64_t>(content.size()) != size) {
    int64_t reported = 0;
    if (j.read) {
      // One byte past the limit is asked for so that growth shows: with a limit of 1000, 1001
      // bytes back mean too large.
      auto r = j.read(limit + 1);
      if (!r.ok()) return r.error();
      reread = std::move(r->data);
      reported = r->size;
    } else {
      auto r = readJobFile(*env.root, j.path, j.listedRegular, limit);
      if (!r.ok()) return r.error();
      reread = std::move(r->content);
      reported = r->size;
    }
    const int64_t got = static_cast<int64_t>(reread.size());
    if (reported > limit || got > limit) {
      res.structural = client.Skipped(j.path, language, size, "file_too_large");
      return base::Error();
    }
    // Both counts must equal the size given: 500 expected and 480 read gives file_changed, not an
    // analysis of part of the file.
    if (reported != size || got != size) {
      res.structural = client.Skipped(j.path, language, size, "file_changed");
      return base::Error();
    }
    // The view now points into reread, which must outlive the Analyze call.
    source = reread;
  }

  StructureClient::Outcome out = client.Analyze(ctx, j.path, language, source);
  if (out.err) {
    const std::string_view reason = client.RecoverableReason(out.err);
    // A worker failure becomes a skip with a warning only under the continue policy, with a live
    // context and a named reason. Otherwise the wrapped error is returned, so a cancelled run is
    // not recorded as a skipped file.
    if (o.ErrorPolicy == kPolicyContinue && !ctx.Done() && !reason.empty()) {
      res.structural = client.Skipped(j.path, language, size, reason);
      res.warnings.push_back({j.path, std::string(reason),
                              reason == "structural_timeout" ? "structural worker exceeded the per-file timeout"
                                                             : "structural worker process exited unsuccessfully"});
      return base::Error();
    }
    return base::WrapWithText(out.err, "structure " + j.path + ": " + out.err.message());
  }
  res.structural = std::move(out.record);
  return base::Error();
}

}  // namespace tovrik::scanner
