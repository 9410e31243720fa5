// The Procfile reader: one "process" definition per well-formed line of the root Procfile, each with one
// reference to the source file its command starts when the command has a recognised launcher form. Command text
// is never kept.
#include "deployables/procfile.h"

#include <map>

#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

// Interim reference kinds, apart from kProcessTarget. Target picks one of the four procfile_*
// kinds, and ResolveProcfileTargets uses it to choose which paths to try before overwriting it
// with kProcessTarget. Resolution therefore has to follow reading, or the interim name stays in
// the reference.
constexpr std::string_view kPythonFile = "procfile_python_file";
constexpr std::string_view kPythonModule = "procfile_python_module";
constexpr std::string_view kPythonImport = "procfile_python_import";
constexpr std::string_view kNodeFile = "procfile_node_file";
constexpr std::string_view kProcessTarget = "process_target";
constexpr std::string_view kTargetBasis = "procfile-target";
constexpr std::string_view kIssuesMessage =
    "Some Procfile declarations were malformed, duplicated, unrecognized, or exceeded a parser limit; command text "
    "was withheld.";

// Keeps the inventory to extensions a target can bind to. The list has to cover those Target
// passes to SafeFile and the .py paths built in ResolveProcfileTargets; an extension accepted
// there but absent here would never resolve.
bool PotentialTarget(std::string_view path) {
  const std::string_view base = base::path::Base(path);
  return base::HasSuffix(base, ".py") || base::HasSuffix(base, ".js") || base::HasSuffix(base, ".mjs") ||
         base::HasSuffix(base, ".cjs");
}

std::string_view ASCIITrim(std::string_view s) { return base::Trim(s, " \t"); }

// Accepts ASCII letters, digits, underscore and hyphen, so "web-1" passes while "web.1" is counted
// as a malformed line.
bool SafeName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Each part between dots must be nonempty and start with a letter or underscore: "app.wsgi"
// passes, "app..wsgi" and "app.2fa" fail. As no slash or empty part gets through, turning dots
// into slashes later gives a plain relative path.
bool SafeDottedIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (std::string_view part : base::Split(text, ".")) {
    if (part.empty() || !IdentifierStart(part[0])) return false;
    for (char c : part) {
      if (!IdentifierStart(c) && !(c >= '0' && c <= '9')) return false;
    }
  }
  return true;
}

bool Fields(std::string_view command, std::vector<std::string_view>* words) {
  // The explicit length is needed because the set contains a NUL, where a view built from the bare
  // literal would end. It has to change with the characters.
  static constexpr std::string_view kRefused("\r\n\0\\\"'`;&|<>(){}[]", 18);
  if (command.find_first_of(kRefused) != std::string_view::npos || base::Contains(command, "$(") ||
      base::Contains(command, "${")) {
    return false;
  }
  words->clear();
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    size_t start = i;
    while (i < command.size() && command[i] != ' ' && command[i] != '\t') ++i;
    if (i > start) words->push_back(command.substr(start, i - start));
  }
  if (words->empty()) return false;
  for (std::string_view w : *words) {
    // A lone # starts a shell comment, so the words after it would not be arguments.
    if (w == "#") return false;
  }
  return true;
}

// Import targets are looked up from the repository root, which means little once an option names
// another directory or a configuration file. Cutting at "=" lets "--chdir=src" match as well as
// "--chdir src".
bool ChangesPythonSearchPath(std::string_view program, const std::vector<std::string_view>& words, size_t from) {
  for (size_t i = from; i < words.size(); ++i) {
    std::string_view w = words[i];
    std::string_view key = w.substr(0, w.find('='));
    if (key == "-c" || key == "--chdir" || key == "--config" || key == "--app-dir" || key == "--pythonpath") {
      return true;
    }
    // Catches a value attached to the short option, as in "-cconf.py", which the key comparison
    // misses.
    if (program == "gunicorn" && (base::HasPrefix(w, "-c") || base::HasPrefix(w, "-C"))) return true;
  }
  return false;
}

