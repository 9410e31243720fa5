#include "registries/registries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/context.h"
#include "json/writer.h"
#include "platform/system.h"
#include "platform/test_affinity.h"
#include "scanner/bounded_read.h"

namespace tovrik::registries {
namespace {

TEST(MatchPath, Ecosystems) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/NuGet.Config", "nuget"},
      {"NUGET.CONFIG", "nuget"},
      {"x/settings.xml", "maven"},
      {"settings.xml", "maven"},
      {"a/.cargo/config.toml", "cargo"},
      {".cargo/config", "cargo"},
      {"config.toml", ""},
      {"cargo/config", ""},
      {"a/.npmrc", "npm"},
      {"a/npmrc", ""},
      {"a/.NPMRC", ""},
      {"Settings.xml", ""},
  };
  for (const auto& [path, eco] : cases) EXPECT_EQ(MatchPath(path), eco) << path;
}

// The parse threads follow `--workers` and, without it, the processors this process may use (as under
// `taskset`), never the machine's processor count.
TEST(ParseThreads, FollowWorkersAndTheProcessorLimit) {
  const std::pair<int, size_t> cases[] = {{1, 1}, {3, 3}, {8, 8}, {16, 8}, {1024, 8}};
  for (const auto& [workers, want] : cases) EXPECT_EQ(parseThreads(workers), want) << workers;
  for (int n : {1, 2}) {
    platform::testing::PinnedProcessors pinned(n);
    ASSERT_TRUE(pinned.ok());
    EXPECT_EQ(platform::ProcessorLimit(), pinned.count());
    EXPECT_EQ(parseThreads(0), static_cast<size_t>(std::min(pinned.count(), 8)));
    EXPECT_EQ(parseThreads(5), 5u);
  }
}

TEST(SafePath, RefusesUncleanAndHiddenPaths) {
  for (const char* bad : {"a/./b", "a//b", "a/", "/a", "../a", "..", "a\\b", "a/\xE2\x80\x8B.npmrc", "a\tb", "",
                          "a/\xC2\x85/x", "\xFF"}) {
    EXPECT_FALSE(safePath(bad)) << bad;
  }
  for (const char* good : {".npmrc", "src/settings.xml", "a b/c"}) EXPECT_TRUE(safePath(good)) << good;
  EXPECT_FALSE(safePath(std::string(4097, 'a')));
}

TEST(Label, Kinds) {
  struct Case {
    std::string value, kind, status;
  } cases[] = {
      {"${NAME}", "name", "unresolved"},
      {"%NAME%", "name", "unresolved"},
      {"a%1%", "name", "omitted"},
      {"central", "name", "qualified_identifier"},
      {"my repo.1_x-y", "name", "qualified_identifier"},
      {std::string(128, 'a'), "name", "qualified_identifier"},
      {std::string(129, 'a'), "name", "omitted"},
      {"", "name", "omitted"},
      {"-a", "name", "omitted"},
      {"@scope", "scope", "qualified_identifier"},
      {"@Scope", "scope", "omitted"},
      {"scope", "scope", "omitted"},
      {"*", "pattern", "qualified_identifier"},
      {"org.example*", "pattern", "qualified_identifier"},
      {"*foo", "pattern", "omitted"},
      {"a,b", "pattern", "omitted"},
      {"central", "other", "qualified_identifier"},
  };
  for (const Case& c : cases) {
    Label l = label(c.value, c.kind);
    EXPECT_EQ(l.status, c.status) << c.value << " " << c.kind;
    EXPECT_EQ(l.value, c.status == "qualified_identifier" ? c.value : "") << c.value;
    // Without its text (a declaration past the file's 256): the same status, no value.
    Label bare = label(c.value, c.kind, false);
    EXPECT_EQ(bare.status, c.status) << c.value;
    EXPECT_EQ(bare.value, "") << c.value;
  }
}

