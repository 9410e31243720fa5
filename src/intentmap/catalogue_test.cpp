/*
 * Checks the capability tables and the lookups over them. The first test holds the data to the
 * properties the lookups depend on: unique lower-case keys, names from the vocabulary and a fixed
 * row order. The others run tables of cases through the public lookups and the key-cutting
 * helpers, with many near misses that must find nothing.
 */
#include "intentmap/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/strings.h"
#include "intentmap/data/catalogue_data.h"

namespace tovrik::intentmap {
namespace {

using Names = std::vector<std::string>;

// The sizes are pinned, so adding or removing a row means changing the numbers here as well.
TEST(CatalogueData, CountsAndInvariants) {
  EXPECT_EQ(data::kCapabilityNames.size(), 24u);
  std::set<std::string> vocabulary(data::kCapabilityNames.begin(), data::kCapabilityNames.end());
  // The set has as many names as the array, so no name occurs twice.
  EXPECT_EQ(vocabulary.size(), 24u);
  struct Row {
    std::span<const data::CatalogueEntry> table;
    std::size_t count;
  };
  const Row rows[] = {{data::kNpmCatalogue, 67},           {data::kRubyGemsCatalogue, 48}, {data::kCargoCatalogue, 47},
                      {data::kComposerCatalogue, 34},      {data::kNuGetCatalogue, 58},    {data::kPyPICatalogue, 71},
                      {data::kPythonImportsCatalogue, 43}, {data::kPubCatalogue, 22}};
  // Totals over the eight catalogues: all entries, and those that carry a second capability.
  std::size_t entries = 0, doubles = 0;
  for (const auto& row : rows) {
    EXPECT_EQ(row.table.size(), row.count);
    std::set<std::string> keys;
    for (const auto& e : row.table) {
      // A repeated key would be lost silently, since the index built from the table keeps just the
      // first entry for a key.
      EXPECT_TRUE(keys.insert(e.key).second) << "duplicate key " << e.key;
      EXPECT_TRUE(vocabulary.contains(e.first)) << e.key;
      // An empty second name means the entry has one capability; the vocabulary does not have to
      // contain it.
      if (*e.second != '\0') {
        ++doubles;
        EXPECT_TRUE(vocabulary.contains(e.second)) << e.key;
        EXPECT_NE(std::string(e.first), e.second);
      }
      // Keys are looked up after lower-casing (NuGet ids included); PyPI keys are normalised.
      EXPECT_EQ(std::string(e.key), base::ToLowerASCII(e.key));
    }
    entries += row.table.size();
  }
  // A declared name is normalised before the lookup, so a key that normalising would change could
  // never be found.
  for (const auto& e : data::kPyPICatalogue) EXPECT_EQ(internal::NormalizePyPI(e.key), e.key);
  // The sum of the row counts above: 67 + 48 + 47 + 34 + 58 + 71 + 43 + 22.
  EXPECT_EQ(entries, 390u);
  EXPECT_EQ(doubles, 18u);

  // An ASSERT, because the fixed positions used below mean nothing if the table has another size.
  ASSERT_EQ(data::kPrefixTable.size(), 122u);
  std::size_t go = 0, maven = 0, npm = 0;
  std::set<std::string> prefixes;
  for (std::size_t i = 0; i < data::kPrefixTable.size(); ++i) {
    const auto& row = data::kPrefixTable[i];
    EXPECT_TRUE(prefixes.insert(row.prefix).second) << row.prefix;
    EXPECT_TRUE(vocabulary.contains(row.capability)) << row.prefix;
    // Declared values are lower-cased before they meet these prefixes, so a capital letter in a
    // row would keep it from matching them.
    EXPECT_EQ(std::string(row.prefix), base::ToLowerASCII(row.prefix));
    // Rows stand in blocks by index: 0 to 51 Go, 52 to 117 Maven, 118 to 121 npm. A row put into
    // one block moves the later bounds.
    if (i < 52)
      ++go;
    else if (i < 118)
      ++maven;
    else
      ++npm;
    // Checked in both directions: the npm rows begin with '@' and no other row does. The
    // JavaScript import lookup picks its rows by that character alone.
    EXPECT_EQ(row.prefix[0] == '@', i >= 118) << row.prefix;
  }
  EXPECT_EQ(go, 52u);
  EXPECT_EQ(maven, 66u);
  EXPECT_EQ(npm, 4u);
  EXPECT_EQ(data::kJavaImportTable.size(), 10u);
  EXPECT_EQ(data::kDotNetNamespaceTable.size(), 6u);
  EXPECT_TRUE(IsCapabilityName("datastore:postgresql"));
  EXPECT_FALSE(IsCapabilityName("datastore:oracle"));
}

// The wanted names are compared as a vector, so their order counts as well as their presence.
struct Case {
  const char* kind;
  const char* name;
  Names want;
};

TEST(Catalogue, CapabilitiesFor) {
  // Several cases come in pairs that differ in one rule. "npgsql" finds nothing as a C# import but
  // matches for Visual Basic, and "org.postgresql" without an artifact finds nothing while the
  // full coordinate does. The two S3 capabilities come in either order, depending on the table
  // entries that supply them: the Go cases have no catalogue, so theirs follows the prefix rows.
  const Case cases[] = {
      {"npm-dependency", "@AWS-SDK/client-s3@3.1.0", {"storage:object", "cloud:aws"}},
      {"npm-dependency", "pg@^8.11", {"datastore:postgresql"}},
      {"npm-dependency", "@scope@1", {}},
      {"npm-workspace-dependency", "pg", {}},
      {"python-dependency", "Ruamel.YAML>=0.17", {"serialization:yaml"}},
      {"python-dependency", "psycopg2-binary==2.9.9", {"datastore:postgresql"}},
      {"python-dependency", "requests[socks] ; python_version > '3.8'", {"net:http-client"}},
      {"python-build-requirement", "Cx_Oracle", {"datastore:relational"}},
      {"maven-dependency", "org.mongodb:mongodb-driver-sync:4.11.1", {"datastore:mongodb"}},
      {"maven-dependency", "org.hibernate.orm:hibernate-core:6.4.4", {"datastore:relational"}},
      {"maven-dependency", "org.hibernate:hibernate-core:5.6", {"datastore:relational"}},
      {"maven-dependency", "com.amazonaws:aws-java-sdk-s3:1.12.0", {"cloud:aws", "storage:object"}},
      {"gradle-dependency", "org.postgresql:postgresql:42.7.1", {"datastore:postgresql"}},
      {"go-require", "github.com/lib/pq v1.10.9", {"datastore:postgresql"}},
      {"go-require", "github.com/lib/pq@v1.10.9", {"datastore:postgresql"}},
      {"go-require", "github.com/aws/aws-sdk-go-v2/service/s3 v1.40.0", {"cloud:aws", "storage:object"}},
      {"go-import", "github.com/aws/aws-sdk-go-v2/service/s3/types", {"cloud:aws", "storage:object"}},
      {"go-import", "net/http/httptest", {"net:http-client"}},
      {"go-import", "net/httpx", {}},
      {"go-import", "github.com/redis/go-redis/v9", {"cache:redis"}},
      {"maven-import", "org.springframework.kafka.annotation.KafkaListener", {"messaging:kafka"}},
      {"maven-import", "org.springframework.kafkaesque.Topic", {}},
      {"maven-import", "com.mysql", {"datastore:mysql"}},
      {"nuget-import", "npgsql", {}},
      {"nuget-import-vb", "npgsql", {"datastore:postgresql"}},
      {"nuget-import", "Npgsql.EntityFrameworkCore", {"datastore:postgresql"}},
      {"nuget-import", "Npgsqlx", {}},
      {"package-reference", "StackExchange.Redis", {"cache:redis"}},
      {"package-reference", "AWSSDK.S3", {"storage:object", "cloud:aws"}},
      {"code-generation", "grpc-tools Protobuf", {"serialization:protobuf"}},
      {"", "org.postgresql:postgresql:42.7", {"datastore:postgresql"}},
      {"", "org.postgresql", {}},
      {"dart-dependency", "firebase_storage", {"cloud:gcp", "storage:object"}},
      {"dart-dependency", "sqflite", {"datastore:relational"}},
      {"ruby-gem-dependency", "aws-sdk-s3", {"storage:object", "cloud:aws"}},
      {"ruby-gem-dependency", "Devise", {"auth:oauth2"}},
      {"cargo-dependency", "tokio-postgres 0.7", {"datastore:postgresql"}},
      {"cargo-dependency", "sqlx ; features", {"datastore:relational"}},
      {"cargo-workspace-dependency", "rdkafka", {"messaging:kafka"}},
      {"php-dependency", "predis/predis", {"cache:redis"}},
      {"php-dependency", "lcobucci/jwt", {"auth:jwt"}},
      {"python-import", "boto3", {"cloud:aws"}},
      {"unknown-kind", "pg", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CapabilitiesFor(c.kind, c.name), c.want) << c.kind << " " << c.name;
  }
}

TEST(Catalogue, CapabilitiesForJSImport) {
  // The kind stays empty because this lookup takes none. "@Azure/storage-blob" and "PG" find
  // nothing since the case is kept, whereas an npm dependency would be lower-cased first.
  const Case cases[] = {
      {"", "@azure/storage-blob", {"cloud:azure"}},
      {"", "@Azure/storage-blob", {}},
      {"", "redis", {"cache:redis"}},
      {"", "@aws-sdk/client-s3", {"storage:object", "cloud:aws"}},
      {"", "@elastic/elasticsearch", {"search:elasticsearch"}},
      {"", "PG", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CapabilitiesForJSImport(c.name), c.want) << c.name;
}

TEST(Catalogue, ExtractPackageName) {
  struct X {
    const char* kind;
    const char* value;
    const char* want;
  };
  // Mostly edge cases: a separator in first place cuts nothing ("@x", " serde", "[x"), and a
  // missing one leaves the value whole ("g"). The kind "other" has no rule, so "A@B" comes back
  // unchanged, which also shows that this helper does not lower-case.
  const X cases[] = {
      {"go-require", "@x", "@x"},
      {"go-require", "a b@c", "a b"},
      {"npm-dependency", "@scope/pkg@1.0", "@scope/pkg"},
      {"npm-dependency", "@scope/pkg", "@scope/pkg"},
      {"npm-dependency", "@", "@"},
      {"cargo-dependency", " serde", " serde"},
      {"maven-dependency", "g", "g"},
      {"maven-dependency", "g:a:v:c", "g:a"},
      {"python-dependency", "[x", "[x"},
      {"python-dependency", "a__b..c (>=1)", "a-b-c"},
      {"other", "A@B", "A@B"},
  };
  for (const auto& c : cases) EXPECT_EQ(internal::ExtractPackageName(c.kind, c.value), c.want) << c.kind << c.value;
  // A run of separators becomes one hyphen, and a lone dot is replaced too.
  EXPECT_EQ(internal::NormalizePyPI("a--b"), "a-b");
  EXPECT_EQ(internal::NormalizePyPI("ruamel.yaml"), "ruamel-yaml");
}

}  // namespace
}  // namespace tovrik::intentmap
