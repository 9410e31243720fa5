#include "base/credentials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::base {
namespace {

struct Row {
  std::string in, want;
};

TEST(Credentials, StripCredentials) {
  const std::vector<Row> rows = {
      {"https://user:secret@github.com/o/r.git", "https://github.com/o/r.git"},
      {"  https://tok@example.com:8443/o/r  ", "https://example.com:8443/o/r"},
      {"https://u:p@ss@host/x", "https://host/x"},
      {"https://host/r.git?private_token=abc#frag", "https://host/r.git"},
      {"https://u:p@host?tok=1", "https://host"},
      {"ssh://git@host/~u/r", "ssh://host/~u/r"},
      {"git@github.com:o/r.git", "github.com:o/r.git"},
      {"tok@en@github.com:o/r.git?x=1#y", "github.com:o/r.git"},
      {"user:pw@host:path/re@po", "host:path/re@po"},
      {"/srv/git/r.git", "/srv/git/r.git"},
      {"../sibling", "../sibling"},
      {"host:path", "host:path"},
      {"   ", ""},
      {"http://[::1]:80/x", "http://[::1]:80/x"},
      {"weird://a b@c d/e", "weird://c d/e"},
      {"docker://host/img:1;token=t", "docker://host/img:1"},
      {"oci://u:p@host;token=t/charts", "oci://host"},
      {"https://host/a;jsessionid=t?x=1", "https://host/a"},
      {"git@host:o/r.git;token=t", "host:o/r.git"},
      {"https://host/${A:?unset}/b?t=1", "https://host/${A:?unset}/b"},
  };
  for (const auto& r : rows) EXPECT_EQ(StripCredentials(r.in), r.want) << r.in;
}

// Every value form a reader reports: image references with and without registry, port, tag and digest (a digest
// of any length keeps the reference whole), user prefixes before a registry host, addresses with user
// information, tokens and fragments, and names whose "@" is no credential at all.
TEST(Credentials, WithoutCredentials) {
  const std::string d64 = "sha256:" + std::string(64, 'a');
  const std::vector<Row> rows = {
      {"nginx", "nginx"},
      {"nginx:1.25", "nginx:1.25"},
      {"acme/api:2", "acme/api:2"},
      {"registry:5000/team/app:1.2", "registry:5000/team/app:1.2"},
      {"localhost:5000/app", "localhost:5000/app"},
      {"nginx@" + d64, "nginx@" + d64},
      {"nginx:1.25@" + d64, "nginx:1.25@" + d64},
      {"acme/api:2@sha256:abc", "acme/api:2@sha256:abc"},
      {"api:2@sha256:abc", "api:2@sha256:abc"},
      {"host:5000/a/b:1@sha512:0F", "host:5000/a/b:1@sha512:0F"},
      {"app@sha256+b64u.x:ab12", "app@sha256+b64u.x:ab12"},
      {"nginx@latest", "nginx@latest"},
      {"app@dev", "app@dev"},
      {"acme/app@dev", "acme/app@dev"},
      {"user:s3cr3t@registry.example.com/app:1", "registry.example.com/app:1"},
      {"user:s3cr3t@registry.example.com/app@" + d64, "registry.example.com/app@" + d64},
      {"user@example.com/img", "example.com/img"},
      {"bot@host:5000/img:3", "host:5000/img:3"},
      {"bot@localhost/img", "localhost/img"},
      {"user:pass@host/img", "host/img"},
      {"u:p@ss@registry.example.com/img", "registry.example.com/img"},
      {"team@acme/img", "team@acme/img"},
      {"https://user:s3cr3t@registry.example.com/app?token=s3cr3t#frag", "https://registry.example.com/app"},
      {"docker://u:p@host/img@" + d64, "docker://host/img@" + d64},
      {"git::https://ci:tok@example.com/net.git?ref=v1", "git::https://example.com/net.git"},
      {"git@github.com:acme/m.git?token=t#f", "github.com:acme/m.git"},
      {"${REGISTRY}/app:${TAG}", "${REGISTRY}/app:${TAG}"},
      {"./web", "./web"},
      {"actions/checkout@v4", "actions/checkout@v4"},
      {"  nginx  ", "nginx"},
      {"", ""},
      // Without a scheme, a reference loses its query, fragment and ";" parameters all the same; a template
      // expression keeps the "?", "#" or ";" it holds.
      {"reg.example.com/a?token=t", "reg.example.com/a"},
      {"reg.example.com/b:1?access_token=t", "reg.example.com/b:1"},
      {"reg.example.com/e:1#t", "reg.example.com/e:1"},
      {"reg.example.com/h;token=t", "reg.example.com/h"},
      {"u:p@reg.example.com/app:1?t=1#f", "reg.example.com/app:1"},
      {"app:1@" + d64 + "?token=t", "app:1@" + d64},
      {"app:1@" + d64 + ";token=t", "app:1@" + d64},
      {"docker://u:p@host/img:1;token=t", "docker://host/img:1"},
      {"oci://host/charts;token=t", "oci://host/charts"},
      {"user:pass@x", "x"},
      {"${REGISTRY:?set it}/app:${TAG#v}", "${REGISTRY:?set it}/app:${TAG#v}"},
      {"{{ .Values.r }}/app;token=t", "{{ .Values.r }}/app"},
      {"$[[ inputs.image ]]#t", "$[[ inputs.image ]]"},
  };
  for (const auto& r : rows) EXPECT_EQ(WithoutCredentials(r.in), r.want) << r.in;
}

// A symbol's name keeps the "?", "#" and ";" its language writes, and loses only a user prefix or, written as a
// URL, what an address loses.
TEST(Credentials, NameWithoutCredentials) {
  const std::vector<Row> rows = {
      {"pkg.A", "pkg.A"},
      {"Ns.C.M(int?)", "Ns.C.M(int?)"},
      {"com.acme.Outer#inner", "com.acme.Outer#inner"},
      {"Lcom/acme/A;", "Lcom/acme/A;"},
      {"std::vector<int>::push_back", "std::vector<int>::push_back"},
      {"github.com/acme/x@v1.2.3.F", "github.com/acme/x@v1.2.3.F"},
      {"return@forEach", "return@forEach"},
      {"user:pass@x", "x"},
      {"u:p@ss@x.y", "x.y"},
      {"user:pass@host/pkg.F", "host/pkg.F"},
      {"https://u:p@host/a?token=t#f", "https://host/a"},
  };
  for (const auto& r : rows) EXPECT_EQ(NameWithoutCredentials(r.in), r.want) << r.in;
}

}  // namespace
}  // namespace tovrik::base