TEST(Endpoint, Forms) {
  struct Case {
    const char* value;
    const char* status;
    const char* origin;
  } cases[] = {
      {"https://user:pass@Registry.Example.COM:0443/path?q=1#f", "origin", "https://registry.example.com:443"},
      {"HTTP://example.com", "origin", "http://example.com"},
      {"http://example.com:0", "invalid", ""},
      {"http://example.com:70000", "invalid", ""},
      {"http://example.com:", "invalid", ""},
      {"http://example.com:8a", "invalid", ""},
      {"file:///srv/feed", "unsupported", ""},
      {"ssh://git@example.com/x", "unsupported", ""},
      {"https://exa mple.com", "invalid", ""},
      {"C:\\feed", "local_path", ""},
      {"C:/feed", "local_path", ""},
      {"\\\\server\\share", "local_path", ""},
      {"/srv/feed", "local_path", ""},
      {"./feed", "local_path", ""},
      {"../feed", "local_path", ""},
      {"feed/packages", "local_path", ""},
      {"example.com", "local_path", ""},
      {"host:8080", "unsupported", ""},
      {"localhost:4873", "unsupported", ""},
      {"//host/path", "unsupported", ""},
      {"feed\\x", "unsupported", ""},
      {"https://1.2.3.4/x", "origin", "https://1.2.3.4"},
      {"https://1.2.3.999", "invalid", ""},
      {"https://01.2.3.4", "invalid", ""},
      {"https://123", "invalid", ""},
      {"https://[2001:DB8:0:0:0:0:0:1]", "origin", "https://[2001:db8::1]"},
      {"https://[2001:db8::1]:8443/x", "origin", "https://[2001:db8::1]:8443"},
      {"https://[::ffff:1.2.3.4]", "origin", "https://[::ffff:1.2.3.4]"},
      {"https://[fe80::1%25eth0]", "invalid", ""},
      {"https://[not-v6]", "invalid", ""},
      {"https://my_host.example", "invalid", ""},
      {"https://example.com./", "origin", "https://example.com."},
      {"https://example.com../", "invalid", ""},
      {"https://", "invalid", ""},
      {"https:example.com", "invalid", ""},
      {"https:/example.com", "invalid", ""},
      {"https://example.com\\x", "invalid", ""},
      {"https://example.com/%zz", "invalid", ""},
      {"https://$HOST/", "unresolved", ""},
      {"%FEED%", "unresolved", ""},
      {"", "invalid", ""},
      {"\xFF", "invalid", ""},
  };
  for (const Case& c : cases) {
    Endpoint e = endpoint(c.value);
    EXPECT_EQ(e.status, c.status) << c.value;
    EXPECT_EQ(e.origin, c.origin) << c.value;
    Endpoint bare = endpoint(c.value, false);
    EXPECT_EQ(bare.status, c.status) << c.value;
    EXPECT_EQ(bare.origin, "") << c.value;
  }
  EXPECT_EQ(endpoint("https://" + std::string(254, 'a')).status, "invalid");
  EXPECT_EQ(endpoint("https://a.example/" + std::string(8200, 'a')).status, "invalid");
}

TEST(XMLDeclaration, Pattern) {
  for (const char* ok : {"<?xml version=\"1.0\"?>", "<?xml version='1.0' encoding='utf-8'?>",
                         "<?xml\tversion = \"1.0\" encoding=\"UtF-8\" standalone='no' ?>"}) {
    EXPECT_TRUE(isXMLDeclaration(ok)) << ok;
  }
  for (const char* bad : {"<?xml version=\"1.1\"?>", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>",
                          "<?xml version=\"1.0' ?>", "<?xml version=\"1.0\" foo=\"x\"?>", "<?xmlversion=\"1.0\"?>",
                          "<?xml version=\"1.0\" encoding=\"latin1\"?>"}) {
    EXPECT_FALSE(isXMLDeclaration(bad)) << bad;
  }
}

// The configuration of one file, compact JSON of its declarations and omissions for comparison.
Configuration Read(std::string_view path, std::string_view data) {
  auto c = Parse(path, data);
  EXPECT_TRUE(c.ok());
  return c.ok() ? *c : Configuration();
}

std::string Brief(const Declaration& d) {
  std::string s = std::string(d.section) + "/" + std::string(d.operation) + "/" + std::string(d.semantics);
  for (const std::optional<Label>* l : {&d.name, &d.scope, &d.pattern}) {
    s += " ";
    s += *l ? std::string((*l)->status.substr(0, 1)) + ":" + (*l)->value : "-";
  }
  s += " ";
  s += d.endpoint ? std::string(d.endpoint->status) + ":" + d.endpoint->origin : "-";
  if (d.disabled) s += *d.disabled ? " disabled" : " enabled";
  return s;
}

std::vector<std::string> Briefs(const Configuration& c) {
  std::vector<std::string> out;
  for (const Declaration& d : c.declarations) out.push_back(Brief(d));
  return out;
}

TEST(NpmRC, Registries) {
  Configuration c = Read(".npmrc",
                         "registry=https://u:p@Registry.Example.com:8443/x?q=1\r\n"
                         "@org:registry=\"https://npm.example.com/a\"\n"
                         "@Org:registry='https://npm.example.com'\n"
                         "@x-y:registry=https://npm.example.com # comment\n"
                         "//npm.example.com/:_authToken=SECRET\n_auth=SECRET2\n"
                         "registry=${REGISTRY}\n"
                         "; comment\n# comment\n");
  EXPECT_EQ(Briefs(c), (std::vector<std::string>{
                           "registry/registry/declared - - - origin:https://registry.example.com:8443",
                           "registry/registry/declared - q:@org - origin:https://npm.example.com",
                           "registry/registry/declared - o: - origin:https://npm.example.com",
                           "registry/registry/declared - q:@x-y - origin:https://npm.example.com",
                           "registry/registry/declared - - - unresolved:",
                       }));
  EXPECT_EQ(c.omissions, (OmissionMap{{"endpoint_unresolved", 1}, {"identifier_omitted", 1}}));
  EXPECT_EQ(c.status, "partial");

  Configuration odd = Read("a/.npmrc",
                           "registry[]=https://a.example\n\"registry\"=https://a.example\nregistry\n"
                           "registry=true\nregistry=\"x\" # c\n[section]\nregistry=https://a.example\n");
  EXPECT_TRUE(odd.declarations.empty());
  EXPECT_EQ(odd.omissions, (OmissionMap{{"invalid_npm_declaration", 1},
                                        {"unsupported_npm_array_registry", 1},
                                        {"unsupported_npm_key", 1},
                                        {"unsupported_npm_section", 1},
                                        {"unsupported_npm_section_registry", 1},
                                        {"unsupported_npm_value", 2}}));

  Configuration longline = Read(".npmrc", "registry=https://a.example\n" + std::string(8193, 'x') + "\n");
  EXPECT_EQ(longline.syntax_status, "incomplete");
  EXPECT_TRUE(longline.declarations.empty());
  EXPECT_EQ(longline.omissions, (OmissionMap{{"npm_line_limit", 1}}));
  EXPECT_FALSE(longline.declaration_count_complete);
}

