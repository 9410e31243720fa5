#include "deployables/maven.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

std::string Pom(const std::string& inner, const std::string& head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
  return head + "<project xmlns=\"http://maven.apache.org/POM/4.0.0\">\n" + inner + "</project>\n";
}

// "name coverage | field=value@line ..." of the one definition, or "" when there is none.
std::string Shape(const ReadResult& r) {
  EXPECT_FALSE(r.error) << r.error.message();
  EXPECT_EQ(r.recognised, !r.definitions.empty());
  if (r.definitions.empty()) return "";
  const Definition& d = r.definitions[0];
  EXPECT_EQ(d.Kind, "archive");
  EXPECT_EQ(d.Provider, "maven");
  EXPECT_TRUE(d.References.empty());
  std::string out = d.Name + " " + d.Format + " " + d.Coverage + " |";
  for (const Evidence& e : d.Evidence) {
    EXPECT_EQ(e.Basis, "maven-pom-field");
    out += " " + e.Field + "=" + e.Value + "@" + std::to_string(e.Line);
  }
  return out;
}

TEST(Maven, ArchiveNames) {
  struct Row {
    std::string inner;  // inside <project>, from line 3 on
    std::string shape;
  };
  const std::vector<Row> rows = {
      {"  <artifactId>shop</artifactId>\n  <version>1.2</version>\n  <packaging>WAR</packaging>\n",
       "shop-1.2.war war complete | packaging=war@5 artifactId=shop@3 version=1.2@4"},
      {"  <artifactId> shop </artifactId>\n  <packaging> ear </packaging>\n  <version>\n    2.0\n  </version>\n",
       "shop-2.0.ear ear complete | packaging=ear@4 artifactId=shop@3 version=2.0@0"},
      {"  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n  <properties><revision>3</revision>"
       "</properties>\n  <build><finalName>${project.artifactId}-${revision}</finalName></build>\n",
       "shop-3.war war complete | packaging=war@4 artifactId=shop@3 finalName=${project.artifactId}-${revision}@6"},
      {"  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n  <version>1</version>\n"
       "  <build><finalName>${project.artifactId}-${undefined}</finalName></build>\n",
       "shop-${undefined}.war war qualified | packaging=war@4 artifactId=shop@3 finalName=${project.artifactId}-"
       "${undefined}@6"},
      {"  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n",
       "shop.war war qualified | packaging=war@4 artifactId=shop@3"},
      {"  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n  "
       "<build><finalName>shop.war</finalName></build>\n",
       "shop.war.war war complete | packaging=war@4 artifactId=shop@3 finalName=shop.war@5"},
      {"  <parent>\n    <artifactId>base</artifactId>\n    <version>7</version>\n  </parent>\n"
       "  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n",
       "shop-7.war war complete | packaging=war@8 artifactId=shop@7 parent.version=7@5"},
      // Values that hold references are expanded by the next pass; a version from a property as well.
      {"  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n  <version>${v}</version>\n"
       "  <properties><v>${major}.1</v><major>4</major></properties>\n",
       "shop-4.1.war war complete | packaging=war@4 artifactId=shop@3 version=${v}@5"},
      // A property may not replace the artifact id; a repeated element replaces an earlier one.
      {"  <properties><artifactId>other</artifactId></properties>\n  <artifactId>a</artifactId>\n"
       "  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n  <build><finalName>${artifactId}</finalName>"
       "</build>\n",
       "shop.war war complete | packaging=war@6 artifactId=shop@5 finalName=${artifactId}@7"},
      {"  <artifactId>shop</artifactId>\n  <packaging>jar</packaging>\n", ""},
      {"  <artifactId>shop</artifactId>\n  <packaging>pom</packaging>\n", ""},
      {"  <artifactId>shop</artifactId>\n", ""},
      {"  <artifactId> </artifactId>\n  <packaging>war</packaging>\n", ""},
      {"  <build><packaging>war</packaging></build>\n  <artifactId>shop</artifactId>\n", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(Shape(Parse("web/pom.xml", Pom(row.inner))), row.shape) << row.inner;
}

TEST(Maven, EncodingsAndMalformedFiles) {
  const std::string inner = "  <artifactId>caf\xc3\xa9</artifactId>\n  <packaging>war</packaging>\n";
  EXPECT_EQ(Shape(Parse("pom.xml", Pom(inner))),
            "caf\xc3\xa9.war war qualified | packaging=war@4 artifactId=caf\xc3\xa9@3");
  // ISO-8859-1 is converted first; windows-1252 is refused without a diagnostic.
  const std::string latin = "  <artifactId>caf\xe9</artifactId>\n  <packaging>war</packaging>\n";
  EXPECT_EQ(Shape(Parse("pom.xml", Pom(latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"))),
            "caf\xc3\xa9.war war qualified | packaging=war@4 artifactId=caf\xc3\xa9@3");
  EXPECT_EQ(Shape(Parse("pom.xml", Pom(latin, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"))), "");
  // UTF-16 with its mark.
  std::string utf16 = "\xff\xfe";
  for (char c : Pom("  <artifactId>shop</artifactId>\n  <packaging>war</packaging>\n",
                    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(Shape(Parse("POM.XML", utf16)), "shop.war war qualified | packaging=war@4 artifactId=shop@3");
  const std::string war = "<artifactId>shop</artifactId><packaging>war</packaging>";
  for (const std::string& bad : {
           "<pom>" + war + "</pom>",                                 // another root
           "<project>" + war,                                        // unclosed
           "<project>" + war + "</project><project/>",               // a second root
           "<project>" + war + "</project>trailing",                 // text outside the root
           "<!DOCTYPE project>\n<project>" + war + "</project>",     // a directive
           "<project>" + war + "<name>&custom;</name></project>",    // an unknown entity
           "<?xml version=\"1.1\"?><project>" + war + "</project>",  // another XML version
           std::string("\xfe\xff\x00<", 4),                          // UTF-16 cut short
       }) {
    ReadResult r = Parse("pom.xml", bad);
    EXPECT_FALSE(r.error) << bad;
    EXPECT_TRUE(r.definitions.empty()) << bad;
    EXPECT_FALSE(r.recognised);
  }
  ReadResult binary = Parse("pom.xml", Pom(inner + std::string("<!--", 4) + std::string(1, '\0') + "-->\n"));
  EXPECT_EQ(binary.error.message(), "pom.xml contains binary data");
}

TEST(Maven, ExpansionIsBounded) {
  // Each property names the one before a hundred times: 800 MB after the four passes if nothing stopped them.
  auto fan = [](int i) {
    std::string v;
    for (int k = 0; k < 100; ++k) v += "${p" + std::to_string(i - 1) + "}";
    return v;
  };
  std::map<std::string, std::string, std::less<>> table = {{"p0", "xxxxxxxx"}};
  for (int i = 1; i <= 4; ++i) table["p" + std::to_string(i)] = fan(i);
  MavenName bomb = ExpandMavenName("${p4}", table);
  EXPECT_TRUE(bomb.cut);
  EXPECT_EQ(bomb.name.size(), kStringBound + 1);
  // Four passes at most: a chain of five references keeps the last as written.
  std::map<std::string, std::string, std::less<>> chain = {
      {"a", "${b}"}, {"b", "${c}"}, {"c", "${d}"}, {"d", "${e}"}, {"e", "end"}};
  EXPECT_EQ(ExpandMavenName("${a}", chain).name, "${e}");
  EXPECT_EQ(ExpandMavenName("${b}", chain).name, "end");
  EXPECT_FALSE(ExpandMavenName("${b}", chain).cut);
  // A name that is long but complete is no cut.
  MavenName whole = ExpandMavenName("${w}", {{"w", std::string(kStringBound + 1, 'w')}});
  EXPECT_FALSE(whole.cut);

  // Through the reader: the kept name is bounded and the coverage says it is not the whole name.
  std::string properties = "<p0>xxxxxxxx</p0>";
  for (int i = 1; i <= 4; ++i) properties += "<p" + std::to_string(i) + ">" + fan(i) + "</p" + std::to_string(i) + ">";
  ReadResult r = Parse("pom.xml", Pom("<artifactId>shop</artifactId><packaging>war</packaging><version>1</version>"
                                      "<properties>" +
                                      properties + "</properties><build><finalName>${p4}</finalName></build>"));
  ASSERT_EQ(r.definitions.size(), 1u);
  // The second pass already passes the bound: the name stops there, references and all.
  EXPECT_EQ(r.definitions[0].Name.size(), kStringBound);
  EXPECT_EQ(r.definitions[0].Name.substr(0, 10), "${p2}${p2}");
  EXPECT_EQ(r.definitions[0].Coverage, "qualified");
}

}  // namespace
}  // namespace tovrik::deployables::internal
