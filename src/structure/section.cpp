/*
 * Folds scan results one by one into a single StructureReport and then settles its status.
 * NewCollector wraps a fresh report in a Collector, whose Add goes through addStructure; that
 * updates the file counters and passes hotspot and function records to their own aggregates where
 * these are enabled. Finish runs finishStructure, which must follow the last result because it
 * derives the statuses from the final totals, and then hands the shared report to the scan's
 * report. Observation and function-space totals that would overflow return an error instead of
 * wrapping.
 */
#include "structure/section.h"

#include <algorithm>
#include <limits>

#include "base/quote.h"
#include "json/writer.h"
#include "profile/section.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::structure {
namespace {

// The overflow tests below compare a count with kMaxCount minus the running total, so the test
// itself cannot wrap.
constexpr uint64_t kMaxCount = std::numeric_limits<uint64_t>::max();

// A per-file row: the record without its hotspots, function spaces and source digest.
FileRecord Row(const FileRecord& r) {
  FileRecord row = r;
  row.hotspots.reset();
  row.functions.reset();
  row.source_sha256.clear();
  return row;
}

// Adapts the free functions of this section to the scanner's accumulator interface. The report is
// held by shared pointer because the scan's report refers to the same object after Finish.
class Collector final : public scanner::Accumulator {
 public:
  explicit Collector(std::shared_ptr<StructureReport> report) : report_(std::move(report)) {}
  base::Error Add(scanner::result& r) override { return structure::addStructure(*report_, r); }
  base::Error Finish(const scanner::FinishContext& fc) override {
    // A repeated Finish must not close the report twice, but it still hands the report over.
    if (!finished_) structure::finishStructure(*report_);
    finished_ = true;
    fc.report->structure = report_;
    return base::Error();
  }
  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    // The status is set before Finish because finishStructure leaves a skipped status alone;
    // otherwise the omission counted here would turn it into partial.
    report_->status = profile::Spell(profile::Status::kSkipped);
    report_->omissions[std::string(scanner::kTreeSizeLimit)] += 1;
    return Finish(fc);
  }

 private:
  std::shared_ptr<StructureReport> report_;
  bool finished_ = false;
};

}  // namespace

// addFunctions searches its sorted entries with this order, so changing it also changes which
// entries survive the limit.
bool CompareFunction(const FunctionEvidence& a, const FunctionEvidence& b) {
  if (a.path != b.path) return a.path < b.path;
  return a.entry.index < b.entry.index;
}

// The optional members set here decide what is collected later, as addStructure passes over those
// left unset. Missing options or a missing client are accepted and leave the defaults.
std::shared_ptr<StructureReport> newStructureReport(const scanner::CollectorSetup& setup) {
  auto report = std::make_shared<StructureReport>();
  const scanner::StructureClient* client = setup.options ? setup.options->Structure.get() : nullptr;
  if (setup.source.mode == scanner::kSourceGit) {
    report->source = "git";
    report->tree = setup.source.tree;
  }
  if (client != nullptr) {
    report->max_file_bytes = client->MaxFileBytes();
    if (client->HotspotsEnabled()) report->hotspots = NewHotspotReport();
    if (client->FunctionMetricsEnabled()) report->functions = FunctionReport();
  }
  // An empty list, as opposed to an unset one, is what turns the per-file rows on.
  if (setup.options != nullptr && setup.options->StructureFiles) report->files = std::vector<FileRecord>();
  return report;
}

base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || setup.options->Structure == nullptr) return std::unique_ptr<scanner::Accumulator>();
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<Collector>(newStructureReport(setup)));
}

// Requires record.functions to be set, which addStructure checks. Entries stay sorted and within
// kFunctionReportLimit, so with distinct path and index pairs the arrival order of the files does
// not affect which are kept.
base::Error addFunctions(FunctionReport& report, const FileRecord& record) {
  const FunctionSpaces& f = *record.functions;
  // Tested before any counter moves, so a refused record leaves this report unchanged.
  if (f.total_spaces > kMaxCount - report.total_spaces) {
    return base::NewError("structure function-space counter overflow for " + base::Quote(record.path));
  }
  report.analyzed_files += 1;
  if (profile::Is(f.status, profile::Status::kPartial)) report.partial_files += 1;
  report.total_spaces += f.total_spaces;
  // The other counters are parts of the total (checked by the client), so they cannot overflow before it.
  report.per_file_omitted_spaces += f.omitted_spaces;
  // This total covers both kinds of omission, by file and by report, so it must move together with
  // each of the two separate counters.
  report.omitted_spaces += f.omitted_spaces;
  report.invalid_span_spaces += f.invalid_span_spaces;
  for (const FunctionEntry& entry : f.entries) {
    FunctionEvidence e{record.path, record.language, record.source_sha256, entry};
    auto at = std::lower_bound(report.entries.begin(), report.entries.end(), e, CompareFunction);
    if (report.entries.size() < kFunctionReportLimit) {
      report.entries.insert(at, std::move(e));
      continue;
    }
    // At the limit one entry is lost either way, the new one or the present last one, so the loss
    // is counted before choosing.
    report.report_omitted_spaces += 1;
    report.omitted_spaces += 1;
    if (at != report.entries.end()) {
      report.entries.pop_back();
      report.entries.insert(at, std::move(e));
    }
  }
  return base::Error();
}

