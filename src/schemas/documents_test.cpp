// The rules of each built-in schema that tie members together, on small documents.
#include <gtest/gtest.h>

#include <string>

#include "base/strings.h"
#include "json/value.h"
#include "schemas/schemas.h"

namespace tovrik::schemas {
namespace {

// One table row. The document has to be well-formed JSON even when `valid` is false, because Check
// treats a decoding failure as a broken test and not as a rejection.
struct Case {
  const char* what;
  std::string document;
  bool valid;
};

// Fetches the validator once and runs the rows through it in order. It returns void because the
// ASSERT macros leave the function with a plain return; that ends only Check, so the calling test
// body carries on after it.
void Check(const std::string& schema, const std::vector<Case>& cases) {
  auto v = BuiltinValidator(schema);
  ASSERT_TRUE(v.ok()) << v.error().message();
  for (const Case& c : cases) {
    auto doc = json::Decode(c.document);
    // Stops at the first document that does not decode, so the rows after it are not run.
    ASSERT_TRUE(doc.ok()) << c.what << ": " << doc.error().message();
    base::Error err = v->Validate(*doc);
    // EXPECT lets the remaining rows run, so one pass reports each mismatch. The row's `what` is
    // in the output because all rows fail on this same line.
    EXPECT_EQ(err.ok(), c.valid) << schema << ": " << c.what << ": " << err.message();
  }
}

// A map with one node; SOURCE, COVERAGE, NODE_KIND and EVIDENCE stand for the parts a case changes.
std::string Map(std::string_view source, std::string_view coverage, std::string_view node_kind = "component",
                std::string_view evidence = R"({"basis": "declared_config", "path": "svc/go.mod",
                                               "source_kind": "file", "rule": {"id": "tovrik/go", "version": "1"}})") {
  // The markers for coverage and evidence already stand inside brackets: pass one bare object, or
  // an empty string for an empty array. The quotes around NODE_KIND are here too, while `source`
  // must bring its own braces.
  std::string doc = R"({"schema_version": "1.0.0", "kind": "map", "status": "partial", "source": SOURCE,
    "coverage": [COVERAGE], "coverage_ledger": [], "analyzer_coverage": [], "analyzer_blind_spots": [],
    "nodes": [{"id": "n:1", "kind": "NODE_KIND", "paths": ["svc"], "coverage": {"status": "complete", "reasons": []},
               "evidence": [EVIDENCE]}],
    "edges": []})";
  // The replacements run one after another over the whole text, so a part inserted early is
  // searched again for the later markers. Parts must therefore not contain an uppercase marker
  // name; the lowercase member names such as "coverage" do not collide.
  doc = base::ReplaceAll(doc, "SOURCE", source);
  doc = base::ReplaceAll(doc, "COVERAGE", coverage);
  doc = base::ReplaceAll(doc, "NODE_KIND", node_kind);
  return base::ReplaceAll(doc, "EVIDENCE", evidence);
}

