// Reads the registries section back.
#include "registries/registries.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<registries::Label>& r) {
  using T = registries::Label;
  r.Req("status", &T::status).Opt("value", &T::value);
}

void Fields(Rec<registries::Endpoint>& r) {
  using T = registries::Endpoint;
  r.Req("status", &T::status).Opt("origin", &T::origin);
}

void Fields(Rec<registries::Declaration>& r) {
  using T = registries::Declaration;
  r.Req("index", &T::index).Req("section", &T::section).Req("operation", &T::operation);
  r.Req("semantics", &T::semantics).Opt("applicability", &T::applicability);
  r.Opt("name", &T::name).Opt("scope", &T::scope).Opt("pattern", &T::pattern).Opt("endpoint", &T::endpoint);
  r.Opt("disabled", &T::disabled);
}

void Fields(Rec<registries::Configuration>& r) {
  using T = registries::Configuration;
  r.Req("path", &T::path).Req("ecosystem", &T::ecosystem).Req("status", &T::status);
  r.Req("syntax_status", &T::syntax_status).Req("ancestor_candidates", &T::ancestor_candidates);
  r.Req("observed_declarations", &T::observed_declarations).Req("omitted_declarations", &T::omitted_declarations);
  r.Req("declaration_count_complete", &T::declaration_count_complete).Req("declarations", &T::declarations);
  r.Req("omissions", &T::omissions);
}

void Fields(Rec<registries::Report>& r) {
  using T = registries::Report;
  r.Req("status", &T::status).Req("engine", &T::engine).Req("rule_version", &T::rule_version);
  r.Req("source", &T::source);
  r.Object("scope", [](Rec<T>& s) {
    s.Const("supported_configurations", registries::supportedConfigurations());
    s.Const("population", "selected_regular_files_including_vendor_and_data");
    s.Const("evaluation", "declarations_only_no_effective_source_set");
    s.Const("external_configuration", false).Const("environment_expansion", false).Const("network_access", false);
    s.Const("identifier_disclosure",
            "qualified_identifiers_and_origins_may_reveal_internal_names_not_secret_detection");
    s.Const("max_configurations_per_ecosystem", registries::kConfigurationsPerEcosystem);
    s.Req("max_file_bytes", &T::scope, &registries::Scope::max_file_bytes);
    s.Const("max_declarations_per_configuration", registries::kDeclarationsPerConfiguration);
    s.Const("max_declarations_per_ecosystem", registries::kDeclarationsPerEcosystem);
  });
  r.Object("coverage", [](Rec<T>& s) {
    using C = registries::Coverage;
    s.Req("candidate_files", &T::coverage, &C::candidate_files).Req("admitted_files", &T::coverage, &C::admitted_files);
    s.Req("read_files", &T::coverage, &C::read_files).Req("bytes_read", &T::coverage, &C::bytes_read);
    s.Req("parsed_files", &T::coverage, &C::parsed_files);
    s.Req("observed_declarations", &T::coverage, &C::observed_declarations);
    s.Req("retained_declarations", &T::coverage, &C::retained_declarations);
    s.Req("enumeration_complete", &T::coverage, &C::enumeration_complete);
  });
  r.Req("configurations", &T::configurations).Req("omissions", &T::omissions);
}

bool ReadRegistries(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<registries::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
