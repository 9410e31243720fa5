// The planner capability registry: the one list of the analyses the follow-up planner may propose, each with
// the question it answers, the command prefix that runs it, what it needs first and from the caller, what it
// reports, the profile schema_version from which a saved report can carry its section, its provider's version,
// its cost and the languages it supports.
//
//   capabilities::Descriptor d = capabilities::Tovrik(capabilities::kProviderVersion);
//   if (base::Error err = capabilities::Validate(d)) ...   // one of the three fixed errors below
//   json::Writer w; w.Write(d);                             // keys in declared order, empty lists as []
//
// Tovrik never fails and builds a fresh descriptor on every call: a caller may change what it got without
// affecting later calls. Validate answers with exactly one of kErrIdentity, kErrModuleCount and kErrModule and
// names neither the module nor the field; callers that need their own wording replace it. Both functions keep no
// state and may be called from any number of threads; the two patterns they use are compiled on first use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::capabilities {

// The provider version every caller passes.
inline constexpr std::string_view kProviderVersion = "1.5.0";

inline constexpr std::string_view kSchemaVersion = "1.0.0";
inline constexpr std::string_view kKind = "tovrik-planner-capabilities";
inline constexpr std::string_view kProvider = "tovrik";
inline constexpr std::string_view kScope = "planner-supported-modules";

inline const base::Error kErrIdentity = base::NewSentinel("invalid capability descriptor identity");
inline const base::Error kErrModuleCount = base::NewSentinel("invalid capability module count");
inline const base::Error kErrModule = base::NewSentinel("invalid capability module");

struct Command {
  // Always "tovrik", "analyze", the module id, "--json".
  std::vector<std::string> argv_prefix;
};

struct Cost {
  // "metadata", "bounded-content", "full-content" or "metadata-and-bounded-content".
  std::string inspection;
  bool external_process = false;
};

struct Module {
  std::string id;        // also the `analyze` subcommand that runs the module
  std::string question;  // unique across modules
  Command command;
  std::vector<std::string> prerequisites;    // ids of modules whose evidence this one needs first
  std::vector<std::string> required_inputs;  // "source", "project", "structural-worker"
  std::vector<std::string> expected_evidence;
  std::string aggregate_schema_since;  // the profile schema_version from which the section exists
  std::string provider_version;
  Cost cost;
  std::vector<std::string> supported_languages;  // empty: language-independent
};

struct Descriptor {
  std::string schema_version;
  std::string kind;
  std::string provider;
  std::string provider_version;
  std::string scope;
  std::vector<Module> modules;  // sorted by id, byte order
};

void WriteJson(json::Writer& w, const Command& c);
void WriteJson(json::Writer& w, const Cost& c);
void WriteJson(json::Writer& w, const Module& m);
void WriteJson(json::Writer& w, const Descriptor& d);

// The descriptor of the ten built-in modules for `provider_version`.
Descriptor Tovrik(std::string_view provider_version);

// Nil when the descriptor is well formed; else kErrIdentity, kErrModuleCount or kErrModule, the first failing
// check deciding. It does not check that prerequisites name modules of the descriptor, the form of a module's
// provider_version, or the external-process flag.
base::Error Validate(const Descriptor& d);
// The same check through a pointer; a null descriptor has no identity.
base::Error Validate(const Descriptor* d);

// The module with this id, or nullptr.
const Module* FindModule(const Descriptor& d, std::string_view id);

}  // namespace tovrik::capabilities
