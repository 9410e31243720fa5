// WriteJSON: the indented JSON writer of the analyze road and of the other commands that write a document of
// two-space indented JSON.
#pragma once

#include <ostream>

#include "base/error.h"
#include "base/task_group.h"
#include "json/writer.h"

namespace tovrik::cli {

base::Error PutDocument(std::ostream& out, base::Result<std::string> doc);

// Writes `value` as JSON, each level indented by two spaces, "<", ">" and "&" in strings as \u003c, \u003e and
// \u0026, and one final newline. An encoding failure or a failed write is returned. `workers`, a run's worker
// setting, bounds the spare threads of the run's task group that encode long record lists (json::Writer::EncodeOn),
// so the WriteJson of every record type written here must be safe to run for different records at the same time.
template <typename T>
base::Error WriteJSON(std::ostream& out, const T& value, int workers = 0) {
  json::Writer w(json::Style::kIndent);
  w.EncodeOn(base::TaskGroup::Current(), workers);
  w.Write(value);
  return PutDocument(out, w.Document());
}

}  // namespace tovrik::cli
