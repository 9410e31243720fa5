// Imports one Syft JSON document at the import's largest limits (128 MiB, 100,000 artifacts, 250,000 relationships,
// 100,000 files, 250,000 locations), associates it under report root "/" with one project at ".", writes the
// section's JSON to /dev/null and prints the counts. bench/packages.sh times it against json.load and jq.
//   bench_packages FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/context.h"
#include "json/writer.h"
#include "packageevidence/packageevidence.h"

int main(int argc, char** argv) {
  using namespace tovrik;
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_packages FILE\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  packageevidence::ByteSource source;
  source.read = [f](std::span<uint8_t> buf) -> base::Result<size_t> {
    return std::fread(buf.data(), 1, buf.size(), f);
  };
  const packageevidence::Limits max{134217728, 100000, 250000, 100000, 250000};
  auto imported = packageevidence::Import(base::Context::Background(), source, max);
  std::fclose(f);
  if (!imported.ok()) {
    std::fprintf(stderr, "import: %s\n", imported.error().message().c_str());
    return 1;
  }
  const packageevidence::Mapping mapping{"/", "."};
  auto section = packageevidence::Associate(&*imported, "complete", {{"app/app.csproj", "."}}, {}, &mapping, nullptr);
  if (!section.ok()) {
    std::fprintf(stderr, "associate: %s\n", section.error().message().c_str());
    return 1;
  }
  json::Writer w(json::Style::kIndent);
  section->WriteJson(w);
  auto text = w.Text();
  if (!text.ok()) return 1;
  size_t locations = 0;
  for (const auto& p : section->packages) locations += p.locations.size();
  std::printf("%zu packages, %zu locations, %zu bytes of section JSON\n", section->packages.size(), locations,
              text->size());
  return 0;
}
