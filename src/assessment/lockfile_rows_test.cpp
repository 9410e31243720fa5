// The lockfile association rows of a structured section: outcomes, check statuses, NuGet presence and causes,
// each set of rows re-checked by the validation that saved sections go through.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "assessment/internal.h"
#include "assessment/text.h"
#include "lockfiles/lockfiles.h"
#include "scanner/scan_test_util.h"

namespace tovrik::assessment {
namespace {

// Each test builds a small input by hand, a list of projects plus lockfile contexts, and runs it
// through internal::lockfileMetrics by way of the fixture's Rows. The returned rows are flattened
// into short strings, so one comparison covers names, counts and order at once. Section then wraps
// the rows in a report for internal::validateLockfileRows, and the later tests alter such a report
// to see it refused, stripped for the legacy version or printed as text. The fixture's project
// list and report are shared by the steps of one test, so a test that loops over inputs has to
// overwrite them on each pass.
declarations::Project P(const std::string& id, const std::string& kind) {
  declarations::Project p;
  p.ID = id;
  // The root is everything before the last slash: "tests/T/T.csproj" gives "tests/T", while
  // "package.json" has no slash and gives ".".
  const size_t slash = id.rfind('/');
  p.Root = slash == std::string::npos ? "." : id.substr(0, slash);
  p.Kind = kind;
  return p;
}

// Checks and NuGet evidence are left unset here, so a test that needs them assigns them
// afterwards. Each boundary pair is (path, reason), and the third member of a boundary stays
// empty.
lockfiles::Context Ctx(std::string id, std::string eco, std::string state,
                       std::vector<std::pair<std::string, std::string>> boundaries = {}) {
  lockfiles::Context c;
  c.ProjectID = std::move(id);
  c.Ecosystem = std::move(eco);
  c.AssociationState = std::move(state);
  for (auto& [path, reason] : boundaries) c.Boundaries.push_back({path, reason, ""});
  return c;
}

// Takes any text, which lets a case pass a status such as "later" that the metric does not
// recognise.
lockfiles::Check Check(std::string status) {
  lockfiles::Check k;
  k.Status = std::move(status);
  return k;
}

// Presence reasons and check reasons are separate lists because they end up in different places:
// the first explain an unknown presence, the second an indeterminate check. Only the presence
// state has to be given.
lockfiles::NuGetEvidence Evidence(std::string presence, std::vector<std::string> presence_reasons = {},
                                  std::vector<std::string> check_reasons = {},
                                  std::vector<lockfiles::NuGetCause> causes = {}) {
  lockfiles::NuGetEvidence e;
  e.PresenceState = std::move(presence);
  e.PresenceReasons = std::move(presence_reasons);
  e.CheckReasons = std::move(check_reasons);
  e.Causes = std::move(causes);
  return e;
}

// An absent list and an empty one both come out as "", so a test that cares about the difference
// must ask has_value() itself.
std::string Reasons(const std::optional<std::vector<ReasonCount>>& list) {
  std::string out;
  // value_or returns a new vector by value, and the range-for keeps that temporary alive until the
  // loop ends.
  for (const ReasonCount& r : list.value_or(std::vector<ReasonCount>{})) {
    out += (out.empty() ? "" : ",") + r.reason + ":" + std::to_string(r.count);
  }
  return out;
}

// Writes reason@path:count in the order of the row, so a comparison also fails when the causes are
// sorted differently.
std::string Causes(const LockfileEcosystem& e) {
  std::string out;
  for (const LockfileCause& c : e.causes) {
    out += (out.empty() ? "" : ",") + c.reason + "@" + c.path + ":" + std::to_string(c.count);
  }
  return out;
}

// Writes state:reason:count. Covered projects add no entry, which is why the covered cases below
// expect an empty string.
std::string Outcomes(const LockfileEcosystem& e) {
  std::string out;
  for (const OutcomeReason& o : e.outcome_reasons) {
    out += (out.empty() ? "" : ",") + o.state + ":" + o.reason + ":" + std::to_string(o.count);
  }
  return out;
}

// GoogleTest constructs a new fixture object for each test, so projects and contexts added by one
// test do not reach the next.
class LockfileRowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scanner::testing::InitLanguages(); }

  std::vector<declarations::Project> counted;
  lockfiles::Report lf;
  // Stays at its default in these tests; the rows built with it print as "(complete)" in the text
  // block test.
  internal::Coverage complete;

