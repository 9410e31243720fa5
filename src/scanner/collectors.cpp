/*
 * Counts the threads that finish steps may read on, and reads a held job's file after the merge.
 * FinishThreads draws places from a shared FinishReaders when built and returns them when
 * destroyed, so it must live as long as the parallel read. ReadHeld tries the context, then the
 * job's own read, then the file below the root.
 */
#include "scanner/collectors.h"

#include <algorithm>

#include "base/context.h"
#include "platform/system.h"
#include "scanner/bounded_read.h"

namespace tovrik::scanner {

const SectionReaders& DefaultSectionReaders() {
  static const SectionReaders kReaders;
  return kReaders;
}

size_t FinishReaders::Take(size_t want) {
  size_t free = free_.load();
  for (;;) {
    const size_t got = std::min(free, want);
    // A failed exchange reloads free, so the share is worked out anew: with 3 free and 5 wanted, 3
    // are taken.
    if (got == 0 || free_.compare_exchange_weak(free, free - got)) return got;
  }
}

FinishThreads::FinishThreads(FinishReaders* share, int workers, size_t cap, size_t n) : share_(share) {
  // At least 1 even for n = 0, so most - 1 below cannot wrap.
  const size_t most = std::max<size_t>(1, std::min(platform::BoundedThreads(workers, cap), n));
  if (share_ == nullptr) {
    count_ = most;
    return;
  }
  // The step's own thread holds its place already.
  taken_ = share_->Take(most - 1);
  count_ = 1 + taken_;
}

FinishThreads::~FinishThreads() {
  if (share_ != nullptr && taken_ > 0) share_->Give(taken_);
}

const base::Context& FinishContext::Ctx() const {
  static const base::Context kBackground;
  return ctx != nullptr ? *ctx : kBackground;
}

base::Result<ReadResult> ReadHeldJob(const base::Context& ctx, platform::FileSystem* root, const job& j, int64_t n) {
  return ReadHeld(ctx, root, j.read, j.path, j.size, n);
}

base::Result<ReadResult> ReadHeld(const base::Context& ctx, platform::FileSystem* root, const JobRead& read,
                                  std::string_view path, int64_t size, int64_t n) {
  if (ctx.Done()) return ctx.Err();
  if (read) return read(n);
  if (n <= 0) return ReadResult{std::string(), size};
  if (root == nullptr) return base::NewError("read " + std::string(path) + ": no scan root");
  // readBoundedSize reads up to one byte past its limit, so n - 1 yields at most n bytes.
  TOVRIK_ASSIGN_OR_RETURN(BoundedRead got, readBoundedSize(*root, path, n - 1));
  return ReadResult{std::move(got.content), got.size};
}

std::string OmissionReason(const result& r) { return r.omission.empty() ? "non_regular_file" : r.omission; }

// The returned view points into r.omission and must not outlive it.
std::string_view IncompleteBy(const result& r, profile::ErrorPolicy policy) {
  if (r.omission == "file_read_error" && policy == profile::ErrorPolicy::kContinue) return {};
  return r.omission;
}

}  // namespace tovrik::scanner
