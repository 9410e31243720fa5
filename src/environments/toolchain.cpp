// Toolchain version files: which toolchain a directory names for pyenv (`.python-version`), nodenv and nvm
// (`.node-version`, `.nvmrc`) and rustup (`rust-toolchain`, `rust-toolchain.toml`). Each recognised file is read
// once under a per-file and a total budget and parsed into literal selector values; its raw content never
// reaches the report. Declarations nested under one of the same tool, and same-directory declarations that
// disagree, are stated; which one a manager would apply is never decided.
#include <algorithm>
#include <exception>
#include <map>

#include <toml++/toml.h>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "environments/internal.h"
#include "profile/section.h"

namespace tovrik::environments::internal {
namespace {

constexpr int kTomlBound = 64;
constexpr size_t kMaxValues = 16;
constexpr size_t kSelectorBytes = 128;

ParseResult fail(std::string state, std::string code) {
  ParseResult r;
  r.state = std::move(state);
  r.code = std::move(code);
  return r;
}
ParseResult unsupportedValue() { return fail("unsupported", "unsupported-toolchain-value"); }
ParseResult invalidToml() { return fail("unresolved", "invalid-toolchain-toml"); }
ParseResult declared(std::vector<std::string> values, std::string code = std::string()) {
  ParseResult r;
  r.values = std::move(values);
  r.state = "declared";
  r.code = std::move(code);
  return r;
}

bool asciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool upperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The lines of `content` split at line feeds, one trailing carriage return removed, trimmed.
std::vector<std::string_view> lines(std::string_view content) {
  std::vector<std::string_view> out;
  for (std::string_view line : base::Split(content, "\n")) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(base::unicode::TrimSpace(line));
  }
  return out;
}

bool stringArrayOfListValues(const toml::node& n) {
  const toml::array* a = n.as_array();
  if (a == nullptr) return false;
  for (const toml::node& e : *a) {
    const toml::value<std::string>* s = e.as_string();
    if (s == nullptr || !SafeRustupListValue(s->get())) return false;
  }
  return true;
}

}  // namespace

std::optional<ToolchainKind> ToolchainFileKind(std::string_view name) {
  if (name == ".python-version") return ToolchainKind{"python", "python-version"};
  if (name == ".node-version") return ToolchainKind{"node", "node-version"};
  if (name == ".nvmrc") return ToolchainKind{"node", "nvmrc"};
  if (name == "rust-toolchain") return ToolchainKind{"rust", "rust-toolchain"};
  if (name == "rust-toolchain.toml") return ToolchainKind{"rust", "rust-toolchain-toml"};
  return std::nullopt;
}

bool CredentialLookingSelector(std::string_view s) {
  // Cloud access-key identifiers: a four-letter prefix and sixteen capital letters or digits.
  if (s.size() == 20 && (base::HasPrefix(s, "AKIA") || base::HasPrefix(s, "ASIA")) &&
      std::all_of(s.begin() + 4, s.end(), upperOrDigit)) {
    return true;
  }
  // Token prefixes of code-hosting, AI, chat and cloud API services, each followed by at least 20 more bytes.
  static constexpr std::string_view kPrefixes[] = {
      "ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_", "sk-", "xoxb-", "xoxp-", "xoxa-", "xoxr-", "xoxs-", "AIza",
  };
  for (std::string_view p : kPrefixes) {
    if (base::HasPrefix(s, p) && s.size() >= p.size() + 20) return true;
  }
  return false;
}