TEST(NpmRC, ValueDecoding) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"  ", ""},         {"\"a\\u0041\"", "aA"}, {"\"a\" # x", std::nullopt}, {"'abc'", "abc"},
      {"'\"a\"'", "a"},   {"'1'", std::nullopt},  {"'a\\b'", std::nullopt},    {"'", std::nullopt},
      {"a\\#b;c", "a#b"}, {"a\\xb\\", "a\\xb\\"}, {"a\\\\b", "a\\b"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(npmValue(text), want) << text;
}

TEST(MavenSettings, SettingsSubset) {
  Configuration c = Read("settings.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment -->
<settings xmlns="http://maven.apache.org/SETTINGS/1.1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
          xsi:schemaLocation="http://maven.apache.org/SETTINGS/1.1.0 https://maven.apache.org/xsd/settings-1.1.0.xsd">
  <servers><server><id>s</id><username>u</username><password>SECRETPW</password></server></servers>
  <mirrors>
    <mirror><id>m1</id><mirrorOf>*</mirrorOf><url>https://u:p@repo.example.com/maven2</url></mirror>
    <mirror><id>m2</id><mirrorOf>a,b</mirrorOf><url>https://a.example</url><url>https://b.example</url></mirror>
    <mirror><id>m3</id><mirrorOf>central</mirrorOf><name>x</name></mirror>
  </mirrors>
  <profiles>
    <profile>
      <id>dev</id>
      <activation><activeByDefault>true</activeByDefault></activation>
      <pluginRepositories><pluginRepository><id>p</id><url>https://plugins.example</url></pluginRepository></pluginRepositories>
      <repositories><repository><id>r</id><url>https://repo.example:8080/x</url><releases/></repository></repositories>
    </profile>
  </profiles>
  <activeProfiles><activeProfile> dev </activeProfile></activeProfiles>
</settings>
)");
  EXPECT_EQ(c.syntax_status, "complete");
  EXPECT_EQ(Briefs(c), (std::vector<std::string>{
                           "mirrors/add/declared q:m1 - q:* origin:https://repo.example.com",
                           "mirrors/add/declared q:m3 - q:central invalid:",
                           "profiles/add/declared q:dev - - -",
                           "pluginRepositories/add/declared q:p q:dev - origin:https://plugins.example",
                           "repositories/add/declared q:r q:dev - origin:https://repo.example:8080",
                           "activeProfiles/add/declared q:dev - - -",
                       }));
  EXPECT_EQ(c.omissions, (OmissionMap{{"duplicate_maven_field", 1},
                                      {"endpoint_invalid", 1},
                                      {"unsupported_maven_profile_entry", 1},
                                      {"unsupported_maven_registry_field", 2},
                                      {"unsupported_maven_section", 1}}));
  for (const Declaration& d : c.declarations) EXPECT_EQ(d.applicability, "unresolved");
}

TEST(MavenSettings, Refusals) {
  std::string deep = "<settings>";
  for (int i = 0; i < 32; ++i) deep += "<a>";
  for (int i = 0; i < 32; ++i) deep += "</a>";
  deep += "</settings>";
  std::string many = "<settings>";
  for (int i = 0; i < 16400; ++i) many += "<a/>";
  many += "</settings>";
  const std::string long_url = "<settings><mirrors><mirror><id>m</id><url>https://a.example/" + std::string(9000, 'a') +
                               "</url></mirror></mirrors></settings>";
  struct Case {
    std::string data, syntax;
    OmissionMap omissions;
  } cases[] = {
      {"<Settings/>", "unsupported", {{"unsupported_xml_root", 1}}},
      {"<settings xmlns=\"urn:x\"/>", "unsupported", {{"unsupported_xml_root", 1}}},
      {"<settings><x:mirrors xmlns:x=\"urn:x\"/></settings>", "unsupported", {{"unsupported_xml_namespace", 1}}},
      {"<!DOCTYPE settings><settings/>", "unsupported", {{"unsupported_xml_directive", 1}}},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><settings/>", "invalid", {{"invalid_xml", 1}}},
      {"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><settings/>",
       "unsupported",
       {{"unsupported_xml_declaration", 1}}},
      {"<settings><?pi x?></settings>", "unsupported", {{"unsupported_xml_instruction", 1}}},
      {"x<settings/>", "invalid", {{"invalid_xml", 1}}},
      {"<settings/>x", "invalid", {{"invalid_xml", 1}}},
      {"<settings/><settings/>", "invalid", {{"invalid_xml", 1}}},
      {"<settings>", "invalid", {{"invalid_xml", 1}}},
      {deep, "incomplete", {{"xml_depth_limit", 1}}},
      {many, "incomplete", {{"xml_token_limit", 1}}},
      {" <!-- c --> <settings foo=\"1\"/> \n", "complete", {{"unsupported_xml_attribute", 1}}},
      {long_url, "complete", {{"endpoint_invalid", 1}, {"identifier_omitted", 1}, {"maven_text_limit", 1}}},
      {"<settings><mirrors><mirror><id>m<b/></id></mirror></mirrors></settings>",
       "complete",
       {{"unsupported_maven_nested_field", 1}, {"identifier_omitted", 2}, {"endpoint_invalid", 1}}},
  };
  for (const Case& k : cases) {
    Configuration c = Read("settings.xml", k.data);
    EXPECT_EQ(c.syntax_status, k.syntax) << k.data.substr(0, 80);
    EXPECT_EQ(c.omissions, k.omissions) << k.data.substr(0, 80);
    if (k.syntax != "complete") {
      EXPECT_TRUE(c.declarations.empty());
    }
  }
}

