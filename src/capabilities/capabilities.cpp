/*
 * Builds the planner's descriptor and checks descriptors against fixed rules. Tovrik joins the
 * fixed records with the profile section rows that carry a capability, copies their text into
 * owned strings and sorts the result by id. Validate takes a descriptor from any source and tests
 * identity, then module count, then the modules in list order; it hands ModuleOK the previous id
 * and the ids and questions seen so far, so order and uniqueness are settled in one pass. The
 * WriteJson overloads nest, from the descriptor through its modules to each command and cost.
 */
#include "capabilities/capabilities.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/lazy_regex.h"
#include "json/writer.h"
#include "profile/sections.h"
#include "structure/capabilities.h"

namespace tovrik::capabilities {
namespace {

// One lower-case letter plus up to 63 more characters, so 64 in all. An id goes into argv_prefix
// as it stands, and this form keeps spaces and a leading dash out of it.
const base::LazyRegex kModuleID("^[a-z][a-z0-9-]{0,63}$");
// Exactly three groups of digits: "1.10.0" matches, "1.9" does not.
const base::LazyRegex kVersion(R"(^[0-9]+\.[0-9]+\.[0-9]+$)");

// All three limits are inclusive: 64 modules pass and 65 fail.
constexpr size_t kMaxModules = 64;
// Applies to each list of a module on its own, not to their sum.
constexpr size_t kMaxListEntries = 64;
// Counts bytes, so text outside ASCII reaches the limit with fewer characters.
constexpr size_t kMaxTextBytes = 256;

// The views own nothing, so the records must point at text that lives as long as the program, such
// as literals. Records are filled by position: a new field needs its value at the same place in
// each initializer.
struct Fixed {
  std::string_view id;
  std::string_view question;
  std::vector<std::string_view> prerequisites;
  std::vector<std::string_view> required_inputs;
  std::vector<std::string_view> expected_evidence;
  std::string_view aggregate_schema_since;
  std::string_view provider_version;
  std::string_view inspection;
  bool external_process;
};

// The fixed records, already in id order. Built on first use.
// The modules that are not a report section of their own; the sections' records are the registry's.
const std::vector<Fixed>& FixedModules() {
  // Never freed, so no destructor runs at exit and the returned reference stays valid. The
  // static's initialization is thread-safe, which concurrent calls of Tovrik rely on.
  static const std::vector<Fixed>* const modules = new std::vector<Fixed>{
      {"metrics",
       "code-metrics",
       {},
       {"source"},
       {"line and lexical complexity counts", "counting coverage"},
       "1.1.0",
       "4.1.0",
       "full-content",
       false},
  };
  return *modules;
}

std::vector<std::string> Strings(std::span<const std::string_view> in) {
  return std::vector<std::string>(in.begin(), in.end());
}

bool TextInBounds(const std::string& s) { return !s.empty() && s.size() <= kMaxTextBytes; }

// An empty list passes; an empty, overlong or repeated entry fails. The set's views borrow from
// the list, which does not change meanwhile.
bool ListOK(const std::vector<std::string>& list) {
  if (list.size() > kMaxListEntries) return false;
  std::set<std::string_view> seen;
  for (const std::string& entry : list) {
    if (!TextInBounds(entry) || !seen.insert(entry).second) return false;
  }
  return true;
}

bool InspectionOK(const std::string& inspection) {
  return inspection == "metadata" || inspection == "bounded-content" || inspection == "full-content" ||
         inspection == "metadata-and-bounded-content";
}

// Adds the module's id and question to the caller's sets as views, so the module must outlive
// them. A failed call may leave its id behind; the sets are of no use for a second try.
bool ModuleOK(const Module& m, const std::string& previous_id, std::set<std::string_view>& ids,
              std::set<std::string_view>& questions) {
  // The first module is compared with an empty string, which any matching id exceeds. The order is
  // by bytes, so "a-b" comes before "a1".
  if (!kModuleID->Match(m.id) || !(m.id > previous_id) || !ids.insert(m.id).second) return false;
  if (!TextInBounds(m.question) || !questions.insert(m.question).second) return false;
  const std::vector<std::string>& argv = m.command.argv_prefix;
  // The size is tested first, which keeps the four index reads in range.
  if (argv.size() != 4 || argv[0] != "tovrik" || argv[1] != "analyze" || argv[2] != m.id || argv[3] != "--json") {
    return false;
  }
  // The module's provider version may be free text such as "worker-reported"; only the schema
  // version must be numeric.
  if (!TextInBounds(m.provider_version) || !kVersion->Match(m.aggregate_schema_since)) return false;
  if (!ListOK(m.prerequisites) || !ListOK(m.required_inputs) || !ListOK(m.expected_evidence) ||
      !ListOK(m.supported_languages)) {
    return false;
  }
  return InspectionOK(m.cost.inspection);
}

}  // namespace

void WriteJson(json::Writer& w, const Command& c) { json::ObjectWriter(w).Field("argv_prefix", c.argv_prefix); }

void WriteJson(json::Writer& w, const Cost& c) {
  json::ObjectWriter(w).Field("inspection", c.inspection).Field("external_process", c.external_process);
}

// The order of the Field calls is the order of the keys in the output.
void WriteJson(json::Writer& w, const Module& m) {
  json::ObjectWriter(w)
      .Field("id", m.id)
      .Field("question", m.question)
      .Field("command", m.command)
      .Field("prerequisites", m.prerequisites)
      .Field("required_inputs", m.required_inputs)
      .Field("expected_evidence", m.expected_evidence)
      .Field("aggregate_schema_since", m.aggregate_schema_since)
      .Field("provider_version", m.provider_version)
      .Field("cost", m.cost)
      .Field("supported_languages", m.supported_languages);
}

void WriteJson(json::Writer& w, const Descriptor& d) {
  json::ObjectWriter(w)
      .Field("schema_version", d.schema_version)
      .Field("kind", d.kind)
      .Field("provider", d.provider)
      .Field("provider_version", d.provider_version)
      .Field("scope", d.scope)
      .Field("modules", d.modules);
}

// Stores provider_version unchecked; an empty or overlong one shows up only in Validate.
Descriptor Tovrik(std::string_view provider_version) {
  Descriptor d;
  d.schema_version = std::string(kSchemaVersion);
  d.kind = std::string(kKind);
  d.provider = std::string(kProvider);
  d.provider_version = std::string(provider_version);
  d.scope = std::string(kScope);
  for (const Fixed& f : FixedModules()) {
    Module m;
    m.id = std::string(f.id);
    m.question = std::string(f.question);
    // Reads m.id, so the id must be assigned before this line.
    m.command.argv_prefix = {"tovrik", "analyze", m.id, "--json"};
    m.prerequisites = Strings(f.prerequisites);
    m.required_inputs = Strings(f.required_inputs);
    m.expected_evidence = Strings(f.expected_evidence);
    m.aggregate_schema_since = std::string(f.aggregate_schema_since);
    m.provider_version = std::string(f.provider_version);
    m.cost = Cost{std::string(f.inspection), f.external_process};
    d.modules.push_back(std::move(m));
  }
  for (const profile::SectionRow& row : profile::SectionRows()) {
    const profile::Capability* c = row.capability;
    // A row without a capability is a section the planner is not offered.
    if (c == nullptr) continue;
    Module m;
    m.id = std::string(row.key);
    m.question = std::string(c->question);
    m.command.argv_prefix = {"tovrik", "analyze", m.id, "--json"};
    m.prerequisites = Strings(c->prerequisites);
    m.required_inputs = Strings(c->required_inputs);
    m.expected_evidence = Strings(c->expected_evidence);
    // A row whose readable is 9 gives "1.9.0".
    m.aggregate_schema_since = "1." + std::to_string(row.readable) + ".0";
    m.provider_version = std::string(c->provider_version);
    m.cost = Cost{std::string(c->inspection), c->external_process};
    if (row.id == profile::SectionId::kStructure) {
      for (const structure::Capability& sc : structure::Capabilities()) m.supported_languages.push_back(sc.language);
    }
    d.modules.push_back(std::move(m));
  }
  // The records come from two lists; the descriptor lists them in id order.
  std::sort(d.modules.begin(), d.modules.end(), [](const Module& a, const Module& b) { return a.id < b.id; });
  return d;
}

// The order of the checks decides the error: a descriptor with both a wrong kind and no modules
// gets kErrIdentity.
base::Error Validate(const Descriptor& d) {
  if (d.schema_version != kSchemaVersion || d.kind != kKind || d.provider != kProvider ||
      !TextInBounds(d.provider_version) || d.scope != kScope) {
    return kErrIdentity;
  }
  if (d.modules.empty() || d.modules.size() > kMaxModules) return kErrModuleCount;
  std::set<std::string_view> ids;
  std::set<std::string_view> questions;
  std::string previous;
  for (const Module& m : d.modules) {
    if (!ModuleOK(m, previous, ids, questions)) return kErrModule;
    previous = m.id;
  }
  return base::Error();
}

base::Error Validate(const Descriptor* d) {
  if (d == nullptr) return kErrIdentity;
  return Validate(*d);
}

// Scans in list order, so it also works on an unsorted descriptor. The pointer leads into
// d.modules and is valid only until that vector changes or goes away.
const Module* FindModule(const Descriptor& d, std::string_view id) {
  for (const Module& m : d.modules) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

}  // namespace tovrik::capabilities
