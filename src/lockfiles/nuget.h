// The NuGet side of the lockfile analysis: the path index over the run's inventory, the parsed MSBuild trees
// and global.json overrides, the static MSBuild evaluation (which imports a project pulls in, where its lock
// file may be, which packages it references), the lock-path claims of all projects, and the association and
// evidence built from them. Nothing here runs MSBuild; conditions are never evaluated, only counted as
// possible.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lockfiles/internal.h"
#include "profile/section.h"

namespace tovrik::lockfiles::internal {

// ---- text and path helpers ----

// Unicode simple lower-casing of the whole text.
std::string lowerText(std::string_view s);
// Unicode white space trimmed from both ends.
std::string_view trimText(std::string_view s);
// White-space runs joined by single spaces, cut at 200 bytes on a character start with "..." appended.
std::string nugetDetail(std::string_view text);
// The star match: "*" matches any run of bytes, "/" included; no other wildcard.
bool nugetGlobMatch(std::string_view pattern, std::string_view text);
// 1 to 256 bytes of ASCII letters, digits, ".", "-" and "_".
bool safeNuGetPackageID(std::string_view id);
// "." joined with a name gives the name.
std::string joinDir(std::string_view dir, std::string_view name);
// "packages." + the project's file name without extension (spaces as "_") + ".lock.json".
std::string nugetDefaultName(std::string_view manifest);
// The manifest's file name without its extension.
std::string projectName(std::string_view manifest);

// ---- the file index ----

class NuGetFileIndex {
 public:
  NuGetFileIndex() = default;
  NuGetFileIndex(const std::map<std::string, File>& files, bool complete);

  const File* find(std::string_view path) const;
  bool has(std::string_view path) const { return find(path) != nullptr; }
  bool regular(std::string_view path) const;
  // The other regular paths that differ from `path` only in letter case, ascending.
  std::vector<std::string> caseVariants(std::string_view path) const;
  // The regular paths whose lower-cased form matches the star pattern, by lower-cased form then exact path.
  std::vector<std::string> matching(std::string_view pattern) const;
  // The paths directly inside `dir`, ascending.
  const std::vector<std::string>& inDir(std::string_view dir) const;
  bool complete() const { return complete_; }

 private:
  std::unordered_map<std::string, File> files_;
  std::unordered_map<std::string, std::vector<std::string>> byLower_;
  std::unordered_map<std::string, std::vector<std::string>> byDir_;
  std::vector<std::string> lowerSorted_;
  bool complete_ = false;
};

// ---- MSBuild trees ----

// One element of a parsed MSBuild file. `lower` is the lower-cased name, kept so that the walks repeated for
// every project compare names without allocating.
struct MSNode {
  std::string name;
  std::string lower;
  std::string space;
  std::vector<std::pair<std::string, std::string>> attrs;  // lower-cased unprefixed name -> value, in order
  std::string text;
  std::vector<MSNode> children;
  bool assignsLock = false;  // an attribute other than "condition" assigns NuGetLockFilePath
  // For property and item groups, targets and tasks: the children a walk acts on, marked once per parsed file
  // so that the walks repeated for every project skip what the model ignores.
  std::vector<uint32_t> keep;
  bool hasElements = false;  // kept when a compacted tree drops the children of a property