base::Error addStructure(StructureReport& report, const scanner::result& r) {
  for (const profile::Warning& w : r.warnings) {
    // Tested before the path, so a result without a path can still mark the section as skipped.
    if (w.code == "tree_size_limit") {
      report.status = profile::Spell(profile::Status::kSkipped);
      report.omissions["tree_size_limit"] += 1;
      return base::Error();
    }
  }
  if (r.path.empty()) return base::Error();
  // Declared outside the branch because record may point to it until the function returns.
  FileRecord fallback;
  const FileRecord* record = r.structural.get();
  if (record == nullptr) {
    fallback.path = r.path;
    fallback.source_bytes = r.size;
    fallback.status = profile::Spell(profile::Status::kSkipped);
    // A result with no record and no stated omission counts as outside the scope. The two warning
    // codes below take precedence over either reason.
    fallback.reason = r.omission.empty() ? "outside_scope" : r.omission;
    for (const profile::Warning& w : r.warnings) {
      if (w.code == "file_too_large" || w.code == "non_regular_file") fallback.reason = w.code;
    }
    record = &fallback;
  }
  if (profile::Is(record->status, profile::Status::kSkipped)) {
    report.omissions[record->reason] += 1;
  } else {
    // Observation totals are sums of the worker's counts: an overflow fails like every other counter.
    for (const auto& [name, count] : record->observations) {
      auto it = report.observations.find(name);
      if (it != report.observations.end() && count > kMaxCount - it->second) {
        return base::NewError("structure observation counter overflow for " + base::Quote(name));
      }
    }
    // Nothing is counted until every observation has passed the check above, so an overflow in a
    // later name leaves no partial sums behind.
    report.analyzed_files += 1;
    report.parse_count += record->parse_count;
    if (profile::Is(record->status, profile::Status::kPartial)) report.partial_files += 1;
    for (const auto& [name, count] : record->observations) {
      report.observations[name] += count;
      // Counts the files whose record lists the name, even with a count of 0.
      report.observation_files[name] += 1;
    }
  }
  if (report.hotspots && record->hotspots) TOVRIK_RETURN_IF_ERROR(report.hotspots->Add(*record));
  if (report.functions && record->functions) TOVRIK_RETURN_IF_ERROR(addFunctions(*report.functions, *record));
  // Skipped files get a row too. Rows arrive in result order and are sorted in finishStructure.
  if (report.files) report.files->push_back(Row(*record));
  return base::Error();
}

// The steps depend on their order: the report's own status comes first, the hotspots read it and
// may lower it to partial, and the functions then start from that outcome.
void finishStructure(StructureReport& report) {
  if (!profile::Is(report.status, profile::Status::kSkipped)) {
    if (report.partial_files > 0) report.status = profile::Spell(profile::Status::kPartial);
    for (const auto& [reason, count] : report.omissions) {
      // Files outside the scope are no loss of coverage, so they alone do not make the report
      // partial.
      if (reason != "outside_scope" && count > 0) report.status = profile::Spell(profile::Status::kPartial);
    }
    // With no file analysed, a status already lowered to partial stays: one unreadable file alone
    // gives partial, one file outside the scope gives skipped.
    if (report.analyzed_files == 0 && profile::Is(report.status, profile::Status::kComplete))
      report.status = profile::Spell(profile::Status::kSkipped);
    if (report.files) {
      std::stable_sort(report.files->begin(), report.files->end(),
                       [](const FileRecord& a, const FileRecord& b) { return a.path < b.path; });
    }
  }
  if (report.hotspots) {
    report.hotspots->Finish(report.status, report.omissions);
    if (profile::Is(report.hotspots->status, profile::Status::kPartial))
      report.status = profile::Spell(profile::Status::kPartial);
  }
  if (report.functions) {
    FunctionReport& f = *report.functions;
    // Copied before the functions' own losses are applied, so it can read complete while status
    // reads partial.
    f.parent_status = report.status;
    for (const auto& [reason, count] : report.omissions) f.omissions[reason] = count;
    f.status = report.status;
    if (!profile::Is(f.status, profile::Status::kSkipped) &&
        (f.partial_files > 0 || f.omitted_spaces > 0 || f.invalid_span_spaces > 0)) {
      f.status = profile::Spell(profile::Status::kPartial);
    }
    if (profile::Is(f.status, profile::Status::kPartial)) report.status = profile::Spell(profile::Status::kPartial);
  }
}

// A report with both parts states the higher number, hence the hotspots are tested first.
int StructureReport::SchemaMinor() const {
  if (hotspots) return 5;
  if (functions) return 3;
  return 0;
}

void StructureReport::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::structure