  // Takes a pointer so that a test can pass nullptr for a run that has no lockfile report at all,
  // which differs from a report that is present but empty.
  internal::LockfileRows Rows(const lockfiles::Report* report) {
    return internal::lockfileMetrics(counted, report, complete);
  }
  internal::LockfileRows Rows() { return Rows(&lf); }

  // The rows in a structured section, as the validation of a saved one sees them.
  static Report Section(const internal::LockfileRows& rows) {
    Report r;
    r.version = std::string(kVersionStructured);
    r.lockfiles = rows.rows;
    r.lockfiles_overall = rows.overall;
    // The project totals are derived from the rows themselves, so they agree with them by
    // construction. With one cargo project among the rows, the unsupported count becomes 1.
    r.projects.count = rows.overall.projects.count;
    for (const LockfileEcosystem& e : rows.rows) {
      if (e.ecosystem != "npm" && e.ecosystem != "nuget") r.unsupported_ecosystem_projects.count += e.projects.count;
    }
    return r;
  }

  static void ExpectValid(const internal::LockfileRows& rows) {
    const Report r = Section(rows);
    // An Error converts to true when it holds a failure, so a valid section yields false; the
    // message is printed to show which rule was broken.
    base::Error err = internal::validateLockfileRows(r);
    EXPECT_FALSE(err) << err.message();
  }

  // Returns a reference into the rows passed in, so the caller has to keep them in a named
  // variable while using the result.
  static const LockfileEcosystem& Row(const internal::LockfileRows& rows, std::string_view eco) {
    for (const LockfileEcosystem& e : rows.rows) {
      if (e.ecosystem == eco) return e;
    }
    ADD_FAILURE() << "no row " << eco;
    // ADD_FAILURE records the failure without leaving the function, so something must still be
    // returned; the overall row serves, and the test goes on as failed.
    return rows.overall;
  }
};

TEST_F(LockfileRowsTest, WithoutProjects) {
  const internal::LockfileRows rows = Rows(nullptr);
  // No projects means no ecosystem rows, yet the overall row exists with zero counts.
  EXPECT_TRUE(rows.rows.empty());
  const LockfileEcosystem& all = rows.overall;
  EXPECT_EQ(all.ecosystem, "all");
  EXPECT_EQ(all.projects.count, 0);
  EXPECT_TRUE(all.by_role.empty());
  EXPECT_TRUE(all.outcome_reasons.empty());
  ASSERT_TRUE(all.checks.has_value());
  EXPECT_EQ(all.checks->match + all.checks->different + all.checks->indeterminate + all.checks->not_applicable, 0);
  // The reasons list must be present though empty: validation treats an absent list as an error,
  // even where there is nothing to explain.
  ASSERT_TRUE(all.checks->indeterminate_reasons.has_value());
  EXPECT_TRUE(all.checks->indeterminate_reasons->empty());
  EXPECT_FALSE(all.nuget_presence.has_value());
  EXPECT_TRUE(all.causes.empty());
  ExpectValid(rows);
}