  // The value of an attribute (lower-cased name), empty when absent.
  std::string_view attr(std::string_view lowerName) const;
};

inline constexpr std::string_view kMSBuildNamespace = "http://schemas.microsoft.com/developer/msbuild/2003";
inline constexpr size_t kMSBuildMaxTokens = 100000;
inline constexpr size_t kMSBuildMaxDepth = 128;
inline constexpr int kMaxImportDepth = 32;
// How deep a global.json may nest before it counts as not understood.
inline constexpr size_t kGlobalJSONMaxDepth = 128;

// The usable Project tree of an MSBuild file, or nullopt (the context's state is the caller's to check).
std::optional<MSNode> parseNuGetMSBuildFile(const base::Context& ctx, std::string_view bytes, int64_t limit);
bool validNuGetMSBuildNamespaceTree(const MSNode& root);
// Fills `keep` throughout the tree of a Project element.
void markNuGetRelevant(MSNode& root);
// Drops from a marked tree every element and text that no walk reads (`keep` then lists every child left).
void compactNuGetTree(MSNode& root);
bool nugetMSBuildStructuralCaseMismatch(std::string_view name);
bool isNuGetModeledSDK(std::string_view text);
std::optional<std::string> stripNuGetJSONComments(std::string_view bytes);
// Lower-cased SDK name -> version text, or nullopt when the file is not understood.
std::optional<std::map<std::string, std::string>> parseNuGetMSBuildSDKOverrides(std::string_view bytes);

// ---- lock-path values ----

enum class LockKind : uint8_t { kConventional = 0, kLiteral, kPattern, kOutside, kOpen, kUnmodeled };

struct LockValue {
  LockKind kind = LockKind::kConventional;
  std::string value;
  NuGetCause cause;
  std::string key() const;
};

std::vector<NuGetCause> sortNuGetCauses(std::vector<NuGetCause> causes);
std::vector<LockValue> nugetLockValues(std::string_view text, std::string_view manifest, std::string_view file);
LockValue nugetLockValueFor(std::string_view text, std::string_view manifest, std::string_view file);
std::optional<std::string> nugetPatternFromExpressions(std::string_view text, std::string_view file,
                                                       std::string_view manifest);

// ---- path expressions ----

enum class ImportState : uint8_t { kFound = 0, kMissing, kOutside, kUnmodeled, kCaseVariant, kSDKProps, kSDKTargets };

struct Anchored {
  std::string path;
  bool anchored = false;
  enum Status : uint8_t { kResolved, kUnexpanded, kOutside } status = kResolved;
};
Anchored resolveMSBuildAnchors(std::string_view text, std::string_view file, std::string_view manifest);
std::string joinSnapshotAnchor(std::string_view dir, std::string_view rest);
std::vector<std::string> splitMSBuildArgs(std::string_view text);
std::string nugetStripExpressions(std::string_view text);
bool nugetExpressionDynamic(std::string_view value);
std::string replaceFold(std::string_view text, std::string_view old, std::string_view repl);
std::vector<std::string> splitMSBuildList(std::string_view text);
bool nugetUnsetCondition(std::string_view condition, std::string_view name);
bool nugetAssignsLockPath(std::string_view text);
bool isExpressionChar(char c);

// ---- the evaluation ----

enum class IDState : uint8_t { kPresent = 1, kConditional = 2 };

struct PropValue {
  std::string raw;
  std::string file;
};
struct Prop {
  std::vector<PropValue> values;
  bool unset = false;
  bool dynamic = false;
  std::string dynamicIn;
};

struct NuGetEval {
  std::string manifest;
  std::vector<LockValue> lock{LockValue{}};
  std::vector<LockValue> deferredLock;
  std::map<std::string, IDState> ids;
  std::map<std::string, NuGetCause> idCause;
  std::vector<NuGetCause> idsDynamic;
  std::vector<NuGetCause> unmodeled;
  std::vector<NuGetCause> invalid;
  bool uninspected = false;
  bool projectUnreadable = false;
  std::map<std::string, Prop, std::less<>> props;
  std::set<std::string, std::less<>> imported;
  std::map<std::string, std::string, std::less<>> possibleWhy;
  bool propsDone = false;
  bool targetsDone = false;
  int depth = 0;

  void assignLock(const std::vector<LockValue>& values, bool replace);
  std::vector<LockValue> finalLock() const;
  std::vector<NuGetCause> packageCauses() const;
  std::vector<std::string> presentIDs() const;
  bool referencesPackages() const {
    return !ids.empty() || !idsDynamic.empty() || !unmodeled.empty() || !invalid.empty();
  }
};

struct SelectedRead {
  std::string data;
  std::string reason;
};
struct NuGetParsed {
  std::optional<MSNode> root;
  std::string reason;
};
struct GlobalSDKParse {
  std::map<std::string, std::string> overrides;
  std::string detail;
  bool valid = false;
};

// What a walker reads through: the run's read function (already mapped to the paths it knows), error policy,
// limits and input-byte counter.
struct WalkerInput {
  ReadFunction read;
  profile::ErrorPolicy errorPolicy = profile::ErrorPolicy::kFail;
  int64_t fileBytes = kMaxFileBytes;
  int64_t inputBytes = kMaxInputBytes;
  int64_t* inputBytesRead = nullptr;
};

class NuGetWalker {
 public:
  NuGetWalker(const base::Context& ctx, WalkerInput input, const NuGetFileIndex& index);