TEST(NuGetConfig, Sections) {
  Configuration c = Read("NuGet.Config", R"(<?xml version="1.0" encoding="utf-8"?>
<Configuration>
  <packageSources>
    <clear />
    <add key="nuget.org" value="https://api.nuget.org/v3/index.json" protocolVersion="3" />
    <Add key="local" value="C:\packages" />
    <remove key="old" />
    text
  </packageSources>
  <disabledPackageSources>
    <add key="a" value="True" /><add key="b" value="yes" /><add key="c" value="%FLAG%" />
  </disabledPackageSources>
  <packageSourceCredentials><nuget.org><add key="ClearTextPassword" value="SECRETPW" /></nuget.org></packageSourceCredentials>
  <packageSourceMapping>
    <packageSource key="nuget.org"><package pattern="Contoso.*" /><package pattern="*" /></packageSource>
    <add key="x" />
  </packageSourceMapping>
</Configuration>
)");
  EXPECT_EQ(c.syntax_status, "complete");
  EXPECT_EQ(Briefs(c), (std::vector<std::string>{
                           "packageSources/clear/declared - - - -",
                           "packageSources/add/declared q:nuget.org - - origin:https://api.nuget.org",
                           "packageSources/add/declared q:local - - local_path:",
                           "packageSources/remove/unsupported q:old - - -",
                           "disabledPackageSources/add/declared q:a - - - disabled",
                           "disabledPackageSources/add/unsupported q:b - - -",
                           "disabledPackageSources/add/unsupported q:c - - -",
                           "packageSourceMapping/map/declared q:nuget.org - - -",
                           "packageSourceMapping/map/declared q:nuget.org - q:Contoso.* -",
                           "packageSourceMapping/map/declared q:nuget.org - q:* -",
                       }));
  EXPECT_EQ(c.omissions, (OmissionMap{{"invalid_disabled_value", 1},
                                      {"unresolved_disabled_value", 1},
                                      {"unsupported_remove_semantics", 1},
                                      {"unsupported_xml_element", 1},
                                      {"unsupported_xml_text", 1}}));
}

TEST(NuGetConfig, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {"<configuration><packagesources/></configuration>", "unsupported_xml_case"},
      {"<configuration><packageSources><add Key=\"a\"/></packageSources></configuration>", "unsupported_xml_case"},
      {"<configuration xmlns=\"\"/>", "unsupported_xml_namespace"},
      {"<configuration><x:y xmlns:x=\"urn:x\"/></configuration>", "unsupported_xml_namespace"},
      {"<settings/>", "unsupported_xml_root"},
      {"<configuration><a b=\"1\" B=\"2\"/></configuration>", "invalid_xml"},
      {"<!DOCTYPE x><configuration/>", "unsupported_xml_directive"},
  };
  for (const auto& [data, reason] : cases) {
    Configuration c = Read("nuget.config", data);
    EXPECT_EQ(c.omissions, (OmissionMap{{reason, 1}})) << data;
    EXPECT_FALSE(c.declaration_count_complete) << data;
  }
  Configuration attr =
      Read("nuget.config", "<configuration a=\"1\"><config><add key=\"k\" value=\"v\"/></config></configuration>");
  EXPECT_EQ(attr.omissions, (OmissionMap{{"unsupported_xml_attribute", 1}}));
}

