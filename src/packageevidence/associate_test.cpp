/*
 * Checks path mapping, identity rules and whole associations against small reports built in
 * memory. A helper makes a report with one package and one file, and the tests vary the mapping,
 * projects, binding and inventory status around it. Expected states and codes are compared as
 * exact texts. Results are also fed back in, to show that a second association changes nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "packageevidence/internal.h"

namespace tovrik::packageevidence {
namespace {

using internal::MapPath;

// Stands as the digest of each imported report, so a binding has to repeat these 64 characters to
// refer to it.
const std::string kDigest(64, 'a');

// An imported report with one package whose locations are the given (path, access) pairs.
Report Imported(std::vector<std::pair<std::string, std::string>> locations, std::string type = "directory") {
  Report r;
  r.report_sha256 = kDigest;
  r.source.type = std::move(type);
  Package p;
  p.id = "p1";
  for (auto& [path, access] : locations) p.locations.push_back(internal::NewLocation(path, access, {}));
  r.packages.push_back(p);
  File f;
  f.id = "f1";
  // Every report also carries this file, so the placement of files is exercised next to that of
  // packages.
  f.location = internal::NewLocation("/srv/app/a.txt", "", {});
  r.files.push_back(f);
  return r;
}

const Identity kTree{"git-tree", "git-sha1", std::string(40, 'b')};

// Each row gives a path, a report root and an inventory root; nullopt means that the mapping is
// refused.
TEST(MapPath, Table) {
  struct Case {
    const char* path;
    const char* root;
    const char* inventory;
    std::optional<std::string> want;
  } cases[] = {
      {"/srv/app/x.txt", "/", ".", "srv/app/x.txt"},
      {"srv/app/x.txt", "/", ".", std::nullopt},  // relative path under "/"
      {"/srv/x", ".", ".", std::nullopt},         // absolute path under "."
      {"a/b", ".", ".", "a/b"},
      {"/srv/app/x.txt", "/srv/app", ".", "x.txt"},
      {"/srv/app", "/srv/app/", ".", "."},
      {"/srv/application/x", "/srv/app", ".", std::nullopt},
      {"/srv/app/x", "/srv/app", "sub", "sub/x"},
      {"/a/../b", "/", ".", std::nullopt},  // parent step
      {"/a:b", "/", ".", std::nullopt},
      {"/a?b", "/", ".", std::nullopt},
      {"/a\\b", "/", ".", std::nullopt},
      {"/a//b/./c", "/", ".", "a/b/c"},
      {"/u:p@h/x", "/", ".", std::nullopt},
      {"/", "/", ".", std::nullopt},  // nothing left to check once unrooted
      {"", "/", ".", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MapPath(c.path, c.root, c.inventory), c.want) << c.path << " " << c.root;
  EXPECT_TRUE(internal::Relative("."));
  // The check does not ask for clean form, only for the absence of refused parts.
  EXPECT_TRUE(internal::Relative("a//./b"));
  EXPECT_FALSE(internal::Relative(""));
  EXPECT_FALSE(internal::Relative("a/../b"));
  EXPECT_FALSE(internal::Relative("C:/x"));
  EXPECT_TRUE(internal::ValidReportRoot("/"));
  EXPECT_TRUE(internal::ValidReportRoot("/srv"));
  EXPECT_FALSE(internal::ValidReportRoot("//srv"));
  EXPECT_FALSE(internal::ValidReportRoot(""));
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_FALSE((Mapping{"/x?y", "."}.Validate().ok()));
  EXPECT_TRUE((Mapping{"/", "."}.Validate().ok()));
}

TEST(Identity, Rule) {
  EXPECT_TRUE(internal::ValidIdentity({}));
  EXPECT_TRUE(internal::ValidIdentity(kTree));
  // Upper-case hexadecimal digits are accepted, and the kind is not limited to known names.
  EXPECT_TRUE(internal::ValidIdentity({"x", "sha256", std::string(64, 'F')}));
  // One digit short of the 40 that the algorithm requires.
  EXPECT_FALSE(internal::ValidIdentity({"git-tree", "git-sha1", std::string(39, 'b')}));
  // Well-formed hexadecimal, but the algorithm is not among the accepted ones.
  EXPECT_FALSE(internal::ValidIdentity({"git-tree", "md5", std::string(32, 'b')}));
  // Leaving out a single field is not the same as giving no identity at all.
  EXPECT_FALSE(internal::ValidIdentity({"", "sha1", std::string(40, 'b')}));
}

// Drives one location through each outcome that a directory source can have without a binding.
// Since no binding is given, even a single enclosing project yields "source-unverified".
TEST(Associate, StatesAndAssociations) {
  const Report in = Imported({{"/srv/app/src/a.py", ""},
                              {"/srv/app/lib/b.py", "/srv/app/lib/b.py"},
                              {"/srv/app/readme", ""},
                              {"srv/relative", ""},
                              {"/srv/app/x.jar", "/srv/app/x.jar:META-INF/pom.xml"},
                              {"/srv/app/y.jar", "/srv/app/y.jar:a:b"},
                              {"/srv/app/link", "/srv/app/target"},
                              {"/srv/app/z", "/srv/../z"},
                              {"", ""}});
  // Two projects share the root "lib", which makes anything below it ambiguous.
  const std::vector<Project> projects = {{"src/app.csproj", "src"}, {"lib/a/pom.xml", "lib"}, {"lib/b.json", "lib"}};
  const Mapping mapping{"/srv/app", "."};
  auto r = Associate(&in, "complete", projects, kTree, &mapping, nullptr);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Keyed by raw path, so the raw paths above must differ from one another. The pointers refer
  // into the result, which has to stay alive and unchanged.
  std::map<std::string, const Location*> by_raw;
  for (const Location& l : r->packages[0].locations) by_raw[l.rawPath] = &l;
  auto check = [&](const std::string& raw, std::string state, std::string association, std::string path,
                   std::string access, std::vector<std::string> ids) {
    // Looking up an unknown key inserts a null pointer, which the next assertion reports.
    const Location* l = by_raw[raw];
    ASSERT_NE(l, nullptr) << raw;
    EXPECT_EQ(l->state, state) << raw;
    EXPECT_EQ(l->association, association) << raw;
    EXPECT_EQ(l->path, path) << raw;
    EXPECT_EQ(l->access_path, access) << raw;
    EXPECT_EQ(l->project_ids, ids) << raw;
  };
  check("/srv/app/src/a.py", "mapped", "source-unverified", "src/a.py", "src/a.py", {"src/app.csproj"});
  check("/srv/app/lib/b.py", "mapped", "ambiguous-source-unverified", "lib/b.py", "lib/b.py",
        {"lib/a/pom.xml", "lib/b.json"});
  check("/srv/app/readme", "mapped", "unassigned", "readme", "readme", {});
  // A relative path cannot lie under the absolute report root, so neither output path is filled.
  check("srv/relative", "external", "external", "", "", {});
  check("/srv/app/x.jar", "nested-archive", "nested-archive", "x.jar", "x.jar:META-INF/pom.xml", {});
  // The part after the first colon is "a:b", whose own colon is refused, so only the outer path is
  // kept.
  check("/srv/app/y.jar", "nested-archive", "nested-archive", "y.jar", "", {});
  // Both paths map, but to different files, so each is reported and no project is chosen.
  check("/srv/app/link", "ambiguous-access-path", "ambiguous", "link", "target", {});
  // The parent step in the access path is refused, while the path itself still maps.
  check("/srv/app/z", "external-access-path", "external", "z", "", {});
  check("", "unmapped", "unmapped", "", "", {});
  // "a.txt" lies in the inventory root, and no project is rooted there.
  EXPECT_EQ(r->files[0].location.association, "unassigned");
  EXPECT_EQ(r->files[0].location.path, "a.txt");
  EXPECT_EQ(r->source.match, "unknown");
  EXPECT_EQ(r->source.match_basis, "No digest-bound source snapshot identity was supplied");
  EXPECT_EQ(r->status, "complete");
  // The imported report is left as it was.
  EXPECT_EQ(in.packages[0].locations[0].state, "unmapped");

  // Associating the result again gives the same report.
  auto again = Associate(&*r, "complete", projects, kTree, &mapping, nullptr);
  ASSERT_TRUE(again.ok());
  // Holds because the raw paths travel with the result and every derived field is computed again
  // from them.
  EXPECT_EQ(*again, *r);
}

TEST(Associate, RootProjectsAndSourceTypes) {
  // The second path climbs from "deep/dir" through "deep" to "." before it meets a project.
  const Report in = Imported({{"/a.txt", ""}, {"/deep/dir/b.txt", ""}});
  // Given in reverse order on purpose of the check below, which expects the IDs sorted.
  const std::vector<Project> projects = {{"package.json", "."}, {"go.mod", "."}};
  const Mapping root{"/", "."};
  auto r = Associate(&in, "complete", projects, {}, &root, nullptr);
  ASSERT_TRUE(r.ok());
  for (const Location& l : r->packages[0].locations) {
    EXPECT_EQ(l.association, "ambiguous-source-unverified");
    EXPECT_EQ(l.project_ids, (std::vector<std::string>{"go.mod", "package.json"}));
  }
  // A missing mapping is not an error; the locations just stay unmapped.
  auto no_mapping = Associate(&in, "complete", projects, {}, nullptr, nullptr);
  ASSERT_TRUE(no_mapping.ok());
  EXPECT_EQ(no_mapping->packages[0].locations[0].state, "unmapped");
  EXPECT_TRUE(no_mapping->packages[0].locations[0].path.empty());
  // For a source that is not a directory, even a path that would map is external, for packages and
  // files alike.
  const Report image = Imported({{"/a.txt", "/a.txt"}}, "image");
  auto external = Associate(&image, "complete", projects, {}, &root, nullptr);
  ASSERT_TRUE(external.ok());
  EXPECT_EQ(external->packages[0].locations[0].state, "external");
  EXPECT_EQ(external->files[0].location.association, "external");
}

// Covers how the binding and the inventory status change the association of a single location that
// lies in exactly one project.
TEST(Associate, BindingAndInventoryStatus) {
  const Report in = Imported({{"/src/a.py", ""}});
  const std::vector<Project> projects = {{"src/pyproject.toml", "src"}};
  const Mapping root{"/", "."};
  auto association = [&](const Report& r) { return r.packages[0].locations[0].association; };

  Binding matching{std::string(64, 'A'), kTree};  // letter case of the digest does not matter
  auto matched = Associate(&in, "complete", projects, kTree, &root, &matching);
  ASSERT_TRUE(matched.ok());
  EXPECT_EQ(matched->source.match, "matched");
  EXPECT_EQ(matched->coverage.snapshot, "matched");
  EXPECT_EQ(*matched->source.identity, kTree);
  EXPECT_EQ(association(*matched), "matched");

  // The source identity is the selected one, but the binding names another report, and that alone
  // decides the outcome.
  Binding other_report{std::string(64, 'c'), kTree};
  auto mismatched = Associate(&in, "complete", projects, kTree, &root, &other_report);
  ASSERT_TRUE(mismatched.ok());
  EXPECT_EQ(mismatched->source.match, "mismatched");
  EXPECT_EQ(mismatched->source.match_basis, "Caller binding identifies a different report digest");
  // The mismatch hides the project that would otherwise be found at "src".
  EXPECT_EQ(association(*mismatched), "source-mismatch");
  EXPECT_EQ(mismatched->status, "partial");
  ASSERT_EQ(mismatched->diagnostics.size(), 1u);
  EXPECT_EQ(mismatched->diagnostics[0].code, "source-identity-mismatch");

  // Here the report digest agrees, so the comparison goes on to the source identities, which
  // differ in their digests.
  Binding other_tree{kDigest, {"git-tree", "git-sha1", std::string(40, 'c')}};
  auto other = Associate(&in, "complete", projects, kTree, &root, &other_tree);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->source.match_basis, "Caller-bound report source differs from the selected source identity");

  // A skipped inventory is reported with the same code as a partial one.
  auto skipped = Associate(&in, "skipped", projects, kTree, &root, nullptr);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(association(*skipped), "project-inventory-incomplete");
  EXPECT_EQ(skipped->diagnostics[0].code, "partial-project-inventory");
  // An empty status is allowed and counts as unknown, not as complete.
  auto unknown = Associate(&in, "", projects, kTree, &root, nullptr);
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(unknown->diagnostics[0].code, "unknown-project-inventory");
  // The association's own diagnostics are not counted twice.
  auto twice = Associate(&*unknown, "", projects, kTree, &root, nullptr);
  ASSERT_TRUE(twice.ok());
  // The code from the first pass is filtered out and then added once more, so the lists are equal.
  EXPECT_EQ(twice->diagnostics, unknown->diagnostics);

  // Refusals.
  const Binding bad_digest{std::string(63, 'a'), kTree};
  // The report digest is right, so the refusal comes from the empty source identity, which is
  // valid elsewhere but not in a binding.
  const Binding no_identity{kDigest, {}};
  const Mapping bad_mapping{"/a/../b", "."};
  // The roots differ, which shows that the repeated ID alone is refused.
  const std::vector<Project> repeated = {{"a/x", "a"}, {"a/x", "b"}};
  const std::vector<Project> absolute = {{"/a/x", "a"}};
  const std::vector<Project> too_many(kMaxProjects + 1, Project{"x", "."});
  const Identity bad_selected{"git-tree", "git-sha1", "xyz"};
  // The calls differ from the accepted ones above in one argument each, and all must fail with the
  // same error.
  for (auto r : {Associate(nullptr, "complete", projects, kTree, &root, nullptr),
                 Associate(&in, "done", projects, kTree, &root, nullptr),
                 Associate(&in, "complete", projects, bad_selected, &root, nullptr),
                 Associate(&in, "complete", repeated, kTree, &root, nullptr),
                 Associate(&in, "complete", absolute, kTree, &root, nullptr),
                 Associate(&in, "complete", too_many, kTree, &root, nullptr),
                 Associate(&in, "complete", projects, kTree, &bad_mapping, nullptr),
                 Associate(&in, "complete", projects, kTree, &root, &bad_digest),
                 Associate(&in, "complete", projects, kTree, &root, &no_identity)}) {
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(base::Is(r.error(), ErrInvalidContext));
  }
}

}  // namespace
}  // namespace tovrik::packageevidence
