// Tokenizes and decodes arbitrary bytes under small budgets and policies picked from the first input byte;
// every value that decodes is written back (compact and indented, document and sorted order) and must decode
// to the same value, with the counting writer agreeing on the size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/tokenizer.h"
#include "json/value.h"
#include "json/writer.h"

using namespace tovrik;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

json::Options OptionsFrom(uint8_t b) {
  json::Options o;
  o.duplicates = (b & 1) ? json::Duplicates::kLastWins : json::Duplicates::kRefuse;
  o.invalid_utf8 = (b & 2) ? json::InvalidText::kReplace : json::InvalidText::kRefuse;
  o.lone_surrogates = (b & 4) ? json::InvalidText::kReplace : json::InvalidText::kRefuse;
  o.trailing = (b & 8) ? json::Trailing::kStream : json::Trailing::kRefuse;
  o.max_depth = (b & 16) ? 8 : 64;
  o.max_values = (b & 32) ? 64 : 4096;
  o.max_string_bytes = (b & 64) ? 16 : 4096;
  o.max_name_bytes = (b & 128) ? 8 : 4096;
  return o;
}

void RoundTrip(const json::Value& v, const json::Options& opts) {
  json::Options again = opts;
  again.trailing = json::Trailing::kRefuse;
  again.max_input_bytes = json::kNoLimit;
  for (json::Style style : {json::Style::kCompact, json::Style::kIndent}) {
    for (json::MemberOrder order : {json::MemberOrder::kDocument, json::MemberOrder::kSorted}) {
      json::Writer w(style);
      w.WriteValue(v, order);
      json::Writer counter = json::Writer::Counter(style);
      counter.WriteValue(v, order);
      auto doc = w.Document();
      Check(doc.ok());
      Check(counter.size() + 1 == doc->size());
      auto back = json::Decode(*doc, again);
      Check(back.ok());
      if (order == json::MemberOrder::kDocument) {
        Check(*back == v);
      } else {
        Check(json::Marshal(*back) == json::Marshal(v, json::Style::kCompact, json::MemberOrder::kSorted));
      }
    }
  }
  Check(json::CompactSize(v) == json::Marshal(v).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const json::Options opts = OptionsFrom(data[0]);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Token stream: every token lies inside the input, offsets never go back, the stream ends cleanly or fails.
  {
    json::Tokenizer tok(text, opts);
    size_t last = 0;
    for (int i = 0; i < 100000; ++i) {
      auto t = tok.Next();
      if (!t.ok()) break;
      Check(t->begin >= last && t->begin <= t->end && t->end <= text.size());
      if (t->kind == json::TokenKind::kNumber) Check(json::IsValidNumber(t->text));
      last = t->end;
      if (t->kind == json::TokenKind::kEnd) break;
    }
  }
  // Skipping the top-level value gives a span that decodes on its own to the same value.
  {
    json::Tokenizer tok(text, opts);
    auto span = tok.SkipValue();
    auto whole = json::Decode(text, opts);
    if (whole.ok()) {
      Check(span.ok());
      json::Options alone = opts;
      alone.trailing = json::Trailing::kRefuse;
      auto part = json::Decode(tok.Text(*span), alone);
      Check(part.ok() && *part == *whole);
      RoundTrip(*whole, opts);
    }
  }
  return 0;
}