// Without a lockfile report, or with a skipped one, every npm and NuGet project is unknown with the fallback
// reason, and every NuGet project's presence is unknown for the same reason.
TEST_F(LockfileRowsTest, FallbackReasons) {
  // The four projects give three rows, because both dotnet projects are counted in the row named
  // "nuget".
  counted = {P("web/package.json", "npm"), P("svc/Svc.csproj", "dotnet"), P("tests/T/T.csproj", "dotnet"),
             P("engine/Cargo.toml", "cargo")};
  // The first pair spells out its type because the element type of the list is deduced from it;
  // the bare braces after it cannot supply one.
  for (const auto& [status, reason] : {std::pair<std::string, std::string>{"", "lockfiles-not-run"},
                                       {"skipped", "lockfiles-skipped"},
                                       {"complete", "no-lockfile-context"}}) {
    lf.Status = status;
    // An empty status stands for having no report. The "complete" pass uses a report without
    // contexts, so each npm and NuGet project falls back to "no-lockfile-context".
    const internal::LockfileRows rows = status.empty() ? Rows(nullptr) : Rows();
    ASSERT_EQ(rows.rows.size(), 3u) << reason;
    const LockfileEcosystem& nuget = Row(rows, "nuget");
    EXPECT_EQ(nuget.unknown.count, 2);
    EXPECT_EQ(nuget.eligible.count, 2);
    EXPECT_EQ(Outcomes(nuget), "unknown:" + reason + ":2");
    ASSERT_TRUE(nuget.nuget_presence.has_value());
    EXPECT_EQ(nuget.nuget_presence->unknown, 2);
    EXPECT_EQ(Reasons(nuget.nuget_presence->unknown_reasons), reason + ":2");
    // Check statuses cover only projects whose lockfile is covered, so unknown projects add
    // nothing to indeterminate.
    EXPECT_EQ(nuget.checks->indeterminate, 0);
    EXPECT_FALSE(Row(rows, "npm").nuget_presence.has_value());
    EXPECT_EQ(Outcomes(Row(rows, "npm")), "unknown:" + reason + ":1");
    const LockfileEcosystem& cargo = Row(rows, "cargo");
    EXPECT_EQ(cargo.unsupported.count, 1);
    // An ecosystem outside the association scope counts as unsupported and is left out of
    // eligible, rather than being unknown like the others.
    EXPECT_EQ(cargo.eligible.count, 0);
    EXPECT_EQ(cargo.eligible.scope, "not in npm/NuGet static association scope");
    EXPECT_EQ(Outcomes(cargo), "unsupported:ecosystem-outside-association-scope:1");
    ASSERT_TRUE(rows.overall.nuget_presence.has_value());
    // Presence comes from NuGet projects alone, so the overall value has to equal that of the
    // nuget row.
    EXPECT_EQ(*rows.overall.nuget_presence, *nuget.nuget_presence);
    // The primary role holds the projects under web, svc and engine: 3 in all, of which 2 are
    // eligible and unknown and 1, the cargo project, is unsupported. The one under tests is the
    // single test project, eligible and unknown.
    EXPECT_EQ(rows.overall.by_role,
              (std::vector<LockfileRole>{{"primary", 3, 2, 0, 0, 0, 1, 2}, {"test", 1, 1, 0, 0, 0, 0, 1}}));
    ExpectValid(rows);
  }
}

