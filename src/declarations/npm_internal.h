// The parts of the npm reader and resolver that their tests reach (not part of the declarations interface).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "declarations/document.h"
#include "json/value.h"

namespace tovrik::declarations::internal {

// What the reader leaves in a document for the resolver.
struct NpmDeclarationData : ReaderData {
  bool missingName = false;             // no name key, or the empty text
  bool valid = false;                   // the content passed the strict JSON check
  bool workspace = false;               // the manifest has a workspaces key
  std::vector<std::string> patterns;    // accepted positive patterns, after exclusion pruning
  std::vector<std::string> exclusions;  // accepted exclusions without their "!"
  bool usable = true;                   // false once the workspaces value or one of its entries was refused
};

// The npm data of a document, or nullptr when the document is not one the npm reader made.
NpmDeclarationData* NpmData(Document& doc);
const NpmDeclarationData* NpmData(const Document& doc);

// 1 to 256 bytes of ASCII letters, digits and "-_.".
bool NpmIdentifier(std::string_view s);
// At most 214 bytes: an identifier, or "@" identifier "/" identifier.
bool NpmPackageName(std::string_view s);
// 1 to 1024 bytes of ASCII letters, digits and ".-_+*^~<>=| ": versions, ranges, dist-tags.
bool NpmRange(std::string_view s);
// A C0 or C1 control character or DEL anywhere in the text (decoded as UTF-8).
bool NpmHasControl(std::string_view s);
// Some "/"-separated element of the path is exactly "node_modules".
bool NpmInstalledPath(std::string_view path);

// How a dependency specification is read.
enum class NpmSpec {
  kLocal,                 // file:, ./ or ../ — `local` holds the path without "file:"
  kWorkspace,             // exactly workspace:*, workspace:^ or workspace:~
  kUnsupportedWorkspace,  // any other workspace: form
  kRange,                 // a range text
  kUnsupported,           // URLs, Git, aliases, other protocols, the empty text
};
struct NpmSpecClass {
  NpmSpec kind;
  std::string_view local;
};
NpmSpecClass ClassifyNpmSpec(std::string_view spec);

// Workspace glob matching of one relative directory, npm flavour: "**" spans whole segments but never one
// beginning with "."; no segment beginning with "." matches unless its pattern segment does. A pattern the
// workspace grammar refuses matches nothing.
bool NpmMatch(std::string_view pattern, std::string_view path);

// One entry of a workspaces array, read on its own.
enum class NpmEntry { kRefused, kSkipped, kPattern, kExclusion };
struct NpmEntryClass {
  NpmEntry kind;
  std::string text;  // without "!" and one leading "./"
};
NpmEntryClass ClassifyNpmWorkspaceEntry(const json::Value& entry);

// The reader's steps, on a document made by NewDocument.
void NpmWorkspacePatterns(Document& doc, NpmDeclarationData* data, const json::Value& top);
void NpmInterfaces(Document& doc, const json::Value& top);
void NpmBin(Document& doc, std::string_view name, std::string_view target);
void NpmDependency(Document& doc, std::string_view name, std::string_view spec, std::string_view table);
bool NpmRequirement(Document& doc, std::string_view kind, std::string_view value);

// Records in the reader's fixed forms (designated initialisers would leave fields unnamed).
Interface NpmInterface(std::string_view kind, std::string_view name, std::string_view target, std::string_view state,
                       std::string_view evidence, std::string_view condition = {});
Reference NpmReference(std::string_view target_status, std::string_view kind, std::string_view value,
                       std::string_view target, std::string_view state, std::string_view evidence,
                       std::string_view condition = {});

// The members of an object in ascending byte order of their names (each walk over an object uses this order).
std::vector<const json::Value::Member*> NpmKeys(const json::Value& object);

// A member's package identity for workspace grouping; empty when it has no supported one.
std::string NpmWorkspaceIdentity(const Document& member);

// The shared work budget of one resolver run.
class NpmResolutionBudget {
 public:
  explicit NpmResolutionBudget(int64_t units) : left_(units) {}
  // Takes one unit; with none left adds the limit diagnostic to `doc` and reports false.
  bool Use(Document& doc);
  int64_t left() const { return left_; }

 private:
  int64_t left_;
};

inline constexpr int64_t kNpmResolutionWork = 1048576;
inline constexpr int64_t kNpmRootWork = 65536;

}  // namespace tovrik::declarations::internal
