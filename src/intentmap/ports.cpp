/*
 * Finds declared ports by scanning text line by line with string rules, and turns each into an
 * observation holding the path, the 1-based line and the port's digits. Dockerfiles take two
 * passes: the first builds a variable table from the whole content, the second expands EXPOSE
 * fields against it, and both spend one expansion budget. The compose reader is a state machine
 * driven by indentation, while the Kubernetes reader looks at the lines around each containerPort.
 * A candidate that is not all digits is dropped without a record. The observer classes at the end
 * are stateless adapters that pair a path test with a parser.
 */
#include "intentmap/ports.h"

#include <utility>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"

namespace tovrik::intentmap {
namespace {

using base::unicode::TrimSpace;

// Group 1 is a name in braces, group 2 the default after "-" or ":-" up to the first closing
// brace, group 3 a bare name.
const base::LazyRegex kDockerVarRef(R"re(\$\{([A-Za-z_][A-Za-z0-9_]*)(?::?-([^}]*))?\}|\$([A-Za-z_][A-Za-z0-9_]*))re");

std::string_view TrimQuotes(std::string_view s) { return base::Trim(s, "\"'"); }

// Lines as a line scanner gives them: a line ends at "\n", a "\r" before it is dropped, and a line over 64 KiB
// (with its line feed) ends the reading; `stopped` then tells the caller.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}
  bool Next(std::string_view* line) {
    // Stopping is final: later calls return false too, so a caller can loop on Next and ask
    // stopped() afterwards. Text that ends in a line feed gives no extra empty line.
    if (at_ >= text_.size() || stopped_) return false;
    std::size_t end = text_.find('\n', at_);
    const bool terminated = end != std::string_view::npos;
    if (!terminated) end = text_.size();
    // A terminated line may fill the buffer with its line feed; an unterminated last line must leave room.
    if (end - at_ + 1 > kScannerLineBytes) {
      stopped_ = true;
      return false;
    }
    std::string_view l = text_.substr(at_, end - at_);
    // Dropped after the length check, so the carriage return counts towards the limit.
    if (terminated && !l.empty() && l.back() == '\r') l.remove_suffix(1);
    at_ = terminated ? end + 1 : text_.size();
    *line = l;
    return true;
  }
  bool stopped() const { return stopped_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  bool stopped_ = false;
};

// Name and port are separate because a Kubernetes port can be listed under its name. The views are
// copied into strings, so the observation does not depend on the content buffer.
Observation PortObservation(std::string_view path, std::string_view name, std::string_view port, int64_t line) {
  Observation o;
  o.Kind = kInterface;
  o.Name = std::string(name);
  o.State = "declared";
  o.Basis = "declared_config";
  o.Path = std::string(path);
  o.StartLine = line;
  o.EndLine = line;
  o.Properties["interface_kind"] = "declared_port";
  o.Properties["port"] = std::string(port);
  return o;
}

Observation NamedPort(std::string_view path, std::string_view port, int64_t line) {
  return PortObservation(path, "port:" + std::string(port), port, line);
}

// Omission takes the first reason and MoreOmissions the rest, so the line limit leads when both
// were hit. With no reason the result is left untouched.
void AddLimits(ReadResult& r, bool line_limit, bool expansion_limit) {
  std::vector<const char*> reasons;
  if (line_limit) reasons.push_back(kOmitLineLengthLimit);
  if (expansion_limit) reasons.push_back(kOmitVariableExpansionLimit);
  if (reasons.empty()) return;
  r.Omission = reasons[0];
  if (reasons.size() > 1) r.MoreOmissions.assign(reasons.begin() + 1, reasons.end());
}

// The Dockerfile's variable table (first pass over every line, no length limit).
struct DockerTable {
  internal::DockerVariableTable vars;
  // Assignments in the first pass and EXPOSE fields in the second both draw on this, which makes
  // the bound one per file.
  std::size_t budget = kDockerExpansionBudget;
  // Stays set once any expansion fails, even for a variable that no EXPOSE uses.
  bool overflow = false;

