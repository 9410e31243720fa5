// Replays a fuzz target's inputs in an ordinary (sanitized) test build, without libFuzzer.
//
// Arguments are files or directories of corpus inputs (directories are read in name order). Every input is run
// as it is, then cut short and with single bytes flipped; a fixed-seed series of generated inputs follows, so a
// target without a committed corpus is still exercised. The run is deterministic: a crash or sanitizer report is
// the failure, the same input every time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

constexpr int kGenerated = 64;

uint64_t next(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

void run(const std::string& input) {
  // A copy of exactly the input's size, so a read past its end is a sanitizer report.
  std::vector<uint8_t> bytes(input.begin(), input.end());
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void variants(const std::string& input, uint64_t& state) {
  run(input);
  for (int i = 1; i <= 8 && !input.empty(); i++) run(input.substr(0, input.size() * i / 9));
  for (int i = 0; i < 8 && !input.empty(); i++) {
    std::string flipped = input;
    flipped[next(state) % flipped.size()] ^= static_cast<char>(1u << (next(state) % 8));
    run(flipped);
  }
}

bool readFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      std::vector<std::filesystem::path> entries;
      for (const auto& e : std::filesystem::directory_iterator(arg)) {
        if (e.is_regular_file()) entries.push_back(e.path());
      }
      std::sort(entries.begin(), entries.end());
      files.insert(files.end(), entries.begin(), entries.end());
    } else {
      files.push_back(arg);
    }
  }
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (const auto& f : files) {
    std::string input;
    if (!readFile(f, input)) {
      std::fprintf(stderr, "cannot read %s\n", f.string().c_str());
      return 1;
    }
    variants(input, state);
  }
  run(std::string());
  for (int i = 0; i < kGenerated; i++) {
    std::string input(next(state) % 1024, '\0');
    for (auto& c : input) c = static_cast<char>(next(state));
    run(input);
  }
  std::printf("replayed %zu corpus inputs with their variants and %d generated inputs\n", files.size(), kGenerated + 1);
  return 0;
}
