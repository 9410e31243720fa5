// Input: a pattern, a NUL byte, then the text. Checks that every reported span lies inside the original text,
// that find-all spans advance, and that the different entry points agree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/regex.h"

namespace tb = tovrik::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t nul = in.find('\0');
  // Input without a NUL has no pattern part and is skipped. The cap of 256 bytes keeps the fuzzer
  // from spending its time on compiling huge patterns.
  if (nul == std::string_view::npos || nul > 256) return 0;
  std::string_view pattern = in.substr(0, nul), text = in.substr(nul + 1);
  // A leading '~' turns on the longest option, which lets the input choose the mode. The character
  // isn't removed, so it is compiled as part of the pattern too.
  bool longest = !pattern.empty() && pattern[0] == '~';
  auto re = tb::Regex::Compile(pattern, {.longest = longest});
  if (!re.ok()) return 0;
  const auto len = static_cast<std::ptrdiff_t>(text.size());
  auto check = [&](const tb::Span& s) {
    if (!s.matched()) return;
    if (s.begin < 0 || s.end < s.begin || s.end > len) std::abort();
  };
  tb::RegexInput input(text);
  bool matched = re->Match(text);
  if (matched != re->Match(input)) std::abort();
  auto first = re->Find(input);
  if (first.has_value() != matched) std::abort();
  std::vector<tb::Span> groups;
  if (re->FindSubmatch(input, &groups) != matched) std::abort();
  if (matched) {
    // Group 0 is the whole match and must equal what Find returned. A pattern with two
    // subexpressions must therefore yield three spans, even if one of them took no part in the
    // match.
    if (groups.size() != static_cast<std::size_t>(re->NumSubexp()) + 1 || !(groups[0] == *first)) std::abort();
    for (const auto& g : groups) check(g);
  }
  std::ptrdiff_t prev_end = -1;
  auto all = re->FindAll(input, 64);
  if (all.empty() == matched) std::abort();
  for (const auto& s : all) {
    check(s);
    // A span may begin exactly where the last one ended, but not earlier. Starting prev_end at -1
    // lets the first span begin at 0.
    if (s.begin < prev_end) std::abort();
    prev_end = s.end;
  }
  // Tries a start just inside the text, one in the middle and one at its very end. With empty text
  // the start 1 lies past the end and is skipped, while 0 is still tried.
  for (std::size_t from : {std::size_t{1}, text.size() / 2, text.size()}) {
    if (from > text.size()) continue;
    if (re->FindSubmatchFrom(input, from, &groups)) {
      for (const auto& g : groups) {
        check(g);
        if (g.matched() && g.begin < static_cast<std::ptrdiff_t>(from)) std::abort();
      }
    }
  }
  return 0;
}