// Check statuses of covered projects, and which projects name causes.
TEST_F(LockfileRowsTest, ChecksAndCauses) {
  struct Case {
    std::string name;
    lockfiles::Context context;
    std::string outcomes;
    std::string checks;  // match, different, indeterminate, not_applicable
    std::string check_reasons;
    std::string causes;
  };
  // Works on its own copy of the context and returns it, so a case can add checks and evidence
  // inside the table's initialiser.
  auto with = [](lockfiles::Context c, std::function<void(lockfiles::Context&)> f) {
    f(c);
    return c;
  };
  const std::string id = "app/package.json";
  const std::string cs = "app/App.csproj";
  // In the missing cases the shrinkwrap note is passed over when a reason is chosen:
  // "lockfile-not-present" wins if it is there, otherwise the outcome is "unspecified". Causes
  // then list only boundaries with the chosen reason and a usable path, so app/p1 and app/p2
  // appear, while the empty path, "../up", "." and app/p3 with its different reason do not. A
  // reason that is not written as a code, such as "Not A Code", also becomes "unspecified".
  const Case cases[] = {
      {"covered npm, one different check",
       with(Ctx(id, "npm", "observed", {{"package-lock.json", "npm-workspace-lock-ownership-observed"}}),
            [](lockfiles::Context& c) { c.Checks = {Check("different")}; }),
       "", "0 1 0 0", "", ""},
      {"covered npm, two checks: boundary reasons",
       with(Ctx(id, "npm", "observed", {{"a", "r-two"}, {"b", "r-one"}, {"c", "r-two"}}),
            [](lockfiles::Context& c) {
              // Two checks do not settle the project even when both match, so it counts as
              // indeterminate, explained by its boundary reasons. "r-two" occurs on two boundaries
              // but counts once for the project, giving "r-one:1,r-two:1".
              c.Checks = {Check("match"), Check("match")};
            }),
       "", "0 0 1 0", "r-one:1,r-two:1", ""},
      {"covered npm without checks or boundaries", Ctx(id, "npm", "observed"), "", "0 0 1 0", "unspecified:1", ""},
      {"covered npm, unrecognised status",
       with(Ctx(id, "npm", "observed", {{"a", "odd"}}), [](lockfiles::Context& c) { c.Checks = {Check("later")}; }), "",
       "0 0 1 0", "odd:1", ""},
      {"covered nuget, indeterminate: evidence reasons and causes",
       with(Ctx(cs, "nuget", "observed", {{"app/x.props", "ignored-boundary"}}),
            [](lockfiles::Context& c) {
              // With NuGet evidence the check reasons come from that evidence and the boundary is
              // ignored. The first two causes differ only in their third member, so they merge
              // into one entry with count 1.
              c.Checks = {Check("indeterminate")};
              c.Evidence = Evidence("observed", {}, {"nuget-central-version-unresolved"},
                                    {{"nuget-central-version-unresolved", "Directory.Packages.props", ""},
                                     {"nuget-central-version-unresolved", "Directory.Packages.props", "other"},
                                     {"nuget-import-unmodeled", "app/x.props", ""}});
            }),
       "", "0 0 1 0", "nuget-central-version-unresolved:1",
       "nuget-central-version-unresolved@Directory.Packages.props:1,nuget-import-unmodeled@app/x.props:1"},
      {"covered nuget, matching check: no causes",
       with(Ctx(cs, "nuget", "observed"),
            [](lockfiles::Context& c) {
              // The evidence names a cause, but a project whose check matches has nothing to
              // explain, so the row is expected to list none.
              c.Checks = {Check("match")};
              c.Evidence = Evidence("observed", {}, {}, {{"nuget-import-unmodeled", "app/x.props", ""}});
            }),
       "", "1 0 0 0", "", ""},
      {"missing npm behind a shrinkwrap note",
       Ctx(id, "npm", "missing",
           {{"npm-shrinkwrap.json", "npm-v11-shrinkwrap-selection"},
            {"app/p1", "lockfile-not-present"},
            {"", "lockfile-not-present"},
            {"app/p2", "lockfile-not-present"},
            {"app/p3", "npm-ancestor-lock-not-shared"}}),
       "missing:lockfile-not-present:1", "0 0 0 0", "", "lockfile-not-present@app/p1:1,lockfile-not-present@app/p2:1"},
      {"missing npm with only the shrinkwrap note",
       Ctx(id, "npm", "missing", {{"npm-shrinkwrap.json", "npm-v11-shrinkwrap-selection"}}), "missing:unspecified:1",
       "0 0 0 0", "", ""},
      {"not applicable: no causes", Ctx(id, "npm", "not_applicable", {{"package-lock.json", "npm-ancestor-lock"}}),
       "not_applicable:no-direct-declarations:1", "0 0 0 0", "", ""},
      {"indeterminate npm", Ctx(id, "npm", "indeterminate", {{"package-lock.json", "lockfile-limit"}}),
       "unknown:lockfile-limit:1", "0 0 0 0", "", "lockfile-limit@package-lock.json:1"},
      {"unsupported npm lockfile", Ctx(id, "npm", "unsupported", {{"package-lock.json", "npm-lockfile-v0"}}),
       "unsupported:npm-lockfile-v0:1", "0 0 0 0", "", "npm-lockfile-v0@package-lock.json:1"},
      {"causes outside the selected tree stay out",
       Ctx(id, "npm", "missing", {{"../up", "lockfile-not-present"}, {".", "lockfile-not-present"}}),
       "missing:lockfile-not-present:1", "0 0 0 0", "", ""},
      {"a boundary reason that is no code", Ctx(id, "npm", "missing", {{"a", "Not A Code"}}), "missing:unspecified:1",
       "0 0 0 0", "", ""},
  };
  for (const Case& c : cases) {
    // Both lists are replaced, not extended, so each case sees exactly one project and one
    // context.
    counted = {P(c.context.ProjectID, c.context.Ecosystem == "npm" ? "npm" : "dotnet")};
    lf.Contexts = {c.context};
    const internal::LockfileRows rows = Rows();
    ASSERT_EQ(rows.rows.size(), 1u) << c.name;
    const LockfileEcosystem& e = rows.rows[0];
    EXPECT_EQ(Outcomes(e), c.outcomes) << c.name;
    ASSERT_TRUE(e.checks.has_value()) << c.name;
    // The four counts are joined in the order given at the checks member, so "0 0 1 0" means one
    // indeterminate project.
    EXPECT_EQ(std::to_string(e.checks->match) + " " + std::to_string(e.checks->different) + " " +
                  std::to_string(e.checks->indeterminate) + " " + std::to_string(e.checks->not_applicable),
              c.checks)
        << c.name;
    EXPECT_EQ(Reasons(e.checks->indeterminate_reasons), c.check_reasons) << c.name;
    EXPECT_EQ(Causes(e), c.causes) << c.name;
    // With a single project the overall row must repeat the causes of the only ecosystem row.
    EXPECT_EQ(Causes(rows.overall), c.causes) << c.name;
    ExpectValid(rows);
  }
}

