/*
 * Tests the Go reader at three levels: the parse function and its helpers, the observer that wraps
 * it, and a Detector that counts what the observer omits. Most rules sit in one table of small Go
 * sources, where Read and Compact turn the observations into strings that are compared as a whole
 * ordered list. An extra, missing or misplaced observation therefore fails its case. Line numbers
 * in the expectations are counted by hand from the newlines in the sources, so adding a line to a
 * source shifts every expected line after it.
 */
#include "intentmap/go_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "goparse/goparse.h"
#include "intentmap/detector.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {
namespace {

// One observation as "kind name basis line", then its properties " key=value" with "evidence_scope" shortened
// to "test" or "non_test" and written last. Every observation of the Go reader is "observed" but the binary
// ("declared"), and its end line is its start line; both are checked here once for all.
std::string Compact(const Observation& o) {
  // The kind alone decides which state is expected. These checks run inside the helper, so a
  // failure is reported here and the string is still returned and compared.
  EXPECT_EQ(o.State, o.Kind == "interface" ? "declared" : "observed");
  EXPECT_EQ(o.EndLine, o.StartLine);
  std::string out = o.Kind + " " + o.Name + " " + o.Basis + " " + std::to_string(o.StartLine), scope;
  for (const auto& [k, v] : o.Properties) {
    // The scope is held back until the loop ends, so its place in the string does not depend on
    // the order of the keys. Any value but "test_path_convention" is printed as non_test.
    if (k == "evidence_scope") {
      scope = std::string(" scope=") + (v == "test_path_convention" ? "test" : "non_test");
    } else {
      out += " " + k + "=" + v;
    }
  }
  return out + scope;
}

// The parsed flag is not looked at, so a file that fails to parse and a file with nothing to
// report both give an empty list. ParseFailureIsReportedToTheDetector tells the two apart.
std::vector<std::string> Read(const std::string& path, const std::string& src) {
  GoSourceRead r = ParseGoImports(path, src);
  std::vector<std::string> out;
  for (const Observation& o : r.observations) {
    EXPECT_EQ(o.Path, path);
    out.push_back(Compact(o));
  }
  return out;
}

// want is in the reader's own order: the binary first, even when main stands below the imports,
// then each import directly followed by its capabilities.
struct Case {
  const char* name;
  const char* path;
  const char* src;
  std::vector<std::string> want;
};

TEST(GoSource, RealShapedFiles) {
  const std::vector<Case> cases = {
      {"binary in a command directory, named after it, at its func keyword",
       "cmd/api/main.go",
       "package main\n\nimport \"fmt\"\n\n// main starts the API.\nfunc main() {\n\tfmt.Println(\"up\")\n}\n",
       {"interface api code_syntax 6 interface_kind=binary package=main", "import fmt code_syntax 3"}},
      {"top-level main.go is named main",
       "main.go",
       "package main\n\nfunc main() {}\n",
       {"interface main code_syntax 3 interface_kind=binary package=main"}},
      {"top-level tool.go is named tool",
       "tool.go",
       "package main\nfunc init() {}\nfunc main() {}\n",
       {"interface tool code_syntax 3 interface_kind=binary package=main"}},
      {"a method main is no entry point; a main package without func main has imports only",
       "cmd/x/x.go",
       "package main\n\nimport \"os\"\n\ntype S struct{}\n\nfunc (s *S) main() { os.Exit(0) }\n",
       {"import os code_syntax 3"}},
      {"a function main outside package main is no binary", "lib/lib.go", "package lib\n\nfunc main() {}\n", {}},
      {"net/http served only: the import and no capability",
       "server/server.go",
       "package server\n\nimport (\n\t\"log\"\n\t\"net/http\"\n)\n\nfunc Run() {\n"
       "\thttp.HandleFunc(\"/\", func(w http.ResponseWriter, r *http.Request) {})\n"
       "\tlog.Fatal(http.ListenAndServe(\":8080\", nil))\n}\n",
       {"import log code_syntax 4", "import net/http code_syntax 5"}},
      {"net/http with a client call: code_syntax at the call's line",
       "server/fetch.go",
       "package server\n\nimport (\n\t\"io\"\n\t\"net/http\"\n)\n\nfunc Handle() {\n"
       "\thttp.HandleFunc(\"/\", nil)\n}\n\n\n\n\n\n\n\n\nfunc Fetch(u string) (io.ReadCloser, error) {\n"
       "\tresp, err := http.Get(u)\n\tif err != nil {\n\t\treturn nil, err\n\t}\n\treturn resp.Body, nil\n}\n",
       {"import io code_syntax 4", "import net/http code_syntax 5",
        "capability net:http-client code_syntax 20 import=net/http scope=non_test"}},
      {"an alias counts through the alias, at the alias's line",
       "client/c.go",
       "package client\n\nimport h \"net/http\"\n\nvar c = &h.Client{Timeout: 0}\n",
       {"import net/http code_syntax 3", "capability net:http-client code_syntax 5 import=net/http scope=non_test"}},
      {"dot and blank imports of net/http never count",
       "client/d.go",
       "package client\n\nimport (\n\t. \"net/http\"\n\t_ \"net/http\"\n)\n\nvar c = Client{}\nvar d = "
       "http.DefaultClient\n",
       {"import net/http code_syntax 4", "import net/http code_syntax 5"}},
      {"locals named http shadow the package; a later real use counts",
       "client/e.go",
       "package client\n\nimport \"net/http\"\n\ntype fake struct{ Client int }\n\n"
       "func a(http fake) int { return http.Client }\n"
       "func b() int {\n\thttp := fake{}\n\treturn http.Client\n}\n"
       "func c() { _ = http.DefaultTransport }\n",
       {"import net/http code_syntax 3", "capability net:http-client code_syntax 12 import=net/http scope=non_test"}},
      {"a top-level declaration named http shadows the import in the whole file",
       "client/f.go",
       "package client\n\nimport \"net/http\"\n\ntype t struct{}\n\nfunc (t) Get() {}\n\nvar http t\n\n"
       "func g() { http.Get() }\n",
       {"import net/http code_syntax 3"}},
      {"generics: a type parameter named http shadows; a constraint on the package counts",
       "gen/g.go",
       "package gen\n\nimport \"net/http\"\n\nfunc F[http any]() { _ = http.Get }\n\n"
       "type Pool[T any, R http.RoundTripper] struct {\n\tr R\n\tv []T\n}\n",
       {"import net/http code_syntax 3", "capability net:http-client code_syntax 7 import=net/http scope=non_test"}},
      {"blank pprof import: only the import; httptrace and cookiejar: imported at the import's line",
       "debug/debug.go",
       "package debug\n\nimport (\n\t_ \"net/http/pprof\"\n\t\"net/http/httptrace\"\n\tjar \"net/http/cookiejar\"\n"
       "\t\"net/http/httptest\"\n)\n\nvar _ = httptrace.ClientTrace{}\nvar _, _ = jar.New(nil)\n"
       "var _ = httptest.NewServer\n",
       {"import net/http/pprof code_syntax 4", "import net/http/httptrace code_syntax 5",
        "capability net:http-client imported 5 import=net/http/httptrace scope=non_test",
        "import net/http/cookiejar code_syntax 6",
        "capability net:http-client imported 6 import=net/http/cookiejar scope=non_test",
        "import net/http/httptest code_syntax 7"}},
      {"httputil counts its own client symbols only",
       "proxy/p.go",
       "package proxy\n\nimport (\n\t\"net/http/httputil\"\n\t\"net/url\"\n)\n\nvar _ = httputil.BufferPool(nil)\n\n"
       "func New(u *url.URL) *httputil.ReverseProxy {\n\treturn httputil.NewSingleHostReverseProxy(u)\n}\n",
       {"import net/http/httputil code_syntax 4",
        "capability net:http-client code_syntax 10 import=net/http/httputil scope=non_test",
        "import net/url code_syntax 5"}},
      {"one import, two capabilities; an aliased gRPC import at its alias's line; test file scope",
       "store/s3_test.go",
       "package store\n\nimport (\n\t\"testing\"\n\n\t\"github.com/aws/aws-sdk-go-v2/service/s3\"\n"
       "\tgrpcgo \"google.golang.org/grpc\"\n)\n\nfunc TestPut(t *testing.T) { _ = s3.New; _ = grpcgo.Dial }\n",
       {"import testing code_syntax 4", "import github.com/aws/aws-sdk-go-v2/service/s3 code_syntax 6",
        "capability cloud:aws imported 6 import=github.com/aws/aws-sdk-go-v2/service/s3 scope=test",
        "capability storage:object imported 6 import=github.com/aws/aws-sdk-go-v2/service/s3 scope=test",
        "import google.golang.org/grpc code_syntax 7",
        "capability net:http-client imported 7 import=google.golang.org/grpc scope=test"}},
      {"build constraints are not evaluated: an ignored file is read like any other",
       "tools/gen.go",
       "//go:build ignore\n// +build ignore\n\npackage main\n\nimport \"gopkg.in/yaml.v3\"\n\nfunc main() { _ = "
       "yaml.Marshal }\n",
       {"interface tools code_syntax 8 interface_kind=binary package=main", "import gopkg.in/yaml.v3 code_syntax 6",
        "capability serialization:yaml imported 6 import=gopkg.in/yaml.v3 scope=non_test"}},
      {"line directives do not move spans: lines stay this file's own",
       "gen/zz_generated.go",
       "package gen\n\n//line templates/client.tmpl:100\nimport \"net/http\"\n\n/*line other.go:7:3*/var c = "
       "http.Client{}\n//line :40\nfunc main() {}\n",
       {"import net/http code_syntax 4", "capability net:http-client code_syntax 6 import=net/http scope=non_test"}},
      {"a test directory marks the scope; testing/ does not",
       "testing/client.go",
       "package testing\n\nimport \"github.com/redis/go-redis/v9\"\n\nvar _ = redis.NewClient\n",
       {"import github.com/redis/go-redis/v9 code_syntax 3",
        "capability cache:redis imported 3 import=github.com/redis/go-redis/v9 scope=non_test"}},
      {"a test directory marks the scope",
       "internal/test/db.go",
       "package test\n\nimport pg \"github.com/jackc/pgx/v5\"\n\nvar _ = pg.Connect\n",
       {"import github.com/jackc/pgx/v5 code_syntax 3",
        "capability datastore:postgresql imported 3 import=github.com/jackc/pgx/v5 scope=test"}},
      {"one syntax error: nothing at all, not even the imports",
       "cmd/bad/main.go",
       "package main\n\nimport \"net/http\"\n\nfunc main() {\n\thttp.Get(\"u\"\n}\n",
       {}},
  };
  // EXPECT and not ASSERT lets the remaining cases run after a failure, and the case's name tells
  // which one failed.
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.path, c.src), c.want) << c.name;
  }
}

