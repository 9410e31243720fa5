/*
 * Turns a selected job's attributes into a trace's starting state and runs the per-file analysis
 * with that trace attached. prepareLanguageTrace takes its override rows from languageOverrides,
 * and analyzeFileWithLanguageTrace goes on to analyzeFile only when that preparation succeeds. The
 * step, decision and provider helpers work on the same trace object, so preparation has to come
 * before them: it drops earlier steps and decisions and builds the rows the provider look-up
 * searches.
 */
#include "scanner/language_trace.h"

#include <algorithm>
#include <utility>

namespace tovrik::scanner {

namespace {

// Looks at the name alone, so a traced row with the value "unset" also keeps a completing row out.
bool HasRow(const std::vector<Override>& rows, std::string_view attribute) {
  return std::any_of(rows.begin(), rows.end(), [&](const Override& o) { return o.Attribute == attribute; });
}

// Source and Line keep their defaults: such a row knows the value but not which attributes file
// set it.
Override UnavailableRow(std::string attribute, std::string value) {
  Override o;
  o.Attribute = std::move(attribute);
  o.Value = std::move(value);
  o.Provenance = "unavailable";
  return o;
}

void DefaultText(std::string& field, const char* value) {
  if (field.empty()) field = value;
}

}  // namespace

int compareTraceOverride(const Override& a, const Override& b) {
  const int c = a.Attribute.compare(b.Attribute);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<Override> languageOverrides(const overrides& attrs, const std::vector<tracedOverride>& trace_rows) {
  std::vector<Override> rows(trace_rows.begin(), trace_rows.end());
  if (attrs.languageSet && !HasRow(rows, "linguist-language")) {
    rows.push_back(UnavailableRow("linguist-language", attrs.language.empty() ? "unknown" : attrs.language));
  }
  const std::pair<const char*, const std::optional<bool>*> tri[] = {
      {"linguist-vendored", &attrs.vendored},
      {"linguist-generated", &attrs.generated},
      {"linguist-detectable", &attrs.detectable},
      {"linguist-documentation", &attrs.documentation},
  };
  // A tri-state counts once it holds a value: false gives a "false" row, while an absent one gives
  // no row.
  for (const auto& [name, value] : tri) {
    if (value->has_value() && !HasRow(rows, name)) rows.push_back(UnavailableRow(name, **value ? "true" : "false"));
  }
  if (attrs.lfsTracked && !HasRow(rows, "filter")) rows.push_back(UnavailableRow("filter", "lfs"));
  // Stable, so two traced rows for one attribute keep their given order, which decides the source
  // languageTraceOverrideProvider returns.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Override& a, const Override& b) { return compareTraceOverride(a, b) < 0; });
  return rows;
}

base::Error prepareLanguageTrace(LanguageTrace* trace, const job& j) {
  if (trace == nullptr) return base::NewError("language trace is required");
  // An empty path fits any job. Both checks come before the first write, so a refused trace stays
  // unchanged.
  if (!trace->Path.empty() && trace->Path != j.path) {
    return base::NewError("language trace path does not match selected job");
  }
  trace->Path = j.path;
  trace->Scope.Module = "languages";
  DefaultText(trace->Scope.Engine, "vexalang/Linguist 9.7.0");
  DefaultText(trace->Scope.Evidence, "fresh");
  DefaultText(trace->Scope.Inventory, "selected-source-metadata-walk");
  DefaultText(trace->Scope.Content, "target-file-bounded-prefix");
  trace->ClassificationLimit = kClassificationWindow;
  trace->Extent = LanguageTraceExtent{};
  trace->Extent.FileBytes = j.size;
  trace->Overrides = languageOverrides(j.attrs, j.traceOverrides);
  trace->Steps.clear();
  trace->Decision = LanguageTraceDecision{};
  return base::Error();
}

Analysis analyzeFileWithLanguageTrace(const base::Context& ctx, const AnalysisEnv& env,
                                      std::shared_ptr<LanguageTrace> trace, job j) {
  if (base::Error err = prepareLanguageTrace(trace.get(), j)) return Analysis{result(), err};
  // The caller's options stay untouched. `with_trace` points at this local copy, so the pointer is
  // good only until this function returns.
  Options traced = *env.options;
  traced.languageTrace = std::move(trace);
  AnalysisEnv with_trace = env;
  with_trace.options = &traced;
  return analyzeFile(ctx, with_trace, std::move(j));
}

void addLanguageTraceStep(LanguageTrace* trace, std::string_view rule, std::string_view provider,
                          std::string_view outcome, std::string_view evidence) {
  if (trace == nullptr) return;
  trace->Steps.push_back({std::string(rule), std::string(provider), std::string(outcome), std::string(evidence)});
}

void setLanguageTraceDecision(LanguageTrace* trace, std::string_view status, std::string_view reason) {
  if (trace == nullptr) return;
  // Clears the languages and strategy too, so a caller must fill those in after this call.
  trace->Decision = LanguageTraceDecision{};
  trace->Decision.Status = std::string(status);
  trace->Decision.Reason = std::string(reason);
}

std::string languageTraceOverrideProvider(const LanguageTrace& trace, std::string_view attribute) {
  for (const Override& o : trace.Overrides) {
    if (o.Attribute == attribute && o.Provenance == "retained") return o.Source;
  }
  return ".gitattributes (source unavailable)";
}

}  // namespace tovrik::scanner
