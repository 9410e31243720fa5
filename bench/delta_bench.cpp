// Applying deltas in memory, as a pack read does for objects held whole.
//
//   bench_delta --git-dir GIT_DIR [--deltas N] [benchmark flags]
//
// Reads the entries of GIT_DIR's largest pack in offset order until N offset deltas (20000 by default) have their
// base at hand, then BM_PatchDelta applies all of them into fresh object bytes per iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/format/packfile/delta.h"
#include "gitvault/format/packfile/scanner.h"
#include "gitvault/plumbing/object_bytes.h"

namespace {

using namespace tovrik;
using namespace tovrik::gitvault;

// One offset delta whose base Load has already rebuilt. The base is kept as an index because
// contents() reallocates as it grows, which would leave a pointer into it dangling.
struct Delta {
  size_t base;  // index into contents()
  std::string instructions;
};

// Full bytes of each object Load has kept, whether stored whole or rebuilt from a delta. Load
// fills it before the benchmarks start, and BM_PatchDelta only reads it.
std::vector<std::string>& contents() {
  static std::vector<std::string> all;
  return all;
}
std::vector<Delta>& deltas() {
  static std::vector<Delta> all;
  return all;
}

// Sizes the buffer from the file system first, so a read that returns fewer bytes than that ends
// the program with status 2.
std::string ReadFile(const std::filesystem::path& path) {
  std::string out(std::filesystem::file_size(path), '\0');
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr || std::fread(out.data(), 1, out.size(), f) != out.size()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::fclose(f);
  return out;
}

void Fail(const base::Error& err) {
  std::fprintf(stderr, "%s\n", err.message().c_str());
  std::exit(2);
}

// Walks the pack once, keeping every whole object and every offset delta whose base it has kept,
// until `want` deltas are collected or the entries run out.
void Load(const std::string& git_dir, size_t want) {
  std::filesystem::path pack_path;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(git_dir) / "objects" / "pack")) {
    if (e.path().extension() != ".pack") continue;
    if (pack_path.empty() || e.file_size() > std::filesystem::file_size(pack_path)) pack_path = e.path();
  }
  if (pack_path.empty()) Fail(base::NewError("no pack in " + git_dir));
  const std::string idx_bytes = ReadFile(std::filesystem::path(pack_path).replace_extension(".idx"));
  ioutil::BytesReader idx_reader(idx_bytes);
  format::idxfile::MemoryIndex idx;
  if (base::Error err = format::idxfile::Decoder(&idx_reader).Decode(&idx)) Fail(err);
  const std::string pack = ReadFile(pack_path);
  ioutil::BytesReader at(pack);
  ioutil::SectionReader file(&at, static_cast<int64_t>(pack.size()));
  format::packfile::Scanner scanner(&file);
  // Offset order matters: an offset delta's base lies earlier in the same pack, so it has been
  // visited by the time the delta is reached.
  auto entries = idx.EntriesByOffset();
  if (!entries.ok()) Fail(entries.error());
  std::map<int64_t, size_t> content_at;  // pack offset -> index into contents()
  while (deltas().size() < want) {
    auto e = (*entries)->Next();
    if (!e.ok()) break;
    auto h = scanner.SeekObjectHeader(static_cast<int64_t>(e->Offset));
    if (!h.ok()) Fail(h.error());
    std::string data;
    // Reads the body of the object whose header was just sought, so it has to follow
    // SeekObjectHeader. For a delta, data receives the instructions, not the object.
    format::packfile::WriteCount wc = scanner.NextObjectInto(&data);
    if (wc.err) Fail(wc.err);
    // A reference delta names its base by object id, while content_at is keyed by pack offset.
    // Leaving it out also drops the offset deltas built on it, at the lookup below.
    if (h->Type == plumbing::ObjectType::ObjectReferenceDelta) continue;
    if (h->Type != plumbing::ObjectType::ObjectOffsetDelta) {
      content_at[h->Offset] = contents().size();
      contents().push_back(std::move(data));
      continue;
    }
    auto base = content_at.find(h->OffsetReference);
    if (base == content_at.end()) continue;
    std::string target;
    // The target is rebuilt here because later deltas may use it as their base. With a whole
    // object at offset 12, a delta at 300 on 12 and one at 500 on 300, contents() gets indexes 0,
    // 1 and 2, and the deltas get bases 0 and 1.
    if (base::Error err = format::packfile::PatchDelta(&target, contents()[base->second], data)) Fail(err);
    // data is moved out only after PatchDelta has read it.
    deltas().push_back({base->second, std::move(data)});
    // The index is taken before the push_back, when size() is still the position the target will
    // get.
    content_at[h->Offset] = contents().size();
    contents().push_back(std::move(target));
  }
}

void BM_PatchDelta(benchmark::State& state) {
  if (deltas().empty()) {
    state.SkipWithError("no deltas: pass --git-dir GIT_DIR");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const Delta& d : deltas()) {
      // A new object per delta keeps the cost of allocating the output inside the measured time.
      plumbing::ObjectBytes out;
      if (format::packfile::PatchDelta(&out, contents()[d.base], d.instructions)) {
        state.SkipWithError("a delta that applied once failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
      bytes += static_cast<int64_t>(out.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(deltas().size()));
  // bytes already sums the output of all iterations, so unlike the item count it is not multiplied
  // by the iteration count.
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PatchDelta)->Unit(benchmark::kMillisecond);

}  // namespace

// Takes out this program's own flags and hands the rest to the benchmark library. A flag given
// last, without a value, is passed on like any other argument.
int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string git_dir;
  size_t want = 20000;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--git-dir") == 0 && i + 1 < argc) {
      git_dir = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--deltas") == 0 && i + 1 < argc) {
      want = static_cast<size_t>(std::strtoull(argv[++i], nullptr, 10));
      continue;
    }
    args.push_back(argv[i]);
  }
  // Loading waits until all arguments are read, so --deltas also counts when it comes after
  // --git-dir.
  if (!git_dir.empty()) Load(git_dir, want);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