bool SafeToolchainSelector(std::string_view s) {
  if (s.empty() || s.size() > kSelectorBytes || s.front() == '-') return false;
  if (CredentialLookingSelector(s) || base::Contains(s, "..")) return false;
  for (char c : s) {
    switch (c) {
      case '$':
      case '%':
      case '{':
      case '}':
      case '\\':
      case '"':
      case '\'':
      case '`':
      case ',':
      case ';':
      case '\t':
      case '\r':
      case '\n': return false;
      default: break;
    }
  }
  for (std::string_view segment : base::Split(s, "/")) {
    if (segment.empty() || segment == ".") return false;
  }
  for (char c : s) {
    if (!asciiAlnum(c) && c != '.' && c != '_' && c != '+' && c != '-' && c != '/' && c != '*') return false;
  }
  return asciiAlnum(s.front());
}

bool SafeRustupListValue(std::string_view s) {
  if (s.empty() || s.size() > kSelectorBytes) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return asciiAlnum(c) || c == '.' || c == '_' || c == '+' || c == '-'; });
}

ParseResult ParsePythonVersionFile(std::string_view content) {
  std::vector<std::string> values;
  for (std::string_view line : lines(content)) {
    if (line.empty() || line.front() == '#') continue;
    if (values.size() == kMaxValues || !SafeToolchainSelector(line)) return unsupportedValue();
    values.emplace_back(line);
  }
  if (values.empty()) return fail("unresolved", "invalid-toolchain-text");
  return declared(std::move(values));
}

ParseResult ParseSingleLineVersion(std::string_view content) {
  const std::string_view v = base::unicode::TrimSpace(content);
  if (v.empty() || base::ContainsByte(v, '\r') || base::ContainsByte(v, '\n') || !SafeToolchainSelector(v)) {
    return unsupportedValue();
  }
  return declared({std::string(v)});
}

ParseResult ParseNVMRC(std::string_view content) {
  std::vector<std::string_view> candidates;
  for (std::string_view line : lines(content)) {
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = base::unicode::TrimSpace(line.substr(0, hash));
    }
    if (line.empty()) continue;
    if (const size_t eq = line.find('='); eq != std::string_view::npos) {
      if (base::unicode::TrimSpace(line.substr(0, eq)).empty() ||
          base::unicode::TrimSpace(line.substr(eq + 1)).empty()) {
        return unsupportedValue();
      }
      continue;
    }
    candidates.push_back(line);
  }
  if (candidates.size() != 1 || !SafeToolchainSelector(candidates.front())) return unsupportedValue();
  return declared({std::string(candidates.front())});
}

ParseResult ParseRustToolchainTOML(std::string_view content) {
  if (!TomlNestingWithinBound(content, kTomlBound) || !TomlDottedNestingWithinBound(content, kTomlBound)) {
    return invalidToml();
  }
  toml::table doc;
  try {
    doc = toml::parse(content);
  } catch (const std::exception&) {
    return invalidToml();
  }
  if (doc.empty()) return invalidToml();
  if (doc.size() != 1 || !doc.contains("toolchain")) return fail("unsupported", "unsupported-toolchain-toml");
  const toml::table* t = doc.get("toolchain")->as_table();
  if (t == nullptr || t->empty()) return invalidToml();
  for (const auto& [key, value] : *t) {
    const std::string_view k = key.str();
    if (k != "channel" && k != "path" && k != "components" && k != "targets" && k != "profile") {
      return fail("unsupported", "unsupported-toolchain-toml");
    }
  }
  bool extra_failure = false;
  for (std::string_view list : {"components", "targets"}) {
    if (const toml::node* n = t->get(list); n != nullptr && !stringArrayOfListValues(*n)) extra_failure = true;
  }
  if (const toml::node* n = t->get("profile")) {
    const toml::value<std::string>* p = n->as_string();
    if (p == nullptr || (p->get() != "minimal" && p->get() != "default" && p->get() != "complete")) {
      extra_failure = true;
    }
  }
  const toml::node* channel = t->get("channel");
  const toml::node* path = t->get("path");
  if ((channel == nullptr) == (path == nullptr)) return invalidToml();
  if (path != nullptr) {
    if (!path->is_string()) return invalidToml();
    return fail("unresolved", "unresolved-toolchain-path");
  }
  const toml::value<std::string>* c = channel->as_string();
  if (c == nullptr || !SafeToolchainSelector(c->get())) return fail("unresolved", "invalid-toolchain-channel");
  return declared({c->get()}, extra_failure ? "unsupported-toolchain-toml" : "");
}