// A directory source is expected to carry either a digest or a coverage entry admitting that the
// source binding is unknown, and no tree. A git source is expected to have a tree and no digest.
// The later rows hold the source at `git` and vary coverage, node kind or evidence.
TEST(SchemaMap, TiesSourceCoverageAndEvidenceTogether) {
  // The status is what matters here: the same question with status "complete" and no digest is
  // expected to fail, since it claims a binding that the source does not show.
  const std::string unbound = R"({"question": "source_binding", "scope": ".", "status": "unknown",
                                  "reasons": ["digest_not_computed"]})";
  const std::string git = R"({"mode": "git", "revision": "HEAD", "tree": "4b825dc642cb6eb9a060e54bf8d69288fbee4904"})";
  const std::string digest = R"({"algorithm": "git-sha1", "scope": "all_entries", "value": "4b825dc6"})";
  // Used twice with only the node kind changed, so the differing results come from the pairing of
  // directory evidence with that kind and not from the evidence itself.
  const std::string dir_rule = R"({"basis": "rule_inferred", "path": "svc", "source_kind": "directory",
                                   "rule": {"id": "r", "version": "1"}})";
  // Several rows use "t" as the tree. The 64-digit commit row passes with it, so the digest row
  // beside it fails for its digest and not for the short tree. The commit rows cover length and
  // case: 64 uppercase digits pass, 41 digits do not. In the newline row, "\\n" puts a JSON escape
  // into the text, so the document decodes and the value ends in a real newline; a raw one would
  // not be legal JSON. It catches a pattern whose end anchor also matches before a final newline.
  Check("map",
        {
            {"unbound directory map", Map(R"({"mode": "directory"})", unbound), true},
            {"directory map without binding coverage", Map(R"({"mode": "directory"})", ""), false},
            {"directory map with complete binding but no digest",
             Map(R"({"mode": "directory"})",
                 R"({"question": "source_binding", "scope": ".", "status": "complete", "reasons": []})"),
             false},
            {"directory map with a digest", Map(R"({"mode": "directory", "digest": )" + digest + "}", ""), true},
            {"directory map with a tree", Map(R"({"mode": "directory", "tree": "t"})", unbound), false},
            {"git map", Map(git, ""), true},
            {"git map without tree", Map(R"({"mode": "git", "revision": "HEAD"})", ""), false},
            {"git map with a digest",
             Map(R"({"mode": "git", "revision": "HEAD", "tree": "t", "digest": )" + digest + "}", ""), false},
            {"64-digit commit",
             Map(R"({"mode": "git", "revision": "r", "tree": "t", "commit": ")" + std::string(64, 'A') + "\"}", ""),
             true},
            {"41-digit commit",
             Map(R"({"mode": "git", "revision": "r", "tree": "t", "commit": ")" + std::string(41, 'a') + "\"}", ""),
             false},
            {"40 digits and a newline",
             Map(R"({"mode": "git", "revision": "r", "tree": "t", "commit": ")" + std::string(40, 'a') + "\\n\"}", ""),
             false},
            {"partial coverage without a reason",
             Map(git, R"({"question": "q", "scope": ".", "status": "partial", "reasons": []})"), false},
            {"directory evidence on a content node", Map(git, "", "content", dir_rule), true},
            {"directory evidence on a component", Map(git, "", "component", dir_rule), false},
            {"evidence with rule and provider",
             Map(git, "", "component",
                 R"({"basis": "code_syntax", "path": "a.go", "source_kind": "code",
                            "rule": {"id": "r", "version": "1"}, "provider": {"id": "p", "version": "1"}})"),
             false},
            {"provider_reported evidence from a rule",
             Map(git, "", "component",
                 R"({"basis": "provider_reported", "path": "a.go", "source_kind": "code",
                            "rule": {"id": "r", "version": "1"}})"),
             false},
            {"absolute evidence path",
             Map(git, "", "component",
                 R"({"basis": "code_syntax", "path": "/etc/passwd", "source_kind": "code",
                            "rule": {"id": "r", "version": "1"}})"),
             false},
            {"span from line 0",
             Map(git, "", "component",
                 R"({"basis": "code_syntax", "path": "a.go", "source_kind": "code",
                            "span": {"start_line": 0, "end_line": 1}, "rule": {"id": "r", "version": "1"}})"),
             false},
        });
}

