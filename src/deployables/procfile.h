// The root Procfile: its target inventory, filled during the scan, and the binding of its targets in Finish.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deployables/report.h"

namespace tovrik::deployables::internal {

// A root Procfile declaration line longer than this is omitted with a diagnostic.
inline constexpr size_t kProcfileMaxLineBytes = 8192;
// Nonblank process declaration lines inspected in a root Procfile.
inline constexpr int kProcfileMaxProcessLines = 512;

// The selected paths that may be Procfile targets. Bounded: past 65,536 paths or 4 MiB of path text it empties
// itself and stays capped, which turns binding off for the run rather than making it depend on what fitted.
class ProcfileTargetInventory {
 public:
  static constexpr size_t kMaxPaths = 65536;
  static constexpr size_t kMaxBytes = 4 * 1024 * 1024;

  void Add(std::string_view path);
  bool capped() const { return capped_; }
  bool Holds(const std::string& path) const { return paths_.count(path) > 0; }

 private:
  std::set<std::string, std::less<>> paths_;
  size_t bytes_ = 0;
  bool capped_ = false;
};

// Binds the pending targets of the Procfile definitions among `definitions` in place; gives how many stayed
// unbound. Definitions of other providers are left alone.
int64_t ResolveProcfileTargets(std::vector<Definition>& definitions, const ProcfileTargetInventory& inventory);

}  // namespace tovrik::deployables::internal