  // Expands the value at the moment of assignment, against what is in the table so far: after
  // BASE=80, P=${BASE}80 stores 8080. A failed expansion is stored as well, marked as overflow, so
  // it replaces an earlier good value and makes whatever refers to it fail too.
  void Record(std::string_view name, std::string_view value) {
    // Removes one matching pair of quotes. The size check keeps a lone quote from matching itself,
    // where size() - 2 would wrap around.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    std::optional<std::string> resolved = internal::ResolveDockerVar(value, vars, kDockerValueBytes, &budget);
    internal::DockerVar v;
    if (resolved) {
      v.value = std::move(*resolved);
    } else {
      v.overflow = true;
      overflow = true;
    }
    auto it = vars.find(name);
    if (it == vars.end()) {
      vars.emplace(std::string(name), std::move(v));
    } else {
      it->second = std::move(v);
    }
  }

  // Splits at the first "=", so a value may hold further ones: OPTS=a=b stores a=b. Text without
  // "=" is ignored.
  void RecordAssignment(std::string_view rest) {
    auto eq = rest.find('=');
    if (eq == std::string_view::npos) return;
    Record(TrimSpace(rest.substr(0, eq)), TrimSpace(rest.substr(eq + 1)));
  }
};

// Reads the whole file before any EXPOSE is looked at, so a reference sees the last assignment in
// the file, even one written below it.
DockerTable ReadDockerVariables(std::string_view content) {
  DockerTable table;
  bool continuing = false;
  for (std::string_view raw : base::Split(content, "\n")) {
    std::string_view t = TrimSpace(raw);
    // A continuation line is not joined to the one before but read as an assignment of its own:
    // "ENV A=1 \" followed by "APP_PORT=8081" records both names. A line without a trailing
    // backslash, blank ones included, ends the run.
    if (continuing) {
      continuing = false;
      if (!t.empty() && t.back() == '\\') {
        t.remove_suffix(1);
        continuing = true;
      }
      table.RecordAssignment(TrimSpace(t));
      continue;
    }
    // Both prefixes are four bytes with their space, which is the length substr(4) removes below.
    const bool arg = base::HasPrefixFoldASCII(t, "ARG ");
    const bool env = base::HasPrefixFoldASCII(t, "ENV ");
    if (!arg && !env) continue;
    std::string_view rest = TrimSpace(t.substr(4));
    bool continued = false;
    if (!rest.empty() && rest.back() == '\\') {
      rest.remove_suffix(1);
      rest = TrimSpace(rest);
      continuing = true;
      continued = true;
    }
    // An ARG that has no "=" records nothing, so a value already in the table stays.
    if (rest.find('=') != std::string_view::npos) {
      table.RecordAssignment(rest);
    } else if (env && !continued && !rest.empty()) {
      auto sp = rest.find(' ');
      if (sp == std::string_view::npos) continue;
      // The space form keeps its value as written: no unquoting, no expansion.
      std::string_view name = TrimSpace(rest.substr(0, sp));
      internal::DockerVar v;
      v.value = std::string(TrimSpace(rest.substr(sp + 1)));
      auto it = table.vars.find(name);
      if (it == table.vars.end()) {
        table.vars.emplace(std::string(name), std::move(v));
      } else {
        it->second = std::move(v);
      }
    }
  }
  return table;
}

}  // namespace

namespace internal {

// Accepts ASCII digits only and checks no numeric range, so "080" passes as written, while
// "8000-8010", "http" and an unexpanded "$PORT" fail. Empty text needs its own test because the
// loop would let it through.
bool IsPortText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!base::IsDigitASCII(c)) return false;
  }
  return true;
}

