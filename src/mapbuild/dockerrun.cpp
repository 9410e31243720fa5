// RUN instruction classification: whether the text of a RUN instruction may have changed a given path in the
// image. Only a plain "&&" chain of a few known command forms counts as harmless: package-manager maintenance,
// mode and ownership changes, mkdir, a Maven build that only runs lifecycle phases, and cp and rm whose literal
// absolute operands provably miss the path. Nothing is evaluated.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "mapbuild/deploy.h"

namespace tovrik::mapbuild {

namespace {

using deployables::Reference;

// Matches only the start of a word, so it picks out leading NAME=value words; the value itself is
// cut off at the first "=" by commandAccepted.
const base::LazyRegex kAssignment(R"(^[A-Za-z_][A-Za-z0-9_]*=)");
// Finds a lone "&" set off by whitespace or the ends of the text. The caller blanks out every "&&"
// first, otherwise an ordinary chain could not be told from a background job.
const base::LazyRegex kBackground(R"((^|\s)&(\s|$))");
const base::LazyRegex kWholeVariable(R"(^\$(\{[A-Za-z_][A-Za-z0-9_]*\}|[A-Za-z_][A-Za-z0-9_]*)$)");

// Characters the shell would expand, unescape or strip. An operand holding one of them does not
// name its path as written, so a lexical comparison would prove nothing.
constexpr std::string_view kNonLiteral = "*?[]{}$\\\"'";

bool oneOf(std::string_view w, std::initializer_list<std::string_view> list) {
  for (std::string_view x : list) {
    if (w == x) return true;
  }
  return false;
}

bool identStart(char c) { return base::IsAlphaASCII(c) || c == '_'; }
bool identChar(char c) { return base::IsAlnumASCII(c) || c == '_'; }

// Replaces each ${NAME} and $NAME whose name was assigned by its value; false when the text would pass `bound`
// bytes (a short command can name a long value many times).
bool substitute(std::string_view text, const std::map<std::string, std::string, std::less<>>& vars, size_t bound,
                std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$') {
      size_t name = 0, nameEnd = 0, end = 0;
      // The braced form counts only when the name is valid and the closing brace is there; "${A"
      // or "${A:-x}" leaves end at 0 and is copied through character by character.
      if (i + 2 < text.size() && text[i + 1] == '{' && identStart(text[i + 2])) {
        size_t j = i + 3;
        while (j < text.size() && identChar(text[j])) ++j;
        if (j < text.size() && text[j] == '}') name = i + 2, nameEnd = j, end = j + 1;
      }
      if (end == 0 && i + 1 < text.size() && identStart(text[i + 1])) {
        size_t j = i + 2;
        while (j < text.size() && identChar(text[j])) ++j;
        name = i + 1, nameEnd = j, end = j;
      }
      if (end != 0) {
        auto it = vars.find(text.substr(name, nameEnd - name));
        // A name without an assignment keeps its own text, so its "$" survives and literalAbsolute
        // later refuses a cp operand that depends on it.
        const std::string_view piece = it != vars.end() ? std::string_view(it->second) : text.substr(i, end - i);
        // Checked before appending, so the output never grows past the bound, not even for a
        // moment.
        if (out->size() + piece.size() > bound) return false;
        out->append(piece);
        i = end;
        continue;
      }
    }
    if (out->size() + 1 > bound) return false;
    out->push_back(text[i++]);
  }
  return true;
}

bool literalAbsolute(std::string_view operand) {
  return base::HasPrefix(operand, "/") && operand.find_first_of(kNonLiteral) == std::string_view::npos;
}

// Judges one link of the chain: strips a line continuation, takes leading assignments off and
// fills them in, then decides by program name. Whatever is not recognised gives false, which
// callers read as "may have written the artifact".
bool commandAccepted(const std::vector<Reference>& records, std::string_view artifact, const Reference& run,
                     std::string_view command) {
  command = base::unicode::TrimSpace(command);
  command = base::unicode::TrimSpace(base::TrimSuffix(command, "\\"));
  std::vector<std::string> words;
  for (std::string_view w : base::unicode::Fields(command)) words.emplace_back(w);
  std::map<std::string, std::string, std::less<>> assigned;
  size_t first = 0;
  while (first < words.size() && kAssignment->Match(words[first])) {
    const base::CutResult cut = base::Cut(words[first], "=");
    assigned[std::string(cut.before)] = std::string(base::Trim(cut.after, "\"'"));
    ++first;
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
  if (!assigned.empty()) {
    std::string joined, expanded;
    for (const std::string& w : words) {
      if (!joined.empty()) joined += ' ';
      joined += w;
    }
    if (!substitute(joined, assigned, kTextBound, &expanded)) return false;
    words.clear();
    for (std::string_view w : base::unicode::Fields(expanded)) words.emplace_back(w);
  }
  // Nothing left to run, as with an empty link or bare assignments, is refused; this also guards
  // the front() below.
  if (words.empty()) return false;
  // The directory and letter case are dropped, so /usr/bin/apt-get and apt-get are judged alike.
  const std::string program = base::unicode::ToLower(base::path::Base(words.front()));
  const std::vector<std::string> args(words.begin() + 1, words.end());

  if (program == "cp") {
    std::vector<std::string_view> operands;
    for (const std::string& a : args) {
      if (!base::HasPrefix(a, "-")) operands.push_back(a);
    }
    // With three or more operands the last one is a directory, and each source lands in it under
    // its base name. For "cp /a/x.jar /b/y.jar /opt" the paths tested against the artifact are
    // /opt/x.jar and /opt/y.jar.
    if (operands.size() >= 3) {
      const std::string_view dest = operands.back();
      if (!literalAbsolute(dest)) return false;
      for (size_t i = 0; i + 1 < operands.size(); ++i) {
        if (!literalAbsolute(operands[i])) return false;
        if (dockerPathsOverlap(base::path::Join({dest, base::path::Base(operands[i])}), artifact)) return false;
      }
      return true;
    }
    // A two-operand cp is accepted only if a run_copy record of the same stage and line has
    // exactly these operands. True here does not mean the copy misses the artifact: runMayWrite
    // tests the target of that record afterwards, so the two checks belong together.
    if (operands.size() == 2) {
      for (const Reference& r : records) {
        if (r.Kind == "run_copy" && r.Stage == run.Stage && r.Evidence.Line == run.Evidence.Line &&
            r.SourcePath == operands[0] && r.TargetPath == operands[1]) {
          return true;
        }
      }
    }
    return false;
  }
  if (program == "rm") {
    // Relative operands are refused because the working directory is not known here. Overlap is
    // tested both ways, since removing a parent of the artifact or something beneath it changes it
    // equally.
    for (const std::string& a : args) {
      if (base::HasPrefix(a, "-")) continue;
      if (!base::HasPrefix(a, "/") || dockerPathsOverlap(a, artifact)) return false;
    }
    return true;
  }
  if (oneOf(program, {"apk", "apt", "apt-get", "dnf", "microdnf", "yum"})) {
    // The first word that is not an option decides: "apt-get -y install curl" is settled by
    // "install", and the package names after it are not examined.
    for (const std::string& a : args) {
      if (base::HasPrefix(a, "-")) continue;
      return oneOf(a, {"add", "del", "clean", "purge", "remove", "update", "install", "upgrade", "makecache",
                       "autoremove"});
    }
    return false;
  }
  if (oneOf(program, {"mvn", "mvnw", "mvn.cmd"})) return dockerMavenBuildOnly(args);
  return oneOf(program, {"chmod", "chown", "mkdir"});
}

}  // namespace