TEST(CargoConfig, Tables) {
  Configuration c = Read(".cargo/config.toml", R"(
include = []
[registries.my-reg]
index = "sparse+https://u:p@Index.Example.com/x"
token = "SECRETTOKEN"
[registries.local]
index = "/srv/index"
[registries."bad name!"]
index = "https://x.example"
[registries.noindex]
credential-provider = "cargo:token"
[source.crates-io]
replace-with = "vendored-sources"
[source.vendored-sources]
directory = "$HOME/vendor"
branch = "main"
[source.a-git]
git = "https://git.example.com/repo"
[registry]
default = "my-reg"
token = "SECRET"
)");
  EXPECT_EQ(c.syntax_status, "complete");
  EXPECT_EQ(Briefs(c), (std::vector<std::string>{
                           "cargoRegistry/add/declared o: - - origin:https://x.example",
                           "cargoRegistry/add/declared q:local - - invalid:",
                           "cargoRegistry/add/declared q:my-reg - - origin:https://index.example.com",
                           "cargoSource/add/declared q:a-git - - -",
                           "cargoSource/source/declared q:a-git q:git - origin:https://git.example.com",
                           "cargoSource/add/declared q:crates-io - - -",
                           "cargoSource/replace/declared q:crates-io q:vendored-sources - -",
                           "cargoSource/add/declared q:vendored-sources - - -",
                           "cargoSource/source/declared q:vendored-sources q:directory - unresolved:",
                           "cargoRegistry/default/declared q:my-reg - - -",
                       }));
  EXPECT_EQ(c.omissions, (OmissionMap{{"endpoint_invalid", 1},
                                      {"endpoint_unresolved", 1},
                                      {"identifier_omitted", 1},
                                      {"unsupported_cargo_field", 4}}));
  for (const Declaration& d : c.declarations) EXPECT_EQ(d.applicability, "unresolved");
}

TEST(CargoConfig, Refusals) {
  auto dotted = [](int segments) {
    std::string k = "a";
    for (int i = 1; i < segments; ++i) k += ".a";
    return k;
  };
  auto arrays = [](int n) { return "a = " + std::string(n, '[') + std::string(n, ']') + "\n"; };
  std::string big;
  for (int i = 0; i < 16400; ++i) big += "# [,]\n";
  std::string tokens = "a = [";
  for (int i = 0; i < 33000; ++i) tokens += "1,";
  tokens += "1]\n";
  struct Case {
    std::string data;
    std::string syntax;
    OmissionMap omissions;
  } cases[] = {
      {dotted(31) + " = 1\n", "complete", {}},
      {dotted(32) + " = 1\n", "incomplete", {{"toml_depth_limit", 1}}},
      {"[" + dotted(31) + "]\n", "complete", {}},
      {"[" + dotted(31) + "]\nb = 1\n", "incomplete", {{"toml_depth_limit", 1}}},
      {"[" + dotted(30) + "]\nb = 1\n", "complete", {}},
      {"[[" + dotted(30) + "]]\n", "complete", {}},
      {"[[" + dotted(31) + "]]\n", "incomplete", {{"toml_depth_limit", 1}}},
      {arrays(30), "complete", {}},
      {arrays(31), "incomplete", {{"toml_depth_limit", 1}}},
      {"a = [" + std::string(16, '{') + "b = [" + std::string(16, '[') + "]", "incomplete", {{"toml_depth_limit", 1}}},
      {big, "complete", {}},
      {"s = \"" + std::string(40000, ',') + "\"\n", "complete", {}},
      {tokens, "incomplete", {{"toml_token_limit", 1}}},
      {"a = 1\na = 2\n", "invalid", {{"invalid_toml", 1}}},
      {"a = \"unterminated\n", "invalid", {{"invalid_toml", 1}}},
      {"include = [\"other.toml\"]\n", "complete", {{"unsupported_cargo_include", 1}}},
      {"registries = 1\nsource = []\nregistry = \"x\"\n",
       "complete",
       {{"unsupported_cargo_registries_table", 1},
        {"unsupported_cargo_registry_settings", 1},
        {"unsupported_cargo_source_table", 1}}},
      {"[registries]\na = 1\nb = { index = 2, token = \"t\" }\n[source]\nx = 1\ny = { git = 1, replace-with = 2 }\n"
       "[registry]\ndefault = 1\n",
       "complete",
       {{"unsupported_cargo_default", 1},
        {"unsupported_cargo_registry_entry", 1},
        {"unsupported_cargo_registry_index", 1},
        {"unsupported_cargo_replacement", 1},
        {"unsupported_cargo_source_entry", 1},
        {"unsupported_cargo_source_value", 1}}},
  };
  // Unknown keys are counted too (checked with the tables above); here only the named refusals are compared.
  for (const Case& k : cases) {
    Configuration c = Read("x/.cargo/config", k.data);
    EXPECT_EQ(c.syntax_status, k.syntax) << k.data.substr(0, 60);
    OmissionMap got = c.omissions;
    got.erase("unsupported_cargo_field");
    EXPECT_EQ(got, k.omissions) << k.data.substr(0, 60);
  }
  std::string many;
  for (int i = 0; i < 257; ++i)
    many += "[registries.r" + std::to_string(1000 + i) + "]\nindex = \"https://r.example\"\n";
  Configuration c = Read(".cargo/config", many);
  EXPECT_EQ(c.declarations.size(), 256u);
  EXPECT_EQ(c.observed_declarations, 257);
  EXPECT_EQ(c.omitted_declarations, 1);
  EXPECT_EQ(c.omissions, (OmissionMap{{"declaration_limit", 1}}));
}

