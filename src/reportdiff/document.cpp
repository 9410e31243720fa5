// The comparison document's JSON form and the output bound, computed from each change's known length so that
// trimming never writes the document again.
#include <algorithm>
#include <string>
#include <vector>

#include "json/writer.h"
#include "reportdiff/internal.h"
#include "reportdiff/reportdiff.h"
#include "savedreport/savedreport.h"

namespace tovrik::reportdiff {
namespace {

// `"data":` and a comma go with the data; "omitted" then reads true (4 bytes) instead of false (5).
constexpr int64_t kDataOverhead = 9;

// Without changes it still writes an empty array, so its length covers everything except what
// stands between those brackets. The length sums rely on this: the changes' bytes can be added on
// top without correcting for the key or the brackets.
void writeModule(json::Writer& w, const Module& m, bool with_changes) {
  json::ObjectWriter o(w);
  o.Field("name", m.name)
      .Field("scope", m.scope)
      .Field("status", m.status)
      .Field("compatibility", m.compatibility)
      .Field("reasons", m.reasons)
      .Field("base_status", m.base_status)
      .Field("head_status", m.head_status)
      .Field("metadata", m.metadata)
      .Field("counts", m.counts);
  if (with_changes) {
    o.Field("changes", m.changes);
  } else {
    o.Key("changes").BeginArray();
    w.EndArray();
  }
}

void writeReport(json::Writer& w, const Report& r, bool with_modules) {
  json::ObjectWriter o(w);
  o.Field("schema_version", r.schema_version)
      .Field("kind", r.kind)
      .Field("status", r.status)
      .Field("source_pairing", r.source_pairing)
      .Field("base", r.base)
      .Field("head", r.head);
  {
    // The inner block ends the limits object before the modules key is written to the outer one.
    json::ObjectWriter l(o.Key("limits"));
    l.Field("input_bytes", savedreport::kMaxInputBytes)
        .Field("depth", static_cast<int64_t>(savedreport::kMaxDepth))
        .Field("nodes", static_cast<int64_t>(savedreport::kMaxValues))
        .Field("string_bytes", static_cast<int64_t>(savedreport::kMaxTextBytes))
        .Field("changes", kChanges)
        .Field("field_value_bytes", kFieldValueBytes)
        .Field("output_bytes", kOutputBytes)
        .Field("evidence_paths", kEvidencePaths)
        .Field("evidence_path_bytes", kEvidencePathBytes);
  }
  if (with_modules) {
    o.Field("modules", r.modules);
  } else {
    o.Key("modules").BeginArray();
    w.EndArray();
  }
}

template <typename Write>
int64_t counted(Write write) {
  // Runs the same writing code as the real document, so a field added to a writer is counted
  // without a second place to update.
  json::Writer w = json::Writer::Counter();
  write(w);
  return static_cast<int64_t>(w.size());
}

int64_t skeletonBytes(const Module& m) {
  return counted([&](json::Writer& w) { writeModule(w, m, false); });
}

int64_t envelopeBytes(const Report& r) {
  return counted([&](json::Writer& w) { writeReport(w, r, false); });
}

// Adds the commas between changes: three changes of 10 bytes take 32. The lower bound of 0 keeps
// an empty list from counting as -1.
int64_t changesBytes(const Module& m) {
  int64_t n = 0;
  for (const Change& c : m.changes) n += c.encoded_bytes;
  return n + std::max<int64_t>(static_cast<int64_t>(m.changes.size()) - 1, 0);
}

// Hash and size stay, so a reader can still see that the value differs. A value without data is
// left alone.
void dropData(std::optional<Value>& v) {
  if (!v || !v->data) return;
  v->data.reset();
  v->omitted = true;
}

}  // namespace

void WriteJson(json::Writer& w, const Value& v) {
  json::ObjectWriter o(w);
  o.Field("sha256", v.sha256).Field("bytes", v.bytes);
  if (v.data) o.Field("data", *v.data);
  o.Field("omitted", v.omitted);
}

// A side that is unset has no key at all, which is how an added or removed field is told from a
// changed one.
void WriteJson(json::Writer& w, const FieldChange& c) {
  json::ObjectWriter o(w);
  o.Field("field", c.field);
  if (c.base) o.Field("base", *c.base);
  if (c.head) o.Field("head", *c.head);
}

void WriteJson(json::Writer& w, const Change& c) {
  json::ObjectWriter o(w);
  o.Field("id", c.id).Field("status", c.status).Field("basis", c.basis).FieldOmitEmpty("reason", c.reason);
  o.Field("base_evidence", c.base_evidence)
      .Field("head_evidence", c.head_evidence)
      .Field("base_evidence_omitted", c.base_evidence_omitted)
      .Field("head_evidence_omitted", c.head_evidence_omitted)
      .Field("fields", c.fields);
}

void WriteJson(json::Writer& w, const Counts& c) {
  json::ObjectWriter o(w);
  o.Field("added", c.added)
      .Field("removed", c.removed)
      .Field("changed", c.changed)
      .Field("unchanged", c.unchanged)
      .Field("unavailable", c.unavailable)
      .Field("omitted_changes", c.omitted_changes);
}

void WriteJson(json::Writer& w, const Module& m) { writeModule(w, m, true); }

void WriteJson(json::Writer& w, const Identity& i) {
  json::ObjectWriter o(w);
  o.Field("role", i.role)
      .Field("report_sha256", i.report_sha256)
      .Field("report_bytes", i.report_bytes)
      .Field("schema_version", i.schema_version)
      .Field("declared_root", i.declared_root);
}

void WriteJson(json::Writer& w, const Report& r) { writeReport(w, r, true); }

// A failure of the writer is reported as an invalid report, whatever its own error was.
base::Result<std::string> ToJSON(const Report& r) {
  json::Writer w;
  w.Write(r);
  auto text = w.Text();
  if (!text.ok()) return savedreport::kErrInvalid;
  return text;
}

// Works out both lengths once, so trimming can switch from one to the other without writing the
// change again. A value with 20 bytes of data takes 29 off the stripped length, the 9 being
// kDataOverhead. It relies on the data being written in exactly the number of bytes that value()
// recorded.
void measure(Change& c) {
  c.encoded_bytes = counted([&](json::Writer& w) { w.Write(c); });
  c.stripped_bytes = c.encoded_bytes;
  for (const FieldChange& f : c.fields) {
    for (const std::optional<Value>* v : {&f.base, &f.head}) {
      if (*v && (*v)->data) c.stripped_bytes -= (*v)->bytes + kDataOverhead;
    }
  }
}

// Adds up the same parts as fitOutput, with one comma between neighbouring modules, and depends on
// each change having been measured.
int64_t documentBytes(const Report& r) {
  int64_t n = envelopeBytes(r) + std::max<int64_t>(static_cast<int64_t>(r.modules.size()) - 1, 0);
  for (const Module& m : r.modules) n += skeletonBytes(m) + changesBytes(m);
  return n;
}

// Trims in two stages: first the data of the values in all changes, then whole changes from the
// end of the longest lists. A report within the limit is left untouched. Module metadata is not
// trimmed, since it belongs to the part measured without changes.
base::Error fitOutput(Report& r, int64_t limit) {
  // The parts of the length: the envelope, each module without its changes, and each module's changes.
  int64_t envelope = envelopeBytes(r);
  std::vector<int64_t> skeleton;
  std::vector<int64_t> changes;
  for (const Module& m : r.modules) {
    skeleton.push_back(skeletonBytes(m));
    changes.push_back(changesBytes(m));
  }
  // Reads the stored lengths, not the report, so each edit below must update the matching entry or
  // the loop would stop at the wrong size.
  auto total = [&] {
    int64_t n = envelope + std::max<int64_t>(static_cast<int64_t>(r.modules.size()) - 1, 0);
    for (size_t i = 0; i < r.modules.size(); ++i) n += skeleton[i] + changes[i];
    return n;
  };
  if (total() <= limit) return base::Error();

  for (size_t i = 0; i < r.modules.size(); ++i) {
    for (Change& c : r.modules[i].changes) {
      for (FieldChange& f : c.fields) {
        dropData(f.base);
        dropData(f.head);
      }
      // The length measure() stored for the change without data; it is only right if the data of
      // both sides of each field is gone.
      c.encoded_bytes = c.stripped_bytes;
    }
    changes[i] = changesBytes(r.modules[i]);
  }
  while (total() > limit) {
    size_t largest = r.modules.size();
    for (size_t i = 0; i < r.modules.size(); ++i) {
      if (r.modules[i].changes.empty()) continue;
      // The strict comparison lets the earlier module win a tie, so the result is the same on each
      // run.
      if (largest == r.modules.size() || r.modules[i].changes.size() > r.modules[largest].changes.size()) largest = i;
    }
    // No module has changes left to drop, and the fixed parts alone exceed the limit.
    if (largest == r.modules.size()) return savedreport::kErrLimits;
    Module& m = r.modules[largest];
    const size_t k = m.changes.size();
    // Halving keeps the number of rounds small: five changes lose two, and a last one goes by
    // itself.
    const size_t drop = std::max<size_t>(k / 2, 1);
    for (size_t j = k - drop; j < k; ++j) changes[largest] -= m.changes[j].encoded_bytes;
    // Takes off the commas that vanish as well. From five changes to three that is 4 - 2 = 2; from
    // one to none it is 0.
    changes[largest] -= static_cast<int64_t>(k - 1) - std::max<int64_t>(static_cast<int64_t>(k - drop) - 1, 0);
    m.changes.resize(k - drop);
    m.counts.omitted_changes += static_cast<int64_t>(drop);
    if (std::find(m.reasons.begin(), m.reasons.end(), "comparison_output_limit") == m.reasons.end()) {
      m.reasons.emplace_back("comparison_output_limit");
    }
    // Measured again because the omitted count and perhaps a new reason have changed its length,
    // which can grow by this.
    skeleton[largest] = skeletonBytes(m);
    if (r.status != DocumentStatus::kPartial) {
      r.status = DocumentStatus::kPartial;
      // The status text is part of the envelope, so its length changes once, when the report first
      // becomes partial.
      envelope = envelopeBytes(r);
    }
  }
  return base::Error();
}

}  // namespace tovrik::reportdiff