// Adding the slash makes the match stop at a path component: /app covers /app/x.jar but not
// /application. Trimming it first keeps the root working, since "/" becomes "" and then "/" again
// rather than "//".
bool dockerPathWithin(std::string_view p, std::string_view d) {
  const std::string cp = base::path::Clean(p), cd = base::path::Clean(d);
  if (cp == cd) return true;
  std::string prefix(base::TrimSuffix(cd, "/"));
  prefix += '/';
  return base::HasPrefix(cp, prefix);
}

bool dockerPathsOverlap(std::string_view a, std::string_view b) {
  return dockerPathWithin(a, b) || dockerPathWithin(b, a);
}

// Every word must be an option, an option's value, a whole variable or a lifecycle phase. A plugin
// goal such as "exec:java" is none of these and gives false, while an empty list gives true.
bool dockerMavenBuildOnly(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (oneOf(w, {"-f",  "--file",     "-s",  "--settings",    "-gs", "--global-settings",
                  "-pl", "--projects", "-rf", "--resume-from", "-P",  "--activate-profiles",
                  "-T",  "--threads",  "-t",  "--toolchains",  "-l",  "--log-file",
                  "-D",  "--define"})) {
      // These options take their value as the next word, which must be skipped: in "-pl core
      // package", "core" would otherwise be read as an unknown goal.
      ++i;
      continue;
    }
    if (base::HasPrefix(w, "-") || kWholeVariable->Match(w)) continue;
    if (oneOf(w, {"validate",
                  "initialize",
                  "generate-sources",
                  "process-sources",
                  "generate-resources",
                  "process-resources",
                  "compile",
                  "process-classes",
                  "generate-test-sources",
                  "process-test-sources",
                  "generate-test-resources",
                  "process-test-resources",
                  "test-compile",
                  "process-test-classes",
                  "test",
                  "prepare-package",
                  "package",
                  "pre-integration-test",
                  "integration-test",
                  "post-integration-test",
                  "verify",
                  "install",
                  "deploy",
                  "pre-clean",
                  "clean",
                  "post-clean"})) {
      continue;
    }
    return false;
  }
  return true;
}

bool dockerRunIsKnownBuildOrCopy(const std::vector<Reference>& records, std::string_view artifact,
                                 const Reference& run) {
  std::string_view s = base::unicode::TrimSpace(run.Value);
  if (base::HasPrefixFoldASCII(s, "RUN ")) s = base::unicode::TrimSpace(s.substr(4));
  s = base::TrimPrefix(s, "&& ");
  s = base::TrimSuffix(s, "\\");
  // Splitting on "&&" does not separate pipes, semicolons, redirections or command substitutions,
  // so commands could hide inside an accepted link. Their mere presence refuses the whole
  // instruction, even inside quotes.
  if (s.find_first_of("|;<>`") != std::string_view::npos || base::Contains(s, "$(")) return false;
  if (kBackground->Match(base::ReplaceAll(s, "&&", " "))) return false;
  for (std::string_view command : base::Split(s, "&&")) {
    if (!commandAccepted(records, artifact, run, command)) return false;
  }
  return true;
}

bool dockerRunAtLineIsSafe(const std::vector<Reference>& records, std::string_view stage, std::string_view artifact,
                           int64_t line) {
  // Starts at false, so a line without a run_instruction record is not vouched for. The backward
  // walk needs this check because its scan for intervening writes leaves out the copy's own line.
  bool verdict = false;
  for (const Reference& r : records) {
    if (r.Stage != stage || r.Evidence.Line != line) continue;
    if (r.Kind == "run_instruction_opaque") return false;
    if (r.Kind == "run_instruction") verdict = dockerRunIsKnownBuildOrCopy(records, artifact, r);
  }
  return verdict;
}

}  // namespace tovrik::mapbuild
