// Shared inside the map document package.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/parallel.h"
#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "platform/system.h"

namespace tovrik::mapdoc::internal {

// "invalid map document: <detail>", wrapping kErrInvalidMapDocument.
base::Error Invalid(std::string_view detail);

// NodeID and EdgeID of a kind or type given as its word: the saved-map reader names the id a record would have
// had when it refuses the record's word.
std::string NodeIDOf(std::string_view kind, const std::vector<std::string>& paths, std::string_view discriminator);
std::string EdgeIDOf(std::string_view type, std::string_view from, std::string_view to, std::string_view discriminator);

// True when normalizePath would return the path unchanged (checked without building anything).
bool IsCleanPath(std::string_view path);

// The first rules of Validate, about the document's version and kind: the saved-map reader checks them before it
// refuses a document status word, so that a text that is no map at all is refused as Validate would.
base::Error ValidateHeader(const Document& doc);

// The first rules of Validate about one coverage ledger entry (its required fields and its scope), which come
// before its binding word: the saved-map reader checks them before it refuses that word.
base::Error ValidateLedgerEntryHead(const CoverageLedgerEntry& e);

// The same for an analyzer coverage entry: its required fields, which come before its language basis and
// not_covered words.
base::Error ValidateAnalyzerEntryHead(const AnalyzerCoverageEntry& e);

// Validate for a document whose node and edge ids were all just computed from their own fields (Normalize): the
// same checks, without hashing the ids a second time; a cancelled `ctx` ends them with the context's error.
// `workers` bounds the threads of the long lists' checks as in ForEachIndex.
base::Error ValidateWithFreshIDs(const base::Context& ctx, const Document& doc, int workers = 0);

// The long loops over a map's records look at their context once per this many records: a look costs one load, a
// record far more.
inline constexpr size_t kCheckEvery = 1024;

// Runs `fn` (index -> error) for every index below `count` and returns the error of the lowest index that fails,
// as a loop that stops at the first failure would; once `ctx` is done, every run stops at its next look and the
// context's error is returned instead. A long list is cut into a few runs done at once, so `fn` may touch only
// what belongs to its index (and read what nothing writes meanwhile): on a large map that work is mostly waiting
// for memory, which several threads wait for side by side. The runs take at most four threads, and no more than
// `workers` (the run's worker setting, the calling thread included; below 1, the processors the process may use).
template <typename Fn>
base::Error ForEachIndex(const base::Context& ctx, size_t count, const Fn& fn, int workers = 0) {
  constexpr size_t kParallelFrom = 1 << 15;
  const size_t runs = count < kParallelFrom ? 1 : platform::BoundedThreads(workers, 4);
  if (runs < 2) {
    for (size_t i = 0; i < count; ++i) {
      if (i % kCheckEvery == 0 && ctx.Done()) return ctx.Err();
      if (base::Error err = fn(i)) return err;
    }
    return base::Error();
  }
  std::vector<base::Error> errors(runs);
  TOVRIK_RETURN_IF_ERROR(base::ParallelFor(runs, runs, [&](size_t r) {
    const size_t begin = count * r / runs;
    for (size_t i = begin, end = count * (r + 1) / runs; i < end; ++i) {
      if ((i - begin) % kCheckEvery == 0 && ctx.Done()) return;
      if ((errors[r] = fn(i))) return;
    }
  }));
  if (ctx.Done()) return ctx.Err();
  for (base::Error& err : errors) {
    if (err) return std::move(err);
  }
  return base::Error();
}

// The compact JSON text of a record.
template <typename T>
std::string CompactText(const T& v) {
  json::Writer w(json::Style::kCompact);
  WriteJson(w, v);
  base::Result<std::string> text = w.Text();
  return text.ok() ? std::move(text).value() : std::string();
}

}  // namespace tovrik::mapdoc::internal