// Builds the result from literal text, table values and defaults. A reference with neither value
// nor default is copied as written, so its "$" later fails IsPortText. Budget spent before a
// failure is not given back.
std::optional<std::string> ResolveDockerVar(std::string_view text, const DockerVariableTable& table,
                                            std::size_t max_bytes, std::size_t* budget) {
  std::string out;
  std::size_t last = 0;
  // Every piece counts against max_bytes, but only values taken from the table are charged to the
  // budget. The subtraction cannot wrap, since out never grows past max_bytes.
  auto append = [&](std::string_view piece, bool substituted) {
    if (piece.size() > max_bytes - out.size()) return false;
    if (substituted) {
      if (piece.size() > *budget) return false;
      *budget -= piece.size();
    }
    out.append(piece);
    return true;
  };
  // Without "$" the pattern cannot match, so the regex is skipped; the size bound still applies.
  if (text.find('$') == std::string_view::npos) {
    if (!append(text, false)) return std::nullopt;
    return out;
  }
  for (const std::vector<base::Span>& m : kDockerVarRef->FindAllSubmatch(text)) {
    const std::size_t begin = static_cast<std::size_t>(m[0].begin), end = static_cast<std::size_t>(m[0].end);
    if (!append(text.substr(last, begin - last), false)) return std::nullopt;
    last = end;
    std::string_view whole = text.substr(begin, end - begin);
    std::string_view name = m[1].In(text);
    // The pattern requires at least one character in a name, so an empty group 1 means the bare
    // form matched.
    const bool braced = !name.empty();
    if (!braced) name = m[3].In(text);
    auto it = table.find(name);
    // Tested before the default is considered: the variable is set, only its value is unknown, so
    // ${V:-81} must not turn into 81.
    if (it != table.end() && it->second.overflow) return std::nullopt;
    // An empty value falls through like a missing one: after "ARG P=", ${P:-81} gives 81.
    if (it != table.end() && !it->second.value.empty()) {
      if (!append(it->second.value, true)) return std::nullopt;
    } else if (braced && whole.find('-') != std::string_view::npos) {
      // A name cannot contain "-", so finding one shows that a default was written, even an empty
      // one: ${P-} becomes nothing, while ${P} stays as it is.
      if (!append(m[2].In(text), false)) return std::nullopt;
    } else if (!append(whole, false)) {
      return std::nullopt;
    }
  }
  if (!append(text.substr(last), false)) return std::nullopt;
  return out;
}

// Quoted text is cut after its closing quote, so a "#" inside the quotes survives; the quotes stay
// on for the caller to trim. Unquoted, a "#" starts a comment only after a space or tab, so "80#x"
// is kept whole.
std::string_view StripYAMLComment(std::string_view text) {
  std::string_view t = TrimSpace(text);
  if (!t.empty() && (t.front() == '"' || t.front() == '\'')) {
    auto close = t.find(t.front(), 1);
    return close == std::string_view::npos ? t : t.substr(0, close + 1);
  }
  if (auto at = t.find(" #"); at != std::string_view::npos) t = TrimSpace(t.substr(0, at));
  if (auto at = t.find("\t#"); at != std::string_view::npos) t = TrimSpace(t.substr(0, at));
  return t;
}

std::string_view ExtractContainerPort(std::string_view text) {
  std::string_view t = text.substr(0, text.find('/'));
  auto colon = t.rfind(':');
  if (colon != std::string_view::npos) t = t.substr(colon + 1);
  return TrimSpace(t);
}

}  // namespace internal

bool IsDockerfile(std::string_view path) {
  std::string b = base::ToLowerASCII(base::path::Base(path));
  return b == "dockerfile" || base::HasPrefix(b, "dockerfile.");
}

bool IsComposeFile(std::string_view path) {
  std::string b = base::ToLowerASCII(base::path::Base(path));
  return b == "docker-compose.yml" || b == "docker-compose.yaml" || b == "compose.yml" || b == "compose.yaml";
}

// Needs a YAML extension and then one of two matches. A directory must equal a listed word, so
// "mydeploy/app.yaml" fails, whereas the base name need only contain a workload word, so
// "podcast.yml" passes.
bool IsK8sManifest(std::string_view path) {
  std::string lower = base::ToLowerASCII(path);
  std::string_view p = lower;
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  const auto slash = p.rfind('/');
  std::string_view b = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (!base::HasSuffix(b, ".yml") && !base::HasSuffix(b, ".yaml")) return false;
  if (slash != std::string_view::npos) {
    static constexpr std::string_view kDirs[] = {"k8s",     "helm",    "kube",      "chart",      "charts",    "deploy",
                                                 "jsonnet", "ksonnet", "manifests", "deployment", "kubernetes"};
    // The base name is left out of this comparison, so a top-level "k8s.yaml" does not pass by it.
    for (std::string_view seg : base::Split(p.substr(0, slash), "/")) {
      for (std::string_view d : kDirs) {
        if (seg == d) return true;
      }
    }
  }
  static constexpr std::string_view kNames[] = {"deployment", "statefulset", "daemonset",
                                                "pod",        "replicaset",  "cronjob"};
  for (std::string_view n : kNames) {
    if (base::Contains(b, n)) return true;
  }
  return false;
}

