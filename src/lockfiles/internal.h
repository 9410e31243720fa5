// What the files of the lockfiles component share: path rules, the omission scope, the lockfile parser and the
// npm check, and the npm association.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "lockfiles/lockfiles.h"

namespace tovrik::lockfiles::internal {

using declarations::ProjectRecord;

// ---- path rules ----

// The last element of a slash path ("" gives ".", trailing slashes ignored, only slashes give "/").
std::string_view baseName(std::string_view path);
// The cleaned text before the last slash, "." when there is none.
std::string dirName(std::string_view path);
// At most `max` bytes, valid UTF-8, no NUL.
bool validText(std::string_view text, size_t max);
// A clean, confined root-relative path; `literal` accepts backslashes as ordinary characters.
bool cleanSelectedRelative(std::string_view path, bool literal);
bool validSelectedRelative(std::string_view path, bool literal);
// The cleaned id and root of a project record, or nullopt.
std::optional<std::pair<std::string, std::string>> cleanProjectPathsMode(std::string_view id, std::string_view root,
                                                                         bool literal);
// `target` relative to `base`, or nullopt when it does not lie at or below it.
std::optional<std::string> relativeTo(std::string_view base, std::string_view target);
// Whether `path` lies strictly inside `dir`.
bool strictlyInside(std::string_view dir, std::string_view path);
// A non-negative base-10 integer number (no fraction, no exponent), or nullopt.
std::optional<int64_t> integer(const json::Value& v);
std::string replaceBackslashes(std::string_view s);

// ---- omission scope ----

struct OmissionScope {
  bool declarations = false;
  bool attributed = false;
  std::vector<std::string> paths;
  std::vector<std::string> trees;

  template <typename Name, typename Dir>
  bool blocks(Name name_ok, Dir dir_ok) const {
    if (!attributed) return true;
    for (const std::string& t : trees) {
      if (dir_ok(std::string_view(t))) return true;
    }
    for (const std::string& p : paths) {
      if (name_ok(baseName(p)) && dir_ok(std::string_view(dirName(p)))) return true;
    }
    return false;
  }
  bool nugetOwnersKnown(std::string_view directory) const;
  bool nugetCustomOwnersKnown() const;
};
OmissionScope newOmissionScope(const LockfileInput& input);
bool isMSBuildProjectExtension(std::string_view path);

// The records the analysis starts from, sorted by project id.
std::vector<ProjectRecord> recordsFor(const LockfileInput& input);

// ---- lockfile parsing and the npm check ----

using Table = std::map<std::string, std::string>;  // package name -> specification text
using Tables = std::map<std::string, Table>;       // table name -> table

inline constexpr std::string_view kDirectTableNames[] = {"dependencies", "devDependencies", "optionalDependencies",
                                                         "peerDependencies"};

struct ParsedLock {
  std::string state;  // "supported", "unsupported" or "indeterminate"
  std::string reason;
  std::string version;
  Tables npmRoot;
  std::optional<json::Value> npmPackages;
  NuGetLock nuget;
};

ParsedLock parseLock(std::string_view ecosystem, std::string_view content);
// The direct tables of one npm package entry, or a reason.
std::pair<Tables, std::string> npmDirectTables(const json::Value& entry);
struct MemberOutcome {
  Tables tables;
  std::string state;
  std::string reason;
};
MemberOutcome npmMember(const ParsedLock& lock, std::string_view member);

struct Comparison {
  int64_t consumed = 0;
  std::string reason;
  Check check;
};
std::string checkName(std::string_view ecosystem);
Comparison compare(std::string_view ecosystem, int64_t budget, const ProjectRecord& record, const Tables& locked);
Comparison compareNPM(int64_t budget, const ProjectRecord& record, const Tables& locked);
std::optional<std::pair<std::string, std::string>> splitNPMDeclaration(std::string_view value);
bool safeNPMName(std::string_view name);
bool safeNPMIdentifier(std::string_view text);
bool safeNPMRange(std::string_view text);
bool safeNPMReportName(std::string_view text);
void sortCheckNames(Check& check);

inline constexpr std::string_view kNPMExplanation =
    "Compares exact declared dependency text and names in package.json with the root package entry's direct tables "
    "in npm lockfile v2/v3; text differences are not semver-resolved and this check does not validate the installed "
    "graph.";

// ---- npm association ----

extern const std::vector<std::string_view> kNPMDeclarationDiagnosticCodes;
extern const std::vector<std::string_view> kNPMWorkspaceDiagnosticCodes;

using DirectoryLists = std::map<std::string, std::vector<std::string>, std::less<>>;

class NPMResolver {
 public:
  NPMResolver(const std::vector<ProjectRecord>& records, const DirectoryLists& locks, const DirectoryLists& markers,
              const LockfileInput& input, const OmissionScope& scope);
  Association associate(const ProjectRecord& record) const;
  // Whether the declarations report holds a diagnostic of the npm declaration codes for `path`.
  bool declarationDiagnostics(std::string_view path) const;
  bool omittedDiagnostics() const { return omittedDiagnostics_; }

 private:
  std::vector<const ProjectRecord*> ancestors(std::string_view root) const;
  std::pair<const ProjectRecord*, std::string> workspaceOwner(const std::vector<const ProjectRecord*>& a,
                                                              const ProjectRecord& record) const;
  Association associateMember(const std::vector<const ProjectRecord*>& a, const ProjectRecord& record,
                              const ProjectRecord& owner) const;
  std::string nearestAncestorLock(std::string_view root) const;
  std::pair<std::string, const ProjectRecord*> nearestPackageManager(const std::vector<const ProjectRecord*>& a,
                                                                     const ProjectRecord& record) const;
  std::string ancestorAlternative(const std::vector<const ProjectRecord*>& a, const ProjectRecord& record) const;
  bool hasDiagnostic(std::string_view path, const std::vector<std::string_view>& codes) const;
  const std::vector<std::string>& listAt(const DirectoryLists& lists, std::string_view dir) const;

  bool workspace_;
  std::map<std::string, const ProjectRecord*, std::less<>> manifests_;
  const DirectoryLists& locks_;
  const DirectoryLists& markers_;
  std::map<std::string, std::vector<std::string>, std::less<>> diagnostics_;
  const OmissionScope& omissions_;
  bool omittedDiagnostics_ = false;
};

std::string declaredPackageManager(const declarations::Project& project);
std::string npmLockAt(const std::vector<std::string>& paths);
std::optional<Association> alternativeAt(const std::vector<std::string>& paths);

// ---- output bound ----

// Trims the report until its compact JSON fits `output_bytes` (the mend of the fatal output error): first the
// longest name lists of checks, then the last contexts. Returns whether anything was trimmed.
bool fitOutput(Report& report);

}  // namespace tovrik::lockfiles::internal
