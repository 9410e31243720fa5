// Ignore and attribute rules on arbitrary bytes: the matcher ends (no stack exhaustion, no runaway
// backtracking), parsing never fails, C quoting round-trips, and text statistics do not depend on chunking.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "treehash/attributes.h"
#include "treehash/ignore.h"
#include "treehash/text_stats.h"
#include "treehash/wildmatch.h"

namespace th = tovrik::treehash;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  std::string_view pattern = in.substr(0, nul);
  std::string_view text = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);

  for (bool pathname : {false, true}) {
    th::WildResult r = th::dowild(pattern, text, pathname);
    if (r != th::WildResult::kMatch && r != th::WildResult::kNoMatch && r != th::WildResult::kAbortAll &&
        r != th::WildResult::kAbortToDoubleStar) {
      std::abort();
    }
  }
  // A pattern without special bytes matches exactly itself.
  if (pattern.find_first_of("*?[\\") == std::string_view::npos &&
      th::wildmatch(pattern, text, true) != (pattern == text)) {
    std::abort();
  }

  // The shortcut shapes of parsed patterns agree with plain wildmatch.
  for (const th::gitPattern& p : th::parseIgnore(pattern, "")) {
    std::string path(text.substr(0, 200));
    th::gitPattern generic = p;
    generic.form = th::gitPattern::shape::kGeneric;
    for (bool dir : {false, true}) {
      if (p.matches(path, dir) != generic.matches(path, dir)) std::abort();
    }
  }
  th::ignoreStack stack = th::ignoreStack().with(th::parseIgnore(in, "base"));
  (void)stack.excluded(std::string("base/") + std::string(text.substr(0, 200)), false);
  th::attrStack attrs({std::make_shared<th::attrFile>(th::parseAttributes(in, "", true))});
  th::attrTable t = attrs.resolve(std::string(text.substr(0, 200)));
  (void)th::cleanAction(t);

  // C quoting of the text round-trips through unquoteC.
  std::string quoted = "\"";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (b < 0x20 || b >= 0x7F) {
      const char* oct = "01234567";
      quoted += '\\';
      quoted += oct[b >> 6];
      quoted += oct[(b >> 3) & 7];
      quoted += oct[b & 7];
    } else {
      quoted += c;
    }
  }
  quoted += "\" rest";
  th::unquoted u = th::unquoteC(quoted);
  if (!u.ok || u.text != text || u.rest != " rest") std::abort();

  // Statistics in one chunk and cut at every 7th byte agree.
  th::statsGatherer whole, cut;
  whole.write(in);
  whole.close();
  for (size_t i = 0; i < in.size(); i += 7) cut.write(in.substr(i, 7));
  cut.close();
  if (whole.crlf != cut.crlf || whole.loneCR != cut.loneCR || whole.nonPrintable != cut.nonPrintable ||
      whole.printable != cut.printable || whole.binary() != cut.binary()) {
    std::abort();
  }
  return 0;
}
