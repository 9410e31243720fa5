// The contract, protocol, configuration and compose readers against black-box oracles on small real-shaped files
// (testdata/oracle): @apidevtools/swagger-parser, @asyncapi/parser, graphql, dotenv and dot-properties from npm,
// protoc and docker-compose. bench/intentcontracts.sh runs the same comparisons over whole repositories.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/test_source.h"
#include "intentmap/config_files.h"
#include "intentmap/contracts.h"
#include "intentmap/ports.h"
#include "json/value.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::intentmap {
namespace {

using testsupport::ShellQuote;

// The fixtures are read from the source tree, so the tests do not depend on the working directory.
std::string Dir() { return tovrik::testing::SourceDir() + "/src/intentmap/testdata/oracle"; }
std::string Read(const std::string& name) { return testsupport::ReadFile(Dir() + "/" + name); }

// Runs a node script (given on standard input through a file) with NODE_PATH at the npm oracles; its output as
// one JSON value.
json::Value Node(const std::string& script, const std::string& arg) {
  testsupport::TempDir tmp;
  tmp.Write("oracle.js", script);
  // The script lies in a temporary directory, so NODE_PATH is what lets its require() calls find
  // the packages. The file to parse reaches it as process.argv[2].
  testsupport::CommandResult r =
      testsupport::RunCommand("NODE_PATH=" + ShellQuote(testsupport::NpmOracleDir() + "/node_modules") + " node " +
                              ShellQuote(tmp / "oracle.js") + " " + ShellQuote(arg));
  EXPECT_EQ(r.status, 0) << r.out;
  auto v = json::Decode(r.out);
  EXPECT_TRUE(v.ok()) << r.out;
  // ASSERT cannot be used in a function that returns a value, so after a failed decode the test
  // goes on with a default Value.
  return v.ok() ? *v : json::Value();
}

// A set drops order and repeats, so comparisons made through it check only which texts occur.
std::set<std::string> Strings(const json::Value& list) {
  std::set<std::string> out;
  for (const json::Value& v : list.items()) out.insert(v.string_value());
  return out;
}

// Our document name and the texts of our operations.
struct Ours {
  std::string name, format;
  std::set<std::string> operations;
};

// The bare file name serves as the path, which is enough for ParseContract to choose its reader by
// extension. GraphQL files do not fit here: their observation has no "contract_format", and at()
// would throw.
Ours ReadOurs(const std::string& file) {
  ReadResult r = ParseContract(file, Read(file));
  Ours o;
  for (const Observation& obs : r.Observations) {
    if (obs.Properties.at("interface_kind") == "api_document") {
      o.name = obs.Name;
      o.format = obs.Properties.at("contract_format");
    } else {
      // An operation's Name is the contract's name, a space and the operation. For "Api GET /a"
      // with contract "Api", substr(4) leaves "GET /a". This holds as long as the text limit has
      // not shortened the name.
      o.operations.insert(obs.Name.substr(obs.Properties.at("contract").size() + 1));
    }
  }
  return o;
}

class ContractOracle : public ::testing::Test {
 protected:
  // The check for node sits in the fixture because each test built on it runs a script; the protoc
  // and docker-compose tests check for their own tool.
  void SetUp() override { TOVRIK_REQUIRE_TOOL("node", "node --version"); }
};

TEST_F(ContractOracle, OpenApiAndSwaggerOperations) {
  // Lists the operations in the reader's own form, capitals, a space and the path, so that the
  // sets compare directly. A parse error is printed as an "error" object with exit status 0, which
  // lets the ASSERT below report it together with the file name.
  const std::string script = R"js(
const methods = ['get', 'put', 'post', 'delete', 'options', 'head', 'patch', 'trace'];
require('@apidevtools/swagger-parser').parse(process.argv[2]).then(api => {
  const ops = [];
  for (const [p, item] of Object.entries(api.paths || {}))
    for (const k of Object.keys(item)) if (methods.includes(k)) ops.push(k.toUpperCase() + ' ' + p);
  console.log(JSON.stringify({format: api.openapi ? 'openapi' : 'swagger', title: api.info.title.trim(), ops}));
}, e => { console.log(JSON.stringify({error: e.message})); });
)js";
  for (const char* file : {"inventory.yaml", "billing-swagger.json"}) {
    json::Value want = Node(script, Dir() + "/" + file);
    ASSERT_EQ(want.Find("error"), nullptr) << file;
    Ours got = ReadOurs(file);
    EXPECT_EQ(got.format, want.Find("format")->string_value()) << file;
    EXPECT_EQ(got.name, want.Find("title")->string_value()) << file;
    EXPECT_EQ(got.operations, Strings(*want.Find("ops"))) << file;
    // Two empty sets would also be equal, so this makes sure that operations were in fact
    // compared.
    EXPECT_FALSE(got.operations.empty());
  }
}

