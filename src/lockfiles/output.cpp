// The output bound. Repository content alone can push the section past its 16 MiB (65,536 names of 256 bytes,
// each "<" written as six bytes, or thousands of long paths), and the limit cannot be raised, so a report that
// does not fit is trimmed rather than refused: first every check's name lists are cut to a common length (the
// cut checks become "indeterminate"), then the last contexts in report order are dropped (counted as omitted
// contexts), then the last diagnostics. The report says so in one diagnostic and is "partial".
#include <algorithm>

#include "lockfiles/internal.h"
#include "profile/section.h"

namespace tovrik::lockfiles::internal {
namespace {

constexpr std::string_view kCode = "lockfile-output-limit";
constexpr std::string_view kMessage =
    "The lockfile report was trimmed to stay within its output byte limit; trimmed checks are indeterminate and "
    "trimmed contexts are counted as omitted.";
constexpr std::string_view kTrimmedAddition = " The name lists were cut to keep the report within its output limit.";

struct OriginalCheck {
  Check check;
  std::optional<NuGetEvidence> evidence;
};

// Largest n in [lo, hi] with fits(n), given fits(lo); a binary search over a size that shrinks with n.
template <typename Fits>
size_t largest(size_t lo, size_t hi, Fits fits) {
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

}  // namespace

bool fitOutput(Report& r) {
  const size_t limit = static_cast<size_t>(r.Limits.OutputBytes);
  if (CompactSize(r) <= limit) return false;
  r.Status = profile::Spell(profile::Status::kPartial);
  const size_t own = r.Diagnostics.size();
  r.Diagnostics.push_back(Diagnostic{".", std::string(kCode), std::string(kMessage)});
  auto fits = [&]() { return CompactSize(r) <= limit; };

  // Name lists: every list cut to at most n names.
  std::vector<std::vector<OriginalCheck>> original(r.Contexts.size());
  size_t longest = 0;
  for (size_t i = 0; i < r.Contexts.size(); ++i) {
    for (const Check& c : r.Contexts[i].Checks) {
      original[i].push_back({c, r.Contexts[i].Evidence});
      longest = std::max({longest, c.Missing.size(), c.Mismatched.size(), c.Unexpected.size()});
    }
  }
  auto cut = [&](size_t n) {
    for (size_t i = 0; i < r.Contexts.size(); ++i) {
      Context& x = r.Contexts[i];
      for (size_t k = 0; k < x.Checks.size(); ++k) {
        const OriginalCheck& o = original[i][k];
        Check& c = x.Checks[k];
        c = o.check;
        if (k == 0) x.Evidence = o.evidence;
        bool trimmed = false;
        for (std::vector<std::string>* list : {&c.Missing, &c.Mismatched, &c.Unexpected}) {
          if (list->size() > n) {
            list->resize(n);
            trimmed = true;
          }
        }
        if (!trimmed) continue;
        c.Status = kCheckIndeterminate;
        c.Explanation += kTrimmedAddition;
        if (x.Evidence && k == 0) {
          x.Evidence->CheckState = c.Status;
          auto& reasons = x.Evidence->CheckReasons;
          if (!std::binary_search(reasons.begin(), reasons.end(), kCode)) {
            reasons.insert(std::lower_bound(reasons.begin(), reasons.end(), kCode), std::string(kCode));
          }
        }
      }
    }
  };
  if (longest > 0) {
    cut(0);
    if (fits()) {
      const size_t n = largest(0, longest, [&](size_t m) {
        cut(m);
        return fits();
      });
      cut(n);
      if (fits()) return true;
    }
    cut(0);
  }
  if (fits()) return true;

  // Contexts: the first k in report order are kept.
  std::vector<Context> contexts = std::move(r.Contexts);
  auto keep = [&](size_t k) {
    r.Contexts.assign(contexts.begin(), contexts.begin() + static_cast<std::ptrdiff_t>(k));
    r.Coverage.OmittedContexts += static_cast<int64_t>(contexts.size() - k);
  };
  auto keepFits = [&](size_t k) {
    const int64_t before = r.Coverage.OmittedContexts;
    keep(k);
    const bool ok = fits();
    r.Coverage.OmittedContexts = before;
    return ok;
  };
  r.Contexts.clear();
  if (keepFits(0)) {
    keep(largest(0, contexts.size(), keepFits));
    return true;
  }
  keep(0);

  // Diagnostics: the first k of those that arose, then this one.
  std::vector<Diagnostic> diagnostics(r.Diagnostics.begin(), r.Diagnostics.begin() + static_cast<std::ptrdiff_t>(own));
  auto keepDiagnostics = [&](size_t k) {
    r.Diagnostics.assign(diagnostics.begin(), diagnostics.begin() + static_cast<std::ptrdiff_t>(k));
    r.Diagnostics.push_back(Diagnostic{".", std::string(kCode), std::string(kMessage)});
  };
  const size_t k = largest(0, diagnostics.size(), [&](size_t m) {
    keepDiagnostics(m);
    return fits();
  });
  keepDiagnostics(k);
  return true;
}

}  // namespace tovrik::lockfiles::internal
