/*
 * Runs a caller's freeing function over numbered parts on the current task group, using more tasks
 * only when there are many entries.
 */
#include "gitvault/sync/spread.h"

#include <algorithm>

#include "base/context.h"
#include "base/task_group.h"

namespace tovrik::gitvault::sync {

void FreeApart(size_t entries, size_t parts, const std::function<void(size_t)>& free) {
  base::TaskGroup& tasks = base::TaskGroup::Current();
  // Nothing here fails: the calls neither throw nor look at a context.
  (void)tasks.ForEach(base::Context::Background(), parts, FreeTasks(entries, parts, tasks.size()), [&](size_t i) {
    free(i);
    return base::Error();
  });
}

size_t FreeTasks(size_t entries, size_t parts, size_t size) {
  constexpr size_t kEntriesForTasks = 4096, kMostTasks = 4;
  if (entries < kEntriesForTasks) return 1;
  // With 5000 entries, 10 parts and a size of 8 this gives 4; zero parts still gives 1.
  return std::max<size_t>(std::min({parts, size, kMostTasks}), 1);
}

}  // namespace tovrik::gitvault::sync