TEST_F(ContractOracle, AsyncApiDocument) {
  // When the parser returns no document, its diagnostics are printed as "error" and stop the test
  // at the ASSERT below.
  const std::string script = R"js(
const fs = require('fs');
const { Parser } = require('@asyncapi/parser');
new Parser().parse(fs.readFileSync(process.argv[2], 'utf8')).then(({ document, diagnostics }) => {
  console.log(JSON.stringify(document ? {title: document.info().title()} : {error: JSON.stringify(diagnostics)}));
});
)js";
  json::Value want = Node(script, Dir() + "/orders-events.yml");
  ASSERT_EQ(want.Find("error"), nullptr);
  Ours got = ReadOurs("orders-events.yml");
  EXPECT_EQ(got.format, "asyncapi");
  EXPECT_EQ(got.name, want.Find("title")->string_value());
  // The reader lists no operations for AsyncAPI, so a document with the right name and format is
  // the whole result.
  EXPECT_TRUE(got.operations.empty());
}

TEST_F(ContractOracle, GraphQLRootTypes) {
  // The first schema definition or root type, and its line; 0 when the document declares none. Our line is
  // where the pattern's leading white space begins: the first of the blank lines right before the declaration.
  const std::string script = R"js(
const fs = require('fs');
const text = fs.readFileSync(process.argv[2], 'utf8');
const doc = require('graphql').parse(text);
const def = doc.definitions.find(d => /^Schema(Definition|Extension)$/.test(d.kind) ||
    (/^ObjectType(Definition|Extension)$/.test(d.kind) && ['Query', 'Mutation', 'Subscription'].includes(d.name.value)));
let line = def ? def.loc.startToken.line : 0;
const lines = text.split('\n');
while (line > 1 && lines[line - 2].trim() === '') line--;
console.log(JSON.stringify({line}));
)js";
  for (const char* file : {"catalog.graphql", "queries.graphql"}) {
    const int64_t want = *Node(script, Dir() + "/" + file).Find("line")->AsInt64();
    ReadResult r = ParseContract(file, Read(file));
    // No observation counts as 0, the value the script prints for a document without a root type;
    // real lines start at 1.
    const int64_t got = r.Observations.empty() ? 0 : r.Observations[0].StartLine;
    EXPECT_EQ(got, want) << file;
  }
}

TEST_F(ContractOracle, DotenvAndPropertiesKeys) {
  // The parser is chosen by suffix and only the keys are printed, so the values the two sides read
  // are not compared.
  const std::string script = R"js(
const fs = require('fs');
const file = process.argv[2];
const text = fs.readFileSync(file, 'utf8');
const parsed = file.endsWith('.properties') ? require('dot-properties').parse(text) : require('dotenv').parse(text);
console.log(JSON.stringify(Object.keys(parsed)));
)js";
  for (const char* file : {"app.env", "application.properties"}) {
    std::set<std::string> want = Strings(Node(script, Dir() + "/" + file));
    std::set<std::string> got;
    // Held in a variable for the whole loop, so that any text the lines still refer to stays alive
    // while the keys are copied.
    const std::string content = Read(file);
    for (const auto& l : internal::ConfigLines(content)) got.insert(std::string(l.key));
    // Where the readers differ by design: an exported assignment is no entry of the line reader.
    if (std::string(file) == "app.env") {
      // Taking the key out lets the sets agree, and the count of 1 proves that the fixture really
      // holds an exported assignment.
      EXPECT_EQ(want.erase("EXPORTED"), 1u);
    }
    EXPECT_EQ(got, want) << file;
  }
}

