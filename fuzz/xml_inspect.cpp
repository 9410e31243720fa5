// The format census's inspection of one window (signatures, text, XML and JSON checks) over arbitrary bytes, as
// a complete file and as a prefix: it must never fail, and what it claims must hold together: at most one XML and
// one JSON claim, a basis only with its validation text, "complete_validation" only for complete reads, and a
// diagnostic or a basis for each syntax check that ran.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/inspect.h"
#include "jsontext/jsontext.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void One(std::string_view path, std::string_view bytes, bool complete) {
  const tovrik::formats::Inspection in = tovrik::formats::Inspect(path, bytes, complete);
  int xml = 0, json = 0;
  for (const tovrik::formats::Evidence& e : in.evidence) {
    Check(!e.format.empty() && !e.basis.empty());
    if (!complete) Check(e.basis != "complete_validation");
    if (e.basis == "extension_hint") Check(e.validation.empty());
    if (e.basis != "extension_hint") Check(!e.validation.empty());
    if (e.basis != "extension_hint" && e.format == "xml") ++xml;
    if (e.basis != "extension_hint" && e.format == "json") ++json;
  }
  Check(xml <= 1 && json <= 1 && in.diagnostics.size() <= 2);
  const auto prefix = tovrik::formats::CompleteUTF8Prefix(bytes);
  Check(prefix.size() <= bytes.size() && bytes.size() - prefix.size() <= 3);
  (void)tovrik::jsontext::ValidUnicode(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const char* const kPaths[] = {"a.xml", "a.json", "a.bin", "noext"};
  const char* path = kPaths[size % 4];
  One(path, bytes, true);
  One(path, bytes, false);
  return 0;
}
