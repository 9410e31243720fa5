#include "scanner/collectors.h"

#include "base/context.h"
#include "scanner/bounded_read.h"

namespace tovrik::scanner {

const SectionReaders& DefaultSectionReaders() {
  static const SectionReaders kReaders;
  return kReaders;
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
  TOVRIK_ASSIGN_OR_RETURN(BoundedRead got, readBoundedSize(*root, path, n - 1));
  return ReadResult{std::move(got.content), got.size};
}

std::string OmissionReason(const result& r) { return r.omission.empty() ? "non_regular_file" : r.omission; }

std::string_view IncompleteBy(const result& r, profile::ErrorPolicy policy) {
  if (r.omission == "file_read_error" && policy == profile::ErrorPolicy::kContinue) return {};
  return r.omission;
}

}  // namespace tovrik::scanner