// NuGet presence counts each project once; a project's repeated presence reason counts once, and an unknown
// presence without a reason is "unspecified", so the reasons always account for every unknown project.
TEST_F(LockfileRowsTest, NuGetPresence) {
  // The last entry has a state other than the three known ones; "pending" is expected to count as
  // unknown and to keep its reason.
  const std::pair<std::string, lockfiles::NuGetEvidence> projects[] = {
      {"a/A.csproj", Evidence("observed")},
      {"b/B.csproj", Evidence("not_observed")},
      {"c/C.csproj", Evidence("unknown", {"nuget-custom-lock-path-unresolved", "nuget-custom-lock-path-unresolved",
                                          "inventory-incomplete"})},
      {"d/D.csproj", Evidence("unknown")},
      {"e/E.csproj", Evidence("pending", {"inventory-incomplete"})},
  };
  for (const auto& [id, evidence] : projects) {
    counted.push_back(P(id, "dotnet"));
    lockfiles::Context c = Ctx(id, "nuget", "missing", {{id, "lockfile-not-present"}});
    c.Evidence = evidence;
    lf.Contexts.push_back(c);
  }
  counted.push_back(P("f/F.csproj", "dotnet"));  // no context
  lockfiles::Context bare = Ctx("g/G.csproj", "nuget", "missing", {{"g/G.csproj", "lockfile-not-present"}});
  counted.push_back(P(bare.ProjectID, "dotnet"));  // a context without NuGet evidence
  lf.Contexts.push_back(bare);
  const internal::LockfileRows rows = Rows();
  const LockfileEcosystem& nuget = Row(rows, "nuget");
  ASSERT_TRUE(nuget.nuget_presence.has_value());
  const LockfilePresence& p = *nuget.nuget_presence;
  EXPECT_EQ(p.observed, 1);
  EXPECT_EQ(p.not_observed, 1);
  // Unknown are C, D and E, then F without a context and G without evidence.
  EXPECT_EQ(p.unknown, 5);
  // The counts add up to 6 for 5 unknown projects because C has two different reasons.
  // "inventory-incomplete" comes from C and E, "no-lockfile-context" from F and G, and
  // "unspecified" from D.
  EXPECT_EQ(Reasons(p.unknown_reasons),
            "inventory-incomplete:2,no-lockfile-context:2,nuget-custom-lock-path-unresolved:1,unspecified:1");
  EXPECT_EQ(*rows.overall.nuget_presence, p);
  // A context with NuGet evidence names its evidence's causes (none here), not its boundaries.
  EXPECT_EQ(Causes(nuget), "lockfile-not-present@g/G.csproj:1");
  ExpectValid(rows);
}

// The 32 most frequent causes stay, ties broken by reason and then path; the rest are counted.
TEST_F(LockfileRowsTest, CauseBound) {
  // Each of the 40 projects names its own folder and the first ten also name "shared", all under
  // one reason. That makes 41 distinct causes, of which 32 are kept and 9 counted as omitted.
  for (int i = 0; i < 40; ++i) {
    // Starting at 100 keeps the folder names at three digits, so their text order is also their
    // numeric order.
    const std::string dir = "p" + std::to_string(100 + i);
    counted.push_back(P(dir + "/package.json", "npm"));
    // Every project names the shared lock; projects 0 to 9 also name their own folder under a second reason.
    std::vector<std::pair<std::string, std::string>> b = {{dir, "lockfile-not-present"}};
    if (i < 10) b.push_back({"shared", "lockfile-not-present"});
    lf.Contexts.push_back(Ctx(dir + "/package.json", "npm", "missing", b));
  }
  const internal::LockfileRows rows = Rows();
  const LockfileEcosystem& npm = Row(rows, "npm");
  ASSERT_EQ(npm.causes.size(), kLockfileCauses);
  EXPECT_EQ(npm.omitted_causes, 9);
  // Named by ten projects, this cause comes before the folders, which have one project each.
  EXPECT_EQ(npm.causes[0].path, "shared");
  EXPECT_EQ(npm.causes[0].count, 10);
  EXPECT_EQ(npm.causes[1].path, "p100");
  // One place goes to "shared" and 31 to folders, so the kept ones run from p100 to p130.
  EXPECT_EQ(npm.causes.back().path, "p130");
  EXPECT_EQ(rows.overall.omitted_causes, 9);
  ExpectValid(rows);
}

