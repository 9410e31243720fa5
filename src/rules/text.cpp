// The text form of the rules section: the heading with the ruleset digest and the totals, one line per rule, one
// line per observation.
#include "rules/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "rules/rules.h"

namespace tovrik::rules {

// A null report is a success that writes nothing, so callers need not test for the section first.
// Writing stops at the first failed put and returns its error, which can leave part of the text in
// the stream.
base::Error writeRules(std::ostream& out, const rules::Report* report) {
  if (report == nullptr) return base::Error();
  const rules::Report& r = *report;
  // The strings go through TerminalValue even where the collector sets them, because a report can
  // also be read back from saved bytes.
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Observation rules: tovrik; source: " + base::TerminalValue(r.source.kind) +
                                            "; status: " + base::TerminalValue(r.status) +
                                            "\nRuleset SHA-256: " + base::TerminalValue(r.rules_sha256) + "\n" +
                                            std::to_string(r.inventory_files) + " selected regular files; " +
                                            std::to_string(r.total_matches) + " matches; " +
                                            std::to_string(r.omitted_matches) + " omitted matches\n"));
  // A rule without matches still gets its line, in the order the report holds.
  for (const rules::RuleSummary& s : r.rules) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(s.id) + ": " + std::to_string(s.matched_files) + " matched; " +
                                              std::to_string(s.evaluated_files) + " evaluated; " +
                                              std::to_string(s.content_omitted_files) + " content omissions\n"));
  }
  // Only retained observations are listed: with 1,100 matches and 1,024 kept, the other 76 appear
  // just as a number in the heading.
  for (const rules::Observation& o : r.observations) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(o.rule_id) + ": " + base::Quote(o.path) + " (" +
                                              base::TerminalValue(o.evidence) + "; " + std::to_string(o.size) +
                                              " bytes)\n"));
  }
  return base::Error();
}

}  // namespace tovrik::rules
