#include "vexalang/strategies.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/regex.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexalang/classifier.h"
#include "vexalang/data/content.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/lookups.h"
#include "vexalang/regex/regex.h"
#include "vexalang/tokenizer/tokenizer.h"

namespace tovrik::vexalang {

namespace {

constexpr std::size_t kHeuristicsMaxBytes = 51200;
constexpr std::size_t kMaxExecLineBytes = 65535;

// The patterns of the strategies, in RE2 syntax, leftmost-first, none multi-line unless it says "(?m:".
struct StrategyPatterns {
  RE2 emacs_modeline{R"(-\*-(.*?)-\*-)", Options()};
  RE2 emacs_mode{R"((?:^|[ \t;])(?i:mode)[ \t]*:[ \t]*([^:;\s]+))", Options()};
  RE2 vim_modeline{R"((?:(?m:\s|^)vi(?:m[<=>]?\d+|m)?|[\t\x20]*ex)\s*[:]\s*(.*)(?m:$))", Options()};
  RE2 vim_language{R"((?i:filetype|ft|syntax)\s*=(\w+)(?:\s|:|$))", Options()};
  RE2 shell_exec{R"(exec (\w+)[\s"']+\$0[\s"']+\$@)", Options()};
  RE2 python_version{R"(python\d\.\d+)", Options()};
  RE2 env_option{R"(-[i0uCSv]*|--\S+)", Options()};
  RE2 env_assignment{R"(\S+=\S+)", Options()};
  RE2 xml_header{R"(<?xml version=)", Options()};

  static RE2::Options Options() {
    RE2::Options o;
    o.set_log_errors(false);
    return o;
  }

  StrategyPatterns() {
    for (const RE2* re : {&emacs_modeline, &emacs_mode, &vim_modeline, &vim_language, &shell_exec, &python_version,
                          &env_option, &env_assignment, &xml_header}) {
      if (!re->ok()) base::FatalPattern(re->pattern(), re->error());
    }
  }
};

const StrategyPatterns& Patterns() {
  static const StrategyPatterns* patterns = new StrategyPatterns();
  return *patterns;
}

// Text as the patterns read it: UTF-8 in which each byte that is not valid counts as U+FFFD.
class Searchable {
 public:
  explicit Searchable(std::string_view text) {
    if (regex::IsValidUtf8(text)) {
      view_ = text;
    } else {
      copy_ = base::utf8::ReplaceInvalid(text);
      view_ = copy_;
    }
  }
  re2::StringPiece piece() const { return re2::StringPiece(view_.data(), view_.size()); }
  std::string_view view() const { return view_; }

 private:
  std::string copy_;
  std::string_view view_;
};

bool Contains(const RE2& re, std::string_view text) {
  Searchable s(text);
  return RE2::PartialMatch(s.piece(), re);
}

// Group 1 of every successive non-overlapping match, left to right.
std::vector<std::string> AllGroupOnes(const RE2& re, std::string_view text) {
  Searchable s(text);
  re2::StringPiece whole = s.piece();
  std::vector<std::string> out;
  re2::StringPiece groups[2];
  std::size_t pos = 0;
  while (pos <= whole.size() && re.Match(whole, pos, whole.size(), RE2::UNANCHORED, groups, 2)) {
    out.emplace_back(groups[1].data() ? std::string(groups[1].data(), groups[1].size()) : std::string());
    const std::size_t end = static_cast<std::size_t>(groups[0].data() - whole.data()) + groups[0].size();
    pos = groups[0].empty() ? end + 1 : end;
  }
  return out;
}

// Content up to, not including, its n-th newline; all of it when it holds fewer.
std::string_view FirstLines(std::string_view content, int n) {
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t lf = content.find('\n', pos);
    if (lf == std::string_view::npos) return content;
    if (i == n - 1) return content.substr(0, lf);
    pos = lf + 1;
  }
  return content;
}