TEST_F(LockfileRowsTest, LegacyRowsCarryNoNewerEvidence) {
  // The dotnet project has no context, so both an unknown and a missing project pass through the
  // conversion.
  counted = {P("A/A.csproj", "dotnet"), P("package.json", "npm")};
  lockfiles::Context c = Ctx("package.json", "npm", "missing", {{"package.json", "lockfile-not-present"}});
  lf.Contexts = {c};
  internal::LockfileRows rows = Rows();
  // Section copies the rows, so stripping them further down does not change this report; a second
  // one is built after the conversion.
  Report structured = Section(rows);
  structured.version = std::string(kVersionLegacy);
  EXPECT_EQ(internal::validateLockfileRows(structured).message(),
            "lockfile row \"npm\": legacy lockfile row contains newer evidence");
  // Changes the rows in place, the overall row included, which is why rows is not const in this
  // test.
  internal::legacyLockfileRows(rows);
  // The loop covers both ecosystem rows and the overall row, since newer evidence left in one of
  // them would still be carried into a legacy section.
  for (const LockfileEcosystem* e : {&rows.rows[0], &rows.rows[1], &rows.overall}) {
    EXPECT_FALSE(e->checks || e->nuget_presence || !e->causes.empty() || e->omitted_causes != 0) << e->ecosystem;
  }
  Report legacy = Section(rows);
  legacy.version = std::string(kVersionLegacy);
  EXPECT_FALSE(internal::validateLockfileRows(legacy));
}

