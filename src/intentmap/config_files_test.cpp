/*
 * Pins down which observations the readers give, in what order and at which line. The table tests
 * run a reader on a small text, let Summary flatten each observation into one string and compare
 * the list in order. The depth and text-limit tests build large inputs and check counts, cut keys
 * and omissions instead. The parsers are called directly with made-up paths, so no files are
 * opened and the choice of reader by extension is not exercised here.
 */
#include "intentmap/config_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intentmap/config_files_text.h"

namespace tovrik::intentmap {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// "kind name key@line" per observation ("cap" and "entry" for the kinds), "+adapter"/"+provider" when set.
std::vector<std::string> Summary(const std::vector<Observation>& obs) {
  std::vector<std::string> out;
  for (const Observation& o : obs) {
    // Checked here for all tables at once, so the expected strings can leave these fields out.
    EXPECT_EQ(o.State, "declared");
    EXPECT_EQ(o.Basis, "declared_config");
    EXPECT_EQ(o.StartLine, o.EndLine);
    // Any other kind is printed as it is, so an unexpected one shows up in the comparison.
    std::string s = (o.Kind == "capability"           ? "cap "
                     : o.Kind == "config_entry_point" ? "entry "
                                                      : o.Kind + " ") +
                    o.Name;
    if (o.Properties.count("key")) s += " " + o.Properties.at("key");
    if (o.Properties.count("adapter")) s += " +" + o.Properties.at("adapter");
    if (o.Properties.count("provider")) s += " +" + o.Properties.at("provider");
    if (o.StartLine != 0) s += "@" + std::to_string(o.StartLine);
    out.push_back(s);
  }
  return out;
}

// `name` only labels a failure. `want` is ordered, so a change in the order of output fails the
// test. `content` is a std::string because some cases build long keys at run time.
struct Case {
  const char* name;
  std::string content;
  std::vector<std::string> want;
};

TEST(ConfigCandidate, Paths) {
  for (const char* p : {".env", "svc/.env.local", "Application-Dev.YML", "src/main/resources/application.properties",
                        "application-prod.properties", "appsettings.Development.json", "app/config/storage.yml",
                        "appconfig/database.yml", ".env.json", "config\\cable.yaml"}) {
    EXPECT_TRUE(ConfigCandidate(p)) << p;
  }
  // application.json is refused because the JSON rule needs a name that starts with appsettings.
  // `svc\.env` is refused because the backslash does not split off a base name.
  for (const char* p : {"env", "app.env", "settings.yml", "application.json", "config/database.json", "svc\\.env"}) {
    EXPECT_FALSE(ConfigCandidate(p)) << p;
  }
}

TEST(ConfigClassifiers, Tables) {
  // REDIS is in group 0 and KAFKA in group 3; the group index wins, not the position within the
  // key.
  EXPECT_EQ(ConfigCapability("KAFKA_REDIS"), "cache:redis");
  EXPECT_EQ(ConfigCapability("DB_HOST_OIDC"), "datastore:relational");
  // Matches through the ES_HOST that ends the word, since parts are found anywhere in a key.
  EXPECT_EQ(ConfigCapability("SERVICES_HOST"), "search:elasticsearch");
  EXPECT_EQ(ConfigCapability("spring.datasource.url"), "datastore:relational");
  EXPECT_EQ(ConfigCapability("jwt_secret"), "auth:jwt");
  EXPECT_EQ(ConfigCapability("NAME"), "");
  EXPECT_TRUE(ConfigEntryKey("port"));
  EXPECT_TRUE(ConfigEntryKey("Server.Port"));
  // The shortest Kestrel form: the prefix "KESTREL:" and the suffix ":URL" share the one colon.
  EXPECT_TRUE(ConfigEntryKey("Kestrel:Url"));
  EXPECT_TRUE(ConfigEntryKey("Kestrel:Endpoints:Http:Url"));
  // The key ends in "Urls", so the ":URL" suffix test fails.
  EXPECT_FALSE(ConfigEntryKey("Kestrel:Urls"));
  EXPECT_FALSE(ConfigEntryKey("PORTS"));
  EXPECT_EQ(ConnectionStringCapability(" MongoDB+SRV://x"), "datastore:mongodb");
  EXPECT_EQ(ConnectionStringCapability("jdbc:postgresql://db/app"), "");
  EXPECT_EQ(ConnectionStringCapability("submission://mail"), "messaging:smtp");
  EXPECT_TRUE(AmqpURI(" AMQPS://mq"));
  EXPECT_EQ(RailsAdapterCapability("PostGIS"), "datastore:relational");
  EXPECT_EQ(RailsAdapterCapability("redis"), "");
  EXPECT_TRUE(SafeConfigValue("oracle_enhanced"));
  EXPECT_FALSE(SafeConfigValue("<%= ENV['A'] %>"));
  // One byte over the 128-byte limit.
  EXPECT_FALSE(SafeConfigValue(std::string(129, 'a')));
}

TEST(LineConfig, Cases) {
  // Under "unusable keys", `export PORT` and `DB HOST` hold a space, `; PORT=1` is a comment,
  // `=PORT` has an empty key and the 257-byte key is one byte too long; the next case shows that
  // 256 bytes pass. In "comment cut" the first value is cut to `x`, so the URI behind the "#" is
  // not seen.
  const std::vector<Case> cases = {
      {"entry point", "# c\n\nPORT=8080\n", {"entry PORT@3"}},
      {"colon form", "port: 8080\n", {"entry port@1"}},
      {"key and value",
       "REDIS_URL=postgres://db/app\n",
       {"cap cache:redis REDIS_URL@1", "cap datastore:relational REDIS_URL@1"}},
      {"jdbc value",
       "spring.datasource.url=jdbc:postgresql://db/app\n",
       {"cap datastore:relational spring.datasource.url@1"}},
      {"quoted value", "BROKER='amqps://mq'\n", {"cap messaging:amqp BROKER@1"}},
      {"comment cut", "BROKER=x #amqp://mq\nQ=amqp://h #c\n", {"cap messaging:amqp Q@2"}},
      {"unusable keys", "export PORT=8080\nDB HOST=x\n; PORT=1\n=PORT\n" + std::string(257, 'A') + "=redis://x\n", {}},
      {"256-byte key", std::string(256, 'A') + "=redis://x\n", {"cap cache:redis " + std::string(256, 'A') + "@1"}},
  };
  for (const Case& c : cases) {
    ReadResult r = ParseConfig(".env", c.content);
    EXPECT_THAT(Summary(r.Observations), ElementsAreArray(c.want)) << c.name;
    EXPECT_EQ(r.Omission, nullptr);
  }
}

TEST(YamlConfig, Cases) {
  // The tab case has indent 0, so `server` is closed and the key is plain `port`. In the list case
  // `- name` holds a space and is not usable, but it has already closed `a` and `redis`, which
  // leaves `port` without a parent. Quotes stay on YAML values, so neither the quoted URL nor the
  // quoted adapter matches.
  const std::vector<Case> cases = {
      {"nested datasource",
       "spring:\n  datasource:\n    url: x\n",
       {"cap datastore:relational spring.datasource@2", "cap datastore:relational spring.datasource.url@3"}},
      {"server port", "server:\n  port: 8080\n", {"entry server.port@2"}},
      {"tab closes every key", "server:\n\tport: 8080\n", {"entry port@2"}},
      {"rails adapter",
       "production:\n  adapter: postgresql\n",
       {"cap datastore:relational production.adapter +postgresql@2"}},
      {"adapter as written", "adapter: PostGIS\n", {"cap datastore:relational adapter +PostGIS@1"}},
      {"no adapter observation", "Adapter: pg\nadapter: redis\nadapter: <%= ENV['X'] %>\nadapter: \"pg\"\n", {}},
      {"amqp twice", "url: amqp://mq\n", {"cap messaging:amqp url@1", "cap messaging:amqp url@1"}},
      {"quoted url gives nothing", "url: \"redis://x\"\n", {}},
      {"block scalar marker", "redis: |\n  x\n", {"cap cache:redis redis@1"}},
      {"list item skipped after pops",
       "a:\n  redis: x\n- name: web\n  port: 1\n",
       {"cap cache:redis a.redis@2", "entry port@4"}},
      {"comment lines keep the stack", "server:\n# x\n  port: 1\n", {"entry server.port@3"}},
  };
  for (const Case& c : cases) {
    ReadResult r = ParseYAMLConfig("config/application.yml", c.content);
    EXPECT_THAT(Summary(r.Observations), ElementsAreArray(c.want)) << c.name;
    EXPECT_EQ(r.Omission, nullptr) << c.name;
  }
}

TEST(JsonConfig, Cases) {
  // In the sorted case PORT comes first because capitals sort before small letters, and `a` gives
  // only datastore:mongodb because the second `a` replaces the first. `"PORT":[1]` still counts,
  // since an entry point depends on the key alone, while the `redis` inside the list is never
  // visited.
  const std::vector<Case> cases = {
      {"connection strings",
       R"({"ConnectionStrings":{"Default":"Server=db"}})",
       {"cap datastore:relational ConnectionStrings:Default", "cap datastore:relational ConnectionStrings"}},
      {"kestrel", R"({"Kestrel":{"Endpoints":{"Http":{"Url":"http://*:80"}}}})", {"entry Kestrel:Endpoints:Http:Url"}},
      {"amqp once", R"({"bus":"amqps://mq"})", {"cap messaging:amqp bus"}},
      {"keys sorted, last value wins",
       R"({"b":{"redis":1},"a":"redis://x","PORT":1,"a":"mongodb://y"})",
       {"entry PORT", "cap datastore:mongodb a", "cap cache:redis b:redis"}},
      {"arrays not entered", R"({"list":[{"redis":"x"}],"PORT":[1]})", {"entry PORT"}},
      {"top-level array", R"([{"PORT":1}])", {}},
      {"invalid", R"({"PORT":1,})", {}},
  };
  for (const Case& c : cases) {
    ReadResult r = ParseJSONConfigBounded("appsettings.json", c.content);
    EXPECT_THAT(Summary(r.Observations), ElementsAreArray(c.want)) << c.name;
    // This holds for the top-level array and the invalid text too: they give nothing and record no
    // omission.
    EXPECT_EQ(r.Omission, nullptr) << c.name;
  }
}

// {"k1":{"k2":...{"kN":{"redis":1}}...}}: the innermost object sits N levels below the top.
std::string Nested(int n, const std::string& inner = R"({"redis":1})") {
  std::string s = inner;
  // Wraps from the inside out, so Nested(2) is {"k1":{"k2":{"redis":1},"REDIS":1},"REDIS":1}. Each
  // of the n wrapping objects adds one REDIS key, which is what the counts below rely on.
  for (int i = n; i >= 1; --i) s = "{\"k" + std::to_string(i) + "\":" + s + ",\"REDIS\":1}";
  return s;
}

TEST(JsonConfig, DepthLimit) {
  // The object holding PORT is walked at depth 32: read, no flag.
  ReadResult at32 = ParseJSONConfigBounded("appsettings.json", Nested(32));
  EXPECT_EQ(at32.Omission, nullptr);
  EXPECT_EQ(at32.Observations.size(), 33u);  // 32 REDIS keys and the innermost key
  // REDIS sorts before the k keys, so each level gives its own observation before going deeper,
  // and the innermost key comes last, at index 32.
  EXPECT_EQ(at32.Observations[32].Properties.at("key").substr(0, 6), "k1:k2:");
  EXPECT_TRUE(at32.Observations[32].Properties.at("key").ends_with(":k32:redis"));
  // One level deeper: the innermost object is skipped and the flag is set once; the keys above still count.
  ReadResult at33 = ParseJSONConfigBounded("appsettings.json", Nested(33, R"({"PORT":{"PORT":{}}})"));
  EXPECT_STREQ(at33.Omission, kOmitConfigDepthLimit);
  EXPECT_EQ(at33.Observations.size(), 33u);  // 33 REDIS keys, the PORT object is not read
  // Past the decoder's bound nothing is read, and the limit is still recorded.
  ReadResult deep = ParseJSONConfigBounded("appsettings.json", std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_THAT(deep.Observations, IsEmpty());
  ReadResult deep_obj = ParseJSONConfigBounded("appsettings.json", Nested(70));
  // 70 levels are more than the 64 the decoder accepts, so even the shallow REDIS keys are lost,
  // unlike at 33 levels.
  EXPECT_THAT(deep_obj.Observations, IsEmpty());
  EXPECT_STREQ(deep_obj.Omission, kOmitConfigDepthLimit);
}

TEST(ConfigText, LongKeyPathsAreCutAndRecorded) {
  // A JSON key of 20,000 bytes holding REDIS: the key property keeps 8,192 bytes, the keys before the last one
  // cut first.
  const std::string big(20000, 'R');
  ReadResult r = ParseJSONConfigBounded("appsettings.json", "{\"" + big + "REDIS\":{\"port\":1}}");
  ASSERT_EQ(r.Observations.size(), 2u);
  EXPECT_EQ(r.Observations[0].Name, "cache:redis");  // the inner key, classified by the whole path
  // The tail ":port" takes 5 of the 8,192 bytes, which leaves 8,187 for the outer key.
  EXPECT_TRUE(r.Observations[0].Properties.at("key") == big.substr(0, kCopiedTextBytes - 5) + ":port");
  EXPECT_STREQ(r.Omission, kOmitTextLimit);
  // A multi-byte character across the cut is left out whole.
  ReadResult u = ParseJSONConfigBounded("appsettings.json", "{\"" + std::string(kCopiedTextBytes - 7, 'a') +
                                                                "\xC3\xA9" + "x\":{\"redis\":1}}");
  ASSERT_EQ(u.Observations.size(), 1u);
  // ":redis" takes 6 bytes and leaves 8,186 for the outer key: 8,185 letters and the first byte of
  // the two-byte character. That half is dropped, so the key ends up with 8,185 + 6 = 8,191 bytes.
  EXPECT_TRUE(u.Observations[0].Properties.at("key") == std::string(kCopiedTextBytes - 7, 'a') + ":redis");
  // A Kestrel path too long to hold whole is still an entry point.
  ReadResult k = ParseJSONConfigBounded("appsettings.json", "{\"Kestrel\":{\"" + big + "\":{\"Url\":\"x\"}}}");
  ASSERT_EQ(k.Observations.size(), 1u);
  EXPECT_EQ(k.Observations[0].Kind, "config_entry_point");
  // ":Url" is kept whole and the keys before it fill the other 8,188 bytes.
  EXPECT_EQ(k.Observations[0].Name.size(), kCopiedTextBytes);

  // A YAML path of 40 keys of 250 bytes, with many keys below it, shares one budget per file.
  std::string yaml;
  // Each key is indented one space more than the last, so all 40 nest: 40 * 250 bytes and 39 dots
  // make a path of 10,039 bytes, past the 8,192 that a copy keeps.
  for (int i = 0; i < 40; ++i) yaml += std::string(static_cast<std::size_t>(i), ' ') + std::string(250, 'k') + ":\n";
  // These keys share indent 40, so each one closes the one before it and hangs from the same long
  // path.
  for (int i = 0; i < 1000; ++i) yaml += std::string(40, ' ') + "redis" + std::to_string(i) + ": x\n";
  ReadResult y = ParseYAMLConfig("application.yml", yaml);
  EXPECT_STREQ(y.Omission, kOmitTextLimit);
  EXPECT_LT(y.Observations.size(), 1000u);
  // Each kept observation is charged about 8,192 bytes for its key and 11 for "cache:redis", so
  // the budget runs out between 400 and 1,000 of them. The bounds are loose so that the test does
  // not depend on the exact budget.
  EXPECT_GT(y.Observations.size(), 400u);
  for (const Observation& o : y.Observations) EXPECT_LE(o.Properties.at("key").size(), kCopiedTextBytes);
}

TEST(PrismaSchema, Cases) {
  const std::vector<Case> cases = {
      {"postgres",
       "generator c {\n}\ndatasource db {\n  provider = \"PostgreSQL\"\n  url = env(\"DB\")\n}\n",
       {"cap datastore:postgresql +postgresql@3"}},
      {"env provider", "datasource db {\n  provider = env(\"DB\")\n}\n", {}},
      {"after the block", "datasource db {\n  url = \"x\"\n}\n  provider = \"mysql\"\n", {}},
      {"blank line after brace",
       "datasource db {\n\n  provider = \"mongodb\"\n}\n",
       {"cap datastore:mongodb +mongodb@1"}},
      {"same line", "datasource db { provider = \"sqlite\" }\n", {"cap datastore:relational +sqlite@1"}},
      {"unknown provider", "datasource db {\n  provider = \"foo\"\n}\n", {}},
      {"mariadb", "datasource db {\nprovider = \"mariadb\"\n}", {"cap datastore:mysql +mariadb@1"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Summary(ParsePrismaSchema("prisma/schema.prisma", c.content)), ElementsAreArray(c.want)) << c.name;
  }
}

}  // namespace
}  // namespace tovrik::intentmap