LanguageNames IntersectCandidates(std::span<const std::string_view> candidates, data::LanguageList row) {
  if (candidates.empty()) return LanguageNames(row.begin(), row.end());
  LanguageNames out;
  for (std::string_view c : candidates) {
    if (std::find(row.begin(), row.end(), c) == row.end()) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    out.push_back(c);
  }
  return out;
}

LanguageNames ByAlias(std::string_view alias) {
  std::optional<std::string_view> name = GetLanguageByAlias(alias);
  if (!name) return {};
  return {*name};
}

LanguageNames GetLanguagesByEmacsModeline(std::string_view search) {
  const StrategyPatterns& p = Patterns();
  std::optional<std::string> alias;
  for (const std::string& group : AllGroupOnes(p.emacs_modeline, search)) {
    std::string_view value = base::Trim(group, " \t");
    std::vector<std::string> mode = AllGroupOnes(p.emacs_mode, value);
    if (!mode.empty()) {
      alias = mode.front();
      break;
    }
    if (!value.empty() && value.find_first_of(":; \t\r\n") == std::string_view::npos) {
      alias = std::string(value);
      break;
    }
  }
  if (!alias) return {};
  return ByAlias(*alias);
}

LanguageNames GetLanguagesByVimModeline(std::string_view search) {
  const StrategyPatterns& p = Patterns();
  std::vector<std::string> modelines = AllGroupOnes(p.vim_modeline, search);
  if (modelines.empty()) return {};
  std::vector<std::string> languages = AllGroupOnes(p.vim_language, modelines.back());
  if (languages.empty()) return {};
  for (const std::string& l : languages) {
    if (l != languages.front()) return {};
  }
  return ByAlias(languages.front());
}

// Go's path.Base: "/" the only separator.
std::string_view SlashBase(std::string_view token) {
  while (!token.empty() && token.back() == '/') token.remove_suffix(1);
  if (token.empty()) return "/";
  std::size_t slash = token.rfind('/');
  return slash == std::string_view::npos ? token : token.substr(slash + 1);
}

std::string_view TrimUnicodeSpace(std::string_view s) {
  while (!s.empty()) {
    base::utf8::Decoded d = base::utf8::DecodeRune(s);
    if (!base::unicode::IsSpace(d.rune) || (d.rune == base::utf8::kRuneError && d.width == 1)) break;
    s.remove_prefix(static_cast<std::size_t>(d.width));
  }
  while (!s.empty()) {
    base::utf8::Decoded d = base::utf8::DecodeLastRune(s);
    if (!base::unicode::IsSpace(d.rune) || (d.rune == base::utf8::kRuneError && d.width == 1)) break;
    s.remove_suffix(static_cast<std::size_t>(d.width));
  }
  return s;
}

// Runs of characters that are not Unicode white space.
std::vector<std::string_view> UnicodeFields(std::string_view s) {
  std::vector<std::string_view> fields;
  std::size_t start = std::string_view::npos;
  std::size_t i = 0;
  while (i < s.size()) {
    base::utf8::Decoded d = base::utf8::DecodeRune(s.substr(i));
    const bool space = base::unicode::IsSpace(d.rune) && !(d.rune == base::utf8::kRuneError && d.width == 1);
    if (space && start != std::string_view::npos) {
      fields.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<std::size_t>(d.width);
  }
  if (start != std::string_view::npos) fields.push_back(s.substr(start));
  return fields;
}

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// Whether `s` begins with `prefix`, ignoring ASCII case and treating both separators alike; a longer `s` must
// go on with a separator.
bool PathHasPrefixFold(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (IsSlash(prefix[i])) {
      if (!IsSlash(s[i])) return false;
    } else if (base::ToUpperASCII(prefix[i]) != base::ToUpperASCII(s[i])) {
      return false;
    }
  }
  return s.size() == prefix.size() || IsSlash(s[prefix.size()]);
}

std::size_t UncLength(std::string_view path, std::size_t prefix) {
  int count = 0;
  for (std::size_t i = prefix; i < path.size(); ++i) {
    if (IsSlash(path[i]) && ++count == 2) return i;
  }
  return path.size();
}

