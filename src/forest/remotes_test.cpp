// Remote addresses: credential removal, configuration reading and local-path classification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest/forest.h"

namespace tovrik::forest {
// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to sit
// in the namespace of Remote itself, outside the unnamed one below.
void PrintTo(const Remote& r, std::ostream* os) {
  *os << "{" << r.Name << ", " << r.Kind << ", " << r.URL.value_or("(none)") << ", " << r.Redacted << "}";
}

namespace {

TEST(Remotes, LocalAddresses) {
  for (const char* local : {"/abs", "./rel", "../up", "file:///x", "\\\\server\\share", "C:/x", "d:\\x"}) {
    EXPECT_TRUE(IsLocalRemoteURL(local)) << local;
  }
  // The near misses: "C:" is shorter than the three characters a drive form needs, "C:x" has no
  // separator after the colon, and ".hidden" starts with a dot but not with "./".
  for (const char* remote : {"https://h/x", "git@h:x", "rel", "C:", "C:x", ".hidden", ""}) {
    EXPECT_FALSE(IsLocalRemoteURL(remote)) << remote;
  }
}

TEST(Remotes, ConfigurationLines) {
  std::string config =
      "[core]\n\tbare = false\n"
      "[remote \"origin\"]\n\turl = https://u:p@h/o.git\n\turl = https://second/\n\tfetch = +refs/*:refs/*\n"
      "[branch \"main\"]\n\turl = https://not-a-remote/\n"
      "[remote \"origin\"]\n\turl = https://third/\n"
      "[remote \"b\"]\n  url=git@h:b.git  \n"
      "[remote \"q\"]\n\turl = \"https://u:p@h/q.git?t=1#f\"\n"
      "[remote \"nourl\"]\n\tpushurl = x\n"
      "[remote broken\n\turl = https://broken/\n";
  auto remotes = parseGitConfigRemotes(config);
  // Both origin sections share one map entry, and its first url wins over the second and third.
  // The branch header ends the remote section before it, and so does the header without a closing
  // bracket, so the urls below those two are dropped.
  ASSERT_EQ(remotes.size(), 4u);
  EXPECT_EQ(remotes[0], (Remote{"b", "", "h:b.git", false}));
  // The header alone creates the entry; pushurl is not the url key, so the address stays absent.
  EXPECT_EQ(remotes[1], (Remote{"nourl", "", std::nullopt, false}));
  EXPECT_EQ(remotes[2], (Remote{"origin", "", "https://h/o.git", false}));
  EXPECT_EQ(remotes[3], (Remote{"q", "", "https://h/q.git", false}));
}

TEST(Remotes, ClassifyLocalPaths) {
  struct Row {
    std::string url;
    Remote want;
  };
  const std::string forest = "/srv/forest";
  const std::string repo = "/srv/forest/apps/web";
  // Relative rows resolve against repo: "../lib" becomes /srv/forest/apps/lib, and cutting the
  // prefix "/srv/forest/" leaves "apps/lib". The slash ending that prefix is what keeps
  // /srv/forest-other/x outside.
  const std::vector<Row> rows = {
      {"../lib", {"o", "local_path", "apps/lib", false}},
      {"./", {"o", "local_path", "apps/web", false}},
      {"../../..", {"o", "local_path", std::nullopt, true}},
      {"../../../forest", {"o", "local_path", ".", false}},
      {"../../../forest-other/x", {"o", "local_path", std::nullopt, true}},
      {"/srv/forest/shared/repo.git", {"o", "local_path", "shared/repo.git", false}},
      {"/etc/passwd", {"o", "local_path", std::nullopt, true}},
      {"file:///srv/forest/a", {"o", "local_path", "a", false}},
      {"file://host/srv/forest/a", {"o", "local_path", "a", false}},
      {"file:///srv/forest/../elsewhere", {"o", "local_path", std::nullopt, true}},
      {"C:/outside", {"o", "local_path", std::nullopt, true}},
      {"\\\\server\\share", {"o", "local_path", std::nullopt, true}},
      {"..\\lib", {"o", "", "..\\lib", false}},  // not a local form: returned unchanged
      {"https://h/x", {"o", "", "https://h/x", false}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ClassifyRemote({"o", "", r.url, false}, forest, repo), r.want) << r.url;
  }
  // With no address to classify, the remote comes back as it was; redacted stays false, unlike for
  // a withheld local path.
  EXPECT_EQ(ClassifyRemote({"o", "", std::nullopt, false}, forest, repo), (Remote{"o", "", std::nullopt, false}));
}

TEST(Remotes, JsonKeys) {
  auto text = [](const Remote& r) {
    json::Writer w(json::Style::kCompact);
    WriteJson(w, r);
    return w.Text().value();
  };
  EXPECT_EQ(text({"o", "", "https://h", false}), R"({"name":"o","url":"https://h"})");
  // A withheld address still writes its url key, as null.
  EXPECT_EQ(text({"o", "local_path", std::nullopt, true}),
            R"({"name":"o","kind":"local_path","url":null,"redacted":true})");
}

}  // namespace
}  // namespace tovrik::forest
