// The section helpers: limits, scope id, work budget, final order, output bound and the JSON form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "focus/internal.h"
#include "focus/test_util.h"
#include "json/writer.h"

namespace tovrik::focus {
namespace {

using namespace internal;

// Gives the same compact form that boundOutput measures, so its size can be compared with
// OutputBytes directly.
std::string Compact(const Report& r) {
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  return *w.Text();
}

// All-zero limits must come back as the defaults, and the smallest accepted values must come back
// unchanged.
TEST(FocusReport, NormalisedLimits) {
  auto defaults = normalizeLimits(Limits{});
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->InventoryPaths, 200000);
  EXPECT_EQ(defaults->OutputBytes, 16777216);
  auto bounds = normalizeLimits(Limits{1, 1, 1, 1, 4096});
  ASSERT_TRUE(bounds.ok());
  EXPECT_EQ(bounds->OutputBytes, 4096);
  // Each row sets one field outside its range and leaves the others at 0, which take their
  // defaults, so the refusal can only come from that field.
  const Limits refused[] = {{-1, 0, 0, 0, 0},      {200001, 0, 0, 0, 0}, {0, 4097, 0, 0, 0}, {0, 0, 65537, 0, 0},
                            {0, 0, 0, 4194305, 0}, {0, 0, 0, -1, 0},     {0, 0, 0, 0, 4095}, {0, 0, 0, 0, 16777217}};
  for (const Limits& l : refused) {
    auto r = normalizeLimits(l);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "focus limits are outside supported bounds");
  }
}

// The expected digests were computed with python's hashlib over json.dumps(separators=(",", ":"),
// ensure_ascii=False) with <, >, & escaped as \u003c, \u003e, \u0026.
TEST(FocusReport, ScopeIDHashesTheCompactIdentity) {
  Scope project;
  project.Rule = "nearest-project-manifest-directory-v1";
  project.Role = "project";
  project.PrimaryProject = "a<b/app.csproj";
  // The text is checked before its digest, so a change of form shows up readably. The < must
  // appear escaped, and the empty related list must be written as [] and not left out.
  EXPECT_EQ(scopeIdentityText("directory", "", project),
            "{\"Version\":\"1.0.0\",\"Source\":\"directory\",\"Tree\":\"\",\"Rule\":\"nearest-project-manifest-"
            "directory-v1\",\"Role\":\"project\",\"Primary\":\"a\\u003cb/app.csproj\",\"AffectedBy\":\"\","
            "\"Related\":[]}");
  EXPECT_EQ(scopeID("directory", "", project), "048bf16f3ce83138738b9c60fe563a2dd878619f5d13728692caf43fa12da14d");

  // Covers the other role, with a tree and AffectedBy set and no primary project.
  Scope affected;
  affected.Rule = "direct-context-impact-v1";
  affected.Role = "affected-by";
  affected.AffectedBy = "Directory.Build.props";
  EXPECT_EQ(scopeID("git", std::string(40, 'a'), affected),
            "ae4fdf2609a8ce7fe37c3a16f92c5732c758afd1e0c2459b2c1140af88d32bf8");

  Scope related = project;
  related.PrimaryProject = "a/a.csproj";
  // Puts entries in the related list, one of them with a two-byte UTF-8 character and quotes, so
  // the digest depends on how both are written.
  related.RelatedProjects = {"b/b.csproj", "c\xc3\xa9/\"q\".csproj"};
  EXPECT_EQ(scopeID("directory", "", related), "a23dc9547623fee9da8f4303acd53f346cd5d69504fa31354795afe482d79d4d");
}

// A refused call must leave Work unchanged, so the counter never passes the limit however often it
// is asked.
TEST(FocusReport, SpendStopsAtTheLimit) {
  Coverage c;
  const base::Context bg;
  EXPECT_TRUE(*spend(bg, c, 2));
  EXPECT_TRUE(*spend(bg, c, 2));
  EXPECT_FALSE(*spend(bg, c, 2));
  EXPECT_FALSE(*spend(bg, c, 2));
  EXPECT_EQ(c.Work, 2);
  base::Context done = base::Context::WithCancel(bg);
  done.Cancel();
  // The limit of 5 leaves room above the 2 units used, so this failure can only come from the
  // cancelled context, which must charge nothing.
  EXPECT_FALSE(spend(done, c, 5).ok());
  EXPECT_EQ(c.Work, 2);

  Report r;
  markWorkLimit(r);
  // The second call has to find the first entry and add no other.
  markWorkLimit(r);
  ASSERT_EQ(r.Omissions.size(), 1u);
  EXPECT_EQ(r.Status, "partial");
}