// The length of the leading Windows volume name: "C:", "\\server\share", "\\.\UNC\server\share", "\\?\X", ...
std::size_t VolumeNameLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.empty() || !IsSlash(path[0])) return 0;
  if (PathHasPrefixFold(path, R"(\\.\UNC)")) return UncLength(path, 8);
  if (PathHasPrefixFold(path, R"(\\.)") || PathHasPrefixFold(path, R"(\\?)") || PathHasPrefixFold(path, R"(\??)")) {
    if (path.size() == 3) return 3;
    std::string_view rest = path.substr(4);
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (IsSlash(rest[i])) return 4 + i;
    }
    return path.size();
  }
  if (path.size() >= 2 && IsSlash(path[1])) return UncLength(path, 2);
  return 0;
}

}  // namespace

namespace internal {

std::string_view HeaderAndFooterInto(std::string_view content, std::string& joined) {
  // Fewer than ten line feeds: the whole content. Counting stops at the tenth, so a large file is not read to
  // its end for it.
  int newlines = 0;
  for (std::size_t at = content.find('\n'); at != std::string_view::npos && ++newlines < 10;
       at = content.find('\n', at + 1)) {
  }
  if (newlines < 10) return content;
  std::string_view header = FirstLines(content, 5);
  std::size_t pos = content.size();
  for (int i = 0; i < 5; ++i) pos = content.rfind('\n', pos - 1);
  joined.assign(header);
  joined.append(content.substr(pos + 1));
  return joined;
}

std::string HeaderAndFooter(std::string_view content) {
  std::string joined;
  return std::string(HeaderAndFooterInto(content, joined));
}

bool MayHoldVimModeline(std::string_view search) {
  // The language is read from an assignment, so some "=" must be there.
  if (search.find('=') == std::string_view::npos) return false;
  // A modeline begins with "vi", "vim", "vim" and a version, or "ex", then optional white space and a colon.
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // The candidates are found by a plain loop: find_first_of asks memchr about its set at every byte.
  for (std::size_t at = 0; at < search.size(); ++at) {
    if (search[at] != 'v' && search[at] != 'e') continue;
    std::size_t i = at + 2;
    if (search.compare(at, 2, "vi") == 0) {
      if (i < search.size() && search[i] == 'm') ++i;
      if (i < search.size() && (search[i] == '<' || search[i] == '=' || search[i] == '>')) ++i;
      while (i < search.size() && is_digit(search[i])) ++i;
    } else if (search.compare(at, 2, "ex") != 0) {
      continue;
    }
    while (i < search.size() && is_space(search[i])) ++i;
    if (i < search.size() && search[i] == ':') return true;
  }
  return false;
}

std::string LookForMultilineExec(std::string_view content) {
  const StrategyPatterns& p = Patterns();
  std::size_t pos = 0;
  for (int line = 0; line < 5 && pos < content.size(); ++line) {
    std::size_t lf = content.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? content.size() : lf;
    if (end - pos > kMaxExecLineBytes) break;
    std::string_view text = content.substr(pos, end - pos);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::vector<std::string> found = AllGroupOnes(p.shell_exec, text);
    if (!found.empty()) return found.front();
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return "sh";
}

std::string GetInterpreter(std::string_view content) {
  const StrategyPatterns& p = Patterns();
  std::string_view line = FirstLines(content, 1);
  if (line.size() < 2 || line.substr(0, 2) != "#!") return {};
  std::string_view rest = TrimUnicodeSpace(line.substr(2));
  std::vector<std::string_view> tokens = UnicodeFields(rest);
  if (tokens.empty()) return {};
  std::string interpreter(SlashBase(tokens[0]));
  if (interpreter == "env") {
    if (tokens.size() == 1) return {};
    while (tokens.size() > 2 && (Contains(p.env_option, tokens[1]) || Contains(p.env_assignment, tokens[1]))) {
      tokens.erase(tokens.begin() + 1);
    }
    interpreter = std::string(SlashBase(tokens[1]));
  }
  if (interpreter == "sh") interpreter = LookForMultilineExec(content);
  if (Contains(p.python_version, interpreter)) interpreter = interpreter.substr(0, interpreter.find('.'));
  if (interpreter == "osascript" && rest.find("-l") != std::string_view::npos) return {};
  return interpreter;
}

std::string_view WindowsBase(std::string_view name) {
  while (!name.empty() && IsSlash(name.back())) name.remove_suffix(1);
  name.remove_prefix(std::min(VolumeNameLength(name), name.size()));
  std::size_t i = name.size();
  while (i > 0 && !IsSlash(name[i - 1])) --i;
  name.remove_prefix(i);
  if (name.empty()) return "\\";
  return name;
}

}  // namespace internal

void Initialize() {
  data::Initialize();
  (void)Patterns();
  // The tokenizer's lexers are built on the first classification: most runs never reach the classifier, and
  // building them costs more than all the tables together.
}

LanguageNames GetLanguagesByModeline(std::string_view, std::string_view content, std::span<const std::string_view>) {
  if (FirstLines(content, 5).find("UseVimball") != std::string_view::npos) return {};
  // The joined text goes into this thread's buffer, which keeps its room from file to file.
  thread_local std::string joined;
  const std::string_view search = internal::HeaderAndFooterInto(content, joined);
  // Both modeline searches read the same text: it is checked once (with the content's mark when it is the content).
  std::optional<regex::CheckedText> checked;
  if (search.data() == joined.data()) checked.emplace(search);
  // Literal tests first: most files hold no "-*-" and nothing a Vim modeline begins with.
  if (search.find("-*-") != std::string_view::npos) {
    LanguageNames emacs = GetLanguagesByEmacsModeline(search);
    if (!emacs.empty()) return emacs;
  }
  if (!internal::MayHoldVimModeline(search)) return {};
  return GetLanguagesByVimModeline(search);
}

LanguageNames GetLanguagesByFilename(std::string_view filename, std::string_view,
                                     std::span<const std::string_view> candidates) {
  if (filename.empty()) return {};
  return IntersectCandidates(candidates, data::FilenameLanguages(internal::WindowsBase(filename)));
}

LanguageNames GetLanguagesByShebang(std::string_view, std::string_view content, std::span<const std::string_view>) {
  const std::string interpreter = internal::GetInterpreter(content);
  if (interpreter.empty()) return {};
  data::LanguageList row = data::InterpreterLanguages(interpreter);
  return LanguageNames(row.begin(), row.end());
}

namespace {

// Whether an already lower-cased name ends with a generic extension. Each of them holds its one "." at its start,
// so the name ends with one exactly when its text from the last "." is one.
bool HasGenericExtension(std::string_view lower) {
  static constexpr std::array<std::string_view, 23> kGeneric = {".1",   ".2",   ".3",       ".4",        ".5",   ".6",
                                                                ".7",   ".8",   ".9",       ".action",   ".alg", ".app",
                                                                ".cmp", ".msg", ".network", ".resource", ".sd",  ".sol",
                                                                ".srv", ".stl", ".tag",     ".target",   ".url"};
  const std::size_t dot = lower.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view last = lower.substr(dot);
  return std::find(kGeneric.begin(), kGeneric.end(), last) != kGeneric.end();
}

}  // namespace

bool IsGenericExtension(std::string_view name) { return HasGenericExtension(base::unicode::ToLower(name)); }

LanguageNames GetLanguagesByExtension(std::string_view filename, std::string_view,
                                      std::span<const std::string_view> candidates) {
  // No character lower-cases to a ".", so a name without one has no extension of either kind.
  if (filename.find('.') == std::string_view::npos) return {};
  const std::string lower = base::unicode::ToLower(filename);
  if (HasGenericExtension(lower)) return LanguageNames(candidates.begin(), candidates.end());
  for (std::size_t dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1)) {
    data::LanguageList row = data::ExtensionLanguages(std::string_view(lower).substr(dot));
    if (!row.empty()) return IntersectCandidates(candidates, row);
  }
  return {};
}

