// The SARIF reader of the join: per run of a SARIF 2.1.0 log, a tool-run node with its run facts, the files the
// run lists, its ledger entry and analyzed_by edges from the owners of those files. Results are not read here.
#include <string>
#include <vector>

#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "providerjoin/internal.h"
#include "providerjoin/lenient.h"
#include "providerjoin/uri.h"

namespace tovrik::providerjoin::internal {

namespace {

// Both texts stay as the log spells them; bindingSARIF trims and folds case only when it compares,
// so a blank revisionId survives to be judged there.
struct Provenance {
  std::string revisionId;
  std::string repositoryUri;
};

struct Run {
  std::string name;
  std::string version;
  std::vector<std::string> artifacts;  // the first `limit` URIs
  // Counts each entry read, kept or not. ingestSARIF tells a cut from this number, so it must not
  // be derived from the size of the list above.
  int64_t artifactCount = 0;
  struct Invocation {
    // Empty when the log gives no verdict. Just an explicit false marks the run as failed, so a
    // missing value must stay distinct from false.
    std::optional<bool> success;
    int64_t notifications = 0;
  };
  std::vector<Invocation> invocations;  // the first `limit`
  int64_t invocationCount = 0;
  // Not bound by `limit`, unlike the lists above: the conflict check in bindingSARIF has to see
  // each entry.
  std::vector<Provenance> provenance;
};

struct Document {
  std::string version;
  std::vector<Run> runs;  // the first `limit`
  int64_t runCount = 0;
};

// Fills `run` from one element of "runs". The index handed to a callback is the position of the
// member in its name table, so the tables and the case numbers below must be changed together.
base::Error decodeRun(const base::Context& ctx, Lenient& in, Run& run, int64_t limit) {
  static constexpr std::string_view kRun[] = {"tool", "artifacts", "invocations", "versionControlProvenance"};
  static constexpr std::string_view kTool[] = {"driver"};
  static constexpr std::string_view kDriver[] = {"name", "version"};
  static constexpr std::string_view kArtifact[] = {"location"};
  static constexpr std::string_view kLocation[] = {"uri"};
  static constexpr std::string_view kInvocation[] = {"executionSuccessful", "toolExecutionNotifications"};
  static constexpr std::string_view kProvenance[] = {"revisionId", "repositoryUri"};
  return in.Object(kRun, [&](size_t f) -> base::Error {
    switch (f) {
      case 0:
        return in.Object(kTool, [&](size_t) {
          return in.Object(kDriver, [&](size_t d) { return in.Text(d == 0 ? run.name : run.version); });
        });
      case 1:
        // List and count are reset together, so that a repeated member would replace the earlier
        // one instead of adding to it; the lists below do the same.
        run.artifacts.clear();
        run.artifactCount = 0;
        return in.Array([&]() -> base::Error {
          if (ctx.Done()) return ctx.Err();
          std::string uri;
          TOVRIK_RETURN_IF_ERROR(
              in.Object(kArtifact, [&](size_t) { return in.Object(kLocation, [&](size_t) { return in.Text(uri); }); }));
          // The old count is compared: with a limit of 3, the entries numbered 0, 1 and 2 are kept
          // and a fourth only raises the count to 4.
          if (run.artifactCount++ < limit) run.artifacts.push_back(std::move(uri));
          return base::Error();
        });
      case 2:
        run.invocations.clear();
        run.invocationCount = 0;
        return in.Array([&]() -> base::Error {
          Run::Invocation inv;
          TOVRIK_RETURN_IF_ERROR(in.Object(kInvocation, [&](size_t k) -> base::Error {
            if (k == 0) return in.Bool(inv.success);
            inv.notifications = 0;
            // Elements are counted whatever their type and then passed over, so [1,{},"x"] gives
            // 3.
            return in.Array([&] {
              ++inv.notifications;
              return in.Skip();
            });
          }));
          if (run.invocationCount++ < limit) run.invocations.push_back(inv);
          return base::Error();
        });
      default:
        run.provenance.clear();
        return in.Array([&]() -> base::Error {
          Provenance p;
          TOVRIK_RETURN_IF_ERROR(
              in.Object(kProvenance, [&](size_t k) { return in.Text(k == 0 ? p.revisionId : p.repositoryUri); }));
          run.provenance.push_back(std::move(p));
          return base::Error();
        });
    }
  });
}

// Reads the whole log into a Document without judging its version, which is the caller's check.
// Finish has to accept the end of the input before the document is handed out.
base::Result<Document> decodeSARIF(const base::Context& ctx, std::string_view bytes, int64_t limit) {
  static constexpr std::string_view kDoc[] = {"version", "runs"};
  Lenient in(bytes);
  Document doc;
  TOVRIK_RETURN_IF_ERROR(in.Object(kDoc, [&](size_t f) -> base::Error {
    if (f == 0) return in.Text(doc.version);
    doc.runs.clear();
    doc.runCount = 0;
    return in.Array([&]() -> base::Error {
      Run run;
      TOVRIK_RETURN_IF_ERROR(decodeRun(ctx, in, run, limit));
      // A run past the limit has been decoded by now and is dropped here; runCount alone remembers
      // it, and runsDropped is worked out from that.
      if (doc.runCount++ < limit) doc.runs.push_back(std::move(run));
      return base::Error();
    });
  }));
  TOVRIK_RETURN_IF_ERROR(in.Finish());
  return doc;
}

std::string repositoryKey(std::string_view uri) {
  std::string key = base::ToLowerASCII(base::unicode::TrimSpace(uri));
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

// Decides whether a run belongs to the map's commit. Without a usable revision, or without a
// commit in the map, the general binding() rules; otherwise one entry must name the commit and no
// entry of the same repository may name another.
BindingResult bindingSARIF(const JoinInput& in, const std::vector<Provenance>& provenance) {
  const Provenance* first = nullptr;
  for (const Provenance& p : provenance) {
    if (!base::unicode::TrimSpace(p.revisionId).empty()) {
      first = &p;
      break;
    }
  }
  if (!first) return binding(in, {});
  // With no commit to compare against, the first revision that is not blank is passed on as the
  // report's identity and binding() decides.
  if (in.commit.empty()) {
    ReportIdentity id;
    id.commit = std::string(base::unicode::TrimSpace(first->revisionId));
    return binding(in, id);
  }
  const auto sameCommit = [&](const Provenance& p) {
    return base::EqualFoldASCII(base::unicode::TrimSpace(p.revisionId), in.commit);
  };
  const Provenance* found = nullptr;
  for (const Provenance& p : provenance) {
    if (sameCommit(p)) {
      found = &p;
      break;
    }
  }
  if (!found) return {Binding::kMismatch, "report_commit_mismatch"};
  const std::string key = repositoryKey(found->repositoryUri);
  for (const Provenance& p : provenance) {
    if (repositoryKey(p.repositoryUri) == key && !sameCommit(p)) {
      return {Binding::kUnknown, "vcp_same_repository_revision_conflict"};
    }
  }
  return {Binding::kVerified, ""};
}

}  // namespace

// Turns each kept run into one tool node, its edges and one ledger entry. A decoding error or a
// version other than 2.1.0 fails the whole report before any record is made.
base::Result<JoinResult> ingestSARIF(const base::Context& ctx, std::string bytes, int64_t limit,
                                     const std::string& label, const JoinInput& in, const OwnerIndex& owners) {
  TOVRIK_ASSIGN_OR_RETURN(Document doc, decodeSARIF(ctx, bytes, limit));
  if (doc.version != "2.1.0") return base::NewError("unsupported SARIF version " + base::Quote(doc.version));
  JoinResult out;
  // Runs past the record limit are not read; every kept run of the log says so, so that the cut is never silent.
  const bool runsDropped = doc.runCount > static_cast<int64_t>(doc.runs.size());
  for (size_t j = 0; j < doc.runs.size(); ++j) {
    if (ctx.Done()) return ctx.Err();
    Run& run = doc.runs[j];
    int64_t refused = 0;
    const std::string tool = valueOr(run.name, "sarif", refused);
    const std::string version = valueOr(run.version, "unknown", refused);
    // The position in the log tells apart two runs of the same tool and version.
    const std::string runLabel = label + ":run:" + std::to_string(j);

    bool cut = runsDropped;
    size_t keptArtifacts = run.artifacts.size(), keptInvocations = run.invocations.size();
    // Artifacts and invocations share one limit, and artifacts are served first. With a limit of
    // 3, two artifacts and two invocations make 4, so both artifacts and one invocation stay.
    if (run.artifactCount + run.invocationCount > limit) {
      cut = true;
      keptArtifacts = static_cast<size_t>(std::min<int64_t>(run.artifactCount, limit));
      keptInvocations =
          static_cast<size_t>(std::min<int64_t>(run.invocationCount, limit - static_cast<int64_t>(keptArtifacts)));
    }
    const BindingResult bound = bindingSARIF(in, run.provenance);

    std::vector<std::string> covered;
    for (size_t a = 0; a < keptArtifacts; ++a) {
      if (ctx.Done()) return ctx.Err();
      // Decoding comes before the control check, because "svc%0Aevil.go" shows its line break only
      // afterwards. A malformed escape is skipped without counting as refused.
      std::optional<std::string> decoded = base::PercentDecode(run.artifacts[a]);
      if (!decoded) continue;
      if (hasControl(*decoded)) {
        ++refused;
        continue;
      }
      if (std::optional<std::string> p = cleanReportPath(*decoded)) covered.push_back(std::move(*p));
    }
    compact(covered);

    bool failed = false;
    int64_t notifications = 0;
    for (size_t k = 0; k < keptInvocations; ++k) {
      if (run.invocations[k].success.has_value() && !*run.invocations[k].success) failed = true;
      notifications += run.invocations[k].notifications;
    }
    // A failed invocation outranks covered files, but only kept invocations are looked at, so one
    // lost to the cut cannot set this state.
    const std::string state = failed ? "tool_error" : !covered.empty() ? "covered_files_reported" : "unknown";
    // The cut comes first, then the binding's reason, and the failure is named only when neither
    // of them has anything to say.
    std::string reason = cut ? kRecordLimitReason : bound.reason;
    if (reason.empty() && failed) reason = "tool_execution_failed";
    // A cut run's node keeps its binding's reason beside the cut: neither hides the other.
    const std::string& nodeReason = bound.reason.empty() ? reason : bound.reason;

    mapdoc::Fact fact;
    fact.kind = "run_metadata";
    fact.state = state;
    // This is the number of distinct usable paths, not the number of artifacts the log lists.
    fact.properties["artifacts"] = std::to_string(covered.size());
    fact.properties["notifications"] = std::to_string(notifications);
    fact.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    fact.evidence.push_back(providerEvidence(".", tool, version));
    // Copied before the fact is moved into the node, since each edge below needs it.
    const mapdoc::Evidence evidence = fact.evidence.front();

    mapdoc::Node node = toolNode(tool, version, runLabel, bound.binding, nodeReason, {std::move(fact)});
    // Applies when a cut run also has a binding reason: the node was made with the latter, and the
    // cut is added here. If both texts are equal there is nothing to add.
    if (node.coverage.status != mapdoc::CoverageStatus::kComplete && reason != nodeReason)
      node.coverage.reasons.push_back(reason);
    noteRefused(node, refused);
    const std::string toolID = node.id;
    out.nodes.push_back(std::move(node));
    for (const std::string& owner : owners.ownersForPaths(covered)) {
      mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kAnalyzedBy, owner, toolID, "");
      e.coverage = {mapdoc::CoverageStatus::kComplete, {}};
      e.evidence.push_back(evidence);
      out.edges.push_back(std::move(e));
    }
    // `covered` is given away here, so the fact, the state and the owner look-up above must have
    // used it already.
    CoverageEntry entry{tool,  "sarif", ".",     bound.binding, true, std::move(covered),
                        state, reason,  refused, bound.reason};
    out.entries.push_back(std::move(entry));
  }
  return out;
}

}  // namespace tovrik::providerjoin::internal
