// The records of the project inventory: what every project reader fills, what the projects collector turns into
// the "projects" section, and what later consumers (the graph, the declarations bridge) read.
//
// All texts are byte strings compared byte by byte; paths are relative, slash-separated and cleaned. Fields that
// are written to JSON say so; the others travel unserialised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"
#include "scanner/analyze.h"

namespace tovrik::projects {

// Something a project or configuration file declares that it needs. JSON: kind, value, state, evidence,
// condition (left out when empty). `Scope` is not written.
struct Requirement {
  std::string Kind;
  std::string Value;
  std::string State;  // "declared", "conditional" or "unresolved"
  std::string Evidence;
  std::string Condition;
  std::string Scope;
  bool operator==(const Requirement&) const = default;
};

// A declared pointer to another project, directory, package or artifact. JSON: target_status (left out when
// empty), kind, value, target (left out when empty), state, evidence, condition (left out when empty).
struct Reference {
  std::string TargetStatus;  // set by the collector: "present", "missing" or "unresolved"
  std::string Kind;
  std::string Value;
  std::string Target;
  std::string State;
  std::string Evidence;
  std::string Condition;
  int64_t TargetBytes = 0;
  std::string AspireResource;  // "project-reference" only: "default", "true", "false" or "unresolved"
  bool AspireCustomName = false;
  bool operator==(const Reference&) const = default;
};

// An interface a project declares; written only through the declarations bridge.
struct Interface {
  std::string Kind;
  std::string Name;
  std::string Target;
  std::string State;
  std::string Evidence;
  std::string Condition;
  int64_t Line = 0;
  bool operator==(const Interface&) const = default;
};

using Diagnostic = profile::Diagnostic;

struct Project {
  std::vector<std::string> ConfigurationCandidates;
  std::string ID;
  std::string Root;
  std::string Kind;
  std::vector<std::string> Evidence;
  std::vector<Requirement> Requirements;
  std::vector<Reference> References;
  std::vector<Interface> Interfaces;
  int64_t Files = 0;
  int64_t Bytes = 0;
};

// The result of reading one manifest (never written as such).
struct Document {
  std::vector<Project> Projects;  // at most one
  std::vector<Requirement> Requirements;
  std::vector<Reference> References;
  std::vector<Diagnostic> Diagnostics;
  bool WorkspaceDeclared = false;
};

// A file whose declarations may apply to projects other than its own.
struct Configuration {
  std::string Path;
  std::vector<Requirement> Requirements;
  std::vector<Reference> References;
};

struct Counts {
  int64_t Files = 0;
  int64_t Bytes = 0;
};

struct Role {
  std::string Name;
  std::string Basis;
  Counts Count;
};

// The profile section "projects".
class Report : public profile::Section {
 public:
  std::string Status{profile::Spell(profile::Status::kComplete)};
  std::string Source;
  std::string Tree;
  std::string Attribution = "nearest-unique-project-directory";
  int64_t MaxManifestBytes = scanner::kManifestLimit;  // the bytes of a manifest the scan reads
  std::vector<Project> Projects;
  std::vector<Configuration> Configurations;
  std::vector<Role> Composition;
  Counts Unassigned;
  Counts Ambiguous;
  int64_t OmittedFiles = 0;
  std::vector<Diagnostic> Diagnostics;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Requirement> auto& r) {
  using T = Requirement;
  r.Req("kind", &T::Kind).Req("value", &T::Value).Req("state", &T::State).Req("evidence", &T::Evidence);
  r.Opt("condition", &T::Condition);
}

void Fields(json::RecordOf<Reference> auto& r) {
  using T = Reference;
  r.Opt("target_status", &T::TargetStatus).Req("kind", &T::Kind).Req("value", &T::Value).Opt("target", &T::Target);
  r.Req("state", &T::State).Req("evidence", &T::Evidence).Opt("condition", &T::Condition);
}

void Fields(json::RecordOf<Interface> auto& r) {
  using T = Interface;
  r.Req("kind", &T::Kind).Req("name", &T::Name).Opt("target", &T::Target).Req("state", &T::State);
  r.Req("evidence", &T::Evidence).Opt("condition", &T::Condition).Opt("line", &T::Line);
}

void Fields(json::RecordOf<Project> auto& r) {
  using T = Project;
  r.Req("configuration_candidates", &T::ConfigurationCandidates).Req("id", &T::ID).Req("root", &T::Root);
  r.Req("kind", &T::Kind).Req("evidence", &T::Evidence).Req("requirements", &T::Requirements);
  r.Req("references", &T::References).Req("files", &T::Files).Req("bytes", &T::Bytes);
}

void Fields(json::RecordOf<Configuration> auto& r) {
  using T = Configuration;
  r.Req("path", &T::Path).Req("requirements", &T::Requirements).Req("references", &T::References);
}

void Fields(json::RecordOf<Counts> auto& r) { r.Req("files", &Counts::Files).Req("bytes", &Counts::Bytes); }

void Fields(json::RecordOf<Role> auto& r) { r.Req("name", &Role::Name).Req("basis", &Role::Basis).Embed(&Role::Count); }

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("status", &T::Status).Req("source", &T::Source).Opt("tree", &T::Tree);
  r.Req("attribution", &T::Attribution).Req("max_manifest_bytes", &T::MaxManifestBytes);
  r.Req("projects", &T::Projects).Req("configurations", &T::Configurations).Req("composition", &T::Composition);
  r.Req("unassigned", &T::Unassigned).Req("ambiguous", &T::Ambiguous).Req("omitted_files", &T::OmittedFiles);
  r.Req("diagnostics", &T::Diagnostics);
}

}  // namespace tovrik::projects