ParseResult ParseToolchainValues(std::string_view path, std::string_view content) {
  if (content.empty() || !base::utf8::Valid(content) || base::ContainsByte(content, '\0')) {
    return fail("unresolved", "invalid-toolchain-text");
  }
  const std::string_view name = base::path::Base(path);
  if (name == ".nvmrc") return ParseNVMRC(content);
  if (name == ".node-version") return ParseSingleLineVersion(content);
  if (name == ".python-version") return ParsePythonVersionFile(content);
  if (name == "rust-toolchain.toml") return ParseRustToolchainTOML(content);
  if (name == "rust-toolchain") {
    const std::string_view trimmed = base::unicode::TrimSpace(content);
    if (base::HasPrefix(trimmed, "[") || base::ContainsByte(content, '=')) return ParseRustToolchainTOML(content);
    return ParseSingleLineVersion(content);
  }
  return fail("unsupported", "unsupported-toolchain-file");
}

base::Error ObserveToolchainDeclarations(const base::Context& ctx, const Inventory& inventory, Report& report,
                                         const EnvironmentInput& input, const Limits& limits,
                                         std::vector<int64_t>& reads) {
  std::vector<const File*> candidates;
  for (const auto& [path, file] : inventory) {
    if (ToolchainFileKind(base::path::Base(path))) candidates.push_back(&file);
  }
  Coverage& cov = report.coverage;
  cov.toolchain_candidates = static_cast<int64_t>(candidates.size());
  if (cov.toolchain_candidates > limits.toolchain_files) {
    report.status = profile::Spell(profile::Status::kPartial);
    cov.omitted_toolchain_files += cov.toolchain_candidates - limits.toolchain_files;
    report.boundaries.push_back({"", "", "", "toolchain-file-limit",
                                 "Additional recognized toolchain files were omitted in lexical path order."});
    candidates.resize(static_cast<size_t>(limits.toolchain_files));
  }
  auto omit = [&](const std::string& path, std::string_view reason, std::string_view detail) {
    report.status = profile::Spell(profile::Status::kPartial);
    ++cov.omitted_toolchain_files;
    report.boundaries.push_back({path, "", "", std::string(reason), std::string(detail)});
  };
  for (const File* file : candidates) {
    if (ctx.Done()) return ctx.Err();
    const std::string& path = file->Path;
    const ToolchainKind kind = *ToolchainFileKind(base::path::Base(path));
    ToolchainDeclaration d;
    d.source_path = path;
    d.tool = std::string(kind.tool);
    d.kind = std::string(kind.kind);
    d.scope_directory = DirectoryOf(path);
    d.state = "unresolved";
    int64_t read = -1;
    const int64_t remaining = limits.toolchain_input_bytes - cov.toolchain_bytes;
    if (file->NonRegular) {
      omit(path, "toolchain-file-not-regular", "The selected toolchain path is not a regular file and was not read.");
    } else if (file->Size < 0 || file->Size > limits.toolchain_file_bytes || file->Size > remaining || !input.Read) {
      omit(path, "toolchain-file-unread",
           "The selected toolchain file exceeded a read bound or lacked a bounded selected-source reader.");
    } else {
      auto got = input.Read(ctx, path, limits.toolchain_file_bytes + 1);
      if (!got.ok()) {
        const base::Error& err = got.error();
        if (ctx.Done()) return ctx.Err();
        if (base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded)) return err;
        if (input.ErrorPolicy != profile::ErrorPolicy::kContinue) {
          return base::WrapWithText(err, "could not read selected toolchain file " + path);
        }
        report.status = profile::Spell(profile::Status::kPartial);
        ++cov.omitted_toolchain_files;
        ++cov.omitted_files;
        report.diagnostics.push_back({path, "file-read-error", "Selected toolchain file could not be read."});
      } else {
        if (ctx.Done()) return ctx.Err();
        const int64_t length = static_cast<int64_t>(got->data.size());
        if (length != got->size || got->size != file->Size || length > limits.toolchain_file_bytes ||
            length > remaining) {
          report.status = profile::Spell(profile::Status::kPartial);
          ++cov.omitted_toolchain_files;
          report.diagnostics.push_back({path, "incomplete-toolchain-file",
                                        "Selected toolchain file changed, was incomplete, or exceeded a read limit."});
        } else {
          ++cov.toolchain_read;
          cov.toolchain_bytes += length;
          read = length;
          ParseResult parsed = ParseToolchainValues(path, got->data);
          d.values = std::move(parsed.values);
          d.state = parsed.state;
          if (parsed.state != "declared" || !parsed.code.empty()) {
            report.status = profile::Spell(profile::Status::kPartial);
            report.diagnostics.push_back({path, parsed.code,
                                          "Toolchain declaration is malformed or outside the supported literal "
                                          "subset; raw file contents were not retained."});
          }
        }
      }
    }
    if (static_cast<int64_t>(report.toolchain_declarations.size()) < limits.toolchain_files) {
      report.toolchain_declarations.push_back(std::move(d));
      reads.push_back(read);
    } else {
      report.status = profile::Spell(profile::Status::kPartial);
    }
    cov.toolchain_declarations = static_cast<int64_t>(report.toolchain_declarations.size());
  }
  DetectToolchainConflicts(report);
  return base::Error();
}

