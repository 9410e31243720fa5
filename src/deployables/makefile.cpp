// Makefile image builds: the recipe lines of the root Makefile that build a container image from a literal
// Dockerfile and build context. Narrow on purpose: anything dynamic, compound or unusual is skipped silently.
// Nothing is expanded (no variables beyond the command-prefix check, no includes), so the work is bounded by the
// file's size alone.
#include <algorithm>
#include <map>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

// Under .ONESHELL make hands a whole recipe to one shell, so a recipe line can no longer be judged
// alone.
const base::LazyRegex kOneShell(R"(^\.ONESHELL\s*:)");
// Group 1 is the name and group 2 the value, for =, :=, ?= and += alike.
const base::LazyRegex kAssignment(R"(^([A-Za-z_][A-Za-z0-9_]*)\s*[:?+]?=\s*(.*)$)");

bool HasAny(std::string_view s, std::string_view bytes) { return s.find_first_of(bytes) != std::string_view::npos; }

// Bytes with which a shell can chain, pipe, redirect, substitute or escape; a word holding one may
// not be a plain argument.
constexpr std::string_view kShellBytes = ";&|`<>\\\n\r";

// The number of leading words that form a direct image-build command, or 0.
size_t DirectDockerBuildPrefix(const std::vector<std::string_view>& words) {
  // Steps over leading NAME=value words, which set the environment of the command. For
  // "DOCKER_BUILDKIT=1 docker build ." it stops at 1 and the result is 3, the index of the first
  // argument.
  size_t i = 0;
  while (i < words.size() && base::ContainsByte(words[i], '=') && !base::HasPrefix(words[i], "-")) ++i;
  if (i + 1 >= words.size() || words[i] != "docker") return 0;
  if (words[i + 1] == "build") return i + 2;
  if (words[i + 1] == "buildx" && i + 2 < words.size() && words[i + 2] == "build") return i + 3;
  return 0;
}

bool SafeMakeArgument(std::string_view word) {
  return !word.empty() && !HasAny(word, kShellBytes) && !base::HasPrefix(word, "-");
}

// Tells whether a variable's value is a plain image-build command with options only, so that a
// recipe may start with $(NAME). A value that sets the Dockerfile is refused: Accept reads only
// the recipe's own words and would not see it.
bool SafeDockerBuildAssignment(std::string_view value) {
  if (HasAny(value, "$") || HasAny(value, kShellBytes)) return false;
  std::vector<std::string_view> words = base::FieldsASCII(value);
  size_t prefix = DirectDockerBuildPrefix(words);
  if (prefix == 0) return false;
  for (size_t i = prefix; i < words.size(); ++i) {
    std::string_view w = words[i];
    if (w == "-f" || w == "--file" || base::HasPrefix(w, "--file=")) return false;
  }
  for (size_t i = prefix; i < words.size(); ++i) {
    std::string_view w = words[i];
    if (base::HasPrefix(w, "--")) {
      if (base::ContainsByte(w, '=') || w == "--load" || w == "--push") continue;
      // These two options take their value from the next word, which is checked here and then
      // skipped; otherwise it would be refused below as a positional word.
      if ((w == "--build-arg" || w == "--platform") && i + 1 < words.size() && SafeMakeArgument(words[i + 1])) {
        ++i;
        continue;
      }
      return false;
    }
    // Only the option itself is passed over, so "docker build -t app" is refused at "app".
    if (base::HasPrefix(w, "-")) continue;
    return false;
  }
  return true;
}

struct Build {
  std::string file;
  std::string context;
};

// Reads the arguments from prefix on and fills out only when there is one literal Dockerfile and
// one literal context. After the prefix, "-f a/Dockerfile -t shop:1 src" gives file a/Dockerfile
// and context src, which must then pass the path checks.
bool Accept(const std::vector<std::string_view>& words, size_t prefix, Build* out) {
  static constexpr std::string_view kValued[] = {"--platform", "--build-arg", "--tag",        "-t",
                                                 "--target",   "--network",   "--label",      "--secret",
                                                 "--ssh",      "--output",    "--cache-from", "--cache-to"};
  bool file_set = false;
  std::string_view file;
  std::vector<std::string_view> positional;
  for (size_t i = prefix; i < words.size(); ++i) {
    std::string_view w = words[i];
    if (base::ContainsByte(w, '$')) return false;
    if (w == "-f" || w == "--file") {
      if (i + 1 >= words.size() || file_set) return false;
      file = words[++i];
      file_set = true;
      // The word was consumed by the step above, so the check at the top of the loop does not see
      // it.
      if (base::ContainsByte(file, '$')) return false;
      continue;
    }
    // Must come before the general "--name=value" test, which would pass over the Dockerfile
    // without recording it.
    if (base::HasPrefix(w, "--file=")) {
      if (file_set) return false;
      file = w.substr(7);
      file_set = !file.empty();
      continue;
    }
    if (w == "--load" || w == "--push" || w == "--no-cache" || w == "--pull") continue;
    if (base::HasPrefix(w, "--") && base::ContainsByte(w, '=')) continue;
    bool valued = false;
    for (std::string_view f : kValued) valued = valued || w == f;
    if (valued) {
      if (i + 1 >= words.size() || base::ContainsByte(words[i + 1], '$')) return false;
      ++i;
      continue;
    }
    // With an option not known here, the next word could be its value or the context, so the line
    // is given up.
    if (base::HasPrefix(w, "-")) return false;
    positional.push_back(w);
  }
  if (!file_set || file.empty() || positional.size() != 1) return false;
  std::string_view context = positional[0];
  if (!SafeRelative(file) || !SafeRelative(context) || base::HasPrefix(context, "-")) return false;
  // Words are split on blanks alone with quotes left in place, so quotes, globs and expansions
  // would not be literal paths.
  constexpr std::string_view kRefused = "$%{}*?[]'\"";
  if (HasAny(file, kRefused) || HasAny(context, kRefused)) return false;
  out->file = std::string(file);
  out->context = std::string(context);
  return true;
}