LanguageNames GetLanguagesByXML(std::string_view, std::string_view content,
                                std::span<const std::string_view> candidates) {
  if (!candidates.empty()) return LanguageNames(candidates.begin(), candidates.end());
  if (Contains(Patterns().xml_header, FirstLines(content, 2))) return {"XML"};
  return {};
}

namespace internal {

bool IsManpageName(std::string_view lower) {
  // An optional ".in" at the very end, then a section: ".0p", ".n", ".man", ".mdoc", or "." and a digit 1-9 that
  // begins the name's last run of [a-z_0-9], which goes on, if at all, with a letter or "_". Both readings of the
  // ending are tried, since the ".in" may also be part of none.
  auto section = [](std::string_view s) {
    for (std::string_view word : {".0p", ".n", ".man", ".mdoc"}) {
      if (s.ends_with(word)) return true;
    }
    auto in_run = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
    std::size_t start = s.size();
    while (start > 0 && in_run(s[start - 1])) --start;
    if (start == 0 || start == s.size() || s[start - 1] != '.' || s[start] < '1' || s[start] > '9') return false;
    return start + 1 == s.size() || (s[start + 1] >= 'a' && s[start + 1] <= 'z') || s[start + 1] == '_';
  };
  if (section(lower)) return true;
  return lower.ends_with(".in") && section(lower.substr(0, lower.size() - 3));
}

}  // namespace internal

