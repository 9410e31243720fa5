/*
 * Folds the hotspots of each file into run-wide groups and keeps a bounded ranking per metric. Add
 * checks the whole file before it changes anything, so an error leaves the aggregate as it was;
 * then it finds or opens the group, adds the counts and merges the file's top entries in
 * CompareHotspot order. Finish is meant to follow the last Add: it settles the status from the
 * counters gathered so far and sorts the groups.
 */
#include "structure/hotspot_report.h"

#include <algorithm>
#include <limits>

#include "base/hash.h"
#include "base/utf8.h"
#include "json/writer.h"
#include "profile/section.h"
#include "structure/capabilities.h"

namespace tovrik::structure {
namespace {

struct Definition {
  const char* definition;
  const char* unit;
  const char* scope;
};

// Every name other than cyclomatic_sum gets the line-span texts. Add has already checked the
// names, so only span_lines reaches that branch.
Definition HotspotMetricDefinition(std::string_view metric) {
  if (metric == "cyclomatic_sum") {
    return {
        "QELT standard cyclomatic sum for a Function-kind space and its nested spaces; overlapping spaces are "
        "not additive",
        "cyclomatic_count", "includes_nested_spaces"};
  }
  return {
      "Inclusive physical source-line span of a Function-kind space; includes blank lines, comments and nested "
      "spaces",
      "physical_lines", "includes_nested_spans"};
}

bool ShowablePath(std::string_view path) {
  // The same bound is reported as path_max_bytes, so the two have to change together.
  if (path.empty() || path.size() > 1024) return false;
  for (size_t i = 0; i < path.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(path.substr(i));
    // Refuses control characters by code point, not by byte: the UTF-8 form of a letter such as À
    // contains the byte 0x80, which a bytewise test would take for a control.
    if (d.rune < 0x20 || (d.rune >= 0x7F && d.rune <= 0x9F)) return false;
    i += static_cast<size_t>(d.width);
  }
  return true;
}

}  // namespace

HotspotReport NewHotspotReport() { return HotspotReport(); }

// Orders by sort_path and not by path, because withheld paths are all empty and would tie. A value
// of 9 in b.c comes before 7 in a.c; the path matters only between equal values.
bool CompareHotspot(const HotspotEvidence& a, const HotspotEvidence& b) {
  if (a.entry.value != b.entry.value) return a.entry.value > b.entry.value;
  if (a.sort_path != b.sort_path) return a.sort_path < b.sort_path;
  return a.entry.index < b.entry.index;
}

base::Error HotspotReport::Add(const FileRecord& file) {
  if (!file.hotspots) return base::Error();
  const FileHotspots& h = *file.hotspots;
  // Provenance is needed for the grammar of a new group, and the comparison of the two space
  // counts keeps the subtraction below from wrapping.
  if (!file.provenance || !Supports(file.language) || h.provider != kEngineIdentity ||
      h.rule != "function-population" || h.rule_version != "1.0.0" || h.total_spaces < h.invalid_span_spaces ||
      h.metrics.size() != 2) {
    return base::NewError("structure hotspot aggregate requires a client-validated file");
  }
  // Metrics are matched by position here and in the merge below, so this order is part of the
  // contract with the decoder.
  const char* names[2] = {"cyclomatic_sum", "span_lines"};
  const uint64_t c = h.total_spaces - h.invalid_span_spaces;
  for (size_t i = 0; i < 2; ++i) {
    const HotspotMetric& m = h.metrics[i];
    if (m.metric != names[i] || m.count != c || m.histogram.size() != kHistogramBuckets || m.top.size() > 10) {
      return base::NewError("structure hotspot aggregate received malformed metrics");
    }
    uint64_t sum = 0;
    for (uint64_t n : m.histogram) {
      // Compares with what is left instead of adding first, so the sum can't overflow. With a
      // count of 5 and 3 already summed, a bucket of 3 is refused.
      if (n > m.count - sum) return base::NewError("structure hotspot aggregate received malformed histogram");
      sum += n;
    }
    if (sum != m.count) return base::NewError("structure hotspot aggregate received incomplete histogram");
  }
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Testing the run totals is enough: group totals, invalid spans, metric counts and buckets never
  // exceed total_spaces, and recovered files never exceed analyzed files.
  if (h.total_spaces > kMax - total_spaces || analyzed_files == kMax) {
    return base::NewError("structure hotspot counter overflow");
  }
  const std::string cohort = h.syntax_errors ? "recovered" : "clean";
  HotspotGroup* group = nullptr;
  for (HotspotGroup& g : groups) {
    if (g.language == file.language && g.syntax_cohort == cohort) group = &g;
  }
  if (group == nullptr) {
    HotspotGroup g;
    g.language = file.language;
    g.grammar = file.provenance->grammar;
    g.syntax_cohort = cohort;
    for (const HotspotMetric& m : h.metrics) {
      HotspotDistribution d;
      d.metric = m.metric;
      const Definition def = HotspotMetricDefinition(m.metric);
      d.definition = def.definition;
      d.unit = def.unit;
      d.metric_scope = def.scope;
      g.metrics.push_back(std::move(d));
    }
    groups.push_back(std::move(g));
    // Taken after push_back, which may move the groups; nothing is pushed to that vector again
    // while the pointer is in use.
    group = &groups.back();
  }
  ++analyzed_files;
  ++group->analyzed_files;
  total_spaces += h.total_spaces;
  group->total_spaces += h.total_spaces;
  invalid_span_spaces += h.invalid_span_spaces;
  group->invalid_span_spaces += h.invalid_span_spaces;
  if (h.syntax_errors) ++recovered_files;

  const std::string path_digest = base::Hex(base::Sha256Sum(file.path));
  const bool showable = ShowablePath(file.path);
  for (size_t i = 0; i < 2; ++i) {
    const HotspotMetric& m = h.metrics[i];
    HotspotDistribution& d = group->metrics[i];
    d.count += m.count;
    // A file without valid spaces brings no minimum or maximum and leaves the range as it is.
    if (m.min && (!d.min || *d.min > *m.min)) d.min = m.min;
    if (m.max && (!d.max || *d.max < *m.max)) d.max = m.max;
    for (size_t b = 0; b < kHistogramBuckets; ++b) d.histogram[b] += m.histogram[b];
    for (const HotspotEntry& entry : m.top) {
      HotspotEvidence e;
      e.path = showable ? file.path : std::string();
      e.path_status = showable ? kPathPresent : kPathOmitted;
      e.path_sha256 = path_digest;
      e.source_sha256 = file.source_sha256;
      e.entry = entry;
      e.sort_path = file.path;
      // Before the first entry that is not ahead of it.
      auto at = std::lower_bound(d.top.begin(), d.top.end(), e, CompareHotspot);
      // The list stays sorted and at most ten long. With values 30, 28 and so on down to 12, a new
      // 15 goes in at place 8 and the 12 drops out. Ten entries per file suffice, since a space
      // beyond them already has ten ahead of it.
      if (at - d.top.begin() >= 10) continue;
      d.top.insert(at, std::move(e));
      if (d.top.size() > 10) d.top.pop_back();
    }
  }
  return base::Error();
}

void HotspotReport::Finish(const std::string& section_status, const std::map<std::string, int64_t>& section_omissions) {
  file_coverage_status = section_status;
  status = section_status;
  for (const auto& [reason, count] : section_omissions) omissions[reason] = count;
  // Only status is lowered; file_coverage_status keeps the section's own word. A complete section
  // with one recovered file thus ends as partial with complete coverage, while a skipped one stays
  // skipped.
  if (!profile::Is(status, profile::Status::kSkipped) && (recovered_files > 0 || invalid_span_spaces > 0))
    status = profile::Spell(profile::Status::kPartial);
  // Groups stand in order of first arrival until now. Language and cohort are unique together, so
  // the sorted order does not depend on the order of the files.
  std::sort(groups.begin(), groups.end(), [](const HotspotGroup& a, const HotspotGroup& b) {
    if (a.language != b.language) return a.language < b.language;
    return a.syntax_cohort < b.syntax_cohort;
  });
}

}  // namespace tovrik::structure