// The name comes from the Dockerfile alone, so two builds of one file with different contexts get
// the same name here. All evidence points at the same recipe line.
Definition BuildInvocation(const Build& b, int64_t line) {
  constexpr std::string_view kBasis = "makefile-docker-build";
  Definition d;
  d.Kind = "build_invocation";
  d.Provider = providers::kMakefile;
  d.Coverage = kCoverageQualified;
  d.Name = Bounded("dockerfile:" + b.file);
  d.Evidence.push_back({"docker build", "declared Docker build", line, std::string(kBasis)});
  d.References.push_back(
      NewReference("dockerfile", Bounded(b.file), "local", {"-f", Bounded(b.file), line, std::string(kBasis)}));
  d.References.push_back(NewReference("build_context", Bounded(b.context), "local",
                                      {"context", Bounded(b.context), line, std::string(kBasis)}));
  return d;
}

}  // namespace

ReadResult ReadMakefile(std::string_view path, std::string_view content) {
  ReadResult result;
  // Dir gives "." for a path without a directory, which limits this to the root; content with a
  // NUL byte is not read as text.
  if (base::path::Dir(path) != "." || base::ContainsByte(content, '\0')) return result;
  std::vector<std::string_view> lines = base::Split(content, "\n");
  for (std::string_view raw : lines) {
    if (!base::HasPrefix(raw, "\t") && kOneShell->Match(base::TrimSpaceASCII(raw))) return result;
  }
  // Whether each assignment of a name was a safe command prefix.
  std::map<std::string, std::vector<bool>, std::less<>> variables;
  std::vector<base::Span> groups;
  // All assignments are gathered before any recipe is read, since a recipe may use a variable that
  // is set further down.
  for (std::string_view raw : lines) {
    std::string_view line = base::TrimSpaceASCII(raw);
    if (base::HasPrefix(line, "#") || !kAssignment->FindSubmatch(line, &groups)) continue;
    std::string_view name = base::TrimSpaceASCII(groups[1].In(line));
    if (!name.empty()) variables[std::string(name)].push_back(SafeDockerBuildAssignment(groups[2].In(line)));
  }
  bool continued = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view raw = lines[n];
    std::string_view trimmed = base::TrimSpaceASCII(raw);
    // The rest of a continued line is skipped, up to and including the first line without a
    // trailing backslash.
    if (continued) {
      continued = base::HasSuffix(trimmed, "\\");
      continue;
    }
    if (!base::HasPrefix(raw, "\t")) {
      // A rule or assignment can also run on, and a tab-indented line after it is then its
      // continuation and not a recipe.
      continued = !base::HasPrefix(trimmed, "#") && base::HasSuffix(trimmed, "\\");
      continue;
    }
    if (base::HasSuffix(trimmed, "\\")) {
      continued = true;
      continue;
    }
    // make strips any run of the recipe prefixes "@" (silent), "-" (ignore errors) and "+" (always run) before it
    // hands the line to the shell: a "-docker build" is as much an image build as "@docker build".
    std::string_view text = trimmed.substr(std::min(trimmed.size(), trimmed.find_first_not_of("@-+")));
    if (size_t comment = text.find(" #"); comment != std::string_view::npos) text = text.substr(0, comment);
    text = base::TrimSpaceASCII(text);
    // Refusing an empty text here is what lets words[0] be read below.
    if (text.empty() || base::HasSuffix(text, "\\") || HasAny(text, ";&|`<>\n")) continue;
    std::vector<std::string_view> words = base::FieldsASCII(text);
    size_t prefix = 0;
    std::string_view first = words[0];
    if (first.size() >= 3 && base::HasPrefix(first, "$(") && base::HasSuffix(first, ")")) {
      // Takes the name out of "$(NAME)": "$(DOCKER)" has 9 bytes, so 6 are taken from position 2.
      // A name without an assignment in this file is skipped.
      auto it = variables.find(first.substr(2, first.size() - 3));
      if (it == variables.end()) continue;
      bool safe = true;
      // Which assignment is in force is not worked out, so one unsuitable value rules the variable
      // out.
      for (bool s : it->second) safe = safe && s;
      if (!safe) continue;
      // The variable stands for the whole command, so the arguments start at the second word.
      prefix = 1;
    } else {
      prefix = DirectDockerBuildPrefix(words);
      bool dollar = false;
      for (size_t i = 0; i < prefix; ++i) dollar = dollar || base::ContainsByte(words[i], '$');
      if (prefix == 0 || dollar) continue;
    }
    Build build;
    if (Accept(words, prefix, &build))
      result.definitions.push_back(BuildInvocation(build, static_cast<int64_t>(n + 1)));
  }
  // A Makefile without an accepted build is reported as not recognised, without an error.
  result.recognised = !result.definitions.empty();
  return result;
}

}  // namespace tovrik::deployables::internal
