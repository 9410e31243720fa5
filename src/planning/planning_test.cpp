/*
 * Checks the planner from outside: each Build test puts together a saved profile report in memory,
 * asks for a plan and compares its decisions, steps, evidence and argument vectors with fixed
 * expectations. Small helpers supply a bare valid report and a request, and tests add just the
 * sections that matter to them, so an outcome can be traced to a few lines of setup. Plans also go
 * through Marshal, the JSON decoder and the built-in "planning" schema, which ties the C++ types
 * to the published shape. The remaining tests cover the vocabularies, evidence ids, the project
 * path rule and the escaping of invisible characters on their own.
 */
#include "planning/planning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/vocabulary.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "focus/focus.h"
#include "json/value.h"
#include "lockfiles/lockfiles.h"
#include "profile/report.h"
#include "savedreport/savedreport.h"
#include "schemas/schemas.h"
#include "schemas/test_enum_words.h"

namespace tovrik::planning {
namespace {

// Both trees are 40 lower-case hexadecimal digits, a form the planner passes on after "--tree".
// They differ so that two retained sections can be made to disagree about their source.
const std::string kTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
const std::string kOtherTree = "0123456789abcdef0123456789abcdef01234567";
// The parentheses matter: they ask for 64 copies of 'a', the length and alphabet ReportSHA256 must
// have. Braces would pick the character-list constructor and give a string of two characters.
const std::string kDigest(64, 'a');

// Returns a pointer to a mutable report so that a test can still add candidates. The defaults
// agree with a section marked "git" and kTree, and an agreeing source is needed wherever a test
// expects something other than a conflict.
std::shared_ptr<discovery::Report> Discovery(const std::string& mode = "git", const std::string& tree = kTree) {
  auto d = std::make_shared<discovery::Report>();
  d->source.mode = mode;
  d->source.tree = tree;
  return d;
}

discovery::Candidate Candidate(std::string path, std::string kind, std::string format, int64_t bytes) {
  discovery::Candidate c;
  c.path = std::move(path);
  c.kind = std::move(kind);
  c.format = std::move(format);
  c.bytes = bytes;
  return c;
}

// The smallest report Build accepts here: a known schema version, a root and the validated mark,
// with no sections. Without sections nothing states a source, so the plan's source status is
// unavailable until a test adds one.
savedreport::Snapshot Snapshot() {
  savedreport::Snapshot s;
  s.profile.schema_version = "1.8.0";
  s.profile.root = "/checkout";
  s.validated = true;
  return s;
}

// The input keeps only the address of `saved`, so the snapshot must outlive each Build call made
// with it. Changes made to the snapshot after this call are still seen by Build.
PlanInput Input(const savedreport::Snapshot& saved, std::vector<std::string> modules) {
  PlanInput in;
  in.Saved = &saved;
  in.ReportSHA256 = kDigest;
  in.Descriptor = capabilities::Tovrik(capabilities::kProviderVersion);
  in.Modules = std::move(modules);
  return in;
}

// A failed build is recorded as a test failure with its message, and an empty report is returned
// so that the caller still gets a value.
Report MustBuild(const PlanInput& in) {
  auto plan = Build(base::Context::Background(), in);
  EXPECT_TRUE(plan.ok()) << plan.error().message();
  return plan.ok() ? *plan : Report();
}

// The module must be one the plan was asked about. The result refers into `r`, so a caller that
// passes a temporary plan has to copy the decision within the same statement.
const Decision& DecisionOf(const Report& r, std::string_view module) {
  auto it = std::find_if(r.decisions.begin(), r.decisions.end(), [&](const Decision& d) { return d.module == module; });
  EXPECT_NE(it, r.decisions.end()) << module;
  return *it;
}
// Null is a normal answer here, because a decision that is "already_present" has no step.
const Step* StepOf(const Report& r, std::string_view module) {
  auto it = std::find_if(r.steps.begin(), r.steps.end(), [&](const Step& s) { return s.module == module; });
  return it == r.steps.end() ? nullptr : &*it;
}
bool Has(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

void ExpectValid(const Report& plan) {
  // Static, so the schema is loaded and prepared once and then shared by the later calls. The
  // ASSERT checks leave only this helper, and the calling test goes on.
  static const auto validator = schemas::BuiltinValidator("planning");
  ASSERT_TRUE(validator.ok()) << validator.error().message();
  auto text = Marshal(plan);
  ASSERT_TRUE(text.ok());
  auto doc = json::Decode(*text);
  ASSERT_TRUE(doc.ok()) << *text;
  base::Error err = validator->Validate(*doc);
  EXPECT_TRUE(err.ok()) << err.message() << "\n" << *text;
}

// The ten modules in id order. Tests that plan all of them expect exactly ten decisions, so a new
// module has to be added here and in those counts.
const std::vector<std::string> kAll = {"assessment", "availability", "declarations", "discovery", "environments",
                                       "focus",      "formats",      "lockfiles",    "metrics",   "structure"};

// The member at `path` below `root`, stepping into the first element of an array met on the way; null when absent.
const json::Value* At(const json::Value& root, std::span<const std::string_view> path) {
  // For steps, scope, kind: "steps" is found in the root object and yields an array, "scope" is
  // then looked up in that array's first element, and "kind" in the scope object. An array reached
  // by the last name is returned as it is, not entered.
  const json::Value* v = &root;
  for (std::string_view name : path) {
    if (v->is_array()) {
      if (v->items().empty()) return nullptr;
      v = &v->items()[0];
    }
    v = v->is_object() ? v->Find(name) : nullptr;
    if (v == nullptr) return nullptr;
  }
  return v;
}

// One vocabulary member of the plan: where the schema lists its words, where a plan with one decision, step and
// observation writes it, and how to set it to the i-th enumerator and read a word back as an index.
struct VocabularyMember {
  std::vector<std::string_view> words;
  std::vector<std::string_view> schema_path;
  std::vector<std::string_view> plan_path;
  std::function<void(Report&, size_t)> set;
  std::function<std::optional<size_t>(std::string_view)> read;
};

// `member` points at the member in a plan.
template <typename F>
VocabularyMember Member(std::vector<std::string_view> schema_path, std::vector<std::string_view> plan_path, F member) {
  using E = std::remove_pointer_t<std::invoke_result_t<F, Report&>>;
  // The value E{} is never looked at; its type alone picks the WordsOf overload, and so the word
  // table, that belongs to this member.
  const std::span<const std::string_view> words = WordsOf(E{});
  return {{words.begin(), words.end()},
          std::move(schema_path),
          std::move(plan_path),
          [member](Report& r, size_t i) { *member(r) = static_cast<E>(i); },
          [](std::string_view word) -> std::optional<size_t> {
            // The index handed back is the enumerator's numeric value. This works together with
            // `set`, which casts an index to E, because the enumerators count up from 0 in the
            // order of their word table.
            const std::optional<E> e = base::ParseWord<E>(word);
            return e ? std::optional<size_t>(static_cast<size_t>(*e)) : std::nullopt;
          }};
}

TEST(Vocabulary, WordsAreTheSchemasAndReadBack) {
  // One entry for each of the seven vocabularies a plan writes. The two paths can differ in more
  // than depth: the C++ member cost_class is written, and listed in the schema, as "class". A new
  // vocabulary needs an entry here to be compared with the schema.
  const std::vector<VocabularyMember> members = {
      Member({"properties", "status", "enum"}, {"status"}, [](Report& r) { return &r.status; }),
      Member({"$defs", "identity", "properties", "source", "properties", "status", "enum"},
             {"identity", "source", "status"}, [](Report& r) { return &r.identity.source.status; }),
      Member({"$defs", "evidence", "properties", "kind", "enum"}, {"evidence", "kind"},
             [](Report& r) { return &r.evidence[0].kind; }),
      Member({"$defs", "decision", "properties", "applicability", "enum"}, {"decisions", "applicability"},
             [](Report& r) { return &r.decisions[0].applicability; }),
      Member({"$defs", "step", "properties", "scope", "properties", "kind", "enum"}, {"steps", "scope", "kind"},
             [](Report& r) { return &r.steps[0].scope.kind; }),
      Member({"$defs", "step", "properties", "scope", "properties", "evidence_status", "enum"},
             {"steps", "scope", "evidence_status"}, [](Report& r) { return &r.steps[0].scope.evidence_status; }),
      Member({"$defs", "step", "properties", "cost", "properties", "class", "enum"}, {"steps", "cost", "class"},
             [](Report& r) { return &r.steps[0].cost.cost_class; }),
  };
  for (const VocabularyMember& m : members) {
    std::string where;
    for (std::string_view name : m.plan_path) where += "/" + std::string(name);
    SCOPED_TRACE(where);
    // Compares the C++ table with the schema's enum, so a word added or respelled on one side
    // alone fails here, before a plan using it is rejected by the validator.
    EXPECT_EQ(schemas::testing::Words(m.words), schemas::testing::EnumWords("planning", m.schema_path));

    for (size_t i = 0; i < m.words.size(); ++i) {
      // Each round starts from a new report with one evidence record, decision and step, because
      // the setters index element 0 and At needs a first element to step into. The other fields
      // stay at their defaults, so this plan is only encoded and decoded, not checked against the
      // schema.
      Report r;
      r.evidence.emplace_back();
      r.decisions.emplace_back();
      r.steps.emplace_back();
      m.set(r, i);
      auto text = Marshal(r);
      ASSERT_TRUE(text.ok());
      auto doc = json::Decode(*text);
      ASSERT_TRUE(doc.ok()) << *text;
      const json::Value* word = At(*doc, m.plan_path);
      ASSERT_TRUE(word != nullptr && word->is_string()) << *text;
      EXPECT_EQ(m.read(word->string_value()), i);
    }
  }
  // A word of a neighbouring vocabulary, or in another letter case, names nothing.
  EXPECT_FALSE(base::ParseWord<Applicability>("partial").has_value());
  EXPECT_FALSE(base::ParseWord<EvidenceStatus>("retained_partial").has_value());
  EXPECT_FALSE(base::ParseWord<SourceStatus>("Consistent").has_value());
}

TEST(EvidenceID, IsTheKindAndADigestPrefix) {
  // Pins the exact id. Any change to the hashed bytes, their order or the prefix length would
  // change the ids in every plan, and this fixed value would show it.
  EXPECT_EQ(EvidenceID("language", "Go"), "obs:language:8279e396cdfb914a");
  // Both pairs run together to "languageGo". The ids must still differ, and the NUL hashed between
  // kind and value keeps the digest input distinct as well as the visible kind.
  EXPECT_NE(EvidenceID("language", "Go"), EvidenceID("languageG", "o"));
}

TEST(ConfinedProject, RefusesWhatCouldLeaveTheRoot) {
  struct Case {
    std::string project;
    bool ok;
  };
  // Accepted paths may hold a comma or even a bidirectional character, which Marshal escapes
  // later. "a//b" and "a/" stay inside the root but are refused because they differ from their
  // cleaned form. The NUL case gives its length of 3, since a plain literal would end at the NUL
  // and test only "a".
  const std::vector<Case> cases = {
      {"app/app.csproj", true},
      {"a,b/c.csproj", true},
      {"app/\u202eapp.csproj", true},
      {"/app.csproj", false},
      {"a/../b.csproj", false},
      {"./a.csproj", false},
      {"-rf", false},
      {"a\\b.csproj", false},
      {"..", false},
      {".", false},
      {"../a", false},
      {"a//b", false},
      {"a/", false},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
      {"a\rb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfinedProject(c.project), c.ok) << c.project;
}

TEST(Build, RefusesBadInput) {
  savedreport::Snapshot saved = Snapshot();
  struct Case {
    const char* what;
    std::function<void(PlanInput&, savedreport::Snapshot&)> change;
    // Null means that Build must succeed. Otherwise the message has to equal the sentinel's text
    // exactly, so added detail would fail the case.
    const base::Error* want;
  };
  // Limits are tested on both sides of the boundary. Questions and modules share one request
  // limit, counted before repeats are merged: 64 equal questions plus the default module make 65
  // and fail, 63 plus one make 64 and pass. An empty module name counts as a limit error, like a
  // 257-byte key, while an unknown name is invalid input.
  const std::vector<Case> cases = {
      {"no report", [](PlanInput& in, savedreport::Snapshot&) { in.Saved = nullptr; }, &kErrInvalidInput},
      {"upper-case digest", [](PlanInput& in, savedreport::Snapshot&) { in.ReportSHA256 = std::string(64, 'A'); },
       &kErrInvalidInput},
      {"short digest", [](PlanInput& in, savedreport::Snapshot&) { in.ReportSHA256 = std::string(63, 'a'); },
       &kErrInvalidInput},
      {"unknown schema version",
       [](PlanInput&, savedreport::Snapshot& s) {
         // One step past the highest a section is written at.
         s.profile.schema_version = "1." + std::to_string(savedreport::AcceptedVersions().size()) + ".0";
       },
       &kErrInvalidInput},
      {"root of 65537 bytes", [](PlanInput&, savedreport::Snapshot& s) { s.profile.root = std::string(65537, 'r'); },
       &kErrInvalidInput},
      {"root of 65536 bytes", [](PlanInput&, savedreport::Snapshot& s) { s.profile.root = std::string(65536, 'r'); },
       nullptr},
      {"descriptor kind", [](PlanInput& in, savedreport::Snapshot&) { in.Descriptor.kind = "other"; },
       &kErrInvalidInput},
      {"65 requests", [](PlanInput& in, savedreport::Snapshot&) { in.Questions.assign(64, "code-metrics"); },
       &kErrLimit},
      {"64 requests", [](PlanInput& in, savedreport::Snapshot&) { in.Questions.assign(63, "code-metrics"); }, nullptr},
      {"two projects",
       [](PlanInput& in, savedreport::Snapshot&) {
         // Focus is selected so that naming a project is allowed at all; what is left to fail is
         // the count, two against a maximum of one.
         in.Modules = {"focus"};
         in.Projects = {"a.csproj", "b.csproj"};
       },
       &kErrLimit},
      {"65 inputs", [](PlanInput& in, savedreport::Snapshot&) { in.Inputs.assign(65, "structural-worker"); },
       &kErrLimit},
      {"nothing requested", [](PlanInput& in, savedreport::Snapshot&) { in.Modules.clear(); }, &kErrInvalidInput},
      {"empty module", [](PlanInput& in, savedreport::Snapshot&) { in.Modules = {""}; }, &kErrLimit},
      {"257-byte question", [](PlanInput& in, savedreport::Snapshot&) { in.Questions = {std::string(257, 'q')}; },
       &kErrLimit},
      {"project with .. in the middle",
       [](PlanInput& in, savedreport::Snapshot&) {
         // This path cleans to "b.csproj", which lies inside the root. It is refused all the same,
         // because a selector must already be in its cleaned form.
         in.Modules = {"focus"};
         in.Projects = {"a/../b.csproj"};
       },
       &kErrInvalidInput},
      {"project beginning with a . element",
       [](PlanInput& in, savedreport::Snapshot&) {
         in.Modules = {"focus"};
         in.Projects = {"./b.csproj"};
       },
       &kErrInvalidInput},
      {"project beginning with -",
       [](PlanInput& in, savedreport::Snapshot&) {
         in.Modules = {"focus"};
         in.Projects = {"-b.csproj"};
       },
       &kErrInvalidInput},
      {"project with a backslash",
       [](PlanInput& in, savedreport::Snapshot&) {
         in.Modules = {"focus"};
         in.Projects = {"a\\b.csproj"};
       },
       &kErrInvalidInput},
      {"unknown module", [](PlanInput& in, savedreport::Snapshot&) { in.Modules = {"declaration"}; },
       &kErrInvalidInput},
      {"unknown question", [](PlanInput& in, savedreport::Snapshot&) { in.Questions = {"declarations"}; },
       &kErrInvalidInput},
      {"project without focus", [](PlanInput& in, savedreport::Snapshot&) { in.Projects = {"a.csproj"}; },
       &kErrInvalidInput},
      {"project with focus by question",
       [](PlanInput& in, savedreport::Snapshot&) {
         // The only module named is still "declarations". The question "project-scope" brings in
         // focus, and that is enough for the project to be accepted.
         in.Questions = {"project-scope"};
         in.Projects = {"a.csproj"};
       },
       nullptr},
      {"worker input without structure",
       [](PlanInput& in, savedreport::Snapshot&) { in.Inputs = {"structural-worker"}; }, &kErrInvalidInput},
      {"source as input",
       [](PlanInput& in, savedreport::Snapshot&) {
         // Structure is selected, so an outside input would be allowed; it is the name "source"
         // that makes the request invalid.
         in.Modules = {"structure"};
         in.Inputs = {"source"};
       },
       &kErrInvalidInput},
      {"worker input with structure",
       [](PlanInput& in, savedreport::Snapshot&) {
         in.Modules = {"structure"};
         in.Inputs = {"structural-worker"};
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // Every case gets its own copy, because `change` may alter the snapshot. The input points at
    // this copy, so an edit to `s` after Input is what Build reads.
    savedreport::Snapshot s = saved;
    PlanInput in = Input(s, {"declarations"});
    c.change(in, s);
    auto plan = Build(base::Context::Background(), in);
    if (c.want == nullptr) {
      EXPECT_TRUE(plan.ok()) << c.what << ": " << plan.error().message();
    } else {
      ASSERT_FALSE(plan.ok()) << c.what;
      EXPECT_EQ(plan.error().message(), c.want->message()) << c.what;
    }
  }
}

TEST(Build, StopsWhenCancelled) {
  savedreport::Snapshot saved = Snapshot();
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  // Cancelling before the call makes the check ahead of any work stop the build. The error is the
  // context's own text, not one of the two planning errors.
  ctx.Cancel();
  auto plan = Build(ctx, Input(saved, {"metrics"}));
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().message(), "context canceled");
}

TEST(Build, ModuleNamedTwiceGivesOneDecision) {
  savedreport::Snapshot saved = Snapshot();
  PlanInput in = Input(saved, {"declarations", "declarations"});
  // The question leads to the same module as the two names. Three requests therefore merge into
  // one decision and one step.
  in.Questions = {"project-declarations"};
  Report plan = MustBuild(in);
  ASSERT_EQ(plan.decisions.size(), 1u);
  EXPECT_EQ(plan.decisions[0].id, "decision:declarations");
  EXPECT_EQ(plan.steps.size(), 1u);
}

TEST(Build, WithoutDiscoveryEveryDecisionSaysInventoryIsAbsent) {
  savedreport::Snapshot saved = Snapshot();
  Report plan = MustBuild(Input(saved, kAll));
  ASSERT_EQ(plan.decisions.size(), 10u);
  ASSERT_EQ(plan.steps.size(), 10u);
  EXPECT_EQ(plan.identity.source.status, SourceStatus::kUnavailable);
  EXPECT_EQ(plan.identity.declared_root, "/checkout");
  for (const Decision& d : plan.decisions) {
    const Step* s = StepOf(plan, d.module);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->command.argv.back(), "{source}");
    // The source placeholder comes last, right after "--", so whatever path replaces it is read as
    // an operand and not as an option.
    EXPECT_EQ(s->command.argv[s->command.argv.size() - 2], "--");
    EXPECT_FALSE(Has(s->command.argv, "--source")) << d.module;
    // Discovery is the exception because it is the module that would make the missing inventory.
    // It is proposed without any supporting observation, while the other nine must say that the
    // inventory is absent.
    if (d.module == "discovery") {
      EXPECT_EQ(d.applicability, Applicability::kProposed);
      EXPECT_EQ(d.reasons, std::vector<std::string>{"a metadata inventory can qualify later scope and cost decisions"});
      EXPECT_TRUE(d.supporting_observation_ids.empty());
      EXPECT_EQ(s->scope.evidence_status, EvidenceStatus::kAvailable);
      continue;
    }
    EXPECT_TRUE(Has(d.reasons, "inventory evidence is absent; applicability remains unresolved rather than skipped"))
        << d.module;
    EXPECT_EQ(s->scope.evidence_status, EvidenceStatus::kUnavailable) << d.module;
  }
  EXPECT_EQ(DecisionOf(plan, "metrics").applicability, Applicability::kUnknown);
  EXPECT_TRUE(Has(DecisionOf(plan, "metrics").reasons,
                  "no retained signal matched this rule; this is not a safe-to-skip conclusion"));
  // The caller named no project and the report holds no declarations section, so focus lists both
  // as unresolved, in this order.
  EXPECT_EQ(DecisionOf(plan, "focus").unresolved_inputs, (std::vector<std::string>{"project", "declarations"}));
  EXPECT_EQ(DecisionOf(plan, "structure").applicability, Applicability::kBlocked);
  ExpectValid(plan);
}

TEST(Build, CompleteSectionOnAgreeingSourceIsAlreadyPresent) {
  savedreport::Snapshot saved = Snapshot();
  saved.profile.discovery = Discovery();
  auto lock = std::make_shared<lockfiles::Report>();
  lock->Source = "git";
  lock->Tree = kTree;
  saved.profile.lockfiles = lock;
  Report plan = MustBuild(Input(saved, {"lockfiles", "declarations"}));
  const Decision& d = DecisionOf(plan, "lockfiles");
  EXPECT_EQ(d.applicability, Applicability::kAlreadyPresent);
  EXPECT_EQ(d.reasons, std::vector<std::string>{"the saved report already contains this module"});
  EXPECT_EQ(StepOf(plan, "lockfiles"), nullptr);
  ASSERT_NE(StepOf(plan, "declarations"), nullptr);
  // The mode and tree on which discovery and lockfiles agree are carried into the command, so the
  // follow-up run is aimed at the same source as the saved evidence.
  EXPECT_EQ(StepOf(plan, "declarations")->command.argv,
            (std::vector<std::string>{"tovrik", "analyze", "declarations", "--json", "--source", "git", "--tree", kTree,
                                      "--", "{source}"}));
  ExpectValid(plan);

  // A partial section is retained, not present; without any source it is reused with a caveat.
  lock->Status = "partial";
  // The snapshot shares ownership of `lock`, so setting its Status has already changed the saved
  // report without assigning the section again.
  EXPECT_EQ(DecisionOf(MustBuild(Input(saved, {"lockfiles"})), "lockfiles").applicability,
            Applicability::kRetainedPartial);
  savedreport::Snapshot bare = Snapshot();
  auto sourceless = std::make_shared<lockfiles::Report>();
  bare.profile.lockfiles = sourceless;
  // Copied, not bound to a reference, because the plan it comes from is a temporary that ends with
  // this statement.
  const Decision reused = DecisionOf(MustBuild(Input(bare, {"lockfiles"})), "lockfiles");
  EXPECT_EQ(reused.applicability, Applicability::kAlreadyPresent);
  EXPECT_TRUE(Has(reused.reasons, "saved source provenance is unavailable; reuse is retained evidence only"));
}

TEST(Build, ConflictingTreesBlockEveryModule) {
  savedreport::Snapshot saved = Snapshot();
  saved.profile.discovery = Discovery();
  auto lock = std::make_shared<lockfiles::Report>();
  lock->Source = "git";
  lock->Tree = kOtherTree;
  saved.profile.lockfiles = lock;
  PlanInput in = Input(saved, kAll);
  // Supplying the worker removes the usual reason for blocking structure, so the conflicting
  // source is the only cause left for it too.
  in.Inputs = {"structural-worker"};
  Report plan = MustBuild(in);
  EXPECT_EQ(plan.identity.source.status, SourceStatus::kConflict);
  EXPECT_EQ(plan.identity.source.mode, "");
  // All ten have a step, including discovery and lockfiles, whose sections are retained. A
  // conflict outranks "already_present", and a blocked decision still gets its inert step.
  ASSERT_EQ(plan.steps.size(), 10u);
  for (const Decision& d : plan.decisions) {
    EXPECT_EQ(d.applicability, Applicability::kBlocked) << d.module;
    EXPECT_TRUE(Has(d.unresolved_inputs, "source-consistency")) << d.module;
    EXPECT_TRUE(Has(d.reasons, "retained modules identify conflicting selected sources")) << d.module;
  }
  // With two trees in dispute there is no agreed source to name, so the commands leave the option
  // out instead of choosing one side.
  for (const Step& s : plan.steps) EXPECT_FALSE(Has(s.command.argv, "--source")) << s.module;
  ExpectValid(plan);
}

TEST(Build, TreeEntersTheArgumentVectorOnlyAsAnObjectID) {
  struct Case {
    std::string tree;
    bool emitted;
  };
  // Only 40 or 64 lower-case hexadecimal digits pass. Upper case, a length of 41 and text shaped
  // like an option are dropped without an error: the plan is still built and names the mode alone.
  const std::vector<Case> cases = {
      {kTree, true},
      {std::string(64, 'b'), true},
      {"", false},
      {"4B825DC642CB6EB9A060E54BF8D69288FBEE4904", false},
      {"--rules-file=/etc/passwd", false},
      {std::string(41, 'a'), false},
  };
  for (const Case& c : cases) {
    savedreport::Snapshot saved = Snapshot();
    saved.profile.discovery = Discovery("git", c.tree);
    Report plan = MustBuild(Input(saved, {"declarations"}));
    const std::vector<std::string>& argv = plan.steps.at(0).command.argv;
    std::vector<std::string> want = {"tovrik", "analyze", "declarations", "--json", "--source", "git"};
    if (c.emitted) want.insert(want.end(), {"--tree", c.tree});
    want.insert(want.end(), {"--", "{source}"});
    EXPECT_EQ(argv, want) << c.tree;
  }
}

TEST(Build, StructureNeedsTheWorkerInput) {
  savedreport::Snapshot saved = Snapshot();
  // A directory source has no tree, so the command below carries "--source directory" and no
  // "--tree".
  saved.profile.discovery = Discovery("directory", "");
  saved.profile.languages = {{"Go", 300, 0, 2, {}, ""}, {"Markdown", 50, 0, 1, {}, ""}, {"Rust", 200, 0, 3, {}, ""}};
  Report plan = MustBuild(Input(saved, {"structure"}));
  const Decision& d = DecisionOf(plan, "structure");
  EXPECT_EQ(d.applicability, Applicability::kBlocked);
  EXPECT_EQ(d.unresolved_inputs, std::vector<std::string>{"structural-worker"});
  const Step* s = StepOf(plan, "structure");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->command.argv,
            (std::vector<std::string>{"tovrik", "analyze", "structure", "--json", "--source", "directory",
                                      "--structural-worker", "{structural-worker}", "--", "{source}"}));
  EXPECT_EQ(s->cost.cost_class, CostClass::kExternalWorker);
  EXPECT_EQ(s->scope.candidate_files, 5);  // Markdown has no structural support
  EXPECT_EQ(s->scope.candidate_bytes, 500);
  // Evidence follows the same selection as the counts: Go and Rust are cited, and Markdown leaves
  // no observation.
  EXPECT_EQ(d.supporting_observation_ids,
            (std::vector<std::string>{EvidenceID("language", "Go"), EvidenceID("language", "Rust")}));

  PlanInput with = Input(saved, {"structure"});
  with.Inputs = {"structural-worker"};
  EXPECT_EQ(DecisionOf(MustBuild(with), "structure").applicability, Applicability::kProposed);
  ExpectValid(plan);
}

TEST(Build, FocusNeedsASupportedDeclaredProject) {
  struct Case {
    std::string kind;
    bool blocked;
  };
  // Only the kind of the declared project changes between rounds, so it alone decides whether
  // focus is blocked.
  for (const Case& c : std::vector<Case>{{"dotnet", false}, {"python", false}, {"npm", true}}) {
    savedreport::Snapshot saved = Snapshot();
    auto d = Discovery();
    d->candidates = {Candidate("app/app.csproj", "manifest", "dotnet", 120),
                     Candidate("web/package.json", "manifest", "npm", 40)};
    saved.profile.discovery = d;
    auto decl = std::make_shared<declarations::Report>();
    decl->Source = "git";
    // The tree has to match the one in Discovery(). Otherwise the source conflict would block
    // focus for all three kinds and hide the effect under test.
    decl->Tree = kTree;
    declarations::Project p;
    // The selector is matched with a declared project by this id, so it must equal the path given
    // in Projects below.
    p.ID = "app/app.csproj";
    p.Kind = c.kind;
    decl->Projects = {p};
    saved.profile.declarations = decl;
    PlanInput in = Input(saved, {"focus"});
    in.Projects = {"app/app.csproj"};
    Report plan = MustBuild(in);
    const Decision& decision = DecisionOf(plan, "focus");
    EXPECT_EQ(decision.applicability == Applicability::kBlocked, c.blocked) << c.kind;
    EXPECT_EQ(Has(decision.unresolved_inputs, "supported parsed project"), c.blocked) << c.kind;
    const Step* s = StepOf(plan, "focus");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scope.kind, ScopeKind::kSelectedProject);
    EXPECT_EQ(s->scope.projects, std::vector<std::string>{"app/app.csproj"});
    EXPECT_EQ(s->scope.candidate_paths, std::vector<std::string>{"app/app.csproj"});
    // Only the selected project's manifest is counted. Taking in web/package.json as well would
    // give 160.
    EXPECT_EQ(s->scope.candidate_bytes, 120);
    EXPECT_EQ(s->prerequisites, std::vector<std::string>{"declarations"});
    EXPECT_EQ(s->command.argv,
              (std::vector<std::string>{"tovrik", "analyze", "focus", "--json", "--source", "git", "--tree", kTree,
                                        "--project", "app/app.csproj", "--", "{source}"}));
    ExpectValid(plan);
  }
}

TEST(Build, MetricsCountsAreTheLanguageSums) {
  savedreport::Snapshot saved = Snapshot();
  saved.profile.discovery = Discovery();
  // With no language records there is nothing to add up, so the module is unknown even though a
  // discovery section exists.
  const Decision empty = DecisionOf(MustBuild(Input(saved, {"metrics"})), "metrics");
  EXPECT_EQ(empty.applicability, Applicability::kUnknown);
  saved.profile.languages = {{"Go", 300, 0, 2, {}, ""}, {"Markdown", 50, 0, 1, {}, ""}};
  Report plan = MustBuild(Input(saved, {"metrics"}));
  EXPECT_EQ(DecisionOf(plan, "metrics").applicability, Applicability::kProposed);
  // Files are 2 + 1 and bytes 300 + 50. Markdown counts here, unlike for structure, because
  // metrics takes every retained language.
  EXPECT_EQ(plan.steps.at(0).cost.candidate_files, 3);
  EXPECT_EQ(plan.steps.at(0).cost.candidate_bytes, 350);
  EXPECT_EQ(plan.steps.at(0).cost.cost_class, CostClass::kFullContent);
}

TEST(Build, CapsEvidenceAndListsSharedObservationsOnce) {
  savedreport::Snapshot saved = Snapshot();
  auto d = Discovery();
  // Seventeen candidates are one more than a step may cite. Numbering from 10 keeps every name at
  // two digits, p10 to p26, so text order and numeric order agree.
  for (int i = 0; i < 17; i++) {
    d->candidates.push_back(Candidate("p" + std::to_string(10 + i) + "/package.json", "manifest", "npm", 10));
  }
  saved.profile.discovery = d;
  Report plan = MustBuild(Input(saved, {"assessment", "declarations"}));
  EXPECT_EQ(plan.status, DocumentStatus::kPartial);
  const Step* s = StepOf(plan, "assessment");
  ASSERT_NE(s, nullptr);
  // The totals cover all 17 candidates at 10 bytes each. The cap of 16 shortens only the listed
  // paths and observation ids, so the cost estimate stays whole.
  EXPECT_EQ(s->scope.candidate_files, 17);
  EXPECT_EQ(s->scope.candidate_bytes, 170);
  EXPECT_EQ(s->scope.candidate_paths.size(), 16u);
  EXPECT_EQ(s->supporting_observation_ids.size(), 16u);
  EXPECT_EQ(s->cost.cost_class, CostClass::kBoundedContent);
  EXPECT_TRUE(Has(DecisionOf(plan, "assessment").reasons, "supporting evidence was capped"));
  // Both modules cite the same first sixteen candidates: the plan lists each once, sorted by id.
  EXPECT_EQ(plan.evidence.size(), 16u);
  EXPECT_TRUE(std::is_sorted(plan.evidence.begin(), plan.evidence.end(),
                             [](const Evidence& a, const Evidence& b) { return a.id < b.id; }));
  EXPECT_EQ(plan.evidence[0].kind, EvidenceKind::kDiscoveryCandidate);
  EXPECT_EQ(plan.evidence[0].value, "manifest:npm");
  ExpectValid(plan);
}

TEST(Build, CountOverflowIsALimit) {
  savedreport::Snapshot saved = Snapshot();
  auto d = Discovery();
  // The largest int64_t plus 1 cannot be represented. The sum must end the build with the limit
  // error instead of wrapping to a negative size.
  d->candidates = {Candidate("a/package.json", "manifest", "npm", std::numeric_limits<int64_t>::max()),
                   Candidate("b/package.json", "manifest", "npm", 1)};
  saved.profile.discovery = d;
  auto plan = Build(base::Context::Background(), Input(saved, {"declarations"}));
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().message(), "planning limit exceeded");
  // The same section is fine for a module that takes none of its candidates.
  EXPECT_TRUE(Build(base::Context::Background(), Input(saved, {"metrics"})).ok());
}

TEST(Marshal, EscapesInvisibleCharactersOfTheProject) {
  struct Case {
    std::string in;
    std::string out;
  };
  // An escape already present stays as it is, and the same character in raw form becomes that
  // escape. U+E0041 needs two surrogates: less 0x10000 it is 0xD0041, whose upper bits 0x340 give
  // db40 and lower bits 0x41 give dc41. Visible text such as the accented letter stays raw.
  const std::vector<Case> cases = {
      {R"(["a\u202eb"])", R"(["a\u202eb"])"},
      {"[\"a\u202eb\"]", R"(["a\u202eb"])"},
      {"[\"\u200b\u2066x\u2069\"]", R"(["\u200b\u2066x\u2069"])"},
      {"[\"\x7f\u0085\"]", R"(["\u007f\u0085"])"},
      {"[\"\U000E0041\"]", R"(["\udb40\udc41"])"},
      {"[\"caf\u00e9 \u4e16\"]", "[\"caf\u00e9 \u4e16\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeInvisible(c.in), c.out) << c.in;

  savedreport::Snapshot saved = Snapshot();
  PlanInput in = Input(saved, {"focus"});
  // The selector passes the path rule in spite of its bidirectional character, so it reaches the
  // argument vector, and only Marshal keeps it from appearing raw.
  in.Projects = {"app/\u202egnp.csproj"};
  Report plan = MustBuild(in);
  auto text = Marshal(plan);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->find("\u202e"), std::string::npos);
  EXPECT_NE(text->find(R"("--project","app/\u202egnp.csproj")"), std::string::npos);
  // The escaped text must still be valid JSON, since escaping is applied to the finished encoding
  // and not to the separate strings.
  auto decoded = json::Decode(*text);
  ASSERT_TRUE(decoded.ok());
  ExpectValid(plan);
}

}  // namespace
}  // namespace tovrik::planning
