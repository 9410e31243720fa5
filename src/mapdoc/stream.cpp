// A normalised map written straight to its output: the document's own writer with its text handed on a piece at
// a time, so that a map of hundreds of megabytes is never held as text beside its records (nor counted first to
// size such a buffer).
#include "mapdoc/stream.h"

#include "base/task_group.h"
#include "json/writer.h"

namespace tovrik::mapdoc {

base::Error StreamNormalized(const Document& doc, const std::function<base::Error(std::string_view)>& sink,
                             int workers) {
  json::Writer w = json::Writer::Streaming(json::Style::kIndent, sink);
  w.EncodeOn(base::TaskGroup::Current(), workers);
  WriteJson(w, doc);
  return w.Finish();
}

}  // namespace tovrik::mapdoc
