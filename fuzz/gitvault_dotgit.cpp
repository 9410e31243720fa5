// The repository directory over arbitrary HEAD, packed-refs and alternates files: reference lookups by names from
// the input, the list of references, and the alternates list. No name may reach a path outside the view.
#include "gitvault/dotgit/dotgit.h"
#include "platform/mem_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // Three parts split at the first two NUL bytes: HEAD, packed-refs, alternates.
  std::string_view parts[3];
  for (int k = 0; k < 3; ++k) {
    size_t nul = k < 2 ? in.find('\0') : std::string_view::npos;
    parts[k] = in.substr(0, nul);
    in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
  }
  auto fs = std::make_shared<tovrik::platform::MemFileSystem>();
  fs->AddFile("HEAD", std::string(parts[0]));
  fs->AddFile("packed-refs", std::string(parts[1]));
  fs->AddFile("objects/info/alternates", std::string(parts[2]));
  fs->AddFile("refs/heads/main", "0123456789abcdef0123456789abcdef01234567\n");
  fs->AddDir("alt/objects");
  fs->AddFile("secret", "outside the reference storage");
  auto dir = dotgit::New(fs);
  (void)dir->Refs();
  (void)dir->Ref("HEAD");
  for (std::string_view line : {parts[0], parts[1], parts[2]}) {
    std::string name(line.substr(0, std::min<size_t>(line.size(), 200)));
    fs->ClearEvents();
    auto ref = dir->Ref(plumbing::ReferenceName(name));
    // A name that passes the checks reads only its own file and packed-refs.
    for (const auto& e : fs->Events()) {
      if (e.path == "secret" && name != "secret") std::abort();
    }
  }
  (void)dir->Alternates();
  return 0;
}
