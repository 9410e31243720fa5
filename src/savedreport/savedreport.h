// The one road by which a saved profile report comes back into the program.
//
// A saved report is the document `analyze --json` writes; the caller may have edited, truncated or forged it.
// `LoadBytes` takes its bytes (the caller reads them under the size limit), builds a bounded value tree, gates each
// section by the report's own `schema_version`, checks that the document has exactly the shape of the profile types
// (no member added, none missing, null only where a member is optional), runs the profile schema check, decodes
// every section into its own report type and checks the states and cross-section identities the producers
// guarantee. Any failure is
// one of three fixed errors, returned bare (callers put their own context in front):
//
//   kErrInvalid      "invalid tovrik profile JSON"            anything malformed, unreadable or inconsistent
//   kErrUnsupported  "unsupported tovrik profile schema"      a schema_version outside the accepted list
//   kErrLimits       "saved report exceeds comparison limits" a bound of the table below passed
//
// Bounds: 33,554,432 input bytes; nesting depth 64 (the top-level value is at depth 0); 1,000,000 values;
// 65,536 bytes for a text or a member name after unescaping; 128 characters for a number and an exponent from
// -1024 to 1024.
//
// A load keeps no shared state: several may run at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "platform/fs.h"
#include "profile/report.h"

namespace tovrik::savedreport {

inline const base::Error kErrInvalid = base::NewSentinel("invalid tovrik profile JSON");
inline const base::Error kErrUnsupported = base::NewSentinel("unsupported tovrik profile schema");
inline const base::Error kErrLimits = base::NewSentinel("saved report exceeds comparison limits");

inline constexpr int64_t kMaxInputBytes = 33554432;
inline constexpr size_t kMaxDepth = 64;
inline constexpr size_t kMaxValues = 1000000;
inline constexpr size_t kMaxTextBytes = 65536;
inline constexpr size_t kMaxNumberChars = 128;
inline constexpr int kMaxExponent = 1024;

// A saved report that passed every check. Never changed once returned.
struct Snapshot {
  profile::Report profile;  // the decoded report
  std::string sha256;       // lower-case hexadecimal SHA-256 of the exact bytes read
  int64_t bytes = 0;        // how many bytes were read
  bool validated = false;   // set only by the loader, after every check passed
};

// The accepted `schema_version` texts, oldest first; a version's position is its rank.
std::span<const std::string_view> AcceptedVersions();

// The report in `bytes`, checked and decoded; more than kMaxInputBytes bytes is kErrLimits. `ctx` is looked at
// between the steps (the text check, the value tree, the shape, the schema, the decoding, the states, the digest),
// each at most some tenths of a second on the largest input: once it is done, its error is returned instead.
base::Result<Snapshot> LoadBytes(std::string bytes, const base::Context& ctx = base::Context());

// LoadBytes, and the snapshot's digest as the report's evidence digest.
struct Evidence {
  Snapshot snapshot;
  std::string digest;
};
base::Result<Evidence> ReadEvidence(std::string bytes);

// ReadEvidence of the whole of `file` (a named file, platform::OpenNamedFile), read under kMaxInputBytes. Fails with
// platform::ReadNamedFile's errors (a larger file wraps platform::ErrFileTooLarge; a read error keeps its cause) or
// the loader's.
base::Result<Evidence> ReadFileEvidence(platform::File& file);

}  // namespace tovrik::savedreport
