// Remote addresses on arbitrary bytes: no user information, query or fragment survives StripCredentials in a
// URL, and ClassifyRemote never reports a local address outside the forest.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/credentials.h"
#include "forest/forest.h"

namespace fo = tovrik::forest;

namespace {

// A forest-relative address that climbs out ("..", "../x") or is absolute.
bool Escapes(std::string_view u) { return u == ".." || u.substr(0, 3) == "../" || (!u.empty() && u.front() == '/'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string s = tovrik::base::StripCredentials(in);
  if (size_t sep = s.find("://"); sep != std::string::npos) {
    std::string_view rest = std::string_view(s).substr(sep + 3);
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string_view::npos) std::abort();
    if (rest.find_first_of("?#") != std::string_view::npos) std::abort();
  }
  for (const auto& r : fo::parseGitConfigRemotes(in)) {
    fo::Remote c = fo::ClassifyRemote(r, "/forest", "/forest/repo");
    if (c.Kind == "local_path" && c.URL && Escapes(*c.URL)) std::abort();
  }
  fo::Remote direct = fo::ClassifyRemote({"r", "", std::string(in), false}, "/forest", "/forest/repo");
  if (direct.Kind == "local_path" && direct.URL && Escapes(*direct.URL)) std::abort();
  return 0;
}
