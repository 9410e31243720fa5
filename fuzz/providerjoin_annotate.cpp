// The SARIF location annotation over arbitrary bytes: never a crash, and every log it accepts comes back as one
// valid JSON object with a newline, which annotates again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "json/value.h"
#include "providerjoin/annotate.h"
#include "providerjoin_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik;
  static const mapdoc::Document map = fuzzjoin::fuzzMap();
  providerjoin::AnnotateOptions opts;
  opts.Map = &map;
  opts.URIBases = {{"SRCROOT", "."}};
  opts.SourceURI = "/checkout";
  auto r = providerjoin::Annotate(std::string_view(reinterpret_cast<const char*>(data), size), opts);
  if (!r.ok()) return 0;
  if (r->log.empty() || r->log.back() != '\n') std::abort();
  if (!json::Decode(r->log).ok()) std::abort();
  auto again = providerjoin::Annotate(r->log, opts);
  if (!again.ok() || again->log != r->log) std::abort();
  return 0;
}