// The percentage is checked as text, so its form counts as well as its range: two decimals, no
// padding zero, at most 100.00. NaN is tied to size 0, but size 0 does not force NaN, as the
// "0.00" row shows.
TEST(SchemaLanguages, PercentagesAreTwoDecimalTextsAndNaNMeansNothingMeasured) {
  // `size` is inserted as a bare number and `percentage` between quotes, which is why the row with
  // an unquoted 5.00 has to spell out its document.
  auto row = [](std::string_view size, std::string_view percentage) {
    return R"({"Go": {"size": )" + std::string(size) + R"(, "percentage": ")" + std::string(percentage) + "\"}}";
  };
  // The "9.99" row passes as the only language, so shares are not expected to add up to 100. The
  // newline row again uses a JSON escape, so that decoding succeeds and the schema is what refuses
  // it.
  Check("languages", {
                         {"empty", "{}", true},
                         {"0.00", row("0", "0.00"), true},
                         {"9.99", row("9", "9.99"), true},
                         {"51.92", row("27", "51.92"), true},
                         {"100.00", row("1", "100.00"), true},
                         {"NaN with size 0", row("0", "NaN"), true},
                         {"NaN with size 5", row("5", "NaN"), false},
                         {"100.01", row("1", "100.01"), false},
                         {"leading zero", row("1", "05.00"), false},
                         {"one decimal", row("1", "5.0"), false},
                         {"three decimals", row("1", "5.000"), false},
                         {"final newline", row("1", "5.00\\n"), false},
                         {"number", R"({"Go": {"size": 1, "percentage": 5.00}})", false},
                         {"undeclared member", R"({"Go": {"size": 1, "percentage": "5.00", "lines": 3}})", false},
                     });
}

// The two status members take different sets of words: "indeterminate" is accepted for the
// provider and refused for the ledger. A change entry's `fields` depends on its own status, null
// for "added" and an array for "changed".
TEST(SchemaMapCompare, AcceptsTheStatusesTheComparisonWrites) {
  // Only the two statuses and the single change vary. The counts stay at one added entity even
  // when the change passed in is a changed edge, and that row is expected to pass, so the counts
  // are not compared with the list.
  auto doc = [](std::string_view provider, std::string_view ledger, std::string_view change) {
    std::string d = R"({"schema_version": "1.0.0", "kind": "map_comparison", "status": "changed",
      "source_binding": "unknown", "observer_compatibility": "same", "base": {"mode": "directory"},
      "head": {"mode": "directory"}, "counts": {"added": 1, "removed": 0, "changed": 0, "unchanged": 0,
      "material": 1, "indeterminate_removal": 0}, "changes": [CHANGE], "provider_status": "PROVIDER",
      "provider_changes": [], "coverage_changes": [{"question": "q", "scope": ".",
      "base": {"present": false, "reasons": null}, "head": {"present": true, "status": "complete", "reasons": []}}],
      "coverage_ledger_status": "LEDGER", "coverage_ledger_changes": [], "caveats": ["c"]})";
    d = base::ReplaceAll(d, "PROVIDER", provider);
    d = base::ReplaceAll(d, "LEDGER", ledger);
    return base::ReplaceAll(d, "CHANGE", change);
  };
  // `fields` is an explicit null. The failing row with an empty array shows that the two are not
  // interchangeable.
  const std::string added =
      R"({"entity": "node", "id": "n:1", "status": "added", "fields": null, "material": true, "certainty": "observed"})";
  const std::string changed = R"({"entity": "edge", "id": "e:1", "status": "changed", "fields": ["coverage"],
                                  "material": false, "certainty": "confirmed"})";
  Check("map-compare", {
                           {"same, same", doc("same", "same", added), true},
                           {"changed, changed", doc("changed", "changed", changed), true},
                           {"indeterminate provider status", doc("indeterminate", "same", added), true},
                           {"different provider status", doc("different", "same", added), false},
                           {"unknown ledger status", doc("same", "unknown", added), false},
                           {"indeterminate ledger status", doc("same", "indeterminate", added), false},
                           {"added entity with fields",
                            doc("same", "same",
                                R"({"entity": "node", "id": "n", "status": "added", "fields": [], "material": true,
                                    "certainty": "observed"})"),
                            false},
                           {"changed entity without fields",
                            doc("same", "same",
                                R"({"entity": "node", "id": "n", "status": "changed", "fields": null,
                                    "material": true, "certainty": "observed"})"),
                            false},
                       });
}

