// The digest over an in-memory tree described by the input: it ends, gives a well-formed result, and gives the
// same result with 1 and 3 workers.
//
// Input: records separated by NUL; each record is "path\x01content". Paths are cleaned of "..", empty
// components and NUL; a path ending in "@" makes a link whose target is the content.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/context.h"
#include "platform/mem_fs.h"
#include "treehash/digest.h"

namespace th = tovrik::treehash;

namespace {

std::string CleanPath(std::string_view p) {
  std::string out;
  size_t s = 0;
  while (s <= p.size()) {
    size_t e = p.find('/', s);
    if (e == std::string_view::npos) e = p.size();
    std::string_view part = p.substr(s, e - s);
    if (!part.empty() && part != "." && part != ".." && part.size() < 40) {
      if (!out.empty()) out += '/';
      out += part;
    }
    s = e + 1;
  }
  return out.substr(0, 200);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto fs = std::make_shared<tovrik::platform::MemFileSystem>();
  size_t pos = 0;
  int records = 0;
  while (pos < in.size() && records < 64) {
    size_t end = in.find('\0', pos);
    if (end == std::string_view::npos) end = in.size();
    std::string_view rec = in.substr(pos, end - pos);
    pos = end + 1;
    ++records;
    size_t sep = rec.find('\x01');
    std::string path = CleanPath(rec.substr(0, sep));
    std::string content = sep == std::string_view::npos ? "" : std::string(rec.substr(sep + 1));
    if (path.empty()) continue;
    // A path whose prefix is already a file cannot become a directory; the builder refuses quietly.
    if (path.back() == '@')
      fs->AddSymlink(path, content);
    else
      fs->AddFile(path, content, content.size() % 2 ? 0755 : 0644);
  }
  th::Root root{fs,
                [fs](std::string_view, size_t) -> tovrik::base::Result<std::string> { return std::string("target"); },
                nullptr};
  for (const char* scope : {"gitignore_filtered+git_normalized", "all_entries+raw"}) {
    auto one = th::Compute(tovrik::base::Context::Background(), root, {"", scope, 0, 0, 1});
    auto three = th::Compute(tovrik::base::Context::Background(), root, {"sha1", scope, 0, 0, 3});
    if (!one.ok() || !three.ok()) std::abort();
    if (one->TreeID != three->TreeID || one->Reasons != three->Reasons || one->Status != three->Status ||
        one->BytesRead != three->BytesRead) {
      std::abort();
    }
    if (one->Status != "unavailable" && one->TreeID.size() != 40) std::abort();
  }
  return 0;
}
