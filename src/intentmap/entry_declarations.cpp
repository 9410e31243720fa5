/*
 * Recognises application starting points by running regular expressions over raw file text,
 * without parsing it, and turns a hit into at most one declared interface observation. The Spring
 * Boot and Flask readers first reject test paths and then require a second sign besides the main
 * pattern: a main function for Spring, a flask import for Flask. The Maven and Gradle readers have
 * no such gates, and BuildMainClassObserver chooses between them by file name. Every result is
 * built by Entry, so all of them share the same state and a one-line span.
 */
#include "intentmap/entry_declarations.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"

namespace tovrik::intentmap {
namespace {

const base::LazyRegex kSpringBootAnnotation(R"re((?m)^\s*@SpringBootApplication)re");
const base::LazyRegex kKotlinMain(R"re((?m)^\s*fun\s+main\s*\()re");
const base::LazyRegex kJavaMain(R"re((?m)\bpublic\s+static\s+void\s+main\s*\()re");
// Only "public class" and "public final class" match; a class declared in another way leaves
// ParseJavaSpringBoot to take its name from the file.
const base::LazyRegex kJavaPublicClass(R"re((?m)^\s*public\s+(?:final\s+)?class\s+([A-Z][A-Za-z0-9_]*))re");
// The name's characters exclude "$" and the closing tag must follow, so
// "<mainClass>a$B</mainClass>" fails as a whole and the search moves on to a later element.
const base::LazyRegex kMavenMainClass(R"re((?i)<mainClass>\s*([A-Za-z][A-Za-z0-9_.]*)\s*</mainClass>)re");
// Takes both mainClass = "x" and mainClass.set("x"). A "." or "=" must follow the word, which
// keeps mainClassName out.
const base::LazyRegex kGradleMainClass(R"re((?m)\bmainClass\s*[.=]\s*(?:set\s*\(\s*)?"([A-Za-z][A-Za-z0-9_.]*)")re");
const base::LazyRegex kFlaskImport(R"re((?m)^[ \t]*(?:from[ \t]+flask[ \t]+import[ \t]|import[ \t]+flask\b))re");
// No indentation is allowed before the name, so an app built inside a function does not count.
// Spaces are matched by [ \t] and not \s, which keeps the match on the line it begins on.
const base::LazyRegex kFlaskApp(
    R"re((?m)^([A-Za-z_][A-Za-z0-9_]*)[ \t]*(?::[^=\n]*)?=[ \t]*(?:flask\.)?Flask[ \t]*\()re");

int64_t LineAt(std::string_view content, std::ptrdiff_t offset) {
  return 1 + static_cast<int64_t>(std::count(content.begin(), content.begin() + offset, '\n'));
}

Observation Entry(std::string_view path, std::string name, int64_t line, const char* basis, const char* kind) {
  Observation o;
  o.Kind = kInterface;
  o.Name = std::move(name);
  o.State = "declared";
  o.Basis = basis;
  o.Path = std::string(path);
  o.StartLine = line;
  o.EndLine = line;
  o.Properties["interface_kind"] = kind;
  return o;
}

// The first match's group 1 and the line where the match begins.
std::vector<Observation> FirstMatch(const base::Regex& re, std::string_view path, std::string_view content,
                                    const char* basis, const char* kind) {
  std::vector<base::Span> g;
  if (!re.FindSubmatch(content, &g)) return {};
  // Group 1 must be the name in each pattern passed here. The line is that of the whole match, so
  // a Maven name on the line after its tag is reported at the tag.
  return {Entry(path, std::string(g[1].In(content)), LineAt(content, g[0].begin), basis, kind)};
}

}  // namespace

std::vector<Observation> ParseJavaSpringBoot(std::string_view path, std::string_view content) {
  const std::string lower = base::ToLowerASCII(path);
  // The prefix tests catch relative paths that start with the directory: "src/test/A.java" has no
  // slash in front for "/src/test/" to match.
  if (base::Contains(lower, "/src/test/") || base::Contains(lower, "/tests/") || base::HasPrefix(lower, "src/test/") ||
      base::HasPrefix(lower, "test/")) {
    return {};
  }
  if (!kSpringBootAnnotation->Match(content)) return {};
  const bool kotlin = base::HasSuffix(lower, ".kt");
  if (!(kotlin ? kKotlinMain : kJavaMain)->Match(content)) return {};
  std::string name;
  std::vector<base::Span> g;
  // Kotlin goes by the file name even when the file has a class; so does Java without a public
  // class. "src/Launcher.java" gives "Launcher", in its original case because path is used and not
  // lower.
  if (!kotlin && kJavaPublicClass->FindSubmatch(content, &g)) {
    name = std::string(g[1].In(content));
  } else {
    std::string_view file = base::path::Base(path);
    name = std::string(file.substr(0, file.rfind('.')));
  }
  // The line is searched for line by line because ^\s* can also span newlines: after a blank line,
  // the whole-text match would begin on the blank line and not at the annotation.
  int64_t line = 0, n = 0;
  for (std::string_view l : base::Split(content, "\n")) {
    ++n;
    if (kSpringBootAnnotation->Match(l)) {
      line = n;
      break;
    }
  }
  return {Entry(path, std::move(name), line, "code_syntax", "spring_boot_application")};
}

std::vector<Observation> ParseMavenMainClass(std::string_view path, std::string_view content) {
  return FirstMatch(*kMavenMainClass, path, content, "declared_config", "maven_main_class");
}

std::vector<Observation> ParseGradleMainClass(std::string_view path, std::string_view content) {
  return FirstMatch(*kGradleMainClass, path, content, "declared_config", "gradle_main_class");
}

std::vector<Observation> ParsePythonFlaskApp(std::string_view path, std::string_view content) {
  const std::string lower = base::ToLowerASCII(path);
  // The conftest.py test looks at the start of the whole path, so it covers the top-level file and
  // not "pkg/conftest.py".
  if (base::Contains(lower, "/tests/") || base::Contains(lower, "/test/") || base::HasPrefix(lower, "tests/") ||
      base::HasPrefix(lower, "test/") || base::HasPrefix(lower, "conftest.py") || base::HasSuffix(lower, "_test.py")) {
    return {};
  }
  if (!kFlaskImport->Match(content)) return {};
  return FirstMatch(*kFlaskApp, path, content, "code_syntax", "flask_application");
}

namespace {

class BuildMainClassObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override {
    std::string_view b = base::path::Base(lower_path);
    return b == "pom.xml" || b == "build.gradle" || b == "build.gradle.kts";
  }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    ReadResult r;
    const std::string b = base::ToLowerASCII(base::path::Base(path));
    // Whatever is not pom.xml is read as Gradle, which relies on Selects having admitted the path.
    // The base name is lowered here because path comes in its own case.
    r.Observations = b == "pom.xml" ? ParseMavenMainClass(path, content) : ParseGradleMainClass(path, content);
    return r;
  }
};

}  // namespace

const Observer& BuildMainClassReader() {
  static const BuildMainClassObserver o;
  return o;
}

}  // namespace tovrik::intentmap
