// The whole map command on a directory that declares an OpenAPI contract, with a noir endpoint inventory
// attached: the endpoints found in code are compared with the operations the contract declares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mapdoc/mapdoc.h"
#include "structure/test_programs.h"
#include "testsupport/test_support.h"

namespace tovrik::providerjoin {
namespace {

// The contract declares GET /pets and DELETE /pets/{id}, while the inventory reports GET and POST
// on /pets: one endpoint has its operation, the other shares only the route.
TEST(DeclaredContract, AnEndpointMeetsTheOperationItsContractDeclares) {
  testsupport::TempDir repo{"providerjoin-contract"};
  repo.Write("go.mod", "module example.com/pets\n\ngo 1.21\n");
  repo.Write("main.go", "package main\n\nfunc main() {}\n");
  repo.Write("openapi.yaml", R"(openapi: 3.0.3
info:
  title: Pets
  version: "1"
paths:
  /pets:
    get:
      responses:
        "200":
          description: ok
  /pets/{id}:
    delete:
      responses:
        "204":
          description: gone
)");
  // The report lives in a directory of its own, so it is not among the files being mapped.
  testsupport::TempDir reports{"providerjoin-contract-reports"};
  reports.Write("noir.json", R"({"version":"0.19.1","endpoints":[
      {"method":"GET","path":"/pets","file":"main.go","line":3,"params":[{"name":"limit","param_type":"query"}]},
      {"method":"POST","path":"/pets","file":"main.go","line":3}]})");

  using testsupport::ShellQuote;
  const testsupport::CommandResult run =
      testsupport::RunCommand(ShellQuote(tovrik::testing::TovrikBin()) + " map --json --attach " +
                              ShellQuote("noir=" + (reports / "noir.json")) + " " + ShellQuote(repo.path()));
  ASSERT_EQ(run.status, 0) << run.out;
  auto doc = mapdoc::UnmarshalStrict(run.out);
  ASSERT_TRUE(doc.ok()) << doc.error().message();

  // The contract's operations carry their method and route apart.
  std::map<std::string, const mapdoc::Node*> declared, found;
  // Both maps point into doc->nodes, so the document must stay alive and unchanged while they are
  // used.
  for (const mapdoc::Node& n : doc->nodes) {
    if (n.kind != mapdoc::NodeKind::kInterface) continue;
    const auto kind = n.properties.find("interface_kind");
    if (kind != n.properties.end() && kind->second == "operation") declared[n.name] = &n;
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    if (n.discriminator.rfind("noir:", 0) == 0) found[n.name] = &n;
  }
  ASSERT_EQ(declared.size(), 2u);
  // The operation's name begins with the contract's title, "Pets", whereas an endpoint's name is
  // just method and route.
  const mapdoc::Node& getPets = *declared.at("Pets GET /pets");
  EXPECT_EQ(getPets.properties.at("method"), "GET");
  EXPECT_EQ(getPets.properties.at("route"), "/pets");
  EXPECT_EQ(declared.at("Pets DELETE /pets/{id}")->properties.at("route"), "/pets/{id}");

  // A match carries the id of the declared operation's node as its value, and a miss carries an
  // empty value. POST /pets is the miss: its route is declared, but with another method.
  struct Case {
    std::string endpoint, state, value;
  } cases[] = {
      {"GET /pets", "exact_match", getPets.id},
      {"POST /pets", "no_exact_match", ""},
  };
  // The exact count also catches an endpoint beyond the two looked up below.
  ASSERT_EQ(found.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    const mapdoc::Node& n = *found.at(c.endpoint);
    const mapdoc::Fact* comparison = nullptr;
    for (const mapdoc::Fact& f : n.facts) {
      if (f.kind == "declared_contract_comparison") comparison = &f;
    }
    // Stops the test here when the fact is absent, since the next checks dereference the pointer.
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->state, c.state);
    EXPECT_EQ(comparison->value, c.value);
  }
}

}  // namespace
}  // namespace tovrik::providerjoin