// Numeric limits are tested at or one past the edge of the integer type, then the nested maps of a
// forest, which are checked only loosely.
TEST(SchemaStatsAndForest, BoundsAndOpenMaps) {
  // `measurements` is a whole JSON object. The 1.0e3 row passes with wall_time_ns alone, so the
  // other measurements may be left out.
  auto stats = [](std::string_view measurements) {
    return R"({"schema_version": "1.0.0", "kind": "run-stats", "deterministic_costs": {"files_enumerated": 1,
      "files_content_read": 1, "bytes_requested": 9, "limit_hits": {"file_bytes": 0, "tree_size": 0}},
      "measurements": )" +
           std::string(measurements) + "}";
  };
  // The peak rows are 2^64 - 1 and 2^64. As doubles both would round to 2^64, so telling them
  // apart needs exact comparison. The other limits are passed at 2^32 and 2^63. 1.0e3 counts as an
  // integer because its value is whole: ParseDecimal reduces it to digits "1" with exponent 3, and
  // an exponent of zero or more is integral.
  Check("stats",
        {
            {"uint64 peak", stats(R"({"wall_time_ns": 1, "peak_heap_inuse_bytes": 18446744073709551615})"), true},
            {"peak past uint64", stats(R"({"wall_time_ns": 1, "peak_heap_inuse_bytes": 18446744073709551616})"), false},
            {"gc count past uint32", stats(R"({"wall_time_ns": 1, "gc_count": 4294967296})"), false},
            {"wall time past int64", stats(R"({"wall_time_ns": 9223372036854775808})"), false},
            {"wall time written 1.0e3", stats(R"({"wall_time_ns": 1.0e3})"), true},
            {"phases without build", stats(R"({"wall_time_ns": 1, "phases": {"scan_ns": 1}})"), false},
        });
  // Both arguments are complete JSON values, which lets a row put an array where an object is
  // expected. Note the order: residual first, although the root map comes earlier in the text.
  auto forest = [](std::string_view residual, std::string_view root_map) {
    return R"({"schema_version": "1.0.0", "kind": "forest", "status": "complete",
      "source": {"mode": "directory", "path": "."}, "coverage": [],
      "roots": [{"path": "a", "kind": "git_worktree", "head": "refs/heads/main", "identity_status": "resolved",
                 "remotes": [], "map_status": "ok", "map": )" +
           std::string(root_map) + R"(}], "residual": )" + std::string(residual) + "}";
  };
  // The residual must name its kind as "map" but may hold undeclared members such as "anything". A
  // root's map may even be an empty object, yet not an array.
  Check("forest",
        {
            {"open maps", forest(R"({"schema_version": "1.0.0", "kind": "map", "anything": [1]})", "{}"), true},
            {"residual of another kind", forest(R"({"schema_version": "1.0.0", "kind": "forest"})", "{}"), false},
            {"residual without kind", forest(R"({"schema_version": "1.0.0"})", "{}"), false},
            {"root map not an object", forest(R"({"schema_version": "1.0.0", "kind": "map"})", "[]"), false},
        });
}

// Evidence has to be a non-empty list of distinct, non-empty paths, and a finding's kind must be a
// known one. An empty list of findings is still valid.
TEST(SchemaFindings, FindingsAreClosedWithUniqueEvidence) {
  // Wraps one finding in the top-level array. `evidence` is raw JSON including its brackets, so
  // rows can pass an empty list or repeated entries.
  auto finding = [](std::string_view kind, std::string_view evidence) {
    return R"([{"kind": ")" + std::string(kind) + R"(", "name": "go", "root": ".", "evidence": )" +
           std::string(evidence) + R"(, "detector": "manifests"}])";
  };
  Check("findings", {
                        {"empty", "[]", true},
                        {"ecosystem", finding("ecosystem", R"(["go.mod"])"), true},
                        {"layout", finding("layout", R"(["a", "b"])"), true},
                        {"unknown kind", finding("language", R"(["go.mod"])"), false},
                        {"no evidence", finding("ecosystem", "[]"), false},
                        {"repeated evidence", finding("ecosystem", R"(["go.mod", "go.mod"])"), false},
                        {"empty evidence path", finding("ecosystem", R"([""])"), false},
                        {"object at the top", R"({"kind": "ecosystem"})", false},
                    });
}

}  // namespace
}  // namespace tovrik::schemas
