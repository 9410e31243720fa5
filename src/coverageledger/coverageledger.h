// The analyzer coverage ledger: for every analysed population (a component, or the whole repository when the map
// has no component), every language of it and every known analyzer, an account of whether the analyzer is
// expected to apply, whether it ran there, which files it reported and why the pair is not covered; the count of
// accounts per not-covered value; and the coverage of the analyzer_coverage question.
//
//   coverageledger::Reconcile(doc);   // after the map is built, and again after analyzer reports are joined
//
// `Reconcile` rebuilds all three from the document's nodes, its content question and its coverage_ledger, so a
// second call after the joins replaces the first one's result. No account ever states full coverage: a file list
// reported by an analyzer is no proof that it covered everything.
//
// Pure functions of their arguments; nothing is kept between calls, and calls on different documents may run at
// once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mapdoc/mapdoc.h"

namespace tovrik::coverageledger {

inline constexpr std::string_view kDescriptorVersion = "1.0.0";

// One known analyzer.
struct Descriptor {
  std::string Tool;                        // compared with ledger tools without regard to case
  std::vector<std::string> Languages;      // normalised names; "generic" stands for every language
  bool RequiresFramework = false;          // applies only to populations with a declared framework
  std::vector<std::string> Prerequisites;  // words that must be observed in the component's facts
  std::string Source;                      // the public page that describes the analyzer
  bool GenericFallback = false;            // stands for SARIF tools outside the table
};

// The seven rows: six table tools, then the generic SARIF row. A fresh copy on every call.
std::vector<Descriptor> Descriptors();

// One analysed unit.
struct Population {
  std::string id;  // a component node's id, or "repository"
  std::string root;
  std::vector<std::string> languages;
  mapdoc::LanguageBasis languageBasis = mapdoc::LanguageBasis::kUnattributed;
  std::string framework;               // lower-cased, possibly empty
  const mapdoc::Node* node = nullptr;  // the component node (in the document); none for the repository
};

// Replaces analyzer_coverage and analyzer_blind_spots and sets (or adds) the analyzer_coverage question at ".".
// Never fails; a second call gives the same result.
void Reconcile(mapdoc::Document& doc);

// Trimmed, lower-cased; "golang" -> "go", "csharp" and "c-sharp" -> "c#".
std::string normalizeLanguage(std::string_view language);
// The populations of a document; they point into its nodes and live as long as the document is unchanged.
std::vector<Population> populations(const mapdoc::Document& doc);
mapdoc::AnalyzerCoverageEntry account(const std::string& language,
                                      const std::vector<const mapdoc::CoverageLedgerEntry*>& entries,
                                      const Population& population, const Descriptor& descriptor);
// The entries, in ledger order, whose tool equals `tool` without regard to case and whose scope overlaps `root`.
std::vector<const mapdoc::CoverageLedgerEntry*> matchingRuns(
    const std::vector<const mapdoc::CoverageLedgerEntry*>& entries, std::string_view tool, std::string_view root);
// False for no node.
bool hasFact(std::string_view prerequisite, const mapdoc::Node* node);
std::vector<std::string> compact(std::vector<std::string> list);
void setCoverageQuestion(mapdoc::Document& doc);

// Backslashes to "/", lexical cleaning, "" -> ".".
std::string clean(std::string_view path);
// The cleaned root is ".", equals the cleaned path, or is a directory above it.
bool within(std::string_view root, std::string_view path);
bool scopesOverlap(std::string_view a, std::string_view b);

}  // namespace tovrik::coverageledger
