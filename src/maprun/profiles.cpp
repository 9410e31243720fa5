#include "maprun/profiles.h"

#include <memory>

#include "maprun/pprof.h"
#include "platform/output_file.h"
#include "platform/sampling.h"

namespace tovrik::maprun {
namespace {

constexpr int kCPUSampleHz = 100;

}  // namespace

CPUProfileRun StartCPUProfile(const std::string& path) {
  CPUProfileRun run;
  run.stop = [] { return base::Error(); };
  if (path.empty()) return run;
  auto file = platform::OutputFile::Create(path);
  if (!file.ok()) {
    run.err = base::Wrap(file.error(), "--cpuprofile: create " + path);
    return run;
  }
  if (base::Error err = platform::StartCPUSampling(kCPUSampleHz)) {
    run.err = base::Wrap(err, "--cpuprofile: start");
    return run;
  }
  std::shared_ptr<platform::OutputFile> out = std::move(*file);
  run.stop = [out, path, done = false]() mutable -> base::Error {
    if (done) return base::Error();
    done = true;
    platform::CPUSamples samples = platform::StopCPUSampling();
    auto gz = Gzip(EncodePprof(CPUProfile(samples, platform::ExecutableMappings())));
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
  std::vector<platform::StackRecord> samples = platform::HeapSamples(&dropped);
  PprofProfile profile = HeapProfile(samples, platform::ExecutableMappings());
  if (dropped > 0) profile.comments.push_back("dropped samples: " + std::to_string(dropped));
  auto gz = Gzip(EncodePprof(profile));
  if (!gz.ok()) return base::Wrap(gz.error(), "--memprofile: write " + path);
  if (base::Error err = (*file)->Write(*gz)) return base::Wrap(err, "--memprofile: write " + path);
  if (base::Error err = (*file)->Commit()) return base::Wrap(err, "--memprofile: write " + path);
  return base::Error();
}

}  // namespace tovrik::maprun