  // The project's evaluation; on an error the partial evaluation is dropped.
  base::Result<std::unique_ptr<NuGetEval>> evaluate(std::string_view manifest);

  base::Result<const SelectedRead*> readSelected(std::string_view path);
  base::Result<const NuGetParsed*> parse(std::string_view path);
  std::vector<std::string> ancestorGlobalJSONs(std::string_view project) const;

  std::pair<std::string, ImportState> resolveImportPath(std::string_view text, std::string_view file,
                                                        std::string_view manifest, bool fromProperty) const;
  std::pair<std::string, ImportState> classify(const std::string& path) const;
  // nullopt when the text is not one of the two file-above forms.
  std::optional<std::pair<std::string, ImportState>> resolveFileAbove(std::string_view text, std::string_view file,
                                                                      std::string_view manifest) const;
  std::vector<std::string> wildcardTargets(NuGetEval& ev, std::string_view project, std::string_view file) const;

 private:
  class evaluation;
  base::Result<const GlobalSDKParse*> globalJSON(const std::string& path);

  const base::Context& ctx_;
  WalkerInput in_;
  const NuGetFileIndex& index_;
  std::unordered_map<std::string, SelectedRead> reads_;
  std::unordered_map<std::string, NuGetParsed> parsedFiles_;
  std::unordered_map<std::string, GlobalSDKParse> globalJSON_;
};

// ---- claims ----

class NuGetClaims {
 public:
  NuGetClaims(const std::map<std::string, std::unique_ptr<NuGetEval>>& evals, const NuGetFileIndex& index);
  // The manifests other than `manifest` that may use `lockPath`, ascending.
  std::vector<std::string> others(std::string_view manifest, std::string_view lockPath) const;
  // The evaluated projects of a directory, ascending.
  const std::vector<std::string>& projectsIn(std::string_view dir) const;

 private:
  const NuGetFileIndex& index_;
  std::map<std::string, std::vector<std::string>, std::less<>> projects_;
  std::map<std::string, std::vector<std::string>, std::less<>> literal_;
  std::map<std::string, std::vector<std::string>, std::less<>> byDir_;
  std::vector<std::pair<std::string, std::string>> pattern_;
  std::vector<std::string> open_;
};

// ---- association and evidence ----

Association associateNuGetStatic(const NuGetEval* ev, const NuGetClaims& claims, const NuGetFileIndex& index,
                                 bool selectedComplete, const ProjectRecord& record, const OmissionScope& scope);
std::vector<std::string> nugetConventionalCandidates(const NuGetFileIndex& index, std::string_view manifest);
NuGetComparison compareNuGet(const NuGetEval* ev, int64_t budget, const ProjectRecord& record, const NuGetLock& lock);
std::vector<std::string> nugetCheckReasons(const std::string& reason, const std::vector<NuGetCause>& causes,
                                           const ProjectRecord& record, const Check& check);
NuGetEvidence makeNuGetEvidence(const NuGetEval* ev, const NuGetFileIndex& index, const std::string& ownership,
                                const std::string& basis, const std::vector<NuGetCause>& causes,
                                const ProjectRecord& record, const Context& context,
                                const std::vector<std::string>* checkReasons);

// The NuGet services of one analysis run: the index, the walker, every evaluation and the claims.
class NuGetRun {
 public:
  NuGetRun(const base::Context& ctx, WalkerInput input, const std::map<std::string, File>& files, bool complete);
  // Evaluates every kept .NET project and builds the claims.
  base::Error prepare(const std::vector<ProjectRecord>& records);
  const NuGetEval* eval(std::string_view id) const;
  const NuGetFileIndex& index() const { return index_; }
  const NuGetClaims& claims() const { return *claims_; }

 private:
  const base::Context& ctx_;
  NuGetFileIndex index_;
  NuGetWalker walker_;
  std::map<std::string, std::unique_ptr<NuGetEval>> evals_;
  std::unique_ptr<NuGetClaims> claims_;
};

}  // namespace tovrik::lockfiles::internal
