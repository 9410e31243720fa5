// Invariants of the text helpers on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/hash.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/tabwriter.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tb = tovrik::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);

  std::string fixed = tb::utf8::ReplaceInvalid(s);
  if (!tb::utf8::Valid(fixed)) std::abort();
  // Each replacement must stand for exactly one rune as RuneCount counts them in the broken input,
  // so repairing text doesn't change its rune count.
  if (tb::utf8::RuneCount(fixed) != tb::utf8::RuneCount(s)) std::abort();
  if (tb::utf8::Valid(s) && fixed != s) std::abort();

  std::string tv = tb::TerminalValue(s);
  if (!tb::IsTerminalSafe(tv)) std::abort();
  // Ties the two functions together in both directions: safe text must come back unchanged, and
  // text that comes back unchanged must be reported as safe.
  if (tb::IsTerminalSafe(s) != (tv == s)) std::abort();
  std::string cut = tb::CutDiagnostic(s);
  // A value over the limit may come back at most three bytes longer than kDiagnosticValueBytes.
  // Shorter values aren't checked here.
  if (s.size() > tb::kDiagnosticValueBytes && cut.size() > tb::kDiagnosticValueBytes + 3) std::abort();
  std::string q = tb::Quote(s);
  if (q.size() < 2 || q.front() != '"' || q.back() != '"' || !tb::utf8::Valid(q)) std::abort();
  std::string qa = tb::QuoteToASCII(s);
  for (char c : qa) {
    if (static_cast<unsigned char>(c) >= 0x80) std::abort();
  }

  std::string clean = tb::path::Clean(s);
  // Cleaning a cleaned path must change nothing, and even empty input must give a non-empty path.
  if (tb::path::Clean(clean) != clean || clean.empty()) std::abort();
  if (clean.find("//") != std::string::npos) std::abort();
  (void)tb::path::Base(s);
  (void)tb::path::Dir(s);
  // Cuts the input in two, so one half can act as the pattern and the other as the name. The
  // TabWriter below uses the same cut.
  std::size_t half = s.size() / 2;
  (void)tb::path::Match(s.substr(0, half), s.substr(half));

  auto back = tb::HexDecode(tb::Hex(s));
  if (!back.ok() || *back != s) std::abort();
  (void)tb::HexDecode(s);

  if (!tb::unicode::EqualFold(s, tb::unicode::ToLower(s)) && tb::utf8::Valid(s)) {
    // Lower-casing keeps every rune in its case-fold class except where simple lower case leaves the class (U+0130).
    if (s.find("\xc4\xb0") == std::string_view::npos) std::abort();
  }
  (void)tb::unicode::TrimSpace(s);
  (void)tb::unicode::Fields(s);

  std::string out;
  tb::TabWriter tw(&out);
  // Two writes split at an arbitrary byte, which can fall inside a cell or a multi-byte character,
  // so state carried between calls is exercised.
  tw.Write(s.substr(0, half));
  tw.Write(s.substr(half));
  tw.Flush();
  return 0;
}