// The word must already be in clean form once a leading "./" is gone, because the inventory is
// searched by exact string: "./server.mjs" gives "server.mjs", but "src/./app.py" is refused since
// cleaning changes it. The output is written only on success.
bool SafeFile(std::string_view word, std::initializer_list<std::string_view> extensions, std::string* out) {
  if (word.empty() || word[0] == '/' || word.find_first_of("\\:$*?[]") != std::string_view::npos) return false;
  word = base::TrimPrefix(word, "./");
  std::string clean = base::path::Clean(word);
  if (clean == "." || base::path::ClimbsOut(clean) || clean != word) return false;
  bool extension = false;
  for (std::string_view e : extensions) extension = extension || base::HasSuffix(clean, e);
  if (!extension) return false;
  for (char c : clean) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '/' || c == '_';
    if (!ok) return false;
  }
  std::string_view last = base::path::Base(clean);
  // A bare ".py" passes the extension test and is stopped here.
  if (last[0] == '-' || last[0] == '.') return false;
  *out = std::move(clean);
  return true;
}

bool IsPython(std::string_view program) {
  if (program == "python" || program == "python3") return true;
  // The prefix "python3." is eight characters long and needs digits after it: "python3.12" passes,
  // "python3." and "python3.12.1" do not.
  if (!base::HasPrefix(program, "python3.") || program.size() == 8) return false;
  for (char c : program.substr(8)) {
    if (!base::IsDigitASCII(c)) return false;
  }
  return true;
}

// The pending target of a command: its kind and target text.
bool Target(std::string_view command, std::string_view* kind, std::string* text) {
  std::vector<std::string_view> words;
  if (!Fields(command, &words) || words.size() < 2) return false;
  // The launcher is compared as a whole word, so "/usr/bin/python" or a leading "KEY=value"
  // assignment ends as unrecognised.
  std::string_view program = words[0], arg = words[1];
  if (program == "node") {
    *kind = kNodeFile;
    return SafeFile(arg, {".js", ".mjs", ".cjs"}, text);
  }
  if (program == "gunicorn" || program == "uvicorn") {
    size_t colon = arg.find(':');
    // "app.wsgi:application" needs both halves to be valid, though only the module "app.wsgi" is
    // kept. An option placed before the target fails here too, because arg is simply the second
    // word.
    if (colon == std::string_view::npos || !SafeDottedIdentifier(arg.substr(0, colon)) ||
        !SafeDottedIdentifier(arg.substr(colon + 1)) || ChangesPythonSearchPath(program, words, 2)) {
      return false;
    }
    *kind = kPythonImport;
    *text = std::string(arg.substr(0, colon));
    return true;
  }
  if (IsPython(program)) {
    if (words.size() >= 3 && arg == "-m" && SafeDottedIdentifier(words[2])) {
      *kind = kPythonModule;
      *text = std::string(words[2]);
      return true;
    }
    *kind = kPythonFile;
    // Options such as -u, and -m without a usable module name, also arrive here and fail the
    // extension test.
    return SafeFile(arg, {".py"}, text);
  }
  return false;
}

// Carries the final kind already, so ResolveProcfileTargets skips it and leaves it out of its
// unbound count.
Reference UnresolvedTarget(Evidence evidence) {
  return NewReference(std::string(kProcessTarget), "unresolved", "unresolved", std::move(evidence));
}

}  // namespace

void ProcfileTargetInventory::Add(std::string_view path) {
  if (capped_ || !PotentialTarget(path) || paths_.find(path) != paths_.end()) return;
  // The 65,536th path still fits and the next new one trips the cap. Repeated paths have returned
  // above, so they neither add bytes nor trip it.
  if (paths_.size() >= kMaxPaths || bytes_ + path.size() > kMaxBytes) {
    capped_ = true;
    paths_.clear();
    bytes_ = 0;
    return;
  }
  paths_.emplace(path);
  bytes_ += path.size();
}

