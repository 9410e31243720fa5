/*
 * Prints a structure report as text for a terminal. WriteStructure writes the summary, the counts
 * and the files, then passes the optional function and hotspot parts to their own writers. Each of
 * the three takes a null report as nothing to print, which is not an error. The first failed write
 * ends the output and its error goes up to the caller, so part of the report may already be out.
 * Text taken from the report goes through base::TerminalValue or base::Quote on its way.
 */
#include "structure/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "json/writer.h"
#include "structure/section.h"

namespace tovrik::structure {
namespace {

// Turns metrics back into JSON text, which callers still pass through TerminalValue before
// printing.
std::string Raw(const json::Value& v) { return json::Marshal(v); }

}  // namespace

// The result can go straight to WriteStructure, which accepts null.
const structure::StructureReport* StructureSection(const profile::SectionPtr& section) {
  return profile::SectionAs<structure::StructureReport>(section);
}

base::Error WriteStructure(std::ostream& out, const structure::StructureReport* r) {
  // A default Error counts as success, so the checking macro lets the caller go on after a part
  // that is absent.
  if (r == nullptr) return base::Error();
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, base::TerminalValue(r->engine) + " " + base::TerminalValue(r->engine_version) +
                         "; source: " + base::TerminalValue(r->source) + "; status: " + base::TerminalValue(r->status) +
                         "\nAnalyzed: " + std::to_string(r->analyzed_files) + " files; partial: " +
                         std::to_string(r->partial_files) + "; parses: " + std::to_string(r->parse_count) + "\n"));
  for (const auto& [name, count] : r->observations) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::TerminalValue(name) + ": " + std::to_string(count) + "\n"));
  }
  for (const auto& [reason, count] : r->omissions) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, "Omitted: " + std::to_string(count) + " (" + base::TerminalValue(reason) + ")\n"));
  }
  // The file list is optional: without it the summary above still gives the totals.
  if (r->files) {
    for (const structure::FileRecord& f : *r->files) {
      TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(f.path) + ": " + base::TerminalValue(f.status) + " " +
                                                base::TerminalValue(f.reason) + "\n"));
      if (f.metrics)
        TOVRIK_RETURN_IF_ERROR(base::Put(out, "  QELT metrics: " + base::TerminalValue(Raw(*f.metrics)) + "\n"));
    }
  }
  // Turns an absent optional into a null pointer, which the writer skips; a present one is passed
  // by address without a copy.
  TOVRIK_RETURN_IF_ERROR(WriteFunctions(out, r->functions ? &*r->functions : nullptr));
  return WriteHotspots(out, r->hotspots ? &*r->hotspots : nullptr);
}

// Prints two statuses, the function report's own and, as file coverage, that of its parent. For a
// single file with 130 spaces of which 128 were kept, the second line reads "Retained: 128 of 130
// observed spaces; omitted: 2".
base::Error WriteFunctions(std::ostream& out, const structure::FunctionReport* f) {
  if (f == nullptr) return base::Error();
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, "Function spaces: " + base::TerminalValue(f->provider) + "; status: " +
                         base::TerminalValue(f->status) + "; file coverage: " + base::TerminalValue(f->parent_status) +
                         "\nRetained: " + std::to_string(f->entries.size()) + " of " + std::to_string(f->total_spaces) +
                         " observed spaces; omitted: " + std::to_string(f->omitted_spaces) +
                         "; invalid spans: " + std::to_string(f->invalid_span_spaces) +
                         "\nMetrics include nested spaces; do not sum overlapping entries.\n"));
  // These are the function report's own omissions, worded differently from those in WriteStructure
  // so that the two can be told apart in one output.
  for (const auto& [reason, count] : f->omissions) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Function coverage omitted: " + std::to_string(count) + " (" +
                                              base::TerminalValue(reason) + ")\n"));
  }
  for (const structure::FunctionEvidence& e : f->entries) {
    // An entry without a name prints as an empty quoted name, and the status in parentheses tells
    // this apart from a real one. Start and end are both printed even when equal, as in 7-7.
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, base::Quote(e.path) + ":" + std::to_string(e.entry.start_line) + "-" +
                           std::to_string(e.entry.end_line) + ": " + base::Quote(e.entry.name.value_or("")) +
                           " (name: " + base::TerminalValue(e.entry.name_status) + "; " +
                           base::TerminalValue(e.language) +
                           ")\n  QELT metrics: " + base::TerminalValue(Raw(e.entry.metrics)) + "\n"));
  }
  return base::Error();
}

// Works from the outside in: one line for each group, one for each metric in it, and below that
// the top entries, with the indent growing at each level.
base::Error WriteHotspots(std::ostream& out, const structure::HotspotReport* h) {
  if (h == nullptr) return base::Error();
  TOVRIK_RETURN_IF_ERROR(base::Put(
      out, "Function hotspots: " + base::TerminalValue(h->provider) + "; status: " + base::TerminalValue(h->status) +
               "; file coverage: " + base::TerminalValue(h->file_coverage_status) + "\nMeasured " +
               std::to_string(h->total_spaces) + " function spaces in " + std::to_string(h->analyzed_files) +
               " files; invalid spans: " + std::to_string(h->invalid_span_spaces) +
               "; recovered files: " + std::to_string(h->recovered_files) +
               ".\nRankings cover measured populations, with nested spaces that may overlap. They are not quality "
               "grades.\n"));
  for (const structure::HotspotGroup& g : h->groups) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, base::TerminalValue(g.language) + " (" + base::TerminalValue(g.syntax_cohort) + " syntax; " +
                           base::TerminalValue(g.grammar) + "): " + std::to_string(g.analyzed_files) + " files\n"));
    for (const structure::HotspotDistribution& d : g.metrics) {
      std::string line = "  " + base::TerminalValue(d.metric) + ": " + std::to_string(d.count) + " measured";
      // The range needs both limits. Without them the line ends after the count, as in "0
      // measured", and the unit is left out too because it belongs to the range.
      if (d.min && d.max) {
        line +=
            "; min " + std::to_string(*d.min) + ", max " + std::to_string(*d.max) + " " + base::TerminalValue(d.unit);
      }
      TOVRIK_RETURN_IF_ERROR(base::Put(out, line + "\n"));
      for (const structure::HotspotEvidence& e : d.top) {
        // An omitted path is replaced by its hash, so that entries from different files can still
        // be told apart. Either form is then quoted like any other path.
        const std::string path = e.path_status == kPathOmitted ? "[omitted; sha256:" + e.path_sha256 + "]" : e.path;
        TOVRIK_RETURN_IF_ERROR(base::Put(out, "    " + std::to_string(e.entry.value) + ": " + base::Quote(path) + ":" +
                                                  std::to_string(e.entry.start_line) + "-" +
                                                  std::to_string(e.entry.end_line) + " " +
                                                  base::Quote(e.entry.name.value_or("")) +
                                                  " (name: " + base::TerminalValue(e.entry.name_status) + ")\n"));
      }
    }
  }
  return base::Error();
}

}  // namespace tovrik::structure
