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
  if (ctx.Done()) return ctx.Err();
  if (j.read) return j.read(n);
  if (n <= 0) return ReadResult{std::string(), j.size};
  if (root == nullptr) return base::NewError("read " + j.path + ": no scan root");
  TOVRIK_ASSIGN_OR_RETURN(BoundedRead got, readBoundedSize(*root, j.path, n - 1));
  return ReadResult{std::move(got.content), got.size};
}

std::string_view IncompleteBy(const result& r, profile::ErrorPolicy policy) {
  if (r.omission == "file_read_error" && policy == profile::ErrorPolicy::kContinue) return {};
  return r.omission;
}

}  // namespace tovrik::scanner