ReadResult ReadProcfile(std::string_view path, std::string_view content) {
  ReadResult result;
  if (path != "Procfile") return result;
  // NUL is valid UTF-8 and needs its own test.
  if (!base::utf8::Valid(content) || base::ContainsByte(content, '\0')) {
    result.error = base::NewError("Procfile contains invalid text");
    return result;
  }
  std::map<std::string_view, int64_t> counts;
  std::map<std::string, size_t, std::less<>> names;  // name -> index of its definition
  std::map<std::string, int, std::less<>> seen;      // name -> occurrences
  int process_lines = 0;
  std::vector<std::string_view> lines = base::Split(content, "\n");
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = base::TrimSuffix(lines[n], "\r");
    std::string_view trimmed = ASCIITrim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // Runs before the process count, so an overlong line does not use up one of the 512 places.
    // Malformed and duplicate lines do.
    if (line.size() > kProcfileMaxLineBytes) {
      ++counts[code::kProcfileLineLimit];
      continue;
    }
    if (++process_lines > kProcfileMaxProcessLines) {
      ++counts[code::kProcfileProcessLimit];
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      ++counts[code::kProcfileMalformedLine];
      continue;
    }
    std::string_view name = ASCIITrim(line.substr(0, colon));
    std::string_view command = ASCIITrim(line.substr(colon + 1));
    if (!SafeName(name) || command.empty()) {
      ++counts[code::kProcfileMalformedLine];
      continue;
    }
    if (auto it = names.find(name); it != names.end()) {
      ++counts[code::kProcfileDuplicateProcess];
      // Only the second occurrence degrades the first definition, since neither command can then
      // be taken as the process's target; later ones are just counted. The evidence moves across,
      // so the original line number survives.
      if (++seen[std::string(name)] == 2) {
        Definition& first = result.definitions[it->second];
        first.Coverage = kCoverageQualified;
        for (Reference& r : first.References) r = UnresolvedTarget(std::move(r.Evidence));
      }
      continue;
    }
    // Taken before the push_back below, this index is the slot the definition will get, and it
    // stays valid when the vector grows.
    names.emplace(name, result.definitions.size());
    seen[std::string(name)] = 1;
    int64_t line_number = static_cast<int64_t>(n + 1);
    Definition d;
    d.Kind = kinds::kProcess;
    d.Provider = providers::kProcfile;
    d.Name = Bounded(name);
    d.Evidence.push_back({"process", Bounded(name), line_number, "procfile-process"});
    std::string_view kind;
    std::string text;
    if (Target(command, &kind, &text)) {
      d.Coverage = kCoverageComplete;
      // Stays "unresolved" for now: the reader sees one file and cannot tell whether the target
      // was selected.
      d.References.push_back(NewReference(std::string(kind), Bounded(text), "unresolved",
                                          {"command target", Bounded(text), line_number, std::string(kTargetBasis)}));
    } else {
      d.Coverage = kCoverageQualified;
      d.References.push_back(UnresolvedTarget({"command target", "", line_number, std::string(kTargetBasis)}));
      ++counts[code::kProcfileUnrecognizedCommand];
    }
    result.definitions.push_back(std::move(d));
  }
  result.recognised = !result.definitions.empty();
  // Walks a fixed list because issues are recorded in this order, which the map's sorted keys
  // would not give.
  for (std::string_view c : {code::kProcfileLineLimit, code::kProcfileProcessLimit, code::kProcfileMalformedLine,
                             code::kProcfileDuplicateProcess, code::kProcfileUnrecognizedCommand}) {
    if (counts[c] > 0) result.issues.emplace_back(c, counts[c]);
  }
  if (!result.issues.empty()) result.issue_message = kIssuesMessage;
  return result;
}

int64_t ResolveProcfileTargets(std::vector<Definition>& definitions, const ProcfileTargetInventory& inventory) {
  int64_t unbound = 0;
  for (Definition& d : definitions) {
    if (d.Provider != providers::kProcfile) continue;
    for (Reference& r : d.References) {
      bool file = r.Kind == kPythonFile || r.Kind == kNodeFile;
      bool import = r.Kind == kPythonImport, module = r.Kind == kPythonModule;
      if (!file && !import && !module) continue;
      std::vector<std::string> candidates;
      // A capped inventory is empty, so every pending target ends up unbound.
      if (!inventory.capped()) {
        std::vector<std::string> tries;
        if (file) {
          tries.push_back(r.Value);
        } else {
          std::string stem = r.Value;
          for (char& c : stem) c = c == '.' ? '/' : c;
          tries.push_back(stem + ".py");
          // For "tasks.run", an import tries tasks/run.py and tasks/run/__init__.py, while python
          // -m tries tasks/run.py and tasks/run/__main__.py, the file Python runs for a package.
          tries.push_back(stem + (import ? "/__init__.py" : "/__main__.py"));
        }
        for (std::string& t : tries) {
          if (inventory.Holds(t)) candidates.push_back(std::move(t));
        }
      }
      r.Kind = std::string(kProcessTarget);
      // Two held candidates are ambiguous and stay as unresolved as none. Either way the
      // definition drops from complete to qualified.
      if (candidates.size() == 1) {
        r.Qualification = "local";
        r.SourcePath = std::move(candidates[0]);
      } else {
        r.Qualification = "unresolved";
        r.SourcePath.clear();
        d.Coverage = kCoverageQualified;
        ++unbound;
      }
    }
  }
  return unbound;
}

}  // namespace tovrik::deployables::internal
