// The kind words of declared records: what a requirement, reference or interface of a project is, as the project
// and declaration readers make it and as the later steps (the intent map, the component graph, the map builder,
// the assessment, the report joins) pick a behaviour by it.
//
// The vocabulary is open: a reader may add a kind of its own, and the record keeps the word as text, which is what
// the documents carry. The words that more than one place makes or reads are named here, once; a word that only its
// reader knows stays where it is made. The families below are the rules that group kinds: where a kind belongs to
// one, every consumer learns it from the family, not from a list of its own.
//
// This lives beside the records (projects/records.h) rather than with the declaration readers because the project
// readers below them (.NET, JVM) make some of the words.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovrik::projects::kinds {

// Requirements: a package, tool or setting a project needs.
inline constexpr char kGoRequire[] = "go-require";
inline constexpr char kNpmDependency[] = "npm-dependency";
inline constexpr char kCargoDependency[] = "cargo-dependency";
inline constexpr char kCargoWorkspaceDependency[] = "cargo-workspace-dependency";
inline constexpr char kMavenDependency[] = "maven-dependency";
inline constexpr char kGradleDependency[] = "gradle-dependency";
inline constexpr char kPackageReference[] = "package-reference";
inline constexpr char kAssemblyReference[] = "assembly-reference";
inline constexpr char kPythonDependency[] = "python-dependency";
inline constexpr char kPythonBuildRequirement[] = "python-build-requirement";
inline constexpr char kPythonProjectTable[] = "python-project-table";
inline constexpr char kRubyGemDependency[] = "ruby-gem-dependency";
inline constexpr char kPhpDependency[] = "php-dependency";
inline constexpr char kDartDependency[] = "dart-dependency";
inline constexpr char kCodeGeneration[] = "code-generation";

// References: a pointer to another project, directory or artifact.
inline constexpr char kModule[] = "module";
inline constexpr char kParent[] = "parent";
inline constexpr char kGradleModule[] = "gradle-module";
inline constexpr char kSolutionMember[] = "solution-member";
inline constexpr char kGoWorkspaceMember[] = "go-workspace-member";
inline constexpr char kUvWorkspaceMember[] = "uv-workspace-member";
inline constexpr char kNpmWorkspaceMember[] = "npm-workspace-member";
inline constexpr char kCargoWorkspaceMember[] = "cargo-workspace-member";
inline constexpr char kCargoWorkspacePathMember[] = "cargo-workspace-path-member";
inline constexpr char kCargoWorkspaceExclude[] = "cargo-workspace-exclude";
inline constexpr char kProjectReference[] = "project-reference";
inline constexpr char kPubPathDependency[] = "pub-path-dependency";
inline constexpr char kUvLocalDependency[] = "uv-local-dependency";
inline constexpr char kUvLockfile[] = "uv-lockfile";
inline constexpr char kGoLocalReplacement[] = "go-local-replacement";
inline constexpr char kNpmLocalDependency[] = "npm-local-dependency";
inline constexpr char kNpmWorkspaceDependency[] = "npm-workspace-dependency";
inline constexpr char kCargoPathDependency[] = "cargo-path-dependency";
inline constexpr char kCargoWorkspacePathDependency[] = "cargo-workspace-path-dependency";
inline constexpr char kLocalArtifact[] = "local-artifact";

// Interfaces: what a project offers to run or build with (some are also requirements of the same project).
inline constexpr char kPrerequisite[] = "prerequisite";
inline constexpr char kPythonBuildBackend[] = "python-build-backend";
inline constexpr char kPythonConsoleScript[] = "python-console-script";
inline constexpr char kPythonGuiScript[] = "python-gui-script";
inline constexpr char kCargoBuildScript[] = "cargo-build-script";
inline constexpr char kCargoBin[] = "cargo-bin";
inline constexpr char kCargoDefaultRun[] = "cargo-default-run";
inline constexpr char kDotnetApplication[] = "dotnet-application";

// The requirement kinds that name a package of a registry (the ones a package inventory can be matched with).
inline constexpr std::string_view kPackageRequirementKinds[] = {
    kGoRequire,        kNpmDependency,    kCargoDependency,        kMavenDependency,         kGradleDependency,
    kPackageReference, kPythonDependency, kPythonBuildRequirement, kCargoWorkspaceDependency};

// The reference kinds that make a project a member of a workspace, solution or multi-module build.
inline constexpr std::string_view kWorkspaceMemberKinds[] = {kModule,
                                                             kGradleModule,
                                                             kSolutionMember,
                                                             kGoWorkspaceMember,
                                                             kUvWorkspaceMember,
                                                             kNpmWorkspaceMember,
                                                             kCargoWorkspaceMember,
                                                             kCargoWorkspacePathMember};

// The reference kinds that declare a dependency on another local project (a Maven parent is not among them: it is
// inheritance, which the consumers that care name on its own).
inline constexpr std::string_view kLocalDependencyKinds[] = {kProjectReference,       kPubPathDependency,
                                                             kUvLocalDependency,      kGoLocalReplacement,
                                                             kNpmLocalDependency,     kCargoPathDependency,
                                                             kNpmWorkspaceDependency, kCargoWorkspacePathDependency};

// Whether `kind` is one of `family`.
template <size_t N>
constexpr bool OneOf(const std::string_view (&family)[N], std::string_view kind) {
  for (std::string_view k : family) {
    if (k == kind) return true;
  }
  return false;
}

}  // namespace tovrik::projects::kinds
