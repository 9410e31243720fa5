// Tokenizes arbitrary bytes under options chosen by the first byte and checks what every token stream must
// keep: spans inside the (possibly converted) input and in order, balanced start and end elements with equal
// names, a depth that follows them, the token count, and an error that stays once reached.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "xml/tokenizer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

tovrik::base::Result<std::string> Latin1(std::string_view, std::string_view rest) {
  std::string out;
  for (unsigned char c : rest) tovrik::base::utf8::AppendRune(&out, c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  tovrik::xml::Options options;
  options.allow_directives = (mode & 1) != 0;
  options.allow_duplicate_attributes = (mode & 2) != 0;
  if (mode & 4) options.charset = Latin1;
  if (mode & 8) {
    options.max_depth = 8;
    options.max_tokens = 64;
    options.max_attributes = 4;
  }
  tovrik::xml::Tokenizer tok(input, options);
  std::vector<std::string> open;
  size_t last_end = 0;
  size_t count = 0;
  for (;;) {
    auto next = tok.Next();
    if (!next.ok()) {
      const std::string message = next.error().message();
      auto again = tok.Next();
      Check(!again.ok() && again.error().message() == message);
      Check(tovrik::base::As<tovrik::xml::ErrorAt>(next.error()) != nullptr);
      break;
    }
    const tovrik::xml::Token& t = *next;
    const std::string_view in = tok.input();
    Check(t.begin <= t.end && t.end <= in.size());
    Check(t.begin >= last_end);
    last_end = t.end;
    if (t.kind == tovrik::xml::TokenKind::kEnd) {
      Check(open.empty() && tok.depth() == 0 && t.end == in.size());
      break;
    }
    ++count;
    Check(tok.token_count() == count);
    switch (t.kind) {
      case tovrik::xml::TokenKind::kStartElement:
        Check(!t.name.qname.empty() && in.substr(t.begin, 1) == "<");
        open.emplace_back(t.name.qname);
        if (!options.allow_duplicate_attributes) Check(!tovrik::xml::HasDuplicateAttribute(t.attrs));
        break;
      case tovrik::xml::TokenKind::kEndElement:
        Check(!open.empty() && open.back() == t.name.qname);
        open.pop_back();
        break;
      case tovrik::xml::TokenKind::kCharData:
      case tovrik::xml::TokenKind::kCData: Check(tovrik::base::utf8::Valid(t.text)); break;
      case tovrik::xml::TokenKind::kDirective: Check(options.allow_directives); break;
      default: break;
    }
    Check(tok.depth() == open.size());
    Check(tok.max_depth_seen() >= open.size());
    if (mode & 8) Check(open.size() <= 8);
  }
  return 0;
}