// The table must be complete before the scan starts, because an EXPOSE may use a variable assigned
// further down. Lines are then read one at a time without joining continuations.
ReadResult ParseDockerfileExpose(std::string_view path, std::string_view content) {
  DockerTable table = ReadDockerVariables(content);
  ReadResult r;
  LineScanner lines(content);
  std::string_view raw;
  int64_t n = 0;
  while (lines.Next(&raw)) {
    ++n;
    std::string_view t = TrimSpace(raw);
    if (!base::HasPrefixFoldASCII(t, "EXPOSE")) continue;
    for (std::string_view field : base::unicode::Fields(TrimSpace(t.substr(6)))) {
      std::string_view port = field.substr(0, field.find('/'));
      // Declared outside the branch because port may become a view of it and is still read by
      // NamedPort below.
      std::string expanded;
      if (port.find('$') != std::string_view::npos) {
        std::optional<std::string> v = internal::ResolveDockerVar(port, table.vars, kDockerValueBytes, &table.budget);
        // Only this field is lost; the other ports on the line are still read.
        if (!v) {
          table.overflow = true;
          continue;
        }
        expanded = std::move(*v);
        port = expanded;
      }
      if (internal::IsPortText(port)) r.Observations.push_back(NamedPort(path, port, n));
    }
  }
  AddLimits(r, lines.stopped(), table.overflow);
  return r;
}

// Section says how to read the next line: kNone waits for a key, kPorts and kExpose read list
// items, and kLong is inside a mapping whose target is held in pending until the entry ends.
ReadResult ParseComposeYAMLPorts(std::string_view path, std::string_view content) {
  enum class Section { kNone, kPorts, kExpose, kLong };
  Section section = Section::kNone;
  std::size_t section_indent = 0;
  std::string pending;
  int64_t pending_line = 0;
  bool has_pending = false;
  ReadResult r;
  // Reports the held target under the line it stood on, not the line that ended the entry.
  // Clearing it either way keeps it from being reported twice.
  auto flush = [&] {
    if (has_pending && internal::IsPortText(pending)) r.Observations.push_back(NamedPort(path, pending, pending_line));
    has_pending = false;
    pending.clear();
  };
  auto split_key = [](std::string_view t, std::string_view* key, std::string_view* value) {
    auto colon = t.find(':');
    *key = TrimSpace(t.substr(0, colon));
    *value = colon == std::string_view::npos ? std::string_view() : TrimQuotes(TrimSpace(t.substr(colon + 1)));
  };
  LineScanner lines(content);
  std::string_view raw;
  int64_t n = 0;
  while (lines.Next(&raw)) {
    ++n;
    // A tab counts as two columns. Only comparisons with section_indent use the result.
    std::size_t indent = 0;
    for (char c : raw) {
      if (c == ' ') {
        indent += 1;
      } else if (c == '\t') {
        indent += 2;
      } else {
        break;
      }
    }
    std::string_view t = TrimSpace(raw);
    // Skipped ahead of the indentation test, so an unindented comment does not close a section.
    if (t.empty() || t.front() == '#') continue;
    // YAML allows list items at their key's own indentation, so at that depth only a line without
    // a dash closes the section. The closing line goes on to the test below and may open the next
    // section itself.
    if (section != Section::kNone && (indent < section_indent || (indent == section_indent && t.front() != '-'))) {
      flush();
      section = Section::kNone;
    }
    if (section == Section::kNone) {
      // The key must stand alone on its line; "ports: [...]" opens nothing.
      if (t == "ports:" || t == "expose:") {
        section = t == "ports:" ? Section::kPorts : Section::kExpose;
        section_indent = indent;
      }
      continue;
    }
    if (section == Section::kExpose) {
      // After a lone dash, the value is taken from the following line, which then has no dash of
      // its own.
      if (t == "-") continue;
      std::string_view item = base::HasPrefix(t, "- ") ? TrimSpace(t.substr(2)) : t;
      std::string_view value = TrimQuotes(internal::StripYAMLComment(item));
      if (internal::IsPortText(value)) r.Observations.push_back(NamedPort(path, value, n));
      continue;
    }
    if (t.front() == '-') {
      // A new dash ends the previous mapping, so its target is reported before this item.
      if (section == Section::kLong) flush();
      std::string_view rest = TrimSpace(t.substr(1));
      if (rest.empty()) {
        section = Section::kLong;
        continue;
      }
      section = Section::kPorts;
      // Taking the text after the last colon serves both "8080:80" and "target: 80", which each
      // give "80".
      std::string_view value = internal::ExtractContainerPort(TrimQuotes(internal::StripYAMLComment(rest)));
      if (internal::IsPortText(value)) r.Observations.push_back(NamedPort(path, value, n));
      continue;
    }
    std::string_view key, value;
    if (section == Section::kLong) {
      split_key(t, &key, &value);
    } else if (t.find(':') != std::string_view::npos) {
      split_key(t, &key, &value);
    } else {
      continue;
    }
    if (key == "target") {
      pending = std::string(value);
      pending_line = n;
      has_pending = true;
      // Switching to kLong makes the next dash, a dedent or the end of the reading flush this
      // target.
      section = Section::kLong;
    }
  }
  // The last entry may have no dash or dedent after it to flush it.
  if (section == Section::kLong) flush();
  AddLimits(r, lines.stopped(), false);
  return r;
}

