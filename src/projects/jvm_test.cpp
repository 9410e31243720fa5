/*
 * Checks the JVM readers mostly end to end: ParseJVM gets a path and file content, and Lines
 * flattens the resulting Document into text that is compared whole. A missing, extra or reordered
 * record therefore fails a case. The property resolver and the Gradle tokenizer are also called
 * directly, since their success flag does not show in that text. Limits are tested right at and
 * just past their bounds.
 */
#include <gtest/gtest.h>

#include <string>

#include "projects/jvm.h"
#include "projects/projects.h"

namespace tovrik::projects {
namespace {

// The order is fixed: projects with their requirements and then references, file-level records,
// diagnostics, workspace mark. Some fields are left out, so a change to them passes unnoticed:
// evidence, diagnostic messages, and the condition and scope of file-level requirements.
std::string Lines(const Document& d) {
  std::string out;
  for (const Project& p : d.Projects) {
    out += "project " + p.ID + " " + p.Kind + "\n";
    for (const auto& r : p.Requirements) {
      out += r.Kind + "=" + r.Value + "|" + r.State + (r.Condition.empty() ? "" : "|" + r.Condition) +
             (r.Scope.empty() ? "" : "|scope " + r.Scope) + "\n";
    }
    for (const auto& r : p.References) {
      out += r.Kind + "->" + r.Value + "|" + r.Target + "|" + r.State + (r.Condition.empty() ? "" : "|" + r.Condition) +
             "\n";
    }
  }
  for (const auto& r : d.Requirements) out += "file " + r.Kind + "=" + r.Value + "|" + r.State + "\n";
  for (const auto& r : d.References) {
    out += "file " + r.Kind + "->" + r.Value + "|" + r.Target + "|" + r.State +
           (r.Condition.empty() ? "" : "|" + r.Condition) + "\n";
  }
  // Just the code is printed, so messages can be reworded without touching the expected texts.
  for (const auto& g : d.Diagnostics) out += "diag " + g.Code + "\n";
  if (d.WorkspaceDeclared) out += "workspace\n";
  return out;
}

// Supplies the namespace and a modelVersion, neither of which adds a line to the expected output.
std::string POM(const std::string& body, const std::string& ns = "http://maven.apache.org/POM/4.0.0") {
  return "<project xmlns=\"" + ns + "\"><modelVersion>4.0.0</modelVersion>" + body + "</project>";
}

TEST(ProjectsResolve, Passes) {
  // b needs two rounds: ${b} becomes ${a}y, then xy. self refers to itself, p and q to each other,
  // and nl holds a line break.
  const jvmProperties props = {{"a", "x"},    {"b", "${a}y"}, {"self", "${self}"},
                               {"p", "${q}"}, {"q", "${p}"},  {"nl", "a\nb"}};
  struct Case {
    const char* in;
    const char* out;
    bool ok;
  };
  // A failed lookup or a cycle hands back the input text. The value with a line break differs: it
  // is substituted, yet still reported as not ok.
  const Case cases[] = {{"${b}", "xy", true},     {"${self}", "${self}", false},
                        {"${p}", "${p}", false},  {"${undefined}", "${undefined}", false},
                        {"${nl}", "a\nb", false}, {"${a{b}", "${a{b}", false},
                        {"plain", "plain", true}};
  for (const Case& c : cases) {
    const jvmResolved r = jvmResolve(c.in, &props);
    EXPECT_EQ(r.text, c.out) << c.in;
    EXPECT_EQ(r.ok, c.ok) << c.in;
  }
  jvmProperties chain;
  // k0 leads through k1 and so on to k20, each value being a reference to the next key.
  for (int i = 0; i < 20; ++i) chain["k" + std::to_string(i)] = "${k" + std::to_string(i + 1) + "}";
  chain["k20"] = "end";
  // From k0 it takes 21 substitutions to reach end, more than the 16 passes allowed. From k10 it
  // takes 11.
  EXPECT_FALSE(jvmResolve("${k0}", &chain).ok);
  EXPECT_TRUE(jvmResolve("${k10}", &chain).ok);
  // One byte over the 65536 limit fails even though the text has no placeholder and no properties
  // are given.
  EXPECT_FALSE(jvmResolve(std::string(65537, 'a'), nullptr).ok);
}

TEST(ProjectsMaven, POMs) {
  struct Case {
    const char* path;
    std::string xml;
    std::string want;
  };
  // The root counts as a level: 63 nested elements make depth 64, the last accepted, and 64 make
  // 65.
  std::string deep64 = "<project>", deep65 = "<project>";
  for (int i = 0; i < 63; ++i) deep64 += "<a>";
  for (int i = 0; i < 63; ++i) deep64 += "</a>";
  for (int i = 0; i < 64; ++i) deep65 += "<a>";
  for (int i = 0; i < 64; ++i) deep65 += "</a>";
  deep64 += "</project>";
  deep65 += "</project>";
  // Results that are easy to misread: the real version 2 wins over a declared property named
  // project.version. A parent of ../pom.xml resolves to pom.xml from svc, but climbs out from the
  // top directory and stays without a target. An empty relativePath means repository lookup only.
  // The module lib/POM.XML is taken for a directory, as the .xml ending is case-sensitive there,
  // while System and .JAR are accepted in any case. Elements in a foreign namespace are ignored.
  // An empty modules element still marks a workspace.
  const Case cases[] = {
      {"pom.xml", "<!DOCTYPE project><project/>", "diag invalid_manifest\n"},
      {"pom.xml", "<project/><project/>", "diag invalid_manifest\n"},
      {"pom.xml", "<project/>x", "diag invalid_manifest\n"},
      {"pom.xml", deep64, "project pom.xml maven\n"},
      {"pom.xml", deep65, "diag invalid_manifest\n"},
      {"pom.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><project><name>\xE9</name></project>",
       "project pom.xml maven\n"},
      {"pom.xml", "<?xml version='1.0' encoding='Shift_JIS'?><project/>", "diag invalid_manifest\n"},
      {"pom.xml", "<project xmlns='urn:other'/>", "diag unsupported_manifest\n"},
      {"pom.xml", "<model/>", "diag unsupported_manifest\n"},
      {"pom.xml", POM("<version>${revision}</version>"),
       "project pom.xml maven\nmaven-version=${revision}|unresolved\n"},
      {"pom.xml", POM("<properties><revision>1.2</revision></properties><version>${revision}</version>"),
       "project pom.xml maven\nmaven-version=1.2|declared\n"},
      {"pom.xml",
       POM("<dependencies "
           "xmlns='urn:x'><dependency><groupId>g</groupId><artifactId>a</artifactId></dependency></dependencies>"),
       "project pom.xml maven\n"},
      {"pom.xml",
       POM("<parent><groupId>p</groupId><artifactId>q</artifactId><version>1</version></parent>"
           "<artifactId>${project.groupId}</artifactId>"),
       "project pom.xml maven\nmaven-artifactId=${project.groupId}|unresolved\nmaven-parent=p:q:1|declared\n"
       "parent->../pom.xml||unresolved\n"},
      {"pom.xml",
       POM("<properties><project.version>9</project.version></properties><version>2</version>"
           "<name>${project.version}</name><packaging>${project.version}</packaging>"),
       "project pom.xml maven\nmaven-version=2|declared\nmaven-packaging=2|declared\n"},
      {"pom.xml", POM("<modules><module> </module><module>../shared</module></modules>"),
       "project pom.xml maven\nmodule->../shared||unresolved\ndiag invalid-module\nworkspace\n"},
      {"a/pom.xml",
       POM("<modules><module>lib</module><module>lib/pom-alt.xml</module><module>lib/POM.XML</module></modules>"),
       "project a/pom.xml "
       "maven\nmodule->lib|a/lib/pom.xml|declared\nmodule->lib/pom-alt.xml|a/lib/pom-alt.xml|declared\n"
       "module->lib/POM.XML|a/lib/POM.XML/pom.xml|declared\nworkspace\n"},
      {"pom.xml", POM("<modules/>"), "project pom.xml maven\nworkspace\n"},
      {"svc/pom.xml", POM("<parent><artifactId>p</artifactId></parent>"),
       "project svc/pom.xml maven\nmaven-parent=:p:|declared\nparent->../pom.xml|pom.xml|declared\n"},
      {"svc/pom.xml",
       "<project><modelVersion>4.1.0</modelVersion><parent><artifactId>p</artifactId></parent></project>",
       "project svc/pom.xml maven\nmaven-parent=:p:|declared\nparent->../pom.xml|pom.xml|conditional|Maven default "
       "parent "
       "lookup; reactor and repository resolution not evaluated\n"},
      {"svc/pom.xml", POM("<parent><artifactId>p</artifactId><relativePath/></parent>"),
       "project svc/pom.xml maven\nmaven-parent=:p:|declared\nmaven-parent-lookup=repository_only|declared\n"},
      {"m/pom.xml",
       POM("<dependencies><dependency><groupId>g</groupId><artifactId>a</artifactId><version>1</version>"
           "<scope>System</scope><systemPath>${basedir}/lib/x.JAR</systemPath></dependency>"
           "<dependency><groupId>g</groupId><artifactId>b</artifactId><scope>system</scope>"
           "<systemPath>lib/x.zip</systemPath></dependency>"
           "<dependency><groupId>g</groupId><artifactId>c</artifactId><scope>system</scope></dependency>"
           "</dependencies>"),
       "project m/pom.xml maven\nmaven-dependency=g:a:1|declared|scope System\nmaven-dependency=g:b|declared|scope "
       "system\n"
       "maven-dependency=g:c|declared|scope system\nlocal-artifact->${basedir}/lib/x.JAR|m/lib/x.JAR|declared\n"
       "local-artifact->lib/x.zip||unresolved\n"},
      {"pom.xml",
       POM("<build><plugins><plugin><artifactId>maven-compiler-plugin</artifactId><version>3.11</version>"
           "<configuration><release>17</release><jdkToolchain><version>21</version></jdkToolchain></configuration>"
           "</plugin><plugin><groupId>x</groupId><artifactId>antlr4-maven-plugin</artifactId></plugin>"
           "<plugin><artifactId>maven-toolchains-plugin</artifactId></plugin></plugins></build>"),
       "project pom.xml maven\nmaven-plugin=org.apache.maven.plugins:maven-compiler-plugin:3.11|declared\n"
       "java-release=17|declared\njava-toolchain=21|declared\nmaven-plugin=x:antlr4-maven-plugin|declared\n"
       "code-generation=x:antlr4-maven-plugin|declared\nmaven-plugin=org.apache.maven.plugins:maven-toolchains-plugin|"
       "declared\n"
       "java-toolchain=Maven toolchains plugin declared|declared\n"},
      {"pom.xml",
       POM("<profiles><profile><id>ci</id><properties><maven.compiler.release>21</maven.compiler.release>"
           "</properties></profile><profile><packaging>jar</packaging></profile></profiles>"),
       "project pom.xml maven\njava-release=21|conditional|Maven profile ci\nmaven-packaging=jar|conditional|Maven "
       "profile \n"},
  };
  // The XML is printed on failure because many cases share the same path.
  for (const Case& c : cases) EXPECT_EQ(Lines(ParseJVM(c.path, c.xml)), c.want) << c.xml;
}

TEST(ProjectsMaven, Limits) {
  // Padding with spaces after the root element hits 1048576 bytes exactly; trailing white space is
  // legal there, so only the size is tested.
  const std::string exact = POM("") + std::string(kJVMMaxContent - POM("").size(), ' ');
  EXPECT_EQ(Lines(ParseJVM("pom.xml", exact)), "project pom.xml maven\n");
  // One more byte and no project is produced at all, just the diagnostic.
  EXPECT_EQ(Lines(ParseJVM("pom.xml", exact + " ")), "diag manifest-too-large\n");
  std::string deps;
  for (int i = 0; i < 5000; ++i)
    deps += "<dependency><groupId>g</groupId><artifactId>a" + std::to_string(i) + "</artifactId></dependency>";
  // Of 5000 dependencies the first 4096 are kept, and the project itself survives the overflow.
  const Document d = ParseJVM("pom.xml", POM("<dependencies>" + deps + "</dependencies>"));
  // Must be an ASSERT, since the next line indexes the first project.
  ASSERT_EQ(d.Projects.size(), 1u);
  EXPECT_EQ(d.Projects[0].Requirements.size(), 4096u);
  // A Document holding nothing but the diagnostics shows that the overflow is reported once, not
  // once per dropped record.
  EXPECT_EQ(Lines(Document{{}, {}, {}, d.Diagnostics, false}), "diag declaration-budget-exceeded\n");
  std::string props, profiles;
  for (int i = 0; i < 4998; ++i) props += "<p" + std::to_string(i) + ">v</p" + std::to_string(i) + ">";
  // Every profile needs its own copy of the properties, so 20 profiles would come to 20 × 5,002 =
  // 100,040 entries.
  for (int i = 0; i < 20; ++i)
    profiles += "<profile><id>p" + std::to_string(i) + "</id><packaging>pom</packaging></profile>";
  // 4,998 properties and the project.* and pom.* names of groupId and version: 5,002 entries per copy.
  const Document many = ParseJVM("pom.xml", POM("<version>1</version><groupId>g</groupId><properties>" + props +
                                                "</properties><profiles>" + profiles + "</profiles>"));
  ASSERT_EQ(many.Diagnostics.size(), 1u);
  EXPECT_EQ(many.Diagnostics[0].Code, "declaration-budget-exceeded");
  size_t packaging = 0;
  // The comparison adds 1 for each match. The POM sets no packaging outside the profiles, so the
  // count equals the profiles that were read.
  for (const auto& r : many.Projects[0].Requirements) packaging += r.Kind == "maven-packaging";
  EXPECT_EQ(packaging, 19u);  // nineteen profiles make 95,038 copies; the twentieth would pass 100,000
}

TEST(ProjectsToolchains, Files) {
  const std::string ns = "http://maven.apache.org/TOOLCHAINS/1.1.0";
  // The type element leaves no record. The second version shows that a placeholder survives as
  // unresolved text.
  EXPECT_EQ(Lines(ParseJVM("toolchains.xml", "<toolchains xmlns='" + ns +
                                                 "'><toolchain><type>jdk</type><provides><version>17</version>"
                                                 "</provides></toolchain><toolchain><provides><version>${v}</version></"
                                                 "provides></toolchain></toolchains>")),
            "file java-toolchain=17|declared\nfile java-toolchain=${v}|unresolved\n");
  // The root name is right, but the namespace is neither empty nor one of the two known ones.
  EXPECT_EQ(Lines(ParseJVM("toolchains.xml", "<toolchains xmlns='urn:x'/>")), "diag unsupported_manifest\n");
  // A DTD is refused by the XML reader before the root name is looked at.
  EXPECT_EQ(Lines(ParseJVM("toolchains.xml", "<!DOCTYPE t><toolchains/>")), "diag invalid_manifest\n");
}

TEST(ProjectsProperties, Files) {
  const std::string w = "gradle/wrapper/gradle-wrapper.properties";
  // The doubled backslash in C++ gives the file text https\://, the escaped form in which the
  // colon is stored.
  EXPECT_EQ(Lines(ParseJVM(w, "distributionUrl=https\\://services.gradle.org/distributions/gradle-8.7-bin.zip\n")),
            "file gradle-wrapper=8.7|declared\n");
  // Covers a version with hyphens and a Windows line ending, which must not end up in the value.
  EXPECT_EQ(Lines(ParseJVM(w, "distributionUrl=https\\://x/gradle-8.7-rc-1-all.zip\r\n")),
            "file gradle-wrapper=8.7-rc-1|declared\n");
  // The URL itself is not recorded, just the fact that it is a custom one.
  EXPECT_EQ(Lines(ParseJVM(w, "distributionUrl=https\\://x/custom.zip")),
            "file gradle-wrapper=custom distribution|unresolved\n");
  // Only the second line counts. The first belongs in the wrapper file, TRUE is not the exact
  // lower-case word, the fourth uses a colon as separator, and the last ends in a continuation.
  EXPECT_EQ(Lines(ParseJVM("gradle.properties",
                           "distributionUrl=https\\://x/gradle-8.7-bin.zip\n"
                           "org.gradle.java.installations.auto-download=false\n"
                           "org.gradle.java.installations.auto-download=TRUE\n"
                           "org.gradle.java.installations.auto-download:true\n"
                           "a=b\\\n")),
            "file java-toolchain-auto-download=false|declared\n");
}

TEST(ProjectsGradle, Tokens) {
  struct Case {
    const char* script;
    bool ok;
  };
  // The refused scripts cover division, a slashy string, triple quotes, a string broken across
  // lines, an open comment and mismatched brackets. The accepted ones show nested comments, a
  // quote inside a line comment, and strings with interpolation or an escaped quote, which are
  // tokens but not literals.
  const Case cases[] = {{"a = 1 / 2", false},          {"x = /re/", false},    {"s = '''x'''", false},
                        {"s = 'a\nb'", false},         {"/* open", false},     {"f(]", false},
                        {"/* a /* b */ c */ x", true}, {"// 'quote\nx", true}, {"s = \"a$b\" + 'c\\'d'", true}};
  for (const Case& c : cases) {
    std::vector<jvmToken> t;
    EXPECT_EQ(jvmTokens(c.script, &t), c.ok) << c.script;
  }
  // An unreadable build script still yields its project and the evaluation record, with the
  // diagnostic on top.
  const Document broken = ParseJVM("build.gradle", "x = 1 / 2");
  EXPECT_EQ(Lines(broken),
            "project build.gradle gradle\nbuild-evaluation=Gradle declarations require build evaluation to "
            "resolve|unresolved\n"
            "diag unresolved_build_script\n");
}

TEST(ProjectsGradle, Scripts) {
  // Expected in every case, as it is recorded before the script is read; settings scripts carry it
  // at file level.
  const std::string eval = "build-evaluation=Gradle declarations require build evaluation to resolve|unresolved\n";
  struct Case {
    const char* path;
    const char* script;
    std::string want;
  };
  // Many lines are there to give nothing. In settings.gradle.kts these are the concatenation, the
  // list split over two lines, the include inside allprojects, includeBuild, and the name followed
  // by a semicolon. file(dir) cannot be read, so it voids :y as well as :x. In build.gradle, 1.8
  // and JavaVersion.VERSION_17 are more than one token, 70000 is over 65535, 11 sits inside a
  // block, and include has no meaning. Of the four toolchain forms just the first fits: the others
  // use set, a dotted path and a quoted version.
  const Case cases[] = {
      {"app/settings.gradle", "include ':core', ':lib:util'\nrootProject.name = 'shop'\n",
       "file " + eval +
           "file gradle-root-name=shop|declared\nfile gradle-module->:core|app/core|conditional|Gradle script "
           "evaluation\n"
           "file gradle-module->:lib:util|app/lib/util|conditional|Gradle script evaluation\n"},
      {"settings.gradle.kts",
       "include(\"a/b\")\ninclude('')\ninclude 'a' + 'b'\ninclude 'x',\n  'y'\nallprojects {\ninclude 'z'\n}\n"
       "includeBuild 'w'\nrootProject.name = 'n';\n",
       "file " + eval + "file gradle-module->a/b||unresolved|Gradle script evaluation\ndiag invalid-module\n"},
      {"settings.gradle", "include ':x'\nproject(':x').projectDir = file('modules/x')\n",
       "file " + eval + "file gradle-module->:x|modules/x|conditional|Gradle script evaluation\n"},
      {"settings.gradle", "include ':x'\nproject(':x').projectDir = file('../x')\n",
       "file " + eval + "file gradle-module->:x||unresolved|Gradle script evaluation\n"},
      {"settings.gradle", "include ':x', ':y'\nproject(':x').projectDir = file(dir)\n",
       "file " + eval +
           "file gradle-module->:x||unresolved|Gradle script evaluation\nfile gradle-module->:y||unresolved|Gradle "
           "script evaluation\n"},
      {"build.gradle",
       "sourceCompatibility = '17'\ntargetCompatibility = 17\nsourceCompatibility = 1.8\n"
       "sourceCompatibility = JavaVersion.VERSION_17\ntargetCompatibility = 70000\njava {\nsourceCompatibility = "
       "11\n}\n"
       "include ':x'\n",
       "project build.gradle gradle\n" + eval +
           "java-source=17|conditional|Gradle script evaluation\n"
           "java-target=17|conditional|Gradle script evaluation\n"},
      {"settings.gradle", "sourceCompatibility = '17'\n", "file " + eval},
      {"lib/build.gradle.kts",
       "java {\n  toolchain {\n    languageVersion = JavaLanguageVersion.of(21)\n  }\n}\n"
       "java { toolchain { languageVersion.set(JavaLanguageVersion.of(17)) } }\n"
       "java.toolchain.languageVersion = JavaLanguageVersion.of(11)\n"
       "java { toolchain { languageVersion = JavaLanguageVersion.of(\"8\") } }\n",
       "project lib/build.gradle.kts gradle\n" + eval + "java-toolchain=21|conditional|Gradle script evaluation\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(ParseJVM(c.path, c.script)), c.want) << c.script;
  // Builds one include line with 5000 modules, :m0 to :m4999.
  std::string many = "include ";
  for (int i = 0; i < 5000; ++i) many += (i ? ", ':m" : "':m") + std::to_string(i) + "'";
  const Document d = ParseJVM("settings.gradle", many);
  // The evaluation record takes the first of the 4096 places, which leaves 4095 for modules.
  EXPECT_EQ(d.References.size(), 4095u);
  // The loop over the modules stops once the budget is exhausted, and the overflow is reported a
  // single time.
  EXPECT_EQ(d.Diagnostics.size(), 1u);
}

}  // namespace
}  // namespace tovrik::projects
