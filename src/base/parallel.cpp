#include "base/parallel.h"

#include "base/context.h"
#include "base/task_group.h"

namespace tovrik::base {

Error ParallelFor(size_t n, size_t workers, const std::function<void(size_t)>& fn) {
  return TaskGroup::Current().ForEach(Context::Background(), n, workers, [&fn](size_t i) {
    fn(i);
    return Error();
  });
}

}  // namespace tovrik::base