void DetectToolchainConflicts(Report& report) {
  using Key = std::pair<std::string, std::string>;  // tool, scope directory
  std::map<Key, std::vector<const ToolchainDeclaration*>> groups;
  for (const ToolchainDeclaration& d : report.toolchain_declarations) groups[{d.tool, d.scope_directory}].push_back(&d);
  for (const ToolchainDeclaration& d : report.toolchain_declarations) {
    std::string dir = d.scope_directory;
    while (dir != ".") {
      dir = DirectoryOf(dir);
      if (groups.count({d.tool, dir}) != 0) {
        report.boundaries.push_back({d.source_path, "", "", "nested-toolchain-declaration",
                                     "Nested declarations were retained separately; manager-specific lookup and the "
                                     "applicable winner were not determined."});
        break;
      }
    }
  }
  for (const auto& [key, list] : groups) {
    for (size_t i = 0; i < list.size(); ++i) {
      for (size_t j = i + 1; j < list.size(); ++j) {
        const ToolchainDeclaration& a = *list[i];
        const ToolchainDeclaration& b = *list[j];
        if (a.state != "declared" || b.state != "declared" || a.values.empty() || b.values.empty() ||
            a.values == b.values) {
          continue;
        }
        std::string id = "toolchain:" + key.first + "@" + key.second;
        if (id.size() > kTextBytes) {
          // The conflict's identifier would pass the text bound: the disagreement is stated at the later file.
          report.status = profile::Spell(profile::Status::kPartial);
          report.boundaries.push_back({b.source_path, "", "", "toolchain-conflict-unrecorded",
                                       "Same-directory declarations for this tool disagree; the directory is too "
                                       "long to identify the conflict."});
          continue;
        }
        Conflict c;
        c.context_id = std::move(id);
        c.dimension = "toolchain-declaration";
        c.values = {base::Join(a.values, " "), base::Join(b.values, " ")};
        c.evidence = {a.source_path, b.source_path};
        c.explanation =
            "Same-directory declarations for this tool disagree; manager-specific precedence was not inferred.";
        report.conflicts.push_back(std::move(c));
      }
    }
  }
}

}  // namespace tovrik::environments::internal