TEST_F(LockfileRowsTest, ValidationRefusesBrokenEvidence) {
  // The npm project has no context and is there to give a row that must not carry NuGet presence.
  counted = {P("A/A.csproj", "dotnet"), P("B/B.csproj", "dotnet"), P("package.json", "npm")};
  lockfiles::Context a = Ctx("A/A.csproj", "nuget", "observed");
  a.Checks = {Check("indeterminate")};
  a.Evidence = Evidence("unknown", {"inventory-incomplete"}, {"nuget-central-version-unresolved"},
                        {{"nuget-central-version-unresolved", "Directory.Packages.props", ""}});
  lockfiles::Context b = Ctx("B/B.csproj", "nuget", "missing", {{"B", "lockfile-not-present"}});
  b.Evidence = Evidence("not_observed", {}, {}, {{"lockfile-not-present", "B", ""}});
  lf.Contexts = {a, b};
  const internal::LockfileRows rows = Rows();
  // The starting section has to pass, or an expected message below could come from the input and
  // not from the mutation.
  ExpectValid(rows);
  struct Case {
    std::string message;
    std::function<void(Report&)> mutate;
  };
  // The rows are ordered npm, then nuget, so index 1 is the nuget row. The reference return type
  // matters: without it the lambda would return a copy and the mutations would be lost.
  auto nuget = [](Report& r) -> LockfileEcosystem& { return r.lockfiles[1]; };
  // The nuget row starts with 2 projects, one covered and one missing. Its presence is 1 unknown
  // and 1 not observed, so setting observed to 1 makes 3 for 2 projects. Setting match to 1 beside
  // the indeterminate check makes 2 statuses for one covered project. A cause count of 3 exceeds
  // the 2 projects, and one omitted cause is impossible while only two are listed, far below the
  // bound.
  const Case cases[] = {
      {"lockfile row \"nuget\": nuget row lacks NuGet presence", [&](Report& r) { nuget(r).nuget_presence.reset(); }},
      {"lockfile row \"nuget\": lockfile check reasons: reasons are absent",
       [&](Report& r) { nuget(r).checks->indeterminate_reasons.reset(); }},
      {"lockfile row \"nuget\": lockfile check reasons: some counted projects have no reason",
       [&](Report& r) { nuget(r).checks->indeterminate_reasons->clear(); }},
      {"lockfile row \"nuget\": NuGet presence reasons: reasons are invalid or unsorted",
       [&](Report& r) { nuget(r).nuget_presence->unknown_reasons->front().count = 2; }},
      {"lockfile row \"nuget\": NuGet presence does not partition NuGet projects",
       [&](Report& r) { nuget(r).nuget_presence->observed = 1; }},
      {"lockfile row \"npm\": NuGet presence appears outside the nuget and all rows",
       [&](Report& r) { r.lockfiles[0].nuget_presence = nuget(r).nuget_presence; }},
      {"lockfile row \"nuget\": lockfile check statuses do not partition covered projects",
       [&](Report& r) { nuget(r).checks->match = 1; }},
      {"lockfile row \"nuget\": lockfile row lacks check statuses", [&](Report& r) { nuget(r).checks.reset(); }},
      {"lockfile row \"nuget\": lockfile causes are invalid, duplicated, or unsorted",
       [&](Report& r) { std::swap(nuget(r).causes[0], nuget(r).causes[1]); }},
      {"lockfile row \"nuget\": lockfile causes are invalid, duplicated, or unsorted",
       [&](Report& r) { nuget(r).causes[0].count = 3; }},
      {"lockfile row \"nuget\": lockfile causes exceed their bound", [&](Report& r) { nuget(r).omitted_causes = 1; }},
      {"overall NuGet presence does not match the nuget row",
       [&](Report& r) { r.lockfiles_overall.nuget_presence.reset(); }},
      {"overall lockfile totals do not reconcile with ecosystem rows",
       [&](Report& r) { r.lockfiles_overall.checks->indeterminate_reasons->front().reason = "other"; }},
  };
  for (const Case& c : cases) {
    // A new section for every case keeps the mutations from adding up.
    Report r = Section(rows);
    c.mutate(r);
    base::Error err = internal::validateLockfileRows(r);
    // Messages are compared exactly, so a mutation has to trip the named rule before another one.
    // The "(valid)" text makes a wrongly accepted section readable in the failure output.
    EXPECT_EQ(err ? err.message() : "(valid)", c.message);
  }
}

TEST_F(LockfileRowsTest, TextBlock) {
  counted = {P("A/A.csproj", "dotnet"), P("B/B.csproj", "dotnet")};
  lockfiles::Context a = Ctx("A/A.csproj", "nuget", "observed");
  a.Checks = {Check("indeterminate")};
  a.Evidence = Evidence("observed", {}, {"nuget-central-version-unresolved"},
                        {{"nuget-central-version-unresolved", "Directory.Packages.props", ""}});
  lockfiles::Context b = Ctx("B/B.csproj", "nuget", "missing", {{"B", "lockfile-not-present"}});
  // This evidence names no causes, so the boundary above does not become a cause line in the text;
  // only the one from the covered project is printed.
  b.Evidence = Evidence("unknown", {"inventory-incomplete"});
  lf.Contexts = {a, b};
  const internal::LockfileRows rows = Rows();
  Report r = Section(rows);
  r.source.mode = "directory";
  std::ostringstream out;
  // Stops the test if writing fails, so the text is not examined after an error.
  ASSERT_FALSE(writeAssessment(out, &r));
  const std::string text = out.str();
  // The two eligible projects split into 1 covered and 1 missing. The block is searched as one
  // string, so its lines must be adjacent and in this order, while other output may come before or
  // after it.
  const std::string block =
      "nuget lockfile associations: 2 projects; 2 eligible; 1 covered; 1 missing; 0 not applicable; 0 unsupported; "
      "0 unknown (complete)\n"
      "  missing: lockfile-not-present 1\n"
      "  covered checks: 0 match; 0 different; 1 indeterminate; 0 not applicable\n"
      "    indeterminate: nuget-central-version-unresolved 1\n"
      "  lockfile presence: 1 observed; 0 not observed; 1 unknown\n"
      "  cause: nuget-central-version-unresolved Directory.Packages.props (1 projects)\n"
      "Counts describe selected evidence only.";
  EXPECT_NE(text.find(block), std::string::npos) << text;
}

}  // namespace
}  // namespace tovrik::assessment
