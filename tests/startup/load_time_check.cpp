// Nothing runs at load time: a check on the program's start.
//
// This program links exactly what the tovrik binary links (it references only cli::Main), so every static
// initialiser of the real program runs here before main. On entering main it checks that
//   - no regular expression has been compiled (base::Regex counts its compilations), and
//   - the static initialisers together allocated at most kLoadBudgetBytes through operator new (a table or
//     pattern built at namespace scope costs far more; the constant error values and stream objects of the
//     program cost a few kilobytes),
// then runs the command line given after the program name, as tovrik would, and checks that it compiled no
// pattern either. The ctest cases run it with `--version` and with `--json` on an empty directory: neither
// needs a pattern, a language table or the model.
//
// A failure names the count and where it arose. To find the static initialiser responsible:
// `nm -C build/release/tovrik | grep _GLOBAL__sub_I`, or callgrind on `tovrik --version`.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/regex.h"
#include "cli/cli.h"
#include "platform/sanitizer.h"

namespace {

constexpr std::size_t kLoadBudgetBytes = 64 * 1024;

constinit std::atomic<bool> g_in_main{false};
constinit std::atomic<std::size_t> g_load_allocations{0};
constinit std::atomic<std::size_t> g_load_bytes{0};

[[maybe_unused]] void Count(std::size_t n) {
  if (g_in_main.load(std::memory_order_relaxed)) return;
  g_load_allocations.fetch_add(1, std::memory_order_relaxed);
  g_load_bytes.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace

// The counting allocator: every form of operator new counts, every operator delete frees. Outside the sanitizer
// build the program replaces the global allocation functions itself (for its heap profile), so only the
// sanitizer build, where it does not, can count the initialisers' allocations; elsewhere the pattern checks run
// alone.
#if defined(TOVRIK_ASAN_ALLOCATOR)
constexpr bool kCountsAllocations = true;

namespace {

void* Allocate(std::size_t n) {
  Count(n);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t align) {
  Count(n);
  const auto a = static_cast<std::size_t>(align);
  const std::size_t rounded = (n + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Count(n);
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  Count(n);
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#else
constexpr bool kCountsAllocations = false;
#endif

int main(int argc, char** argv) {
  g_in_main.store(true);
  const std::uint64_t at_load = tovrik::base::Regex::CompileCount();
  const std::size_t allocations = g_load_allocations.load();
  const std::size_t bytes = g_load_bytes.load();
  std::fprintf(stderr, "load time: %llu patterns compiled, %zu allocations, %zu bytes\n",
               static_cast<unsigned long long>(at_load), allocations, bytes);
  int failures = 0;
  if (at_load != 0) {
    std::fprintf(stderr, "FAIL: static initialisers compiled %llu patterns (declare them as base::LazyRegex)\n",
                 static_cast<unsigned long long>(at_load));
    ++failures;
  }
  if (kCountsAllocations && bytes > kLoadBudgetBytes) {
    std::fprintf(stderr, "FAIL: static initialisers allocated %zu bytes, more than the %zu allowed\n", bytes,
                 kLoadBudgetBytes);
    ++failures;
  }

  // The command line after the program name, run as the tovrik binary runs it.
  std::vector<char*> args;
  args.push_back(const_cast<char*>("tovrik"));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  const int status = tovrik::cli::Main("tovrik", static_cast<int>(args.size() - 1), args.data());
  std::fflush(stdout);
  const std::uint64_t compiled = tovrik::base::Regex::CompileCount() - at_load;
  std::fprintf(stderr, "command: exit status %d, %llu patterns compiled\n", status,
               static_cast<unsigned long long>(compiled));
  if (status != 0) {
    std::fprintf(stderr, "FAIL: the command failed\n");
    ++failures;
  }
  if (compiled != 0) {
    std::fprintf(stderr, "FAIL: the command compiled %llu patterns though it needs none\n",
                 static_cast<unsigned long long>(compiled));
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
