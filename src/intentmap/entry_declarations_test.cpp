/*
 * Checks the entry declaration readers on small in-memory sources, calling the parse functions
 * directly and not through the observer. Summary flattens observations to strings, so one
 * ElementsAre fixes the number, names, kinds and lines together. Each test pairs sources that must
 * give an entry with near misses that must give none.
 */
#include "intentmap/entry_declarations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::intentmap {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives "Name|Basis|interface_kind@StartLine" for each observation and checks on the way what all
// of them share. Properties.at throws when the kind is missing, which fails the test.
std::vector<std::string> Summary(const std::vector<Observation>& obs) {
  std::vector<std::string> out;
  for (const Observation& o : obs) {
    EXPECT_EQ(o.Kind, "interface");
    EXPECT_EQ(o.State, "declared");
    EXPECT_EQ(o.StartLine, o.EndLine);
    out.push_back(o.Name + "|" + o.Basis + "|" + o.Properties.at("interface_kind") + "@" + std::to_string(o.StartLine));
  }
  return out;
}

const char* const kShop =
    "package shop;\n\nimport org.springframework.boot.SpringApplication;\n"
    "import org.springframework.boot.autoconfigure.SpringBootApplication;\n\n// app\n"
    "@SpringBootApplication\npublic class ShopApplication {\n"
    "  public static void main(String[] args) { SpringApplication.run(ShopApplication.class, args); }\n}\n";

TEST(SpringBoot, Applications) {
  EXPECT_THAT(Summary(ParseJavaSpringBoot("src/main/java/shop/ShopApplication.java", kShop)),
              ElementsAre("ShopApplication|code_syntax|spring_boot_application@7"));
  // A bare "test" directory in the middle of a path does not hide a Java file. The name comes from
  // the public class ShopApplication, not from Shop.java.
  EXPECT_THAT(Summary(ParseJavaSpringBoot("module/test/Shop.java", kShop)),
              ElementsAre("ShopApplication|code_syntax|spring_boot_application@7"));
  for (const char* p :
       {"src/test/java/Shop.java", "svc/src/test/java/Shop.java", "it/tests/Shop.java", "test/Shop.java"}) {
    EXPECT_THAT(ParseJavaSpringBoot(p, kShop), IsEmpty()) << p;
  }
  // The annotation alone is not enough; without a main method there is no entry.
  EXPECT_THAT(ParseJavaSpringBoot("Shop.java", "@SpringBootApplication\npublic class Shop {}\n"), IsEmpty());
  // The class is not public, so the name falls back to the file's, and an indented annotation
  // still counts.
  EXPECT_THAT(Summary(ParseJavaSpringBoot(
                  "src/Launcher.java",
                  "  @SpringBootApplication\nclass Launcher {\n public static void main(String[] a) {}\n}\n")),
              ElementsAre("Launcher|code_syntax|spring_boot_application@1"));
  EXPECT_THAT(Summary(ParseJavaSpringBoot("src/main/kotlin/App.kt",
                                          "@SpringBootApplication\nclass App\n\nfun main(args: Array<String>) {}\n")),
              ElementsAre("App|code_syntax|spring_boot_application@1"));
  // The extension decides which main is looked for, so a Java-style main in a .kt file does not
  // count.
  EXPECT_THAT(ParseJavaSpringBoot("src/main/kotlin/App.kt",
                                  "@SpringBootApplication\nclass App { public static void main(String[] a) {} }\n"),
              IsEmpty());
}

TEST(MainClasses, MavenAndGradle) {
  std::string pom = "<project>\n";
  for (int i = 2; i < 40; ++i) pom += "  <!-- " + std::to_string(i) + " -->\n";
  pom += "  <MAINCLASS>\n   com.example.Main  </MAINCLASS>\n</project>\n";
  EXPECT_THAT(Summary(ParseMavenMainClass("pom.xml", pom)),
              ElementsAre("com.example.Main|declared_config|maven_main_class@40"));
  // Neither a leading digit nor a "$" fits the name pattern.
  EXPECT_THAT(ParseMavenMainClass("pom.xml", "<mainClass>1Main</mainClass><mainClass>a$B</mainClass>"), IsEmpty());
  EXPECT_THAT(Summary(ParseMavenMainClass("pom.xml", "<mainClass>a$B</mainClass>\n<mainClass>ok.Main</mainClass>")),
              ElementsAre("ok.Main|declared_config|maven_main_class@2"));
  EXPECT_THAT(Summary(ParseGradleMainClass("build.gradle.kts",
                                           "application {\n  mainClass.set(\"com.example.AppKt\")\n}\n")),
              ElementsAre("com.example.AppKt|declared_config|gradle_main_class@2"));
  EXPECT_THAT(Summary(ParseGradleMainClass("build.gradle", "application {\n  mainClass = \"com.example.App\"\n}\n")),
              ElementsAre("com.example.App|declared_config|gradle_main_class@2"));
  EXPECT_THAT(ParseGradleMainClass("build.gradle", "mainClassName = \"com.example.App\"\n"), IsEmpty());
}

TEST(Flask, Applications) {
  std::string mod = "import os\nfrom flask import Flask\n";
  for (int i = 3; i < 12; ++i) mod += "\n";
  mod += "app = Flask(__name__)\n";
  EXPECT_THAT(Summary(ParsePythonFlaskApp("web/app.py", mod)), ElementsAre("app|code_syntax|flask_application@12"));
  // Covers a type annotation between name and "=", together with the qualified constructor
  // flask.Flask.
  EXPECT_THAT(Summary(ParsePythonFlaskApp("app.py", "import flask\napp: flask.Flask = flask.Flask(__name__)\n")),
              ElementsAre("app|code_syntax|flask_application@2"));
  // The indented assignment is local to a function and so is no module-level application.
  EXPECT_THAT(ParsePythonFlaskApp("app.py", "from flask import Flask\ndef create_app():\n    app = Flask(__name__)\n"),
              IsEmpty());
  EXPECT_THAT(ParsePythonFlaskApp("app.py", "app = Flask(__name__)\n"), IsEmpty());  // no flask import
  for (const char* p : {"tests/app.py", "pkg/test/app.py", "app_test.py", "conftest.py"}) {
    EXPECT_THAT(ParsePythonFlaskApp(p, mod), IsEmpty()) << p;
  }
  // These two stay readable: only the suffix "_test.py" is passed over, not the prefix "test_",
  // and conftest.py only at the top level.
  for (const char* p : {"test_app.py", "pkg/conftest.py"}) EXPECT_EQ(ParsePythonFlaskApp(p, mod).size(), 1u) << p;
}

}  // namespace
}  // namespace tovrik::intentmap
