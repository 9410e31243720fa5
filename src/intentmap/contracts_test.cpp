/*
 * Pins down how contract documents become observations: API documents and GraphQL schemas go
 * through ParseContract, protobuf text through ParseProto. Summary flattens observations into
 * strings and checks the fields they share, and Contract also checks that Recognised agrees with
 * there being observations, so expectations can be plain lists. Those lists are ordered, with a
 * document or service ahead of its operations. The tests of size limits read the ReadResult
 * directly, because they need the omission fields and the lengths of names.
 */
#include "intentmap/contracts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "intentmap/config_files_text.h"

namespace tovrik::intentmap {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// "name|interface_kind|protocol[|contract_format][|omitted=N][|contract=C][|service=S][@line]" per observation.
std::vector<std::string> Summary(const std::vector<Observation>& obs) {
  std::vector<std::string> out;
  for (const Observation& o : obs) {
    EXPECT_EQ(o.Kind, "interface");
    EXPECT_EQ(o.State, "declared");
    EXPECT_EQ(o.Basis, "declared_contract");
    std::string s = o.Name + "|" + o.Properties.at("interface_kind") + "|" + o.Properties.at("protocol");
    // The keys are tried in this fixed order, so the expected strings must list them in it
    // whatever order the properties were set in.
    for (const char* k : {"contract_format", "operations_omitted", "contract", "service"}) {
      if (o.Properties.count(k)) s += std::string("|") + k + "=" + o.Properties.at(k);
    }
    if (o.StartLine != 0) s += "@" + std::to_string(o.StartLine);
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> Contract(const std::string& path, const std::string& content) {
  ReadResult r = ParseContract(path, content);
  // Makes the IsEmpty() cases stronger: they also require that the file was reported as not
  // recognised.
  EXPECT_EQ(r.Recognised, !r.Observations.empty()) << path;
  return Summary(r.Observations);
}

TEST(ContractCandidate, Extensions) {
  for (const char* p : {"a.json", "b/API.YAML", "c.yml", "s.gql", "s.graphql", "s.GraphQLS"}) {
    EXPECT_TRUE(ContractCandidate(p)) << p;
  }
  // The rejected names show that the whole extension must match, that a bare "yaml" has none, and
  // that a dot in a directory name does not count.
  for (const char* p : {"a.json5", "yaml", "dir.yaml/file", "a.proto"}) EXPECT_FALSE(ContractCandidate(p)) << p;
}

TEST(ApiDocuments, OpenApiYaml) {
  // The title is expected without its outer spaces. The keys parameters, summary and x-internal
  // are no methods, and /bad holds a number instead of a mapping, so none of them gives an
  // operation.
  const std::string doc =
      "openapi: 3.0.3\ninfo:\n  title: '  Pets '\n  version: 1\npaths:\n  /pets:\n    post: {}\n    get: {}\n"
      "    Get: {}\n    parameters: []\n    summary: x\n    x-internal: {}\n  /pets/{id}:\n    delete: {}\n"
      "  /bad: 3\n";
  // Operations come sorted by method and then route, not in document order. get and Get both
  // become GET, and the two equal results are both kept.
  EXPECT_THAT(Contract("api/openapi.yaml", doc),
              ElementsAre("Pets|api_document|http|contract_format=openapi",
                          "Pets DELETE /pets/{id}|operation|http|contract=Pets",
                          "Pets GET /pets|operation|http|contract=Pets", "Pets GET /pets|operation|http|contract=Pets",
                          "Pets POST /pets|operation|http|contract=Pets"));
}

// An operation names its method and its route apart, as written in the document (the method upper-cased), so
// that an endpoint found elsewhere can be compared with it.
TEST(ApiDocuments, OperationsCarryTheirMethodAndRoute) {
  // The route "pets" has no leading slash and the route "/a b" contains a space; both must come
  // back unchanged, while Get becomes GET.
  const std::string yaml =
      "openapi: 3.0.3\ninfo: {title: Pet Store}\npaths:\n  /pets/{id}:\n    Get: {}\n"
      "  '/a b':\n    delete: {}\n  pets:\n    patch: {}\n";
  const std::string json = R"({"swagger":"2.0","paths":{"/v1/items":{"post":{}}}})";
  struct Case {
    std::string path, content;
    std::vector<std::string> operations;  // "name|method|route"
  } cases[] = {
      {"openapi.yaml",
       yaml,
       {"Pet Store DELETE /a b|DELETE|/a b", "Pet Store GET /pets/{id}|GET|/pets/{id}",
        "Pet Store PATCH pets|PATCH|pets"}},
      {"api/swagger.json", json, {"swagger.json POST /v1/items|POST|/v1/items"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> got;
    for (const Observation& o : ParseContract(c.path, c.content).Observations) {
      if (o.Properties.at("interface_kind") == "operation") {
        got.push_back(o.Name + "|" + o.Properties.at("method") + "|" + o.Properties.at("route"));
      } else {
        // The document's own observation must carry neither property, so the sum of the two counts
        // is 0.
        EXPECT_EQ(o.Properties.count("method") + o.Properties.count("route"), 0u);
      }
    }
    EXPECT_EQ(got, c.operations);
  }
}

TEST(ApiDocuments, SwaggerJsonAndFallbacks) {
  // A title of spaces only counts as missing, and the file's base name, in its original case,
  // stands in for it in the document, operation and contract names.
  EXPECT_THAT(Contract("api/petstore.JSON", R"({"swagger":"2.0","info":{"title":" "},"paths":{"/a":{"get":{}}}})"),
              ElementsAre("petstore.JSON|api_document|http|contract_format=swagger",
                          "petstore.JSON GET /a|operation|http|contract=petstore.JSON"));
  // An AsyncAPI document gives no operations, even though it has a paths section that would yield
  // GET /x in an OpenAPI one.
  EXPECT_THAT(Contract("events.yml",
                       "asyncapi: 2.6.0\ninfo: {title: Events}\nchannels: {a: {}}\npaths: {/x: {get: {}}}\n"),
              ElementsAre("Events|api_document|asyncapi|contract_format=asyncapi"));
  // No contract: a marker past the window, a nested marker, invalid text after a marker, a marker the top
  // level lacks, a YAML top level that is a list.
  EXPECT_THAT(Contract("a.yaml", std::string(4096, '#') + "\nopenapi: 3.0.0\n"), IsEmpty());
  EXPECT_THAT(Contract("application.yml", "springdoc:\n  openapi: true\n"), IsEmpty());
  EXPECT_THAT(Contract("a.json", R"({"openapi": "3.0.0", )"), IsEmpty());
  EXPECT_THAT(Contract("a.json", R"({"x":{"openapi":"3"}})"), IsEmpty());
  EXPECT_THAT(Contract("a.yaml", "- openapi: 3\n"), IsEmpty());
  // Non-text keys are dropped: a numeric path key gives no operation.
  EXPECT_THAT(Contract("a.yaml", "openapi: 3\npaths:\n  200: {get: {}}\n  /ok: {get: {}}\n"),
              ElementsAre("a.yaml|api_document|http|contract_format=openapi",
                          "a.yaml GET /ok|operation|http|contract=a.yaml"));
}

TEST(ApiDocuments, OperationBound) {
  // Both counts give 501 observations: the document plus 500 operations. At 500 nothing is left
  // out, at 501 exactly one is.
  for (int count : {500, 501}) {
    std::string doc = "{\"openapi\":\"3.1.0\",\"info\":{\"title\":\"T\"},\"paths\":{";
    // Paths are written from the highest number down, so a parser that kept document order, or
    // simply the first 500, would fail the name checks below.
    for (int i = count; i >= 1; --i) doc += "\"/p" + std::to_string(i) + "\":{\"get\":{}}" + (i > 1 ? "," : "");
    doc += "}}";
    ReadResult r = ParseContract("big.json", doc);
    ASSERT_EQ(r.Observations.size(), 501u) << count;
    if (count == 500) {
      EXPECT_EQ(r.Observations[0].Properties.count("operations_omitted"), 0u);
    } else {
      EXPECT_EQ(r.Observations[0].Properties.at("operations_omitted"), "1");
      // The 500 smallest texts in byte order: "GET /p99" sorts after "GET /p500", so /p99 is the one left out.
      EXPECT_EQ(r.Observations[1].Name, "T GET /p1");
      EXPECT_EQ(r.Observations[500].Name, "T GET /p98");
    }
  }
}

TEST(ApiDocuments, LongTitlesAndPathsAreCut) {
  // A 1 MiB title repeated through aliases into every operation: each name keeps 8,192 bytes.
  std::string doc = "openapi: 3.0.0\nx-t: &t \"" + std::string(1 << 20, 'T') + "\"\ninfo:\n  title: *t\npaths:\n";
  for (int i = 0; i < 20; ++i) doc += "  /p" + std::to_string(i) + ": {get: {}, put: {}}\n";
  ReadResult r = ParseContract("big.yaml", doc);
  // One document plus 20 paths with two methods each.
  ASSERT_EQ(r.Observations.size(), 41u);
  EXPECT_STREQ(r.Omission, kOmitTextLimit);
  std::set<std::string> names;
  for (const Observation& o : r.Observations) {
    names.insert(o.Name);
    EXPECT_EQ(o.Name.size(), kCopiedTextBytes);
    if (o.Properties.count("contract")) {
      EXPECT_EQ(o.Properties.at("contract").size(), kCopiedTextBytes);
    }
  }
  // The document's name is cut first, so every operation keeps its own text and name.
  EXPECT_EQ(names.size(), 41u);
  // " GET /p0" takes 8 of the 8,192 bytes, which leaves 8,184 for the document's name in front of
  // it. Cutting the joined name at its end would have left only the letter T and made the names
  // equal.
  EXPECT_TRUE(r.Observations[1].Name.ends_with("T GET /p0")) << r.Observations[1].Name.substr(8100);
  // A short title with a path key past the limit: the operation name is cut, the document name is not.
  ReadResult p = ParseContract("p.json", "{\"openapi\":\"3\",\"info\":{\"title\":\"T\"},\"paths\":{\"/" +
                                             std::string(10000, 'x') + "\":{\"get\":{}}}}");
  ASSERT_EQ(p.Observations.size(), 2u);
  EXPECT_EQ(p.Observations[0].Name, "T");
  EXPECT_EQ(p.Observations[1].Name.size(), kCopiedTextBytes);
  EXPECT_STREQ(p.Omission, kOmitTextLimit);
}

TEST(ApiDocuments, NestingPastTheBoundIsNoContract) {
  // The top object is one level and the arrays add depth - 1, so nested(65) puts its innermost
  // array 64 levels below the top and nested(66) puts it 65 below.
  auto nested = [](int depth) {
    return "{\"openapi\":\"3\",\"x\":" + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
  };
  // Values may sit 64 levels below the top value (an empty array there), not deeper.
  EXPECT_THAT(Contract("a.json", nested(65)), ElementsAre("a.json|api_document|http|contract_format=openapi"));
  EXPECT_THAT(Contract("a.json", nested(66)), IsEmpty());
  // The same 64 arrays that JSON accepts as nested(65) are already too deep in YAML, so the two
  // formats do not share one limit.
  std::string yaml = "openapi: 3\nx: " + std::string(64, '[') + std::string(64, ']') + "\n";
  EXPECT_THAT(Contract("a.yaml", yaml), IsEmpty());
}

TEST(GraphQL, Schemas) {
  EXPECT_THAT(Contract("api/schema.graphql", "scalar X\n\n# c\n\nextend type Query {\n  a: X\n}\n"),
              ElementsAre("schema.graphql|api_document|graphql@4"));
  EXPECT_THAT(Contract("s.gql", "schema { query: Q }\n"), ElementsAre("s.gql|api_document|graphql@1"));
  // Queries only begins like a root type name and must not match, while the next case shows that
  // Mutation needs no space before its brace.
  EXPECT_THAT(Contract("s.graphqls", "type Queries {\n a: Int\n}\n"), IsEmpty());
  EXPECT_THAT(Contract("s.graphqls", "type Mutation{\n a: Int\n}\n"), ElementsAre("s.graphqls|api_document|graphql@1"));
}

TEST(Proto, ServicesAndRpcs) {
  // Decoys surround the two real services: a commented service and rpc, fields called service and
  // package, an rpc key inside option braces, and a service inside a string. The second package
  // statement changes the prefix for Bare only, and Bare is reported without a body.
  const std::string proto =
      "syntax = \"proto3\";\n"
      "package acme.billing;\n"
      "// service Hidden {}\n"
      "message M { string service = 1; string package = 2; }\n"
      "service Greeter {\n"
      "  option (x) = { rpc: \"no\" };\n"
      "  rpc SayHello (Req) returns (Resp);\n"
      "  /* rpc Gone (A) returns (B); */\n"
      "  rpc Stream(stream Req) returns (stream Resp) { option (y) = {}; }\n"
      "}\n"
      "const char* s = \"service Fake {\";\n"
      "package other;\n"
      "service Bare\n";
  EXPECT_THAT(Summary(ParseProto("a.proto", proto)),
              ElementsAre("acme.billing.Greeter|service|protobuf@5",
                          "acme.billing.Greeter/SayHello|operation|protobuf|service=acme.billing.Greeter@7",
                          "acme.billing.Greeter/Stream|operation|protobuf|service=acme.billing.Greeter@9",
                          "other.Bare|service|protobuf@13"));
  // The service is never closed, yet the rpc read before the end of the text is still reported.
  EXPECT_THAT(Summary(ParseProto("b.proto", "service S {\n rpc A(X) returns (Y);\n")),
              ElementsAre("S|service|protobuf@1", "S/A|operation|protobuf|service=S@2"));
}

TEST(Proto, Blanking) {
  // Covers both comment forms, a newline inside a block comment, and an escaped quote inside a
  // string.
  const std::string in = "a // c\nb /* x\ny */ \"s\\\"q\" d";
  const std::string out = StripProtoComments(in);
  EXPECT_EQ(out.size(), in.size());
  // Quotes are copied, an escaped one does not close the string.
  EXPECT_EQ(out, "a     \nb     \n     \"  \" \" d");
}

}  // namespace
}  // namespace tovrik::intentmap