LanguageNames GetLanguagesByManpage(std::string_view filename, std::string_view, std::span<const std::string_view>) {
  if (internal::IsManpageName(base::unicode::ToLower(filename))) return {"Roff Manpage", "Roff"};
  return {};
}

LanguageNames GetLanguagesByContent(std::string_view filename, std::string_view content,
                                    std::span<const std::string_view>) {
  if (filename.empty()) return {};
  const data::rule::Heuristics* rules = data::HeuristicsForExtension(base::unicode::ToLower(FinalExtension(filename)));
  if (rules == nullptr) return {};
  const data::rule::Heuristic* rule = data::rule::FirstMatch(*rules, content.substr(0, kHeuristicsMaxBytes));
  if (rule == nullptr) return {};
  LanguageNames out;
  for (std::string_view language : rule->Languages()) {
    std::string_view name = data::LanguageByAliasKey(ConvertToAliasKey(language));
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

LanguageNames GetLanguagesByClassifier(std::string_view, std::string_view content,
                                       std::span<const std::string_view> candidates) {
  if (candidates.empty()) return {};
  CandidateSet weights;
  for (std::string_view c : candidates) {
    auto it = std::find_if(weights.begin(), weights.end(), [c](const auto& w) { return w.first == c; });
    if (it == weights.end()) {
      weights.emplace_back(c, 1.0);
    } else {
      it->second += 1;
    }
  }
  return CentroidClassifier().Classify(content, weights);
}

std::span<const LabelledStrategy> DetectionStrategies() {
  static constexpr LabelledStrategy kStrategies[] = {
      {"Modeline", GetLanguagesByModeline},
      {"Filename", GetLanguagesByFilename},
      {"Shebang", GetLanguagesByShebang},
      {"Extension", GetLanguagesByExtension},
      {"XML", GetLanguagesByXML},
      {"Manpage", GetLanguagesByManpage},
      {"Heuristics", GetLanguagesByContent},
      {"Classifier", GetLanguagesByClassifier},
  };
  return kStrategies;
}

Detection RunDetectionStrategies(std::string_view filename, std::string_view content) {
  if (content.empty()) return {};
  // Each part of the content that the strategies search is checked as UTF-8 once, not by every search of it.
  const regex::CheckedText checked(content);
  LanguageNames candidates;
  for (const LabelledStrategy& s : DetectionStrategies()) {
    LanguageNames answer = s.strategy(filename, content, candidates);
    if (answer.size() == 1) return {answer.front(), s.label};
    if (answer.size() > 1) candidates = std::move(answer);
  }
  if (candidates.empty()) return {};
  return {candidates.front(), "Classifier"};
}

}  // namespace tovrik::vexalang