TEST(ProtocOracle, ServicesAndRpcs) {
  // The descriptor.proto file is tested for as well, because the second protoc call below needs it
  // to decode the set.
  TOVRIK_REQUIRE_TOOL("protoc", "protoc --version && test -f /usr/include/google/protobuf/descriptor.proto");
  testsupport::TempDir tmp;
  // Two steps: the first protoc call compiles greeter.proto into a binary descriptor set, the
  // second prints that set as text, which the loop below reads line by line.
  testsupport::CommandResult r =
      testsupport::RunCommand("cd " + ShellQuote(Dir()) +
                              " && protoc -I . -I /usr/include --descriptor_set_out=" + ShellQuote(tmp / "set.bin") +
                              " greeter.proto && protoc -I /usr/include --decode=google.protobuf.FileDescriptorSet "
                              "/usr/include/google/protobuf/descriptor.proto < " +
                              ShellQuote(tmp / "set.bin"));
  ASSERT_EQ(r.status, 0) << r.out;
  // The text form: package, then service { name method { name } } blocks.
  std::set<std::string> want;
  std::string package, service;
  // The names of the blocks open at the current line. Many blocks have a "name" field, so the
  // joined path, such as "file/service/method", tells whose name a line gives.
  std::vector<std::string> stack;
  for (std::string_view line : base::SplitLines(r.out)) {
    std::string_view t = base::TrimSpaceASCII(line);
    if (base::HasSuffix(t, "{")) {
      stack.emplace_back(base::TrimSpaceASCII(t.substr(0, t.size() - 1)));
      continue;
    }
    if (t == "}") {
      stack.pop_back();
      continue;
    }
    auto quoted = [&](std::string_view key) -> std::string {
      if (!base::HasPrefix(t, std::string(key) + ": \"")) return "";
      // Skips the key, the colon, the space and the opening quote, and drops the closing one: for
      // `name: "Foo"`, 11 bytes long, this is substr(7, 3), giving Foo.
      return std::string(t.substr(key.size() + 3, t.size() - key.size() - 4));
    };
    const std::string path = base::Join(stack, "/");
    // Protobuf text prints fields in number order, so the package is known before the first
    // service, and a service's name before its methods. Package p, service S and method Do give
    // "p.S" and "p.S/Do".
    if (path == "file" && !quoted("package").empty()) package = quoted("package");
    if (path == "file/service" && !quoted("name").empty()) {
      service = package + "." + quoted("name");
      want.insert(service);
    }
    if (path == "file/service/method" && !quoted("name").empty()) want.insert(service + "/" + quoted("name"));
  }
  std::set<std::string> got;
  for (const Observation& o : ParseProto("greeter.proto", Read("greeter.proto"))) got.insert(o.Name);
  EXPECT_EQ(got, want);
  // Counts services and rpcs together, so an oracle output that was read as empty cannot pass as a
  // match.
  EXPECT_EQ(want.size(), 5u);
}

TEST(ComposeOracle, PortsAndExpose) {
  TOVRIK_REQUIRE_TOOL("docker-compose", "docker-compose version");
  testsupport::TempDir tmp;
  tmp.Write("docker-compose.yml", Read("docker-compose.yml"));
  tmp.Write("api/Dockerfile", "FROM scratch\n");  // the build context must exist
  testsupport::CommandResult r =
      testsupport::RunCommand("cd " + ShellQuote(tmp.path()) + " && docker-compose -f docker-compose.yml config 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  // The normalised form writes a port as a mapping with "target: N", or keeps a short form with a host address as
  // written ("- 127.0.0.1:9443:443/tcp"); expose entries as quoted or plain numbers.
  std::multiset<std::string> want;
  std::string section;
  for (std::string_view line : base::SplitLines(r.out)) {
    std::string_view t = base::TrimSpaceASCII(line);
    if (t == "ports:" || t == "expose:") {
      section = std::string(t);
      continue;
    }
    const bool item = base::HasPrefix(t, "- ");
    std::string_view rest = item ? t.substr(2) : t;
    // Covers both "- target: 80", where it opens the list item, and "target: 80" on a later line
    // of the same mapping.
    if (base::HasPrefix(rest, "target: ")) {
      want.insert(std::string(rest.substr(8)));
    } else if (item && section == "expose:") {
      want.insert(std::string(base::Trim(rest, "'\"")));
    } else if (item && section == "ports:" && !base::Contains(rest, ": ")) {
      std::string_view spec = rest.substr(0, rest.find('/'));
      want.insert(std::string(spec.substr(spec.rfind(':') + 1)));
    } else if (!item && !base::HasPrefix(rest, "published:") && !base::HasPrefix(rest, "protocol:")) {
      // Any other line that is no list item ends the section, so the items of a following list,
      // such as volumes, are not taken for ports.
      section.clear();
    }
  }
  std::multiset<std::string> got;
  for (const Observation& o : ParseComposeYAMLPorts("docker-compose.yml", Read("docker-compose.yml")).Observations) {
    // The reader's "port" is compared with the target, so it has to be the container's side of a
    // mapping and not the published one.
    got.insert(o.Properties.at("port"));
  }
  EXPECT_EQ(got, want) << r.out;
  // Fixes the number of ports in the fixture, so that two empty results cannot pass as equal.
  EXPECT_EQ(want.size(), 6u);
}

}  // namespace
}  // namespace tovrik::intentmap