// Sets the output limit one byte below the section's size (the limit is part of the section).
void OneByteShort(Report& r) {
  // Writing a new limit can change its digit count and so the size just measured. Going from
  // 16777216 to a four-digit limit shortens the text by four bytes; the second pass measures that
  // shorter text, and the third confirms the value.
  for (int i = 0; i < 3; ++i) r.Limits.OutputBytes = static_cast<int64_t>(Compact(r).size()) - 1;
}

// Builds a report with default limits, far above its size. Paths of over 300 characters make the
// lists outweigh the rest, and the index at the end of each path shows which entries survive a
// trim.
Report Sized(size_t contexts, size_t boundaries) {
  Report r;
  r.Source = "directory";
  r.Limits = *normalizeLimits(Limits{});
  for (size_t i = 0; i < contexts; ++i) {
    Context c;
    c.ProjectID = "p";
    c.Path = "context/" + std::string(300, 'c') + std::to_string(i);
    r.Context.push_back(c);
  }
  for (size_t i = 0; i < boundaries; ++i) {
    Boundary b;
    b.Path = "boundary/" + std::string(300, 'b') + std::to_string(i);
    b.Reason = "ambiguous-project-ownership";
    r.Boundaries.push_back(b);
  }
  return r;
}

TEST(FocusReport, OutputBoundHalvesTheLongestList) {
  const base::Context bg;
  // Boundaries win a tie with the context list.
  Report tie = Sized(10, 10);
  // The text is one byte too long, and five boundaries of over 300 bytes each remove far more, so
  // a single pass is enough and the context list stays whole.
  OneByteShort(tie);
  ASSERT_TRUE(boundOutput(bg, tie).ok());
  EXPECT_EQ(tie.Boundaries.size(), 5u);
  EXPECT_EQ(tie.Context.size(), 10u);
  EXPECT_EQ(tie.Coverage.OmittedOutputRecords, 5);
  EXPECT_EQ(tie.Status, "partial");
  EXPECT_EQ(tie.Boundaries.front().Path, "boundary/" + std::string(300, 'b') + "0");  // the first entries stay
  EXPECT_LE(Compact(tie).size(), static_cast<size_t>(tie.Limits.OutputBytes));

  // A fitting section is left alone.
  Report fits = Sized(3, 3);
  ASSERT_TRUE(boundOutput(bg, fits).ok());
  EXPECT_EQ(fits.Status, "complete");
  EXPECT_EQ(fits.Coverage.OmittedOutputRecords, 0);

  // Related files are trimmed but the entry stays: three files lose one, a single file is dropped.
  Report related = Sized(0, 0);
  RelatedPopulation three;
  three.Project.ID = "r/r.csproj";
  for (int i = 0; i < 3; ++i) {
    PopulationFile f;
    f.Path = "r/" + std::string(2000, 'f') + std::to_string(i);
    three.Files.push_back(f);
  }
  related.Related.push_back(three);
  // The only non-empty list is the three files, so half of 3 rounds down to 1 and two remain.
  OneByteShort(related);
  ASSERT_TRUE(boundOutput(bg, related).ok());
  ASSERT_EQ(related.Related.size(), 1u);
  EXPECT_EQ(related.Related[0].Files.size(), 2u);
  // Goes on with the trimmed report. One file has a half of 0, so this reaches the floor of one
  // entry; the limit is measured again because the text is now shorter.
  related.Related[0].Files.resize(1);
  OneByteShort(related);
  ASSERT_TRUE(boundOutput(bg, related).ok());
  ASSERT_EQ(related.Related.size(), 1u);
  EXPECT_TRUE(related.Related[0].Files.empty());

  // The affected-by answer loses impacts and says so.
  Report answer = Sized(0, 0);
  answer.AffectedProjects = ImpactQuery{};
  for (int i = 0; i < 4; ++i) {
    answer.AffectedProjects->Projects.push_back(
        ProjectImpact{std::string(2000, 'p') + std::to_string(i), "b", "a", "e"});
  }
  // Four impacts lose two, and the query's own Omitted and Status must change along with the
  // report's.
  OneByteShort(answer);
  ASSERT_TRUE(boundOutput(bg, answer).ok());
  EXPECT_EQ(answer.AffectedProjects->Projects.size(), 2u);
  EXPECT_EQ(answer.AffectedProjects->Omitted, 2);
  EXPECT_EQ(answer.AffectedProjects->Status, "partial");

  // An envelope that cannot fit fails.
  Report envelope = Sized(0, 0);
  // The 5000 characters sit in the scope, which is never trimmed, and all lists are empty, so no
  // candidate is left to bring the text under 4096 bytes.
  envelope.Scope.PrimaryProject = std::string(5000, 'x');
  envelope.Limits.OutputBytes = 4096;
  base::Error err = boundOutput(bg, envelope);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "focus report envelope exceeds output limit");
}

