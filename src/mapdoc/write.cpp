// The JSON form of the map records: members in their fixed order, empty optional members left out.
#include "json/writer.h"
#include "mapdoc/fields.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {

// Each writer is the record's description (fields.h) made into JSON; defined here once, so that callers need
// only the declarations.
void WriteJson(json::Writer& w, const Digest& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const Source& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const Coverage& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const QuestionCoverage& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const CoverageLedgerEntry& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const AnalyzerCoverageEntry& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const AnalyzerBlindSpot& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const Span& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const Producer& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const Evidence& v) { json::WriteJson(w, v); }
void WriteJson(json::Writer& w, const Fact& v) { json::WriteJson(w, v); }
// A writer that has failed (its sink refused a piece: the output closed, or the run was cancelled) writes no more,
// so the records of a long list are passed over rather than made into text that goes nowhere.
void WriteJson(json::Writer& w, const Node& v) {
  if (!w.error()) json::WriteJson(w, v);
}
void WriteJson(json::Writer& w, const Edge& v) {
  if (!w.error()) json::WriteJson(w, v);
}
void WriteJson(json::Writer& w, const Document& v) { json::WriteJson(w, v); }

std::string CompactJSON(const Evidence& v) { return internal::CompactText(v); }
std::string CompactJSON(const Fact& v) { return internal::CompactText(v); }
std::string CompactJSON(const CoverageLedgerEntry& v) { return internal::CompactText(v); }

std::string JoinKey(std::initializer_list<std::string_view> fields) {
  std::string key;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) key.push_back('\0');
    key += f;
    first = false;
  }
  return key;
}

base::Result<std::string> Marshal(const Document& doc) {
  TOVRIK_ASSIGN_OR_RETURN(Document canonical, Normalize(doc));
  return MarshalNormalized(canonical);
}

// The text is made in one buffer of its exact size, counted first, so that a large map is never copied while its
// buffer grows.
base::Result<std::string> MarshalNormalized(const Document& doc) {
  json::Writer counter = json::Writer::Counter(json::Style::kIndent);
  WriteJson(counter, doc);
  TOVRIK_RETURN_IF_ERROR(counter.error());
  json::Writer w(json::Style::kIndent);
  w.Reserve(counter.size() + 1);
  WriteJson(w, doc);
  return w.Document();
}

}  // namespace tovrik::mapdoc