// A valid package clause before the error does not rescue the file, while a file holding nothing
// but that clause counts as parsed. An empty result alone is thus no sign of failure.
TEST(GoSource, ParseFailureIsReportedToTheDetector) {
  GoSourceRead bad = ParseGoImports("a.go", "package a\nfunc (\n");
  EXPECT_FALSE(bad.parsed);
  EXPECT_TRUE(bad.observations.empty());
  EXPECT_TRUE(ParseGoImports("b.go", "package b\n").parsed);

  // The same broken source through the observer: the file is still recognised as Go, and the
  // failure shows only in Omission, which stays null for a file that parses.
  ReadResult r = GoSourceReader().Read("a.go", "package a\nfunc (\n");
  EXPECT_TRUE(r.Recognised);
  ASSERT_NE(r.Omission, nullptr);
  EXPECT_STREQ(r.Omission, kOmitGoParseError);
  EXPECT_EQ(GoSourceReader().Read("b.go", "package b\n").Omission, nullptr);
}

// Through the detector: a Go file that fails to parse is inspected, contributes nothing and makes the coverage
// partial under its own reason, so a fault of the file (or of the parser) never hides behind "complete".
TEST(GoSource, DetectorCountsFilesThatDoNotParse) {
  // Only the Go reader is registered, so the counts below depend on no other observer.
  Detector d(kDefaultMaxObservations, {&GoSourceReader()});
  // Each call feeds one file to the same detector, whose counts build up until Finish. The
  // findings list is required by the call and is not examined.
  auto scan = [&](std::string path, std::string content) {
    profile::File f;
    f.Path = path;
    f.Content = content;
    f.Size = static_cast<int64_t>(content.size());
    std::vector<profile::Finding> findings;
    EXPECT_FALSE(d.Detect(base::Context::Background(), f, findings));
  };
  scan("ok/a.go", "package a\n\nimport \"gopkg.in/yaml.v2\"\n");
  // The import is well formed and precedes the error, yet it must not show up in the report.
  scan("bad/b.go", "package b\n\nimport \"gopkg.in/yaml.v2\"\nfunc {\n");
  scan("bad/c.go", "package c\n\x01");
  // The text looks like a Go import, but files are selected by path, so this one is not even
  // counted as selected.
  scan("README.md", "import \"x\"\n");
  auto r = d.Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  const Report& rep = r.value();
  EXPECT_EQ(rep.Coverage.Status, "partial");
  // Three .go files are selected and all three count as inspected, the two broken ones included;
  // those two are counted again as omitted, under the single reason go_parse_error.
  EXPECT_EQ(rep.Coverage.SelectedFiles, 3);
  EXPECT_EQ(rep.Coverage.InspectedFiles, 3);
  EXPECT_EQ(rep.Coverage.OmittedFiles, 2);
  EXPECT_EQ(rep.Coverage.Omissions, (std::map<std::string, int64_t>{{"go_parse_error", 2}}));
  // Fatal on purpose: the two lines below index into the list. They also show that the report does
  // not keep the reader's order, since the reader emits the import before its capability.
  ASSERT_EQ(rep.Observations.size(), 2u);
  EXPECT_EQ(rep.Observations[0].Name, "serialization:yaml");
  EXPECT_EQ(rep.Observations[1].Name, "gopkg.in/yaml.v2");
  for (const Observation& o : rep.Observations) EXPECT_EQ(o.Path, "ok/a.go");
}

