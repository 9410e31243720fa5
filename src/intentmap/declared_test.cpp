/*
 * Checks what Detector::AddDeclarations makes of declared projects, and the two name helpers it
 * relies on. Req, Ref and ProjectWith build small projects with fixed identifiers, Observe runs
 * them through a fresh Detector and its Finish, and ExpectCapabilities compares the outcome in
 * order. The rule tests feed one requirement or reference at a time, so cases cannot affect each
 * other. A further test walks the catalogue tables themselves, which ties the data to the code
 * that looks it up.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/context.h"
#include "declarations/records.h"
#include "intentmap/catalogue.h"
#include "intentmap/data/catalogue_data.h"
#include "intentmap/detector.h"

namespace tovrik::intentmap {
namespace {

using Props = std::map<std::string, std::string>;

// What one observation should be: name, state, path and properties (kind and basis are checked per table).
struct Want {
  std::string name;
  std::string state;
  Props props;
};

// The default bound is far above what these small projects produce, so no observation is lost to
// it. A failed Finish is recorded as a test failure and gives an empty list, so value() is not
// called on an error.
std::vector<Observation> Observe(const std::vector<declarations::Project>& projects, int64_t max_obs = 4096) {
  Detector d(max_obs, {});
  d.AddDeclarations(projects);
  auto r = d.Finish(base::Context::Background());
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value().Observations : std::vector<Observation>{};
}

// The ID equals the Evidence that Req and Ref set, which is why ExpectCapabilities can compare
// both ProjectID and Path with the same constant.
declarations::Project ProjectWith(std::vector<declarations::Requirement> reqs,
                                  std::vector<declarations::Reference> refs = {}) {
  declarations::Project p;
  p.ID = "svc/manifest";
  p.Root = "svc";
  p.Name = "svc";
  p.Requirements = std::move(reqs);
  p.References = std::move(refs);
  return p;
}

// condition comes before scope, so a case that sets only a Maven scope must pass an empty
// condition first.
declarations::Requirement Req(std::string kind, std::string value, std::string state = "declared",
                              std::string condition = "", std::string scope = "") {
  declarations::Requirement r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = std::move(state);
  r.Evidence = "svc/manifest";
  r.Condition = std::move(condition);
  r.Scope = std::move(scope);
  return r;
}

declarations::Reference Ref(std::string kind, std::string value, std::string state = "declared",
                            std::string condition = "") {
  declarations::Reference r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = std::move(state);
  r.Evidence = "svc/manifest";
  r.Condition = std::move(condition);
  return r;
}

void ExpectCapabilities(const std::vector<Observation>& got, const std::vector<Want>& want, const std::string& what) {
  // ASSERT_EQ returns from this helper only: it keeps the loop below from indexing past the
  // shorter list, and the caller goes on with its next case.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Kind, "capability") << what;
    EXPECT_EQ(got[i].Basis, "declared_dependency") << what;
    EXPECT_EQ(got[i].ProjectID, "svc/manifest") << what;
    EXPECT_EQ(got[i].ProjectAttribution, "") << what;
    EXPECT_EQ(got[i].Path, "svc/manifest") << what;
    // AddDeclarations sets no line for a capability, unlike for an interface, so the default of 0
    // must remain.
    EXPECT_EQ(got[i].StartLine, 0) << what;
    EXPECT_EQ(got[i].Name, want[i].name) << what;
    EXPECT_EQ(got[i].State, want[i].state) << what;
    // Whole maps are compared, so an unexpected extra property fails as well as a missing one.
    EXPECT_EQ(got[i].Properties, want[i].props) << what;
  }
}

TEST(DeclaredDependencies, RequirementRules) {
  struct Case {
    const char* what;
    declarations::Requirement req;
    std::vector<Want> want;
  };
  // There is no condition entry because an empty condition must leave the key out. The scope does
  // not appear among the properties either.
  const Props maven = {{"requirement_kind", "maven-dependency"}, {"requirement", "org.postgresql:postgresql:42"}};
  const Props pip = {{"requirement_kind", "python-dependency"}, {"requirement", "redis>=5"}};
  auto gem = [](const char* cond) {
    return Props{{"requirement_kind", "ruby-gem-dependency"}, {"requirement", "pg"}, {"condition", cond}};
  };
  // An empty want list means that nothing may be observed, either because the rule skips the
  // requirement or because the package is unknown. The "Test" scope is capitalised to cover the
  // case-insensitive comparison. In the spaced group the second item is " test" with its blank,
  // which is no tooling group, so the gem is kept; a prefix with no group after it is kept too.
  const Case cases[] = {
      {"maven test scope", Req("maven-dependency", "org.postgresql:postgresql:42", "declared", "", "Test"), {}},
      {"maven compile scope",
       Req("maven-dependency", "org.postgresql:postgresql:42", "declared", "", "compile"),
       {{"datastore:postgresql", "declared", maven}}},
      {"maven no scope",
       Req("maven-dependency", "org.postgresql:postgresql:42", "unresolved"),
       {{"datastore:postgresql", "partial", maven}}},
      {"python group", Req("python-dependency", "redis>=5", "declared", "group:dev"), {}},
      {"python plain", Req("python-dependency", "redis>=5"), {{"cache:redis", "declared", pip}}},
      {"gem tooling groups", Req("ruby-gem-dependency", "pg", "declared", "gemfile-group:development,test"), {}},
      {"gem production group",
       Req("ruby-gem-dependency", "pg", "declared", "gemfile-group:development,production"),
       {{"datastore:postgresql", "declared", gem("gemfile-group:development,production")}}},
      {"gem spaced group",
       Req("ruby-gem-dependency", "pg", "declared", "gemfile-group:development, test"),
       {{"datastore:postgresql", "declared", gem("gemfile-group:development, test")}}},
      {"gem bare group",
       Req("ruby-gem-dependency", "pg", "conditional", "gemfile-group:"),
       {{"datastore:postgresql", "conditional", gem("gemfile-group:")}}},
      {"pub dev", Req("dart-dependency", "postgres", "declared", "dev_dependencies"), {}},
      {"pipfile dev", Req("python-dependency", "redis", "declared", "dev_dependencies"), {}},
      {"code generation",
       Req("code-generation", "buf Protobuf"),
       {{"serialization:protobuf",
         "declared",
         {{"requirement_kind", "code-generation"}, {"requirement", "buf Protobuf"}}}}},
      {"unknown package", Req("npm-dependency", "left-pad"), {}},
  };
  for (const auto& c : cases) ExpectCapabilities(Observe({ProjectWith({c.req})}), c.want, c.what);
}

TEST(DeclaredDependencies, ReferenceRules) {
  struct Case {
    const char* what;
    declarations::Reference ref;
    std::vector<Want> want;
  };
  // Leaves the condition key out for an empty string, as SetIfPresent does.
  auto npm = [](const char* value, const char* cond) {
    Props p{{"requirement_kind", "npm-dependency"}, {"requirement", value}};
    if (*cond) p["condition"] = cond;
    return p;
  };
  // The optional case starts as "unresolved" and must still end as "conditional", which shows that
  // the condition wins over the mapped state. The same input under plain dependencies ends as
  // "partial". A project reference is of a kind that AddDeclarations does not turn into
  // capabilities.
  const Case cases[] = {
      {"dev", Ref("npm-dependency", "pg@^8", "declared", "devDependencies"), {}},
      {"peer",
       Ref("npm-dependency", "pg@^8", "declared", "peerDependencies"),
       {{"datastore:postgresql", "conditional", npm("pg@^8", "peerDependencies")}}},
      {"optional",
       Ref("npm-dependency", "pg@^8", "unresolved", "optionalDependencies"),
       {{"datastore:postgresql", "conditional", npm("pg@^8", "optionalDependencies")}}},
      {"declared",
       Ref("npm-dependency", "pg@^8", "declared", "dependencies"),
       {{"datastore:postgresql", "declared", npm("pg@^8", "dependencies")}}},
      {"unresolved",
       Ref("npm-dependency", "pg@^8", "unresolved", "dependencies"),
       {{"datastore:postgresql", "partial", npm("pg@^8", "dependencies")}}},
      {"go require",
       Ref("go-require", "github.com/lib/pq v1.10.9"),
       {{"datastore:postgresql",
         "declared",
         {{"requirement_kind", "go-require"}, {"requirement", "github.com/lib/pq v1.10.9"}}}}},
      {"workspace", Ref("npm-workspace-dependency", "pg"), {}},
      {"project reference", Ref("project-reference", "../Data/Data.csproj"), {}},
  };
  for (const auto& c : cases) ExpectCapabilities(Observe({ProjectWith({}, {c.ref})}), c.want, c.what);
}

// Every entry of every declared ecosystem catalogue, declared under its kind, gives exactly its capabilities;
// so do the Go and Maven prefix rows declared as a go.mod requirement or a Maven coordinate.
TEST(DeclaredDependencies, EveryEcosystemCatalogueEntry) {
  // reference tells whether the kind is declared through References, as for npm, or through
  // Requirements. AddDeclarations treats the two lists by different rules.
  struct Eco {
    const char* kind;
    std::span<const data::CatalogueEntry> table;
    bool reference;
  };
  const Eco ecos[] = {
      {"npm-dependency", data::kNpmCatalogue, true},       {"ruby-gem-dependency", data::kRubyGemsCatalogue, false},
      {"cargo-dependency", data::kCargoCatalogue, false},  {"cargo-workspace-dependency", data::kCargoCatalogue, false},
      {"php-dependency", data::kComposerCatalogue, false}, {"package-reference", data::kNuGetCatalogue, false},
      {"python-dependency", data::kPyPICatalogue, false},  {"python-build-requirement", data::kPyPICatalogue, false},
      {"dart-dependency", data::kPubCatalogue, false}};
  // Counts how often each capability name was observed in both loops below; the last check of the
  // test needs the totals from both.
  std::map<std::string, int> capabilities_seen;
  for (const auto& eco : ecos) {
    for (const auto& e : eco.table) {
      auto p = eco.reference ? ProjectWith({}, {Ref(eco.kind, e.key)}) : ProjectWith({Req(eco.kind, e.key)});
      auto got = Observe({p});
      // A set, because the checks ask only whether a name is present, not how often or in what
      // order.
      std::set<std::string> names;
      for (const auto& o : got) names.insert(o.Name);
      // A catalogue name always appears; a package under a prefix row (@aws-sdk/..., @azure/...) may add its cloud.
      EXPECT_TRUE(names.contains(e.first)) << eco.kind << " " << e.key;
      // second is "" when the entry has one capability, and then there is nothing more to look
      // for.
      if (*e.second) {
        EXPECT_TRUE(names.contains(e.second)) << eco.kind << " " << e.key;
      }
      for (const auto& n : names) ++capabilities_seen[n];
    }
  }
  for (std::size_t i = 0; i < data::kPrefixTable.size(); ++i) {
    const auto& row = data::kPrefixTable[i];
    // Rows are told apart by position alone: 0 to 51 are Go paths, 52 to 117 Maven coordinates,
    // and the rest npm scopes. Adding or removing a Go or Maven row means moving these bounds, or
    // rows will be declared under the wrong kind. A Maven prefix without a colon is completed with
    // ":x:1", one that already has a colon with ":1" only.
    auto p = i < 52 ? ProjectWith({}, {Ref("go-require", std::string(row.prefix) + " v1.0.0")})
             : i < 118
                 ? ProjectWith({Req("maven-dependency",
                                    std::string(row.prefix) +
                                        (std::string(row.prefix).find(':') == std::string::npos ? ":x:1" : ":1"))})
                 : ProjectWith({}, {Ref("npm-dependency", std::string(row.prefix) + "/x@1")});
    auto got = Observe({p});
    bool found = false;
    // Other capabilities may appear beside the row's own, so one match is enough.
    for (const auto& o : got) found = found || o.Name == row.capability;
    EXPECT_TRUE(found) << row.prefix;
    for (const auto& o : got) ++capabilities_seen[o.Name];
  }
  // Every name of the vocabulary is reachable from a declaration.
  for (const char* name : data::kCapabilityNames) EXPECT_GT(capabilities_seen[name], 0) << name;
}

TEST(DeclaredDependencies, InterfacesNamesAndOrder) {
  declarations::Project p;
  p.ID = "api/go.mod";
  p.Root = "api";
  p.Name = "example.com/api/v2";
  declarations::Interface bare;
  bare.Kind = "binary";
  bare.Name = "api";
  bare.State = "unresolved";
  bare.Evidence = "api/go.mod";
  bare.StartLine = 3;
  bare.EndLine = 4;
  // A copy of bare, so the state, evidence and lines stay the same, and the differing properties
  // come from the four fields set next.
  declarations::Interface full = bare;
  full.Kind = "script";
  full.Name = "start";
  full.Target = "node server.js";
  full.Condition = "scripts";
  // Has no name and must leave no observation.
  declarations::Interface nameless = bare;
  nameless.Name = "";
  p.Interfaces = {bare, full, nameless};
  p.Requirements = {Req("python-dependency", "redis")};
  p.References = {Ref("go-require", "github.com/lib/pq v1")};
  declarations::Project unnamed;
  unnamed.ID = "x/package.json";
  unnamed.Root = "x";
  // A name of "." with no interfaces or requirements; this project must add nothing to the result.
  unnamed.Name = ".";
  auto got = Observe({p, unnamed});
  // Two named interfaces, one requirement and one reference. They are expected in the order in
  // which AddDeclarations offers them: interfaces, then requirements, then references.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].Kind, "interface");
  EXPECT_EQ(got[0].Name, "api");
  EXPECT_EQ(got[0].State, "unresolved");
  EXPECT_EQ(got[0].Basis, "declared_manifest");
  EXPECT_EQ(got[0].StartLine, 3);
  EXPECT_EQ(got[0].EndLine, 4);
  // target and condition are empty in bare and so must be absent here.
  EXPECT_EQ(got[0].Properties, (Props{{"interface_kind", "binary"}}));
  EXPECT_EQ(got[1].Name, "start");
  EXPECT_EQ(got[1].Properties,
            (Props{{"interface_kind", "script"}, {"target", "node server.js"}, {"condition", "scripts"}}));
  EXPECT_EQ(got[2].Name, "cache:redis");
  EXPECT_EQ(got[3].Name, "datastore:postgresql");

  // Declarations offered past the bound count one observation_limit each.
  Detector d(1, {});
  d.AddDeclarations({p});
  auto r = d.Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  // Four named declarations are offered and the bound keeps one, which leaves 3. The nameless
  // interface is not counted as an omission.
  EXPECT_EQ(r->Coverage.Omissions.at("observation_limit"), 3);
}

TEST(DeclaredDependencies, ModuleBaseNameAndToolingGroup) {
  // Only "v" followed by nothing but digits is a major version, so "v2beta" and "v" stand. "v2"
  // alone has "." as its directory and is kept. "/v3" does drop the version, and the base name of
  // its directory "/" is "/" again.
  const std::pair<const char*, const char*> names[] = {
      {"acme/widget/v2", "widget"},
      {"acme/widget", "widget"},
      {"@scope/pkg", "pkg"},
      {"v2", "v2"},
      {"tools/v2beta", "v2beta"},
      {"tools/v", "v"},
      {"a/b/", "b"},
      {"///", "/"},
      {"/v3", "/"},
  };
  for (const auto& [in, want] : names) EXPECT_EQ(internal::ModuleBaseName(in), want) << in;
  EXPECT_TRUE(internal::GemfileToolingGroup("gemfile-group:test"));
  EXPECT_TRUE(internal::GemfileToolingGroup("gemfile-group:development,test"));
  EXPECT_FALSE(internal::GemfileToolingGroup("gemfile-group:"));
  // The trailing comma leaves an empty last item, which is not a tooling group.
  EXPECT_FALSE(internal::GemfileToolingGroup("gemfile-group:test,"));
  // Group names are compared by exact case, unlike the Maven scope.
  EXPECT_FALSE(internal::GemfileToolingGroup("gemfile-group:Test"));
  // "group:" is a different prefix, which SkipsRequirement tests separately.
  EXPECT_FALSE(internal::GemfileToolingGroup("group:test"));
}

}  // namespace
}  // namespace tovrik::intentmap
