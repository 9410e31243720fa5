// The line-oriented manifest readers: one fixed form per manifest name, read by one shared routine.
#include "declarations/lines_reader.h"

#include <string>

#include "base/lazy_regex.h"
#include "base/unicode.h"
#include "declarations/lines_common.h"
#include "declarations/strict.h"

namespace tovrik::declarations {
namespace {

using base::LazyRegex;

// The names of these two end their patterns: their reach is cut by the reader (StaticName::reach).
const LazyRegex kCMakeName(R"re((?im)^\s*project\s*\(\s*([A-Za-z0-9][A-Za-z0-9_.-]*))re");
// A quote of either kind must close the name, so a literal over 128 characters finds no match,
// where the two unbounded patterns beside it yield a cut name. Blanks are allowed inside the
// quotes: project(' spaced name ', 'c') captures the outer blanks as well.
const LazyRegex kMesonName(R"re((?im)^\s*project\s*\(\s*['"]([^'"]{1,128})['"])re");
// The class holds a blank but neither a bracket nor a comma, so AC_INIT([GNU Hello], [2.12])
// captures GNU Hello and stops at the bracket. The opening bracket is optional, which lets
// AC_INIT(hello, 1.0) match too.
const LazyRegex kAutoconfName(R"re((?im)\bAC_INIT\s*\(\s*\[?([A-Za-z0-9][A-Za-z0-9_. -]*))re");
// [^)]* crosses line ends but not a closing parenthesis. The name may therefore stand on a later
// line of the call, while the name of a bazel_dep() after module(...) stays out of reach.
const LazyRegex kBazelModuleName(R"re((?m)\bmodule\s*\([^)]*name\s*=\s*"([A-Za-z0-9][A-Za-z0-9_.-]{0,127})")re");
const LazyRegex kBazelWorkspaceName(R"re((?m)\bworkspace\s*\([^)]*name\s*=\s*"([A-Za-z0-9][A-Za-z0-9_.-]{0,127})")re");
// The colon must follow app directly, so apps_path: "apps" does not match. There is no closing
// delimiter, so an atom over 128 characters is cut instead of refused.
const LazyRegex kElixirName(R"re(\bapp:\s*:([a-z][a-z0-9_]{0,127}))re");
// The quotes make this take literals alone: version: @version finds nothing, and a literal of 65
// characters fails because the closing quote is not where the pattern needs it.
const LazyRegex kElixirVersion(R"re(\bversion:\s*"([A-Za-z0-9][A-Za-z0-9._-]{0,63})")re");
// The anchor holds the field to the start of a line; in "Title: the Package: x" the word Package:
// is plain text and is not taken.
const LazyRegex kRName(R"re((?m)^Package:\s*([A-Za-z][A-Za-z0-9.]{0,127}))re");
// The capture ends at the first character outside the class, so "3.4.0 " gives 3.4.0, and a longer
// run is cut after 64 characters.
const LazyRegex kRVersion(R"re((?m)^Version:\s*([0-9][A-Za-z0-9._-]{0,63}))re");
// The final \s must follow the name, so a name over 128 characters is not matched at all. The
// slash in the class keeps a group, as in org.example/sample.
const LazyRegex kLeiningenName(R"re((?m)^\s*\(defproject\s+([A-Za-z][A-Za-z0-9_./\-]{0,127})\s)re");
// \b keeps DISTNAME => 'Other' from matching, since T and N are both word characters. An unquoted
// value such as $name does not match either.
const LazyRegex kPerlName(R"re((?m)\bNAME\s*=>\s*['"]([A-Za-z][A-Za-z0-9_:.-]{0,127})['"])re");
const LazyRegex kZigName(R"re(\.name\s*=\s*"([A-Za-z0-9][A-Za-z0-9_.-]{0,127})")re");

// Both views point at string literals in this file, which live as long as the program; a message
// built at run time would need an owner.
struct Message {
  std::string_view code;
  std::string_view text;
};

// One manifest format: its kind and reading rules, where its name and version come from, and what it says
// when it cannot be read or has no name field.
struct StaticForm {
  std::string_view kind;
  std::string_view semantics;
  // One text covers both causes of refusal, too many bytes and bad UTF-8, because
  // startStaticDocument takes a single code and message.
  Message invalid = {};
  std::optional<StaticName> name = {};  // none: the format has no name field and always says `fixed`
  // Read only when `name` is empty; a form with a name keeps its diagnostic inside StaticName.
  Message fixed = {};
  // Null means the version is not looked for, even where the format can state one: PROJECT (MyLib
  // VERSION 1.2) yields a name and no version.
  const LazyRegex* version = nullptr;
  bool trimVersion = true;
};

// Runs the steps shared by the forms in a fixed order: open the document with its limits checked,
// stop if it was refused, then take the name and last the version. A form without a name ends
// after its fixed diagnostic, so a version pattern set on such a form would not be read.
Document readStatic(std::string_view path, std::string_view content, const StaticForm& form) {
  Document doc = startStaticDocument(path, form.kind, content, form.invalid.code, form.invalid.text, form.semantics);
  if (!doc.Parsed) return doc;
  if (!form.name) {
    AddDiagnostic(doc, form.fixed.code, form.fixed.text);
    return doc;
  }
  // The outcome is not tested here, so a manifest whose name is missing still has its version read
  // on the next line.
  takeStaticName(doc, content, *form.name);
  if (form.version != nullptr) takeStaticVersion(doc, content, form.version->get(), form.trimVersion);
  return doc;
}

// The last argument, 128, is the reach the reader cuts the name to. It is needed because
// kCMakeName repeats without a bound; forms whose pattern has its own bound leave it out.
const StaticForm kCMakeLists{
    .kind = "cmake",
    .semantics = "cmake-lists-static-v1",
    .invalid = {"invalid-cmake", "CMakeLists.txt exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kCMakeName, true, staticFieldOK, "cmake-project-name", "missing-cmake-project-name",
                       "A static project() call was not found in CMakeLists.txt; the file was not executed.", 128},
};
const StaticForm kMesonBuild{
    .kind = "meson",
    .semantics = "meson-build-static-v1",
    .invalid = {"invalid-meson", "meson.build exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kMesonName, true, staticFieldOK, "meson-project-name", "missing-meson-project-name",
                       "A static project() call was not found in meson.build; the file was not executed."},
};
const StaticForm kConfigureAC{
    .kind = "autoconf",
    .semantics = "autoconf-ac-static-v1",
    .invalid = {"invalid-autoconf", "configure.ac exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kAutoconfName, true, staticFieldOK, "autoconf-project-name", "missing-autoconf-project-name",
                       "A static AC_INIT call was not found in configure.ac; the file was not executed.", 128},
};
// Shared by both Bazel forms, so the code and text do not tell which file was refused; the
// document's kind does.
constexpr Message kInvalidBazel{"invalid-bazel-manifest",
                                "MODULE.bazel/WORKSPACE exceeds the byte limit or is not valid UTF-8."};
constexpr Message kMissingBazel{"missing-bazel-project-name",
                                "A static name field was not found; the file was not executed."};
const StaticForm kBazelModule{
    .kind = "bazel-module",
    .semantics = "bazel-manifest-static-v1",
    .invalid = kInvalidBazel,
    .name =
        StaticName{&kBazelModuleName, true, staticFieldOK, "bazel-module-name", kMissingBazel.code, kMissingBazel.text},
};
const StaticForm kBazelWorkspace{
    .kind = "bazel-workspace",
    .semantics = "bazel-manifest-static-v1",
    .invalid = kInvalidBazel,
    .name = StaticName{&kBazelWorkspaceName, true, staticFieldOK, "bazel-workspace-name", kMissingBazel.code,
                       kMissingBazel.text},
};
// The only form that turns trimVersion off. The version class has no blank in it, so the capture
// cannot carry one.
const StaticForm kMixExs{
    .kind = "elixir-mix",
    .semantics = "mix-exs-static-v1",
    .invalid = {"invalid-elixir-mix", "mix.exs exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kElixirName, false, lowerIdentifierOK, "elixir-app-name", "missing-elixir-app-name",
                       "A static app: :atom declaration was not found in mix.exs; the file was not executed."},
    .version = &kElixirVersion,
    .trimVersion = false,
};
// With no name set, readStatic runs no pattern on the text, and a readable rebar.config gets the
// fixed diagnostic whatever it holds.
const StaticForm kRebarConfig{
    .kind = "erlang-rebar",
    .semantics = "rebar-config-static-v1",
    .invalid = {"invalid-erlang-rebar", "rebar.config exceeds the byte limit or is not valid UTF-8."},
    .fixed = {"erlang-name-from-directory",
              "rebar.config has no static app name field; the component name derives from its directory."},
};
const StaticForm kDescription{
    .kind = "r-package",
    .semantics = "r-description-v1",
    .invalid = {"invalid-r-description", "DESCRIPTION exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kRName, true, staticFieldOK, "r-package-name", "missing-r-package-name",
                       "DESCRIPTION has no supported Package: field."},
    .version = &kRVersion,
};
const StaticForm kDepsEdn{
    .kind = "clojure-deps",
    .semantics = "clojure-deps-edn-v1",
    .invalid = {"invalid-clojure-deps", "deps.edn exceeds the byte limit or is not valid UTF-8."},
    .fixed = {"clojure-name-from-directory",
              "deps.edn has no standard project name field; the component name derives from its directory."},
};
// No version pattern is given, so the "1.0.0-SNAPSHOT" that follows the name in defproject is left
// out of the document.
const StaticForm kProjectClj{
    .kind = "clojure-leiningen",
    .semantics = "leiningen-project-clj-v1",
    .invalid = {"invalid-clojure-project", "project.clj exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kLeiningenName, true, staticFieldOK, "clojure-project-name", "missing-clojure-project-name",
                       "A static defproject declaration was not found in project.clj."},
};
const StaticForm kCpanfile{
    .kind = "perl-cpanfile",
    .semantics = "cpanfile-static-v1",
    .invalid = {"invalid-perl-cpanfile", "cpanfile exceeds the byte limit or is not valid UTF-8."},
    .fixed = {"perl-name-from-directory",
              "cpanfile has no project name field; the component name derives from its directory."},
};
const StaticForm kMakefilePL{
    .kind = "perl-extutils",
    .semantics = "makefile-pl-static-v1",
    .invalid = {"invalid-perl-makefile-pl", "Makefile.PL exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kPerlName, true, staticFieldOK, "perl-dist-name", "missing-perl-dist-name",
                       "A static NAME => 'value' was not found in Makefile.PL; the file was not executed."},
};
// Unlike the forms with a fixed message, this one searches first, and reports
// zig-name-from-directory only when no .name literal matches.
const StaticForm kBuildZig{
    .kind = "zig-build",
    .semantics = "zig-build-zig-v1",
    .invalid = {"invalid-zig-build", "build.zig exceeds the byte limit or is not valid UTF-8."},
    .name = StaticName{&kZigName, true, staticFieldOK, "zig-executable-name", "zig-name-from-directory",
                       "A static .name assignment was not found in build.zig; the component name derives from its "
                       "directory."},
};

}  // namespace

// The one reader here that can return nothing. The comparison is exact and case-sensitive on the
// last path component, so src/CMakeLists.txt is accepted and x/other.txt is not.
std::optional<Document> ParseCMake(std::string_view path, std::string_view content) {
  const std::string_view base = baseName(path);
  if (base == "CMakeLists.txt") return readStatic(path, content, kCMakeLists);
  if (base == "meson.build") return readStatic(path, content, kMesonBuild);
  if (base == "configure.ac") return readStatic(path, content, kConfigureAC);
  return std::nullopt;
}

std::optional<Document> ParseBazel(std::string_view path, std::string_view content) {
  return readStatic(path, content, baseName(path) == "MODULE.bazel" ? kBazelModule : kBazelWorkspace);
}

std::optional<Document> ParseElixir(std::string_view path, std::string_view content) {
  return readStatic(path, content, kMixExs);
}

std::optional<Document> ParseErlang(std::string_view path, std::string_view content) {
  return readStatic(path, content, kRebarConfig);
}

std::optional<Document> ParseR(std::string_view path, std::string_view content) {
  return readStatic(path, content, kDescription);
}

std::optional<Document> ParseClojure(std::string_view path, std::string_view content) {
  return readStatic(path, content, baseName(path) == "project.clj" ? kProjectClj : kDepsEdn);
}

std::optional<Document> ParsePerl(std::string_view path, std::string_view content) {
  return readStatic(path, content, baseName(path) == "Makefile.PL" ? kMakefilePL : kCpanfile);
}

std::optional<Document> ParseZig(std::string_view path, std::string_view content) {
  return readStatic(path, content, kBuildZig);
}

// Follows the same order as readStatic but takes its values from a decoded table instead of
// patterns, so TOML quoting and nesting are settled before a name is chosen.
std::optional<Document> ParseJulia(std::string_view path, std::string_view content) {
  // The reading rules are recorded only once the table decoded.
  Document doc = startStaticDocument(path, "julia-project", content, "invalid-julia-project",
                                     "Project.toml exceeds the byte limit or is not valid UTF-8.", "");
  if (!doc.Parsed) return doc;
  base::Result<toml::table> decoded = ValidateTOML(content);
  if (!decoded.ok()) {
    // The document is moved into the refusal, so `doc` must not be used afterwards. The code is
    // the same as for the byte limit; only the text tells the two apart.
    return refuseStaticDocument(std::move(doc), "invalid-julia-project",
                                "Project.toml could not be parsed within TOML limits.");
  }
  // Added before the name, so the reading rules come first among the requirements.
  addDeclaredRequirement(doc, "declaration-semantics", "julia-project-toml-v1");
  const toml::table& table = decoded.value();
  // Looks at the top level alone, so a name under [deps] is not seen. A value that is not a
  // string, such as name = 3, gives an empty optional. The view points into `decoded`, hence the
  // copy made for Project->Name.
  const std::optional<std::string_view> name = table["name"].value<std::string_view>();
  if (name && staticFieldOK(*name)) {
    doc.Project->Name = std::string(*name);
    addDeclaredRequirement(doc, "julia-project-name", *name);
  } else {
    AddDiagnostic(doc, "missing-julia-project-name", "Project.toml has no supported static name field.");
  }
  // Reached with or without a name. A missing or non-string version arrives as an empty optional
  // and leaves the version empty without a diagnostic.
  takeVersionValue(doc, table["version"].value<std::string_view>());
  return doc;
}

}  // namespace tovrik::declarations
