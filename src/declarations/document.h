// The per-manifest document every declarations reader builds, its bounded adders, and the path and pattern
// helpers the readers share.
//
//   Document doc = NewDocument(path, "cargo");
//   doc.Project->Name = name;
//   if (!AddRequirement(doc, {"cargo-feature", feature, "declared", path, ""})) { /* budget spent */ }
//   AddDiagnostic(doc, "invalid-cargo-declaration", "Unsupported or invalid Cargo declaration in package.");
//   doc.Data = std::make_unique<CargoData>(...);   // read back by the Cargo resolver
//
// Budget: each requirement, reference and interface is one observation. A document accepts at most 2048 of them
// and at most 1 MiB of their measured texts, each text valid UTF-8 of at most 8192 bytes. The first refusal
// marks the document `limited` (final: every later Add returns false) and adds a "declaration-limit"
// diagnostic. A document holds at most 32 diagnostics, never two with the same code and message.
//
// A document is built by one reader on one thread and then owned by the collector; nothing here locks.
// LocalTarget, MatchPattern and baseName are pure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "declarations/records.h"

namespace tovrik::declarations {

// The reader-private record a document carries for its workspace resolver. Each reader derives its own type
// and a resolver recognises its own by dynamic_cast, ignoring every other.
class ReaderData {
 public:
  virtual ~ReaderData() = default;
  // True when the manifest declared a Python build system (only the Python reader's record says so).
  virtual bool PythonBuildSystemSeen() const { return false; }
};

// The bridge's marker on documents converted from the project inventory.
class LegacyData : public ReaderData {};

inline constexpr size_t kMaxDocumentDiagnostics = 32;
inline constexpr int64_t kMaxRetainedBytes = 1048576;

struct Document {
  std::optional<declarations::Project> Project;  // absent: the document contributes only its diagnostics
  std::vector<Diagnostic> Diagnostics;
  std::unique_ptr<ReaderData> Data;
  bool Parsed = true;              // false when the reader rejected the manifest as a whole
  bool workspaceDeclared = false;  // set only by the bridge from the project inventory
  int64_t retainedBytes = 0;
  bool limited = false;  // the budget refused an observation; never cleared
};

// A parsed document with a project: id = path, root = the path's directory ("." at the top), kind = kind, no
// name or version and three empty lists.
Document NewDocument(std::string_view path, std::string_view kind);

// Each appends the observation to the project when the budget admits it; false (nothing appended) otherwise.
// Measured texts: a requirement's kind, value, state, evidence and condition (not its scope); a reference's
// kind, value, target, state, target status, evidence and condition (not its unserialised fields); an
// interface's kind, name, target, state, evidence and condition.
bool AddRequirement(Document& doc, Requirement r);
bool AddReference(Document& doc, Reference r);
bool AddInterface(Document& doc, Interface i);
// Appends {project id (or "." without a project), code, message} unless the document holds 32 diagnostics or
// one with the same code and message already.
void AddDiagnostic(Document& doc, std::string_view code, std::string_view message);

// A manifest's local path value as a clean path inside the scanned tree: the manifest's directory joined with
// the value (backslashes read as "/") and `file_name` (empty adds nothing). nullopt when the value is over 8192
// bytes, holds ":", NUL or a control character, is empty or absolute, or leads outside the tree. The result may
// be "." (the tree's root).
std::optional<std::string> LocalTarget(std::string_view manifest_path, std::string_view value,
                                       std::string_view file_name);

// The workspace glob grammar, matched element by element against a relative slash path: "**" takes any number
// of whole elements, every other element one path element by "*", "?" and "[...]" classes (negated by a
// leading "^"), whole UTF-8 characters, no escapes. Linear work: at most (pattern elements) x (path elements)
// element matches, each without backtracking. Errors are the three values below.
base::Result<bool> MatchPattern(std::string_view pattern, std::string_view path);
// The error MatchPattern gives for `pattern` and `path`, without matching: for a reader that only needs to know
// whether a pattern is supported (against an empty path), or that matches by rules of its own.
base::Error PatternError(std::string_view pattern, std::string_view path);
extern const base::Error kErrUnsupportedPattern;  // "unsupported workspace pattern"
extern const base::Error kErrPatternDepth;        // "workspace pattern depth limit"
extern const base::Error kErrInvalidPattern;      // "invalid workspace pattern"

// The last element of a slash path: "" -> ".", trailing "/" dropped, "///" -> "/".
std::string_view baseName(std::string_view path);

// The scan's selected file paths as the collector keeps them (at most 200,000, the lexically first), walked in
// byte order by the resolvers.
using Inventory = std::set<std::string, std::less<>>;

// A reader: manifest path and its whole content (at most the manifest byte limit) in; a document or none. It
// never fails: what it cannot use becomes a diagnostic on a document marked not parsed.
using Reader = std::optional<Document> (*)(std::string_view path, std::string_view content);
// A workspace resolver: every document of the scan, in manifest path order, and the inventory in; it changes
// the documents in place through the adders above and never fails.
using Resolver = void (*)(std::vector<Document>& documents, const Inventory& files);

}  // namespace tovrik::declarations