TEST(GoSource, BinaryNames) {
  EXPECT_EQ(GoBinaryName("cmd/api/main.go"), "api");
  EXPECT_EQ(GoBinaryName("main.go"), "main");
  EXPECT_EQ(GoBinaryName("tool.go"), "tool");
  // Only a lower-case ".go" is cut off. Such a file can still be selected, because Selects is
  // given a lowered path.
  EXPECT_EQ(GoBinaryName("Tool.GO"), "Tool.GO");
  // Inside a directory the file's own name plays no part, and only the last directory element
  // counts.
  EXPECT_EQ(GoBinaryName("a/b/server.go"), "b");
}

TEST(GoSource, SymbolUseFollowsTheLocalName) {
  const goparse::File f = goparse::Parse(
      "package p\n\nimport (\n\t\"net/http\"\n\tweb \"net/http\"\n)\n\nvar _ = web.Get\nvar _ = http.Post\n");
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.imports.size(), 2u);
  const std::vector<std::string_view> get = {"Get"}, post = {"Post"};
  // The default name "http" is passed every time, but it matters only for the first import; the
  // second has an alias, which takes its place.
  EXPECT_EQ(GoPackageSymbolUse(f, f.imports[0], "http", get), 0);
  EXPECT_EQ(GoPackageSymbolUse(f, f.imports[0], "http", post), 9);
  EXPECT_EQ(GoPackageSymbolUse(f, f.imports[1], "http", get), 8);
  EXPECT_EQ(GoPackageSymbolUse(f, f.imports[1], "http", post), 0);
}

}  // namespace
}  // namespace tovrik::intentmap
