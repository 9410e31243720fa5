/*
 * Checks the sbt reader on short build files and at its size limits, mostly by comparing document
 * summaries in which "-" stands for an empty name or version. The limits are tried with input that
 * just fits and input one step longer.
 */
#include "declarations/scala_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

TEST(ScalaReader, BuildDefinitions) {
  struct Case {
    std::string content;
    std::string want;
  };
  // In the first case scalaVersion does not count as version, and core is passed over because its
  // name setting does not begin the line. A value may run over a line break, since the pattern
  // excludes only quotes, but an empty one is treated as missing.
  const Case cases[] = {
      {"ThisBuild / scalaVersion := \"3.3.1\"\nThisBuild / version := \"0.1.0-SNAPSHOT\"\nThisBuild / name := "
       "\"multi\"\n\nlazy val core = project.settings(name := \"core\")\n",
       "scala-sbt multi 0.1.0-SNAPSHOT; req declaration-semantics=build-sbt-static-v1; req scala-project-name=multi"},
      {"lazy val root = (project in file(\".\"))\n  .settings(\n    name := \"hello-world\",\n    version := "
       "\"1.0\",\n  )\n",
       "scala-sbt hello-world 1.0; req declaration-semantics=build-sbt-static-v1; req scala-project-name=hello-world"},
      {"lazy val root = project.settings(name := \"inline\")\n",
       "scala-sbt - -; req declaration-semantics=build-sbt-static-v1; diag missing-scala-project-name"},
      {"name := \"two\nlines\"\n",
       "scala-sbt two\nlines -; req declaration-semantics=build-sbt-static-v1; req scala-project-name=two\nlines"},
      {"name := \"\"\n",
       "scala-sbt - -; req declaration-semantics=build-sbt-static-v1; diag missing-scala-project-name"},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(ParseScala("build.sbt", c.content)), c.want) << c.content;
  EXPECT_EQ(ParseScala("build.sbt", "")->Diagnostics[0].Message,
            "A static name := \"Literal\" was not found in build.sbt; the file was not executed.");
}

TEST(ScalaReader, Limits) {
  const std::string n128(128, 'n');
  EXPECT_EQ(ParseScala("build.sbt", "name := \"" + n128 + "\"")->Project->Name, n128);
  // With 129 characters no closing quote comes within the allowed length, so the name is reported
  // missing and not cut to 128.
  EXPECT_EQ(ParseScala("build.sbt", "name := \"" + n128 + "x\"")->Diagnostics[0].Code, "missing-scala-project-name");
  const std::string v64(64, '1');
  EXPECT_EQ(ParseScala("build.sbt", "version := \"" + v64 + "\"")->Project->Version, v64);
  EXPECT_EQ(ParseScala("build.sbt", "version := \"" + v64 + "1\"")->Project->Version, "");
  EXPECT_TRUE(ParseScala("build.sbt", PadTo("name := \"a\"", 1048576, "//"))->Parsed);
  // The bytes c0 af are an overlong encoding of a slash, which UTF-8 forbids. The second input is
  // therefore refused for its encoding, the first for its size.
  for (const std::string& refused : {PadTo("name := \"a\"", 1048577, "//"), std::string("name := \"\xc0\xaf\"")}) {
    std::optional<Document> doc = ParseScala("build.sbt", refused);
    EXPECT_EQ(Summary(doc), "scala-sbt - - unparsed; diag invalid-scala-sbt");
    EXPECT_EQ(doc->Diagnostics[0].Message, "build.sbt exceeds the byte limit or is not valid UTF-8.");
  }
}

}  // namespace
}  // namespace tovrik::declarations
