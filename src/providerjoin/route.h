// Analyzer descriptors and routing plans: for each component of a map, one inert plan per outside analyzer that
// could usefully run there, with the scope, an argument template, the report kind to expect and the
// prerequisites the caller must settle first. A plan is advice, never evidence of a run.
//
//   for (const providerjoin::Plan& p : providerjoin::Route(providerjoin::InputOf(doc, false))) ...
//   TOVRIK_ASSIGN_OR_RETURN(std::vector<std::string> argv, providerjoin::ExpandArgv(plan.argv, plan.scope, out));
//
// Only the Syft plan carries an argument template; its "{scope}" and "{report}" are filled by ExpandArgv, in one
// pass (text put in is never scanned again), as separate arguments: no command string is ever built. Scopes never
// hold braces or control characters, and are never read as options (a scope beginning with "-" gets "./").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "providerjoin/providerjoin.h"

namespace tovrik::providerjoin {

// One analyzer the system knows of.
struct Descriptor {
  std::string tool;
  std::string version;
  std::optional<std::vector<std::string>> languages;  // null for a tool routed by framework only
  bool requires_framework = false;                    // omitted when false
  std::string report_kind;
  bool operator==(const Descriptor&) const = default;
};

// The ten descriptors, a fresh copy on every call.
std::vector<Descriptor> Descriptors();

// The argument template with "{scope}" and "{report}" replaced; refuses a scope or report path holding "{", "}"
// or a control character.
base::Result<std::vector<std::string>> ExpandArgv(const std::vector<std::string>& argv, std::string_view scope,
                                                  std::string_view report);

void WriteJson(json::Writer& w, const Descriptor& v);

namespace internal {
bool routeAuxiliaryComponent(const mapdoc::Node& component);
std::vector<std::string> routerLanguages(std::string_view text);
std::string normalizeRouterLanguage(std::string_view text);
bool routerSupports(std::string_view tool, const std::vector<std::string>& languages);
bool hasFact(std::string_view needle, const mapdoc::Node& node);
std::vector<Plan> dedupePlans(std::vector<Plan> plans);
std::vector<Prerequisite> mergePrerequisites(const std::vector<Prerequisite>& first,
                                             const std::vector<Prerequisite>& second);
}  // namespace internal

}  // namespace tovrik::providerjoin