// The lists start out of order, so each check on a first or last entry fails if its sort is
// missing.
TEST(FocusReport, FinalOrderAndJSON) {
  Report r;
  r.Source = "git";
  r.Tree = std::string(40, 'a');
  // The compact text begins with source_project, so the relation from "a" sorts before the one
  // from "b" whatever the later members hold.
  r.Relations = {Relation{"b", "", "import", "configuration", "v", "declared", "", "b", ""},
                 Relation{"a", "t", "project-reference", "declaration", "v", "declared", "present", "a", "c"}};
  r.Omissions = {{"work-limit", 1}, {"incomplete-inventory", 2}};
  // Two boundaries share the path "a", so the reason has to decide between them: the order becomes
  // a/x, a/y, b/z.
  r.Boundaries = {Boundary{"b", "", "z", {}, ""}, Boundary{"a", "", "y", {"c"}, ""}, Boundary{"a", "", "x", {}, ""}};
  sortReport(r);
  EXPECT_EQ(r.Relations[0].SourceProject, "a");
  EXPECT_EQ(r.Omissions[0].Reason, "incomplete-inventory");
  EXPECT_EQ(r.Boundaries[0].Reason, "x");
  EXPECT_EQ(r.Boundaries[2].Path, "b");
  // The members left empty in this relation do not appear in its text at all.
  EXPECT_EQ(compactJSON(r.Relations[1]),
            "{\"source_project\":\"b\",\"kind\":\"import\",\"class\":\"configuration\",\"value\":\"v\","
            "\"state\":\"declared\",\"evidence\":\"b\"}");
  r.Relations.clear();
  // After sorting, the entry kept is a/x, the one in the expected text below.
  r.Boundaries.resize(1);
  r.Omissions.clear();
  // Fixes member names and order for a nearly empty report. Zero counts and empty lists are
  // written out, while the unset primary project, affected-by answer and empty boundary members
  // are absent.
  EXPECT_EQ(
      Compact(r),
      "{\"provider\":\"tovrik\",\"provider_version\":\"1.0.0\",\"status\":\"complete\",\"source\":\"git\","
      "\"tree\":\"" +
          std::string(40, 'a') +
          "\",\"scope\":{\"id\":\"\",\"algorithm\":\"sha256\",\"rule\":\"\","
          "\"role\":\"\",\"related_projects\":[]},\"limits\":{\"inventory_paths\":0,\"project_records\":0,"
          "\"relations\":0,\"work\":0,\"output_bytes\":0},\"coverage\":{\"inventory_files\":0,\"inventory_bytes\":0,"
          "\"project_records\":0,\"parsed_project_records\":0,\"primary_files\":0,\"primary_bytes\":0,"
          "\"related_files\":0,\"related_bytes\":0,\"context_inputs\":0,\"relations\":0,\"ambiguous_files\":0,"
          "\"unresolved_files\":0,\"ownership_barriers\":0,\"omitted_files\":0,\"omitted_projects\":0,"
          "\"omitted_records\":0,\"omitted_relations\":0,\"omitted_output_records\":0,\"work\":0},"
          "\"primary\":[],\"related\":[],\"context\":[],\"relations\":[],\"boundaries\":[{\"path\":\"a\","
          "\"reason\":\"x\"}],\"omissions\":[]}");
}

}  // namespace
}  // namespace tovrik::focus