// Looks for a port's name in up to three lines after it, then in up to three before it. Blank and
// comment lines use up part of that window.
std::vector<Observation> ParseK8sContainerPorts(std::string_view path, std::string_view content) {
  std::vector<std::string_view> lines = base::Split(content, "\n");
  std::vector<Observation> out;
  auto value_after_colon = [](std::string_view s) {
    auto colon = s.find(':');
    return TrimQuotes(TrimSpace(s.substr(colon + 1)));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view t = TrimSpace(lines[i]);
    if (base::HasPrefix(t, "- ")) t = TrimSpace(t.substr(2));
    if (!base::HasPrefix(t, "containerPort:")) continue;
    std::string_view port = value_after_colon(t);
    if (!internal::IsPortText(port)) continue;
    std::string_view name;
    for (std::size_t j = i + 1; j <= i + 3 && j < lines.size(); ++j) {
      std::string_view s = TrimSpace(lines[j]);
      if (s.empty() || s.front() == '#') continue;
      const bool item = base::HasPrefix(s, "- ");
      std::string_view body = item ? TrimSpace(s.substr(2)) : s;
      // The next port begins here, and a name below it belongs to that one.
      if (base::HasPrefix(body, "containerPort:")) break;
      if (item) {
        if (!base::HasPrefix(body, "name:")) break;
        continue;
      }
      if (base::HasPrefix(s, "name:")) {
        name = value_after_colon(s);
        break;
      }
    }
    if (name.empty()) {
      // Covers entries written name first: "- name: http" with "containerPort: 80" below it gives
      // http. The nearest list item ends the search, named or not, and back <= i keeps the index
      // from wrapping.
      for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
        std::string_view s = TrimSpace(lines[i - back]);
        if (s.empty() || s.front() == '#') continue;
        if (base::HasPrefix(s, "- ")) {
          std::string_view rest = TrimSpace(s.substr(2));
          if (base::HasPrefix(rest, "name:")) name = value_after_colon(rest);
          break;
        }
      }
    }
    const int64_t line = static_cast<int64_t>(i) + 1;
    if (name.empty()) {
      out.push_back(NamedPort(path, port, line));
    } else {
      Observation o = PortObservation(path, name, port, line);
      o.Properties["port_name"] = std::string(name);
      out.push_back(std::move(o));
    }
  }
  return out;
}

namespace {

class DockerfileObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return IsDockerfile(lower_path); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    return ParseDockerfileExpose(path, content);
  }
};

class ComposePortObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return IsComposeFile(lower_path); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    return ParseComposeYAMLPorts(path, content);
  }
};

class K8sPortObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override {
    // Compose files are ruled out first, so "k8s/compose.yaml" is read by the compose observer and
    // not by this one as well.
    return !IsComposeFile(lower_path) && IsK8sManifest(lower_path);
  }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    ReadResult r;
    r.Observations = ParseK8sContainerPorts(path, content);
    return r;
  }
};

}  // namespace

// The function-local static is built once, on first use, and lives until the program ends, so the
// pointers kept in the registration table stay valid.
const Observer& DockerfileExposeReader() {
  static const DockerfileObserver o;
  return o;
}
const Observer& ComposePortReader() {
  static const ComposePortObserver o;
  return o;
}
const Observer& K8sContainerPortReader() {
  static const K8sPortObserver o;
  return o;
}

}  // namespace tovrik::intentmap
