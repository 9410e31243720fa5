/*
 * Feeds small SARIF logs through the fixture's join and checks the ledger entries, tool-run nodes,
 * edges and questions that come out. Two helpers assemble the JSON text, so that a test spells out
 * just the run members it is about. The tests cover how a run is bound to the map's commit, which
 * artifact URIs count as covered files, and what the record limit cuts. The last two run real
 * analyzers and join what they print. A test that needs another map replaces the fixture's `map`
 * before it calls join, because join takes only the reports and their options.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "providerjoin/internal.h"
#include "providerjoin/join_fixture.h"
#include "testsupport/test_tools.h"

namespace tovrik::providerjoin {
namespace {

using testing::component;
using ::testing::ElementsAre;
using testing::gitMap;
using testing::JoinFixture;
using testing::kCommit;
using ::testing::UnorderedElementsAre;

// Builds the JSON array of versionControlProvenance from (revision, repository) pairs. The texts
// are pasted in without escaping, so they must not hold quotes or backslashes.
std::string provenance(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "[";
  for (const auto& [revision, repository] : entries) {
    // The opening bracket already makes the size 1, so a comma is due only once an entry has been
    // written.
    if (out.size() > 1) out += ",";
    out += R"({"revisionId":")" + revision + R"(","repositoryUri":")" + repository + R"("})";
  }
  return out + "]";
}

// Wraps runs, already joined by commas, in a log of the accepted version.
std::string log(const std::string& runs) { return R"({"version":"2.1.0","runs":[)" + runs + "]}"; }

class SarifReader : public JoinFixture {
 protected:
  // For logs of a single run. The reference points into `r`, so the join result has to outlive it.
  const CoverageEntry& only(const JoinResult& r) {
    EXPECT_EQ(r.entries.size(), 1u);
    return r.entries.front();
  }
};

// Walks through the outcomes of bindingSARIF. The two conflict cases name the map's commit first
// and then the same repository again, once at another revision and once at a blank one, which
// shows that a matching entry alone is not enough.
TEST_F(SarifReader, BindsEachRunByItsProvenance) {
  // Capitals and outer blanks must not matter, as the revision is trimmed and compared without
  // regard to case.
  const std::string upper = " 0123456789ABCDEF0123456789ABCDEF01234567 ";
  struct Case {
    const char* name;
    std::string provenance;
    std::string binding, reason;
  } cases[] = {
      {"same commit in capitals with blanks", provenance({{upper, "https://x/r"}}), "verified", ""},
      {"another commit", provenance({{"ffffffffffffffffffffffffffffffffffffffff", "https://x/r"}}), "mismatch",
       "report_commit_mismatch"},
      {"same repository at two revisions",
       provenance({{kCommit, "https://x/R/"}, {"ffffffffffffffffffffffffffffffffffffffff", " https://x/r//"}}),
       "unknown", "vcp_same_repository_revision_conflict"},
      {"same repository with a blank revision", provenance({{kCommit, "https://x/r"}, {" ", "https://X/r"}}), "unknown",
       "vcp_same_repository_revision_conflict"},
      {"other repository at another revision",
       provenance({{kCommit, "https://x/r"}, {"ffffffffffffffffffffffffffffffffffffffff", "https://x/other"}}),
       "verified", ""},
      {"blank revisions only", provenance({{"  ", "https://x/r"}}), "unknown", "report_has_no_snapshot_identity"},
      {"no provenance", "[]", "unknown", "report_has_no_snapshot_identity"},
  };
  // Each case goes through the whole join, so the same verdict is checked in the ledger entry and
  // on the tool node.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = join({{"sarif", log(R"({"tool":{"driver":{"name":"lint","version":"1.2"}},"versionControlProvenance":)" +
                                 c.provenance + "}")}});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(Spell(only(*r).binding), c.binding);
    EXPECT_EQ(only(*r).reason, c.reason);
    const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->properties.at("binding"), c.binding);
    // The property is left out when there is no reason, instead of being present and empty.
    EXPECT_EQ(tool->properties.count("binding_reason"), c.reason.empty() ? 0u : 1u);
    EXPECT_EQ(tool->coverage.status,
              c.binding == "verified" ? mapdoc::CoverageStatus::kComplete : mapdoc::CoverageStatus::kUnknown);
  }
}

// A map known only by a digest has no commit, so even a report that names kCommit cannot be
// verified against it. Here bindingSARIF hands the revision on to binding().
TEST_F(SarifReader, DirectorySnapshotNeedsTheCallersAssertion) {
  map = mapdoc::New();
  map.source.digest = mapdoc::Digest{"sha256", "selected-tree", "", "abcd"};
  map.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kComplete, {}}});
  const std::string report = log(R"({"versionControlProvenance":)" + provenance({{kCommit, "r"}}) + "}");
  auto plain = join({{"sarif", report}});
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  EXPECT_EQ(only(*plain).reason, "selected_snapshot_has_no_commit");
  // The report and the map are the same as before; the final argument, the caller's assertion, is
  // what changes the outcome.
  auto asserted = join({{"sarif", report}}, 0, true);
  ASSERT_TRUE(asserted.ok()) << asserted.error().message();
  EXPECT_EQ(Spell(only(*asserted).binding), "caller_asserted");
  EXPECT_EQ(only(*asserted).reason, "caller_asserted_report_binding");
}

// Of ten listed artifacts three paths remain. The two spellings of svc/main.go fall together,
// "svc%2Fdoc%20s.go" is decoded, and the web address, the absolute path, the path above the root,
// the bad escape and the empty location are dropped.
TEST_F(SarifReader, CoveredFilesOwnersAndRunFacts) {
  map = gitMap({component(".", "go.mod"), component("svc", "go.mod"), component("svc-extra", "go.mod")});
  const std::string artifacts = R"([
      {"location":{"uri":"svc/main.go"}}, {"location":{"uri":"svc/./main.go"}}, {"location":{"uri":"svc%2Fdoc%20s.go"}},
      {"location":{"uri":"top.go"}}, {"location":{"uri":"https://example.com/x.go"}},
      {"location":{"uri":"/abs/x.go"}}, {"location":{"uri":"../up.go"}}, {"location":{"uri":"bad%zz.go"}},
      {"location":{"uri":"svc%0Aevil.go"}}, {"location":{}}])";
  // Notifications are counted as 3 + 1 = 4 whatever their type. Neither a null nor a missing
  // executionSuccessful is a failure.
  const std::string invocations =
      R"([{"executionSuccessful":null,"toolExecutionNotifications":[1,{},"x"]},
          {"toolExecutionNotifications":[null]}])";
  auto r = join({{"sarif", log(R"({"tool":{"driver":{"name":"lint"}},"artifacts":)" + artifacts + R"(,"invocations":)" +
                               invocations + "}")}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  const CoverageEntry& e = only(*r);
  EXPECT_THAT(e.covered_files, ElementsAre("svc/doc s.go", "svc/main.go", "top.go"));
  EXPECT_EQ(e.state, "covered_files_reported");
  EXPECT_EQ(e.tool, "lint");
  // Only the URI with the encoded line break counts as refused; the other unusable ones are passed
  // over without a count.
  EXPECT_EQ(e.refused_values, 1);
  const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
  ASSERT_NE(tool, nullptr);
  // The driver gives no version. An absent value falls back to this word and adds nothing to the
  // refused count.
  EXPECT_EQ(tool->properties.at("version"), "unknown");
  EXPECT_EQ(tool->properties.at("refused_values"), "1");
  ASSERT_EQ(tool->facts.size(), 1u);
  EXPECT_EQ(tool->facts[0].kind, "run_metadata");
  EXPECT_EQ(tool->facts[0].properties, (mapdoc::Properties{{"artifacts", "3"}, {"notifications", "4"}}));
  // Not verified (no provenance): the complete fact and edges end unknown.
  EXPECT_EQ(tool->facts[0].coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"report_snapshot_not_verified"}}));
  // Each edge starts at an owning component, so the `from` ends are the owners found for the
  // covered files.
  std::vector<std::string> owners;
  for (const mapdoc::Edge* edge : edges(*r, mapdoc::EdgeType::kAnalyzedBy)) owners.push_back(edge->from);
  // The root component owns everything below its root; svc-extra is no directory above svc/main.go.
  EXPECT_THAT(owners, UnorderedElementsAre(map.nodes[0].id, map.nodes[1].id));
}

// With a limit of 3, the fourth run is dropped. Each kept run lists two artifacts and two
// invocations, 4 records, so it keeps both artifacts and only its first invocation.
TEST_F(SarifReader, RecordLimitCutsRunsAndTheirLists) {
  const std::string run = R"({"tool":{"driver":{"name":"t"}},"versionControlProvenance":)" +
                          provenance({{kCommit, "r"}}) +
                          R"(,"artifacts":[{"location":{"uri":"a.c"}},{"location":{"uri":"b.c"}}],
                              "invocations":[{"toolExecutionNotifications":[1]},
                                             {"executionSuccessful":false,"toolExecutionNotifications":[1,2]}]})";
  auto r = join({{"sarif", log(run + "," + run + "," + run + "," + run)}}, 3);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->entries.size(), 3u);
  for (const CoverageEntry& e : r->entries) {
    EXPECT_EQ(e.reason, "attachment_record_limit_reached");
    EXPECT_EQ(e.state, "covered_files_reported");  // the failing invocation was cut
    EXPECT_THAT(e.covered_files, ElementsAre("a.c", "b.c"));
  }
  const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
  // The second invocation would have added 2; only the first one's single notification is counted.
  EXPECT_EQ(tool->facts[0].properties.at("notifications"), "1");
}

// A run cut at the record limit, or a log whose later runs were dropped there, names the cut on every kept run's
// entry; the binding's own reason stays on the tool run and in the analyzer question beside it.
TEST_F(SarifReader, ACutKeepsTheBindingReasonAndDroppedRunsAreNamed) {
  const std::string other = "ffffffffffffffffffffffffffffffffffffffff";
  // Makes a run at the given revision that lists the artifacts f0.c, f1.c and so on, as many as
  // asked for.
  const auto run = [](const std::string& revision, int artifacts) {
    std::string list;
    for (int i = 0; i < artifacts; ++i) {
      list += std::string(i ? "," : "") + R"({"location":{"uri":"f)" + std::to_string(i) + R"(.c"}})";
    }
    return R"({"tool":{"driver":{"name":"lint"}},"versionControlProvenance":)" + provenance({{revision, "r"}}) +
           R"(,"artifacts":[)" + list + "]}";
  };
  // Under the limit of 2 used below, the first case goes over inside one run, with 3 artifacts.
  // The other two go over by the number of runs: three are given, two are kept, and neither kept
  // run is itself too long.
  struct Case {
    const char* name;
    std::string log;
    size_t runs;
    std::string binding, bindingReason;
  } cases[] = {
      {"mismatched run cut by its artifacts", log(run(other, 3)), 1, "mismatch", "report_commit_mismatch"},
      {"mismatched runs dropped past the limit", log(run(other, 1) + "," + run(other, 1) + "," + run(other, 1)), 2,
       "mismatch", "report_commit_mismatch"},
      {"verified runs dropped past the limit", log(run(kCommit, 1) + "," + run(kCommit, 1) + "," + run(kCommit, 1)), 2,
       "verified", ""},
  };
  // The entry names the cut in each case, while its binding must stay what it would have been
  // without one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = join({{"sarif", c.log}}, 2);
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(r->entries.size(), c.runs);
    for (const CoverageEntry& e : r->entries) {
      EXPECT_EQ(Spell(e.binding), c.binding);
      EXPECT_EQ(e.reason, "attachment_record_limit_reached");
    }
    for (size_t i = 0; i < c.runs; ++i) {
      const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun, i);
      ASSERT_NE(tool, nullptr);
      // A verified binding has no reason of its own, so the cut takes that place on the node, and
      // the node's coverage stays complete.
      if (c.binding == "verified") {
        EXPECT_EQ(tool->coverage.status, mapdoc::CoverageStatus::kComplete);
        EXPECT_EQ(tool->properties.at("binding_reason"), "attachment_record_limit_reached");
        continue;
      }
      EXPECT_EQ(tool->properties.at("binding_reason"), c.bindingReason);
      // Two reasons exist here, and the node must carry both.
      EXPECT_THAT(tool->coverage.reasons, UnorderedElementsAre(c.bindingReason, "attachment_record_limit_reached"));
    }
    // The coverage is compared as a whole, so the expected reasons are sorted after the binding's
    // reason, if there is one, has been added.
    std::vector<std::string> expected = {"attachment_record_limit_reached",
                                         "provider_artifacts_do_not_prove_complete_coverage"};
    if (!c.bindingReason.empty()) expected.push_back(c.bindingReason);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r->questions[1].coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, expected}));
  }
}

// A failed invocation sets the state and the reason but leaves a verified run's node complete. The
// second half adds a run without provenance to the same log.
TEST_F(SarifReader, FailedInvocationAndUnverifiedNeighbours) {
  const std::string failed =
      R"({"tool":{"driver":{"name":"a"}},"versionControlProvenance":)" + provenance({{kCommit, "r"}}) +
      R"(,"artifacts":[{"location":{"uri":"a.c"}}],"invocations":[{"executionSuccessful":false}]})";
  auto verified = join({{"sarif", log(failed)}});
  ASSERT_TRUE(verified.ok()) << verified.error().message();
  EXPECT_EQ(only(*verified).state, "tool_error");
  EXPECT_EQ(only(*verified).reason, "tool_execution_failed");
  EXPECT_EQ(node(*verified, mapdoc::NodeKind::kToolRun)->coverage.status, mapdoc::CoverageStatus::kComplete);

  // One unverified run in the same log turns the other's complete statements unknown.
  auto mixed = join({{"sarif", log(failed + R"(,{"tool":{"driver":{"name":"b"}}})")}});
  ASSERT_TRUE(mixed.ok()) << mixed.error().message();
  // Both nodes are checked, that of the verified run included, since the downgrade reaches across
  // the log.
  for (const mapdoc::Node& n : mixed->nodes) {
    EXPECT_EQ(n.coverage.status, mapdoc::CoverageStatus::kUnknown);
    EXPECT_EQ(n.facts[0].coverage,
              (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"report_snapshot_not_verified"}}));
  }
  // The downgrade takes no run away: each still has its own entry.
  EXPECT_EQ(mixed->entries.size(), 2u);
}

// A tool name or version that looks like a file path is refused. The defaults "sarif" and
// "unknown" take their place, and both refusals are counted.
TEST_F(SarifReader, ValuesTheMapCannotHoldAreDropped) {
  auto r = join({{"sarif", log(R"({"tool":{"driver":{"name":"/usr/bin/lint","version":"C:\\tools"}}})")}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(only(*r).tool, "sarif");
  EXPECT_EQ(only(*r).refused_values, 2);
  EXPECT_EQ(node(*r, mapdoc::NodeKind::kToolRun)->properties.at("version"), "unknown");
}

// A log of the right version without runs is valid and yields nothing. One without a version reads
// as an empty version and is refused, even though it has no runs either.
TEST_F(SarifReader, NoRunsNothingAndWrongVersionFails) {
  auto none = join({{"sarif", R"({"version":"2.1.0","runs":[]})"}});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->nodes.empty());
  EXPECT_TRUE(none->entries.empty());
  auto missing = join({{"sarif", R"({"runs":[]})"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "attach sarif: unsupported SARIF version \"\"");
}

// A real log: flawfinder over a small C tree, as written by the tool itself.
TEST_F(SarifReader, FlawfinderLog) {
  TOVRIK_REQUIRE_TOOL("flawfinder", "flawfinder --version");
  dir.Write("src/src/a.c", "#include <string.h>\nvoid f(char *d, const char *s) { strcpy(d, s); }\n");
  dir.Write("src/b.c", "#include <stdio.h>\nvoid g(char *b) { gets(b); }\n");
  // The tool runs inside the scanned directory, and its error output is thrown away so that only
  // the JSON reaches the reader.
  testsupport::CommandResult ff =
      testsupport::RunCommand("cd " + testsupport::ShellQuote(dir / "src") + " && flawfinder --sarif . 2>/dev/null");
  ASSERT_EQ(ff.status, 0);
  map = gitMap({component("src", "Makefile")});
  auto r = join({{"sarif", ff.out}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  const CoverageEntry& e = only(*r);
  EXPECT_EQ(e.tool, "Flawfinder");
  EXPECT_EQ(Spell(e.binding), "unknown");
  EXPECT_EQ(e.state, "unknown");  // flawfinder lists no run artifacts
  // Compared with what the installed tool says of itself, so the test does not depend on one
  // release.
  EXPECT_EQ(node(*r, mapdoc::NodeKind::kToolRun)->properties.at("version"),
            testsupport::FirstLine("flawfinder --version"));
}

// A real log with absolute file: URIs: eslint's SARIF formatter. Its artifacts are absolute, so none counts as a
// covered file; the tool and its version come through.
TEST_F(SarifReader, EslintLog) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  testsupport::TempDir lintDir("eslint");
  lintDir.Write("src/a.js", "var x = 1;\nfunction f() { return y; }\n");
  lintDir.Write("eslintrc.json", testing::kEslintRules);
  testsupport::CommandResult lint = testing::eslintSarif(lintDir, "src");
  // ESLint exits with 1 when it ran and reported errors, so 1 is the good outcome here and 0 would
  // mean that nothing was found.
  ASSERT_EQ(lint.status, 1) << lint.out;
  map = gitMap({component("src", "src/package.json")});
  auto r = join({{"sarif", lint.out}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  const CoverageEntry& e = only(*r);
  EXPECT_EQ(e.tool, "ESLint");
  EXPECT_EQ(Spell(e.binding), "unknown");
  const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
  ASSERT_NE(tool, nullptr);
  // A fixed version, unlike in the flawfinder test: another ESLint release needs this line
  // changed.
  EXPECT_EQ(tool->properties.at("version"), "8.57.1");
  ASSERT_EQ(tool->facts.size(), 1u);
  // The run still gets its fact although no path counts; the number is written as zero and not
  // left out.
  EXPECT_EQ(tool->facts[0].properties.at("artifacts"), "0");
}

}  // namespace
}  // namespace tovrik::providerjoin
