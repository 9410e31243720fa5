// The pieces the report readers share with the join driver. Not part of the component's interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/owner_index.h"
#include "providerjoin/providerjoin.h"

namespace tovrik::providerjoin::internal {

// What a report says about the snapshot it was made of; every part may be empty.
struct ReportIdentity {
  std::string tree;
  std::string commit;
  std::string digest_algorithm;
  std::string digest_scope;
  std::string digest_value;
};

struct BindingResult {
  Binding binding;
  std::string reason;  // empty with "verified"
};

BindingResult binding(const JoinInput& in, const ReportIdentity& report);

// The tool-run node of one report or run.
mapdoc::Node toolNode(const std::string& tool, const std::string& version, const std::string& label,
                      const Binding& binding, const std::string& reason, std::vector<mapdoc::Fact> facts);

// Evidence "provider_reported" of a file, with the provider's id and version ("unknown" when empty).
mapdoc::Evidence providerEvidence(const std::string& path, const std::string& tool, const std::string& version);

// A tool name or version the map can hold: not empty and not withheld by the map's text rule
// (componentmap::WithheldReason: nothing that reads as an absolute path, no control character, at most
// componentmap::kMapTextBound bytes). Anything else reads as empty (and the reader takes its default), since the
// name and version also name the producer of the report's evidence, which may not be withheld.
bool acceptableValue(std::string_view value);
// The value when acceptable, else the fallback (a value that was given but refused adds 1 to `refused`).
std::string valueOr(const std::string& value, const char* fallback, int64_t& refused);
// Whether a provider-reported text holds a control character (componentmap::HasControlCharacters).
bool hasControl(std::string_view value);
// Makes room in a reader's lists for `nodes` and `edges` records of its own and for the records of the input's
// map, which the map command merges into the joined lists: a large result is then never regrown on its way into
// the map.
void reserveRecords(JoinResult& out, const JoinInput& in, size_t nodes, size_t edges);
// Adds `refused` to the "refused_values" count of a tool-run node (set only once some value was dropped).
void noteRefused(mapdoc::Node& tool, int64_t refused);

// The reason of an entry whose report was cut at the record limit.
inline constexpr const char* kRecordLimitReason = "attachment_record_limit_reached";

// The facts one report may add: as many as its record limit, however its records multiply them. Past it a fact
// is not made; the drops are counted on the report's tool-run node ("dropped_facts").
class FactBudget {
 public:
  explicit FactBudget(int64_t limit) : left_(limit) {}
  // Whether one more fact may be made; false (and counted) once the budget is spent.
  bool take() {
    if (left_ > 0) {
      --left_;
      return true;
    }
    ++dropped_;
    return false;
  }
  int64_t dropped() const { return dropped_; }
  void note(mapdoc::Node& tool) const {
    if (dropped_ > 0) tool.properties["dropped_facts"] = std::to_string(dropped_);
  }

 private:
  int64_t left_;
  int64_t dropped_ = 0;
};

// Every owner question of the joins and of annotation is asked of the map's one owner index.
using OwnerIndex = mapdoc::OwnerIndex;

// The readers: report bytes (the reader's own, so that it can free them once decoded), the record limit (at least
// 1), the label "attachment:N", the input and the owner index of the input's nodes (built once for all of a map's
// attachments). Each looks at `ctx` before every record it joins, and a cancelled context ends it with the
// context's error.
base::Result<JoinResult> ingestSARIF(const base::Context& ctx, std::string bytes, int64_t limit,
                                     const std::string& label, const JoinInput& in, const OwnerIndex& owners);
base::Result<JoinResult> ingestNoir(const base::Context& ctx, std::string bytes, int64_t limit,
                                    const std::string& label, const JoinInput& in, const OwnerIndex& owners);
base::Result<JoinResult> ingestBifrost(const base::Context& ctx, std::string bytes, int64_t limit,
                                       const std::string& label, const JoinInput& in, const OwnerIndex& owners);
base::Result<JoinResult> ingestSyft(const base::Context& ctx, std::string bytes, int64_t limit,
                                    const std::string& label, const JoinInput& in, const OwnerIndex& owners);

// The join driver's own steps, exposed for tests.
// The attachment at `path` read through platform::OpenNamedFile and ReadNamedFile, labelled "report".
base::Result<std::string> readBounded(const base::Context& ctx, platform::Directories& dirs, const std::string& path,
                                      int64_t limit);
void qualifyUnbound(JoinResult& partial);
// Nodes of one id that agree: same kind, name, discriminator, paths (in order) and properties.
bool sameNode(const mapdoc::Node& a, const mapdoc::Node& b);
std::vector<mapdoc::QuestionCoverage> coverageFor(const std::vector<CoverageEntry>& entries);
// Merges the repeats of a node id (refusing ones that disagree) and drops repeated edges; both lists must be
// ordered by id (sortResult), so that repeats are side by side.
base::Error deduplicateResult(JoinResult& result);
void sortResult(JoinResult& result);

// Package keys of the inventory reader.
std::string syftPackageKey(std::string_view type, std::string_view purl, std::string_view name);
std::optional<std::string> declaredPackageKey(const mapdoc::Fact& fact);
std::string pythonPackageName(std::string_view name);
std::optional<std::string> cleanSyftPath(std::string_view path, std::string_view sourceType);

// The route of a noir endpoint.
std::optional<std::string> noirRoute(std::string_view path, std::string_view url);

}  // namespace tovrik::providerjoin::internal