// Declarations past a file's 256 are not kept, but their labels and endpoints are still sanitised for the counts
// (their texts are never built): each reader, 256 plain declarations, then ones that do not qualify.
TEST(Registries, DeclarationsPastTheLimitStillCountTheirStatuses) {
  auto repeat = [](int n, const std::function<std::string(int)>& f) {
    std::string s;
    for (int i = 0; i < n; ++i) s += f(i);
    return s;
  };
  struct Case {
    std::string path, data;
    OmissionMap omissions;
  };
  const std::vector<Case> cases = {
      {".npmrc",
       repeat(256, [](int i) { return "@s" + std::to_string(i) + ":registry=https://n.example\n"; }) +
           "@S:registry=ftp://x.example\n@t:registry=${HOME}\nregistry=https://[::1]:0/\n",
       {{"declaration_limit", 3},
        {"identifier_omitted", 1},
        {"endpoint_unsupported", 1},
        {"endpoint_unresolved", 1},
        {"endpoint_invalid", 1}}},
      {"settings.xml",
       "<settings><mirrors>" +
           repeat(256,
                  [](int i) {
                    return "<mirror><id>m" + std::to_string(i) + "</id><mirrorOf>*</mirrorOf>" +
                           "<url>https://m.example</url></mirror>";
                  }) +
           "<mirror><id>a,b</id><mirrorOf>$x</mirrorOf><url>ssh://h</url></mirror></mirrors></settings>",
       {{"declaration_limit", 1},
        {"identifier_omitted", 1},
        {"identifier_unresolved", 1},
        {"endpoint_unsupported", 1}}},
      {"NuGet.Config",
       "<configuration><packageSources>" +
           repeat(256, [](int i) { return "<add key=\"k" + std::to_string(i) + "\" value=\"https://n.example\"/>"; }) +
           "<add key=\"%K%\" value=\"https://bad_host.example\"/></packageSources></configuration>",
       {{"declaration_limit", 1}, {"identifier_unresolved", 1}, {"endpoint_invalid", 1}}},
      {".cargo/config.toml",
       repeat(256,
              [](int i) { return "[registries.r" + std::to_string(1000 + i) + "]\nindex = \"https://c.example\"\n"; }) +
           "[registries.zz]\nindex = \"./local\"\n",
       {{"declaration_limit", 1}, {"endpoint_invalid", 1}}},
  };
  for (const Case& k : cases) {
    Configuration c = Read(k.path, k.data);
    EXPECT_EQ(c.declarations.size(), 256u) << k.path;
    EXPECT_EQ(c.omissions, k.omissions) << k.path;
    EXPECT_FALSE(c.declarations.back().endpoint->origin.empty()) << k.path;
  }
}

// ---- the collector ----

scanner::Candidate Offer(std::string path, std::string data, int64_t size = -1, int* reads = nullptr) {
  const int64_t n = size < 0 ? static_cast<int64_t>(data.size()) : size;
  return scanner::Candidate{path, n,
                            [data, n, reads](const base::Context&, int64_t limit) -> base::Result<scanner::ReadResult> {
                              if (reads != nullptr) ++*reads;
                              return scanner::ReadResult{data.substr(0, static_cast<size_t>(limit)), n};
                            }};
}

std::unique_ptr<Collector> NewDir(int64_t cap = 0) {
  auto c = Collector::New(Source{"directory", "", ""}, cap);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

TEST(RegistryCollector, Options) {
  EXPECT_TRUE(base::Is(Collector::New(Source{"git", std::string(40, 'A'), ""}, 0).error(), kErrInvalidOptions));
  EXPECT_TRUE(base::Is(Collector::New(Source{"git", std::string(39, 'a'), ""}, 0).error(), kErrInvalidOptions));
  EXPECT_TRUE(base::Is(Collector::New(Source{"directory", "ab", ""}, 0).error(), kErrInvalidOptions));
  EXPECT_TRUE(base::Is(Collector::New(Source{"svn", "", ""}, 0).error(), kErrInvalidOptions));
  EXPECT_TRUE(base::Is(Collector::New(Source{"directory", "", ""}, -1).error(), kErrInvalidOptions));
  for (auto [cap, want] :
       {std::pair<int64_t, int64_t>{0, 262144}, {10, 10}, {262143, 262143}, {262144, 262144}, {1 << 30, 262144}}) {
    auto c = NewDir(cap);
    auto r = c->Finish(base::Context::Background());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)->scope.max_file_bytes, want);
    EXPECT_EQ((*r)->source.consistency, "live_directory");
  }
  auto g = Collector::New(Source{"git", std::string(40, 'a'), ""}, 0);
  ASSERT_TRUE(g.ok());
  auto r = (*g)->Finish(base::Context::Background());
  EXPECT_EQ((*r)->source.consistency, "selected_git_tree");
}

