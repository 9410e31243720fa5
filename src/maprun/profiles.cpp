/*
 * Collects the process's CPU and heap samples and writes them out as pprof files. The CPU side is
 * split in two: starting opens the output and the sampler, and the returned stop action gathers,
 * encodes and commits. The heap side does all of that in one call, once sampling has been switched
 * on earlier. Both fill in the samples before calling AddMappings, which looks at the sampled
 * addresses to decide which files' symbols to read.
 */
#include "maprun/profiles.h"

#include <algorithm>
#include <memory>

#include "maprun/pprof.h"
#include "platform/output_file.h"
#include "platform/sampling.h"

namespace tovrik::maprun {
namespace {

constexpr int kCPUSampleHz = 100;

// The process's executable mappings, the program's own first (readers take the first mapping for the main
// binary), each with the symbols of its file when a sampled address lies in it.
void AddMappings(PprofProfile& p) {
  p.mappings = platform::ExecutableMappings();
  // This function's own address marks which mapping belongs to the program.
  const auto own = reinterpret_cast<uint64_t>(&AddMappings);
  // The reordering must come before the symbols are filled in, since they are matched to mappings
  // by position.
  std::stable_partition(p.mappings.begin(), p.mappings.end(),
                        [own](const platform::ExecutableMapping& m) { return own >= m.start && own < m.limit; });
  p.symbols.resize(p.mappings.size());
  for (size_t i = 0; i < p.mappings.size(); ++i) {
    const platform::ExecutableMapping& m = p.mappings[i];
    // Symbol tables are read just for files that some stack passes through.
    const bool sampled = std::any_of(p.samples.begin(), p.samples.end(), [&m](const auto& sample) {
      return std::any_of(sample.first.begin(), sample.first.end(),
                         [&m](uint64_t a) { return a >= m.start && a < m.limit; });
    });
    if (!sampled) continue;
    // A file that cannot be read or parsed leaves its locations to be resolved by the reader.
    if (auto symbols = ReadFileSymbols(m.file); symbols.ok()) p.symbols[i] = std::move(symbols).value();
  }
}

}  // namespace

CPUProfileRun StartCPUProfile(const std::string& path) {
  CPUProfileRun run;
  // Set before the early returns, because calling an empty std::function throws.
  run.stop = [] { return base::Error(); };
  if (path.empty()) return run;
  // The file is made before sampling starts, so a refused path leaves no sampler running.
  auto file = platform::OutputFile::Create(path);
  if (!file.ok()) {
    run.err = base::Wrap(file.error(), "--cpuprofile: create " + path);
    return run;
  }
  if (base::Error err = platform::StartCPUSampling(kCPUSampleHz)) {
    run.err = base::Wrap(err, "--cpuprofile: start");
    return run;
  }
  // std::function needs a copyable callable, hence shared ownership of the file.
  std::shared_ptr<platform::OutputFile> out = std::move(*file);
  run.stop = [out, path, done = false]() mutable -> base::Error {
    if (done) return base::Error();
    // Marked before the work, so a failed write is not tried again by a second call.
    done = true;
    // Sampling ends first, which keeps the encoding below out of the profile.
    platform::CPUSamples samples = platform::StopCPUSampling();
    PprofProfile profile = CPUProfile(samples, {});
    AddMappings(profile);
    auto gz = Gzip(EncodePprof(profile));
    if (!gz.ok()) return base::Wrap(gz.error(), "--cpuprofile: write " + path);
    if (base::Error err = out->Write(*gz)) return base::Wrap(err, "--cpuprofile: write " + path);
    if (base::Error err = out->Commit()) return base::Wrap(err, "--cpuprofile: write " + path);
    return base::Error();
  };
  return run;
}

void StartHeapProfile() { platform::EnableHeapSampling(); }

base::Error WriteHeapProfile(const std::string& path) {
  if (path.empty()) return base::Error();
  auto file = platform::OutputFile::Create(path);
  if (!file.ok()) return base::Wrap(file.error(), "--memprofile: create " + path);
  int64_t dropped = 0;
  // Taken before the profile is built, so the allocations made for encoding it are not included.
  std::vector<platform::StackRecord> samples = platform::HeapSamples(&dropped);
  PprofProfile profile = HeapProfile(samples, {});
  AddMappings(profile);
  // HeapProfile is not given the dropped count, so the note is added here; CPUProfile adds its
  // own.
  if (dropped > 0) profile.comments.push_back("dropped samples: " + std::to_string(dropped));
  auto gz = Gzip(EncodePprof(profile));
  if (!gz.ok()) return base::Wrap(gz.error(), "--memprofile: write " + path);
  if (base::Error err = (*file)->Write(*gz)) return base::Wrap(err, "--memprofile: write " + path);
  if (base::Error err = (*file)->Commit()) return base::Wrap(err, "--memprofile: write " + path);
  return base::Error();
}

}  // namespace tovrik::maprun
