// Decodes arbitrary bytes as a YAML stream under bounds picked from the first input byte. Checks: never more
// documents than the bound, every document a map or null, no value deeper than the bound, DecodeFirst agreeing
// with the stream's first document, and every cut text form a prefix of the whole one within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "yaml/decode.h"
#include "yaml/test_canonical.h"
#include "yaml/value.h"

using namespace tovrik;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

int Height(const yaml::Value& v) {
  int h = 0;
  if (v.is_list()) {
    for (const yaml::Value& c : v.items()) h = std::max(h, Height(c));
    return h + 1;
  }
  if (v.is_map()) {
    for (const yaml::Value::Entry& e : v.entries()) h = std::max(h, Height(e.value));
    return h + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t b = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  yaml::Options o;
  o.max_documents = (b & 1) ? 3 : 128;
  o.max_depth = (b & 2) ? 6 : 64;
  o.max_alias_nodes = (b & 4) ? 50 : 20000;
  o.max_alias_bytes = (b & 8) ? 100 : 200000;
  yaml::Stream stream(text, o);
  int docs = 0;
  for (;;) {
    auto d = stream.Next();
    if (!d.ok()) {
      Check(!stream.Next().ok());
      break;
    }
    if (!d->has_value()) {
      Check(stream.Next().ok());
      break;
    }
    ++docs;
    Check(docs <= o.max_documents);
    const yaml::Value& v = **d;
    Check(v.is_map() || v.is_null());
    Check(Height(v) <= o.max_depth);
    if (docs == 1) {
      auto first = yaml::DecodeFirst(text, o);
      Check(first.ok());
      Check(yaml::testing::Canonical(*first) == yaml::testing::Canonical(v));
    }
    std::string whole = yaml::TextForm(v, 1 << 20);
    for (size_t n : {size_t{0}, size_t{7}, size_t{64}}) {
      std::string cut = yaml::TextForm(v, n);
      Check(cut.size() <= n);
      Check(whole.compare(0, cut.size(), cut) == 0);
      Check(cut.size() == std::min(n, whole.size()));
    }
  }
  yaml::Options any = o;
  any.top = yaml::Options::Top::kAny;
  auto first = yaml::DecodeFirst(text, any);
  if (first.ok()) Check(Height(*first) <= o.max_depth);
  return 0;
}