TEST(RegistryCollector, AdmissionIsOrderIndependent) {
  std::vector<std::string> paths;
  for (int i = 0; i < 65; ++i) paths.push_back("d" + std::to_string(100 + i) + "/.npmrc");
  std::string first;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::shuffle(paths.begin(), paths.end(), std::mt19937(seed));
    auto c = NewDir();
    for (const std::string& p : paths) ASSERT_FALSE(c->Add(Offer(p, "registry=https://a.example\n")));
    auto r = c->Finish(base::Context::Background());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)->configurations.size(), 64u);
    EXPECT_EQ((*r)->configurations.back().path, "d163/.npmrc");
    EXPECT_EQ((*r)->omissions, (OmissionMap{{"configuration_limit", 1}}));
    EXPECT_EQ((*r)->status, "partial");
    json::Writer w;
    (*r)->WriteJson(w);
    auto text = w.Text();
    ASSERT_TRUE(text.ok());
    if (first.empty()) first = *text;
    EXPECT_EQ(*text, first);
  }
}

TEST(RegistryCollector, CandidatesAndReads) {
  auto c = NewDir();
  ASSERT_FALSE(c->Add(Offer(".npmrc", "registry=https://a.example\n")));
  EXPECT_TRUE(base::Is(c->Add(Offer(".npmrc", "")), kErrInvalidCandidate));
  EXPECT_TRUE(base::Is(c->Add(scanner::Candidate{"b/.npmrc", 1, nullptr}), kErrInvalidCandidate));
  scanner::Candidate negative = Offer("c/.npmrc", "");
  negative.Size = -5;
  EXPECT_TRUE(base::Is(c->Add(negative), kErrInvalidCandidate));
  ASSERT_FALSE(c->Add(Offer("../x/.npmrc", "")));
  ASSERT_FALSE(c->Add(Offer("a\\b/.npmrc", "")));
  ASSERT_FALSE(c->Add(Offer("README.md", "")));
  int big_reads = 0;
  ASSERT_FALSE(c->Add(Offer("big/settings.xml", std::string(300000, ' '), -1, &big_reads)));
  ASSERT_FALSE(c->Add(Offer("grew/.npmrc", "registry=https://a.example\n", 5)));
  ASSERT_FALSE(c->Add(scanner::Candidate{"fails/.npmrc", 3, [](const base::Context&, int64_t) {
                                           return base::Result<scanner::ReadResult>(base::NewError("secret cause"));
                                         }}));
  ASSERT_FALSE(c->Add(Offer("bom/.npmrc", "\xEF\xBB\xBFregistry=https://a.example\n")));
  ASSERT_FALSE(c->Add(Offer("nul/.npmrc", std::string("registry=x\0", 11))));
  c->SetErrorPolicy(profile::ErrorPolicy::kContinue);
  auto r = c->Finish(base::Context::Background());
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Report& rep = **r;
  EXPECT_EQ(rep.coverage.candidate_files, 11);
  EXPECT_EQ(rep.omissions, (OmissionMap{{"unsupported_path", 2}}));
  EXPECT_EQ(big_reads, 0);
  std::map<std::string, std::pair<std::string, OmissionMap>> got;
  for (const Configuration& k : rep.configurations) got[k.path] = {k.syntax_status, k.omissions};
  EXPECT_EQ(got["big/settings.xml"], std::make_pair(std::string("not_read"), OmissionMap{{"file_size_limit", 1}}));
  EXPECT_EQ(got["grew/.npmrc"], std::make_pair(std::string("incomplete"), OmissionMap{{"incomplete_content", 1}}));
  EXPECT_EQ(got["fails/.npmrc"], std::make_pair(std::string("not_read"), OmissionMap{{"file_read_error", 1}}));
  EXPECT_EQ(got["bom/.npmrc"], std::make_pair(std::string("complete"), OmissionMap{}));
  EXPECT_EQ(got["nul/.npmrc"], std::make_pair(std::string("unsupported"), OmissionMap{{"unsupported_encoding", 1}}));
  EXPECT_EQ(c->ReadErrors(), std::vector<std::string>{"fails/.npmrc"});
  EXPECT_EQ(rep.status, "partial");
  EXPECT_TRUE(base::Is(c->Add(Offer("z/.npmrc", "")), kErrFinished));
  EXPECT_TRUE(base::Is(c->Omit("x"), kErrFinished));
  EXPECT_TRUE(base::Is(c->Finish(base::Context::Background()).error(), kErrFinished));

  auto strict = NewDir();
  ASSERT_FALSE(strict->Add(scanner::Candidate{"fails/.npmrc", 3, [](const base::Context&, int64_t) {
                                                return base::Result<scanner::ReadResult>(base::NewError("cause"));
                                              }}));
  EXPECT_TRUE(base::Is(strict->Finish(base::Context::Background()).error(), scanner::kErrRegistryRead));
}

