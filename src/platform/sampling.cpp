/*
 * The profiling timer raises SIGPROF, and the handler copies the interrupted call stack into a
 * fixed buffer; stopping folds that buffer into one counted record per distinct stack.
 * StartCPUSampling prepares the buffer, counters and unwinder before it installs the handler and
 * then the timer, and StopCPUSampling undoes the last two in reverse before it reads the slots.
 * Both hold cpu_mu, while the handler takes no lock and meets them only through atomics and the
 * slot buffer. ExecutableMappings stands apart and parses /proc/self/maps.
 */
#include "platform/sampling.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <new>

#include "platform/system.h"

namespace tovrik::platform {

std::vector<ExecutableMapping> ExecutableMappings() {
  std::vector<ExecutableMapping> out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, limit = 0, offset = 0;
    char perms[8] = {0};
    int path_at = 0;
    // %n is not counted in the result, so 4 means start, limit, permissions and offset were all
    // read. An anonymous mapping has no path and ends up with an empty file name.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &limit, perms, &offset, &path_at) < 4) {
      continue;
    }
    if (std::strchr(perms, 'x') == nullptr) continue;
    std::string file = path_at > 0 && static_cast<size_t>(path_at) <= line.size() ? line.substr(path_at) : "";
    out.push_back({start, limit, offset, file});
  }
  return out;
}

namespace {

constexpr int kMaxFrames = 32;
// Frames of the signal handler and of the sampler itself at the top of every captured stack.
constexpr int kSkipSignalFrames = 2;

// A depth of 0 marks a slot that was claimed but not yet filled, so frames may be read only after
// a non-zero depth is seen.
struct CPUSlot {
  std::atomic<int> depth;
  void* frames[kMaxFrames];
};

constexpr size_t kCPUSlots = 1 << 16;
// A power of two, which the alignment mask in MapAlignedPages needs. With 8-byte pointers a slot
// takes 264 bytes, so 65536 slots use 17301504 of the 33554432 bytes.
constexpr size_t kCPUSlotBytes = size_t{1} << 25;
static_assert(sizeof(CPUSlot) * kCPUSlots <= kCPUSlotBytes);
CPUSlot* cpu_slots = nullptr;
// Counts claims, not stored samples: it keeps rising once the buffer is full, so readers cap it at
// kCPUSlots.
std::atomic<size_t> cpu_next{0};
std::atomic<int64_t> cpu_dropped{0};
std::atomic<bool> cpu_running{false};
struct sigaction cpu_previous_action;
int64_t cpu_period_ns = 0;
std::chrono::steady_clock::time_point cpu_started;
int64_t cpu_start_unix_ns = 0;
std::mutex cpu_mu;

void OnProfSignal(int) {
  // The interrupted code may be about to read errno, so the handler must leave it unchanged.
  const int saved_errno = errno;
  const size_t i = cpu_next.fetch_add(1, std::memory_order_relaxed);
  if (i >= kCPUSlots) {
    cpu_dropped.fetch_add(1, std::memory_order_relaxed);
  } else {
    CPUSlot& slot = cpu_slots[i];
    const int n = ::backtrace(slot.frames, kMaxFrames);
    // The release store publishes the frames written above to the acquire load in StopCPUSampling.
    slot.depth.store(n, std::memory_order_release);
  }
  errno = saved_errno;
}

// Folds identical stacks into one record each, in order of first appearance.
class StackTable {
 public:
  // The returned reference holds only until the next call, which may grow records_. Stacks A, B, A
  // get positions 0, 1, 0, giving two records.
  StackRecord& At(void* const* frames, int n, int skip) {
    std::vector<uint64_t> key;
    for (int i = skip; i < n; ++i) key.push_back(reinterpret_cast<uint64_t>(frames[i]));
    auto [it, fresh] = index_.emplace(key, records_.size());
    if (fresh) {
      records_.emplace_back();
      records_.back().frames = std::move(key);
    }
    return records_[it->second];
  }
  std::vector<StackRecord> Take() { return std::move(records_); }

 private:
  std::map<std::vector<uint64_t>, size_t> index_;
  std::vector<StackRecord> records_;
};

}  // namespace

base::Error StartCPUSampling(int hz) {
  std::lock_guard<std::mutex> lock(cpu_mu);
  if (cpu_running.load()) return base::NewError("cpu profiling already in use");
  if (hz < 1) hz = 100;
  if (cpu_slots == nullptr) {
    // Pages are touched only as samples arrive.
    cpu_slots = static_cast<CPUSlot*>(MapAlignedPages(kCPUSlotBytes));
  }
  // Clears only the slots the previous run claimed, so a stale depth cannot pass for a new sample
  // and untouched pages stay untouched.
  for (size_t i = 0; i < std::min(cpu_next.load(), kCPUSlots); ++i) cpu_slots[i].depth.store(0);
  cpu_next.store(0);
  cpu_dropped.store(0);
  // The first call of backtrace loads the unwinder, which allocates: do it here, not in the signal handler.
  void* warm[4];
  (void)::backtrace(warm, 4);

  struct sigaction action = {};
  action.sa_handler = OnProfSignal;
  // System calls interrupted by a sample resume where the kernel allows it, instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGPROF, &action, &cpu_previous_action) != 0) {
    return base::NewError(std::string("install profiling signal handler: ") + std::strerror(errno));
  }
  const long usec = 1000000 / hz;
  struct itimerval timer = {};
  // tv_usec must stay below one million: 100 Hz gives 0 s and 10000 us, 1 Hz gives 1 s and 0 us.
  timer.it_interval.tv_sec = usec / 1000000;
  timer.it_interval.tv_usec = usec % 1000000;
  timer.it_value = timer.it_interval;
  if (::setitimer(ITIMER_PROF, &timer, nullptr) != 0) {
    const int err = errno;
    ::sigaction(SIGPROF, &cpu_previous_action, nullptr);
    return base::NewError(std::string("set profiling timer: ") + std::strerror(err));
  }
  // Taken from the rounded interval, not from hz: 3 Hz gives 333333 us, hence 333333000 ns.
  cpu_period_ns = int64_t{usec} * 1000;
  cpu_started = std::chrono::steady_clock::now();
  cpu_start_unix_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  cpu_running.store(true);
  return base::Error();
}

CPUSamples StopCPUSampling() {
  std::lock_guard<std::mutex> lock(cpu_mu);
  CPUSamples out;
  if (!cpu_running.load()) return out;
  struct itimerval off = {};
  ::setitimer(ITIMER_PROF, &off, nullptr);
  // A signal already raised is delivered to the handler still installed; then the old action returns.
  ::sigaction(SIGPROF, &cpu_previous_action, nullptr);
  cpu_running.store(false);
  out.period_ns = cpu_period_ns;
  out.start_unix_ns = cpu_start_unix_ns;
  out.duration_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - cpu_started).count();
  out.dropped = cpu_dropped.load();
  StackTable table;
  const size_t n = std::min(cpu_next.load(), kCPUSlots);
  for (size_t i = 0; i < n; ++i) {
    const int depth = cpu_slots[i].depth.load(std::memory_order_acquire);
    // Skips unfilled slots and stacks with nothing below the handler's frames; a depth of 5 leaves
    // frames 2 to 4 as the key.
    if (depth <= kSkipSignalFrames) continue;
    table.At(cpu_slots[i].frames, depth, kSkipSignalFrames).count++;
  }
  out.stacks = table.Take();
  return out;
}

}  // namespace tovrik::platform
