// Invariants of a saved explanation document on arbitrary bytes: decoding never fails other than with an error;
// a document the canonical check accepts renders as text, writes JSON that decodes to an equal document that is
// accepted again, and is what its own builder makes; the text form never holds a raw control character.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "explain/explain.h"
#include "json/value.h"
#include "json/writer.h"

namespace ex = tovrik::explain;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  tovrik::json::Options options;
  auto value = tovrik::json::Decode(std::string_view(reinterpret_cast<const char*>(data), size), options);
  if (!value.ok()) return 0;
  auto doc = ex::Decode(*value);
  if (!doc.ok()) return 0;
  if (ex::ValidateReport(&*doc)) {
    if (ex::Text(&*doc).ok()) std::abort();
    return 0;
  }
  auto text = ex::Text(&*doc);
  if (!text.ok()) std::abort();
  for (size_t i = 0; i < text->size(); ++i) {
    const unsigned char c = static_cast<unsigned char>((*text)[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) std::abort();
  }
  if (ex::observationID(*doc) != doc->observation_id) std::abort();
  tovrik::json::Writer w(tovrik::json::Style::kIndent);
  doc->WriteJson(w);
  auto written = w.Document();
  if (!written.ok()) std::abort();
  auto again = tovrik::json::Decode(*written);
  if (!again.ok()) std::abort();
  auto reread = ex::Decode(*again);
  if (!reread.ok() || !(*reread == *doc) || ex::ValidateReport(&*reread)) std::abort();
  return 0;
}