// Files are read in path order and parsed several at a time; what reaches the report, and where a failed read
// stops the run, must be what reading them one after another gives.
TEST(RegistryCollector, ReadsInPathOrderAcrossParseBatches) {
  for (const std::string policy : {"continue", "fail"}) {
    auto c = NewDir();
    std::vector<int> reads(40, 0);
    for (int i = 0; i < 40; ++i) {
      const std::string path = "d" + std::to_string(100 + i) + "/.npmrc";
      if (i % 13 == 7) {  // d107, d120, d133
        ASSERT_FALSE(c->Add(scanner::Candidate{path, 3, [&reads, i](const base::Context&, int64_t) {
                                                 ++reads[i];
                                                 return base::Result<scanner::ReadResult>(base::NewError("cause"));
                                               }}));
      } else {
        ASSERT_FALSE(c->Add(Offer(path, "registry=https://r" + std::to_string(i) + ".example\n", -1, &reads[i])));
      }
    }
    c->SetErrorPolicy(*profile::ParseErrorPolicy(policy));
    auto r = c->Finish(base::Context::Background());
    if (policy == "fail") {
      EXPECT_TRUE(base::Is(r.error(), scanner::kErrRegistryRead));
      for (int i = 0; i < 40; ++i) EXPECT_EQ(reads[i], i <= 7 ? 1 : 0) << i;
      continue;
    }
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(c->ReadErrors(), (std::vector<std::string>{"d107/.npmrc", "d120/.npmrc", "d133/.npmrc"}));
    const Report& rep = **r;
    ASSERT_EQ(rep.configurations.size(), 40u);
    for (int i = 0; i < 40; ++i) {
      const Configuration& k = rep.configurations[static_cast<size_t>(i)];
      EXPECT_EQ(k.path, "d" + std::to_string(100 + i) + "/.npmrc");
      if (i % 13 == 7) {
        EXPECT_EQ(k.syntax_status, "not_read");
        continue;
      }
      ASSERT_EQ(k.declarations.size(), 1u) << k.path;
      EXPECT_EQ(k.declarations[0].endpoint->origin, "https://r" + std::to_string(i) + ".example");
    }
    EXPECT_EQ(rep.coverage.read_files, 37);
    EXPECT_EQ(rep.coverage.parsed_files, 37);
  }
}

TEST(RegistryCollector, TreeLimitAndEcosystemLimit) {
  auto skipped = NewDir();
  ASSERT_FALSE(skipped->Omit("tree_size_limit"));
  auto r = skipped->Finish(base::Context::Background());
  EXPECT_EQ((*r)->status, "skipped");
  EXPECT_FALSE((*r)->coverage.enumeration_complete);

  auto c = NewDir();
  std::string full;
  for (int i = 0; i < 256; ++i) full += "@s" + std::to_string(i) + ":registry=https://a.example\n";
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(c->Add(Offer("n" + std::to_string(i) + "/.npmrc", full)));
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "registry=https://a.example\n";
  ASSERT_FALSE(c->Add(Offer("n9/.npmrc", ten)));
  ASSERT_FALSE(c->Add(Offer("settings.xml",
                            "<settings><activeProfiles><activeProfile>a</activeProfile>"
                            "</activeProfiles></settings>")));
  ASSERT_FALSE(c->Omit("tree_size_limit"));
  r = c->Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)->status, "partial");
  const Configuration& fifth = (*r)->configurations[4];
  EXPECT_EQ(fifth.path, "n9/.npmrc");
  EXPECT_TRUE(fifth.declarations.empty());
  EXPECT_EQ(fifth.omitted_declarations, 10);
  EXPECT_EQ(fifth.omissions, (OmissionMap{{"ecosystem_declaration_limit", 10}}));
  EXPECT_EQ(fifth.status, "partial");
  EXPECT_EQ((*r)->configurations[5].declarations.size(), 1u);
  EXPECT_EQ((*r)->coverage.retained_declarations, 1025);
  EXPECT_EQ((*r)->coverage.observed_declarations, 1035);
}

TEST(RegistryCollector, NuGetAncestors) {
  auto c = NewDir();
  for (const char* p : {"nuget.config", "src/NuGet.Config", "src/app/nuget.config", "src2/nuget.config",
                        "src/app/x/nuget.config", "src/app/NUGET.CONFIG"}) {
    ASSERT_FALSE(c->Add(Offer(p, "<configuration/>")));
  }
  auto r = c->Finish(base::Context::Background());
  std::map<std::string, std::vector<std::string>> got;
  for (const Configuration& k : (*r)->configurations) got[k.path] = k.ancestor_candidates;
  EXPECT_EQ(got["src/app/x/nuget.config"], (std::vector<std::string>{"nuget.config", "src/NuGet.Config",
                                                                     "src/app/NUGET.CONFIG", "src/app/nuget.config"}));
  EXPECT_EQ(got["src2/nuget.config"], std::vector<std::string>{"nuget.config"});
  EXPECT_TRUE(got["nuget.config"].empty());
  EXPECT_EQ(got["src/app/nuget.config"], (std::vector<std::string>{"nuget.config", "src/NuGet.Config"}));
}

TEST(RegistryCollector, Cancellation) {
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  auto c = NewDir();
  ASSERT_FALSE(c->Add(scanner::Candidate{".npmrc", 1, [&ctx](const base::Context&, int64_t) {
                                           ctx.Cancel();
                                           return base::Result<scanner::ReadResult>(scanner::ReadResult{"x", 1});
                                         }}));
  EXPECT_TRUE(base::Is(c->Finish(ctx).error(), base::kErrCanceled));
}

}  // namespace
}  // namespace tovrik::registries
