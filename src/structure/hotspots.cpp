/*
 * Decodes one file's two hotspot metrics from raw JSON and accepts them only if their numbers fit
 * together. DecodeHotspots checks the header against the caller's facts about the file, then
 * passes it to CheckMetric, which derives the population size from it and tests range, histogram
 * and top list against each other. Last, the two top lists are compared where they name the same
 * space. A failed check at any stage gives nullopt.
 */
#include "structure/checks.h"

#include <array>

#include "jsontext/jsontext.h"
#include "structure/strict.h"

namespace tovrik::structure {
namespace {

// The run-wide aggregate refuses a file list longer than ten, so this limit and the one there have
// to agree.
constexpr size_t kTopLimit = 10;

// A missing member and a value of the wrong type fail alike, and the output is written only on
// success.
bool Str(const std::vector<RawMember>& m, std::string_view name, std::string* out) {
  const RawMember* r = Find(m, name);
  if (r == nullptr) return false;
  auto v = DecodeString(r->text, name);
  if (!v.ok()) return false;
  *out = std::move(v).value();
  return true;
}

bool U64(const std::vector<RawMember>& m, std::string_view name, uint64_t* out) {
  const RawMember* r = Find(m, name);
  if (r == nullptr) return false;
  auto v = DecodeUint64(r->text, name);
  if (!v.ok()) return false;
  *out = *v;
  return true;
}

// A `min` or `max`: null or an unsigned integer.
bool OptU64(const std::vector<RawMember>& m, std::string_view name, std::optional<uint64_t>* out) {
  const RawMember* r = Find(m, name);
  // A missing key is an error; only an explicit null means that there is no value.
  if (r == nullptr) return false;
  if (IsNull(r->text)) {
    out->reset();
    return true;
  }
  uint64_t v = 0;
  if (!U64(m, name, &v)) return false;
  *out = v;
  return true;
}

// Hands the raw members back as well, because CheckMetric still has to check the key set and to
// tell a null name from a missing one.
bool DecodeEntry(std::string_view raw, HotspotEntry* e, std::vector<RawMember>* members) {
  auto m = RawMembers(raw);
  if (!m) return false;
  *members = std::move(*m);
  const auto& em = *members;
  if (!U64(em, "index", &e->index) || !Str(em, "name_status", &e->name_status) ||
      !U64(em, "start_line", &e->start_line) || !U64(em, "end_line", &e->end_line) || !U64(em, "value", &e->value)) {
    return false;
  }
  if (const RawMember* n = Find(em, "name"); n != nullptr) {
    if (IsNull(n->text)) return true;  // decodes as absent; the name rules below refuse it for "present"
    std::string name;
    if (!Str(em, "name", &name)) return false;
    e->name = std::move(name);
  }
  return true;
}

// The checks of one metric: its name, counts, range, histogram and list of entries.
bool CheckMetric(std::string_view raw, std::string_view expected, const FileHotspots& h, uint64_t lines,
                 HotspotMetric* out) {
  auto members = RawMembers(raw);
  if (!members || !ExactKeys(*members, {"metric", "count", "min", "max", "histogram", "top"})) return false;
  HotspotMetric m;
  auto buckets = RawElements(Find(*members, "histogram")->text, kHistogramBuckets);
  auto top = RawElements(Find(*members, "top")->text, kTopLimit);
  if (!buckets || !top) return false;
  if (!Str(*members, "metric", &m.metric) || !U64(*members, "count", &m.count) || !OptU64(*members, "min", &m.min) ||
      !OptU64(*members, "max", &m.max)) {
    return false;
  }
  for (std::string_view b : *buckets) {
    auto v = DecodeUint64(b, "histogram");
    if (!v.ok()) return false;
    m.histogram.push_back(*v);
  }
  // Runs parallel to m.top: slot i holds the raw members of entry i.
  std::vector<std::vector<RawMember>> entry_members(top->size());
  for (size_t i = 0; i < top->size(); ++i) {
    HotspotEntry e;
    if (!DecodeEntry((*top)[i], &e, &entry_members[i])) return false;
    m.top.push_back(std::move(e));
  }

  // Can't wrap, because DecodeHotspots refuses more invalid spans than spaces before it calls
  // this.
  const uint64_t c = h.total_spaces - h.invalid_span_spaces;
  const bool span = expected == "span_lines";
  // The list length is fixed by the population: 3 valid spaces need exactly 3 entries, 40 need
  // exactly 10.
  if (m.metric != expected || m.count != c || m.histogram.size() != kHistogramBuckets ||
      m.top.size() != std::min<uint64_t>(c, kTopLimit)) {
    return false;
  }
  if (c == 0) {
    if (m.min || m.max) return false;
  } else {
    if (!m.min || !m.max || *m.min > *m.max) return false;
    // A span counts both its end lines, so it is at least 1 and at most the length of the file.
    if (span && (*m.min < 1 || *m.max > lines)) return false;
  }
  // The histogram is a partition of the population within the range of min and max.
  uint64_t sum = 0;
  for (size_t b = 0; b < kHistogramBuckets; ++b) {
    const uint64_t n = m.histogram[b];
    if (n > c - sum) return false;
    sum += n;
    // Buckets outside the range must be empty. By the histogram rule a minimum of 3 lies in bucket
    // 2 and a maximum of 9 in bucket 4, so only buckets 2 to 4 may hold counts.
    if (n != 0 && (!m.min || static_cast<int>(b) < BucketOf(*m.min) || static_cast<int>(b) > BucketOf(*m.max))) {
      return false;
    }
  }
  if (sum != c) return false;
  if (c > 0) {
    // The minimum and the maximum are themselves values of the population, so their buckets can't
    // be empty. The list is not empty here either, since its length was checked against c.
    if (m.histogram[BucketOf(*m.min)] == 0 || m.histogram[BucketOf(*m.max)] == 0) return false;
    if (m.top.front().value != *m.max) return false;
  }
  // Each entry.
  std::array<uint64_t, kHistogramBuckets> counted{};
  std::vector<uint64_t> seen;
  for (size_t i = 0; i < m.top.size(); ++i) {
    const HotspotEntry& e = m.top[i];
    if (!FunctionKeys(entry_members[i], {"index", "name_status", "start_line", "end_line", "value"}, "name")) {
      return false;
    }
    if (e.index < 1 || e.index > h.total_spaces) return false;
    // The order check below compares neighbours only and would let one index appear twice with
    // different values. The scan covers at most ten indexes.
    for (uint64_t s : seen) {
      if (s == e.index) return false;
    }
    seen.push_back(e.index);
    if (e.start_line < 1 || e.start_line > e.end_line || e.end_line > lines) return false;
    // Entries exist only when c is above 0, and then both bounds are known to be set.
    if (e.value < *m.min || e.value > *m.max) return false;
    if (span && e.value != e.end_line - e.start_line + 1) return false;
    if (i > 0) {
      const HotspotEntry& prev = m.top[i - 1];
      // Values fall and equal values go by rising index, the same order the aggregate uses within
      // one file.
      if (e.value > prev.value || (e.value == prev.value && e.index <= prev.index)) return false;
    }
    // Looks at the key and not at the decoded name, so that a null name is refused for omitted and
    // unavailable too.
    const bool has_name = Find(entry_members[i], "name") != nullptr;
    if (e.name_status == kNamePresent) {
      if (!e.name || !ValidSpaceName(*e.name)) return false;
    } else if (e.name_status == kNameOmitted || e.name_status == kNameUnavailable) {
      if (has_name) return false;
    } else {
      return false;
    }
    const int b = BucketOf(e.value);
    // The listed spaces are part of the population, so a bucket can't hold fewer than the list has
    // shown for it.
    if (m.histogram[b] < ++counted[b]) return false;
  }
  // With all values equal, the list holds the first spaces in preorder.
  if (c > 0 && *m.min == *m.max) {
    for (size_t i = 0; i < m.top.size(); ++i) {
      // Equal values are ranked by index alone, so only spaces with invalid spans can be missing
      // before an entry. With 2 of them the third entry may have index 5 but not 6. The indexes
      // rise from 1 here, so the subtraction can't wrap.
      if (m.top[i].index - (i + 1) > h.invalid_span_spaces) return false;
    }
  }
  // Buckets the list covers completely.
  if (!m.top.empty()) {
    // A space in a bucket above that of the last listed value would outrank it and so must be
    // listed. If the last value is 9, in bucket 4, buckets 5 and up must match exactly, while
    // bucket 4 may hold unlisted spaces.
    for (size_t b = BucketOf(m.top.back().value) + 1; b < kHistogramBuckets; ++b) {
      if (m.histogram[b] != counted[b]) return false;
    }
  }
  // Up to ten spaces the list is the whole population, so every bucket must match and the last
  // entry is the minimum.
  if (c <= kTopLimit) {
    for (size_t b = 0; b < kHistogramBuckets; ++b) {
      if (m.histogram[b] != counted[b]) return false;
    }
    if (c > 0 && m.top.back().value != *m.min) return false;
  }
  *out = std::move(m);
  return true;
}

}  // namespace

std::optional<FileHotspots> DecodeHotspots(std::string_view raw, std::string_view source, bool syntax_errors,
                                           uint64_t syntax_nodes) {
  if (!jsontext::ValidUnicode(raw)) return std::nullopt;
  auto members = RawMembers(raw);
  // The exact key set is checked first because the lookups of metrics and syntax_errors below are
  // dereferenced without a null test.
  if (!members || !ExactKeys(*members, {"provider", "rule", "rule_version", "syntax_errors", "total_spaces",
                                        "invalid_span_spaces", "metrics"})) {
    return std::nullopt;
  }
  auto metrics = RawElements(Find(*members, "metrics")->text, 2);
  if (!metrics || metrics->size() != 2) return std::nullopt;
  for (std::string_view m : *metrics) {
    if (!RawMembers(m)) return std::nullopt;
  }
  FileHotspots h;
  const RawMember* se = Find(*members, "syntax_errors");
  auto se_value = DecodeBool(se->text, "syntax_errors");
  if (!se_value.ok()) return std::nullopt;
  h.syntax_errors = *se_value;
  if (!Str(*members, "provider", &h.provider) || !Str(*members, "rule", &h.rule) ||
      !Str(*members, "rule_version", &h.rule_version) || !U64(*members, "total_spaces", &h.total_spaces) ||
      !U64(*members, "invalid_span_spaces", &h.invalid_span_spaces)) {
    return std::nullopt;
  }
  // A file can't have more function spaces than syntax nodes. The last comparison is what
  // CheckMetric relies on for its subtraction.
  if (h.provider != kEngineIdentity || h.rule != "function-population" || h.rule_version != "1.0.0" ||
      h.syntax_errors != syntax_errors || h.total_spaces > syntax_nodes || h.invalid_span_spaces > h.total_spaces) {
    return std::nullopt;
  }
  const uint64_t lines = LineCount(source);
  const char* names[2] = {"cyclomatic_sum", "span_lines"};
  // The names are expected in this order, and later code reads the metrics by position.
  for (size_t i = 0; i < 2; ++i) {
    HotspotMetric m;
    if (!CheckMetric((*metrics)[i], names[i], h, lines, &m)) return std::nullopt;
    h.metrics.push_back(std::move(m));
  }
  // One space, one identity across the two lists.
  for (const HotspotEntry& s : h.metrics[1].top) {
    for (const HotspotEntry& c : h.metrics[0].top) {
      // Both metrics describe the same spaces, so an index found in both lists must carry the same
      // name, name status and lines; only the value may differ.
      if (s.index == c.index && (s.name != c.name || s.name_status != c.name_status || s.start_line != c.start_line ||
                                 s.end_line != c.end_line)) {
        return std::nullopt;
      }
    }
  }
  return h;
}

}  // namespace tovrik::structure
