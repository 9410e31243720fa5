// Terraform files: one infrastructure definition per file, with one evidence item per literal block header and,
// per module block, a reference to the module's source. Nothing is evaluated: the file is read with a handful of
// patterns and brace scanning, and a source that is not one literal string is reported as uninspected.
#include "deployables/terraform.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "base/credentials.h"
#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "deployables/readers.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

const base::LazyRegex kBlockHeader(
    R"re((?m)^\s*(resource|data|module|provider|terraform)\s+"([^"]+)"(?:\s+"([^"]+)")?\s*\{)re");
const base::LazyRegex kSourceLine(R"re(^\s*source\s*=)re");
const base::LazyRegex kLiteralSource(R"re(^\s*source\s*=\s*"([^"\r\n]+)"\s*(?://.*|#.*)?\s*$)re");
const base::LazyRegex kProviderAlias(R"re((?m)^\s*alias\s*=\s*"([A-Za-z0-9_-]+)"\s*(?:#.*)?$)re");

constexpr std::string_view kBlockBasis = "terraform-literal-block";

// The lexical states of the brace scan.
enum class Lex : uint8_t { kCode, kString, kEscape, kComment };

// One simulated scan of the content. Scans that stand in the same lexical state at the same byte see the same
// bytes the same way from there on, so they are merged: at most one scan per state is ever alive, which bounds
// the work by four steps per byte whatever the number of blocks. `pending` holds the blocks the scan still
// matches, by the scan's depth at which their closing brace comes.
struct BraceScan {
  Lex state = Lex::kCode;
  int64_t depth = 0;
  std::map<int64_t, std::vector<size_t>> pending;
  size_t count = 0;  // entries of pending
};

void Absorb(BraceScan& into, BraceScan& from) {
  // The two depths differ by a constant from now on: rebase the other scan's targets onto this one's.
  const int64_t shift = into.depth - from.depth;
  for (auto& [target, blocks] : from.pending) {
    std::vector<size_t>& dst = into.pending[target + shift];
    dst.insert(dst.end(), blocks.begin(), blocks.end());
  }
  into.count += from.count;
  from.pending.clear();
  from.count = 0;
}

void Step(BraceScan& s, std::string_view content, size_t i, std::vector<size_t>& ends) {
  const char c = content[i];
  switch (s.state) {
    case Lex::kEscape: s.state = Lex::kString; return;
    case Lex::kString:
      if (c == '\\') s.state = Lex::kEscape;
      if (c == '"') s.state = Lex::kCode;
      return;
    case Lex::kComment:
      if (c == '\n') s.state = Lex::kCode;
      return;
    case Lex::kCode: break;
  }
  if (c == '"') {
    s.state = Lex::kString;
  } else if (c == '#' || (c == '/' && i + 1 < content.size() && content[i + 1] == '/')) {
    s.state = Lex::kComment;
  } else if (c == '{') {
    ++s.depth;
  } else if (c == '}') {
    if (!s.pending.empty() && s.pending.rbegin()->first == s.depth) {
      auto last = std::prev(s.pending.end());
      for (size_t block : last->second) ends[block] = i;
      s.count -= last->second.size();
      s.pending.erase(last);
    }
    --s.depth;
  }
}

// The text of a body that source lines are looked for in, or of a provider's alias search, is bounded in total:
// legitimate blocks do not nest, so their bodies never add up to more than the file.
constexpr size_t kBodyBudgetFactor = 2;

}  // namespace

std::vector<size_t> TerraformBlockEnds(std::string_view content, const std::vector<size_t>& opens) {
  std::vector<size_t> ends(opens.size(), std::string_view::npos);
  std::vector<size_t> order(opens.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return opens[a] < opens[b]; });
  std::vector<std::unique_ptr<BraceScan>> scans;
  size_t next = 0;
  size_t i = order.empty() ? content.size() : opens[order[0]];
  while (i < content.size()) {
    if (scans.empty() && next < order.size() && opens[order[next]] > i) i = opens[order[next]];
    if (i >= content.size()) break;
    while (next < order.size() && opens[order[next]] == i) {
      BraceScan* code = nullptr;
      for (auto& s : scans) {
        if (s->state == Lex::kCode) code = s.get();
      }
      if (code == nullptr) {
        scans.push_back(std::make_unique<BraceScan>());
        code = scans.back().get();
      }
      // The block's own "{" raises the depth by one: its "}" comes back at that depth.
      code->pending[code->depth + 1].push_back(order[next]);
      ++code->count;
      ++next;
    }
    for (auto& s : scans) Step(*s, content, i, ends);
    // Merge the scans that now share a state (the larger keeps its frame) and drop the ones left with nothing.
    for (size_t a = 0; a < scans.size(); ++a) {
      for (size_t b = a + 1; b < scans.size(); ++b) {
        if (scans[a]->state != scans[b]->state || scans[b]->count == 0) continue;
        if (scans[a]->count < scans[b]->count) std::swap(scans[a], scans[b]);
        Absorb(*scans[a], *scans[b]);
      }
    }
    std::erase_if(scans, [](const std::unique_ptr<BraceScan>& s) { return s->count == 0; });
    if (scans.empty() && next == order.size()) break;
    ++i;
  }
  return ends;
}

size_t TerraformBlockEnd(std::string_view content, size_t open) { return TerraformBlockEnds(content, {open})[0]; }

ModuleSource TerraformModuleSource(std::string_view body) {
  ModuleSource out;
  int64_t depth = 0;
  bool in_string = false, escaped = false;
  int64_t counted = 0;
  std::vector<base::Span> groups;
  size_t index = 0;
  for (size_t start = 0; start <= body.size(); ++index) {
    size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(start, end - start);
    if (depth == 0 && kSourceLine->Match(line)) {
      // A second source line makes the block uninspected whatever follows.
      if (++counted > 1) return {};
      if (kLiteralSource->FindSubmatch(line, &groups)) {
        out.text = std::string(groups[1].In(line));
        out.line = static_cast<int64_t>(index);
      } else {
        out.text.clear();
      }
    }
    for (size_t k = 0; k < line.size(); ++k) {
      const char c = line[k];
      if (in_string) {
        if (escaped) {
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          in_string = false;
        }
        continue;
      }
      if (c == '#' || (c == '/' && k + 1 < line.size() && line[k + 1] == '/')) break;
      if (c == '"') in_string = true;
      if (c == '{') ++depth;
      if (c == '}') --depth;
    }
    start = end + 1;
  }
  out.inspected = counted == 1 && !out.text.empty();
  if (!out.inspected) return {};
  return out;
}

ReadResult ReadTerraform(std::string_view path, std::string_view content) {
  ReadResult result;
  if (base::ContainsByte(content, '\0')) {
    result.error = base::NewError("Terraform file contains binary data");
    return result;
  }
  struct Block {
    std::string keyword;
    Evidence evidence;
    size_t open = std::string_view::npos;  // the header's first "{"
  };
  std::vector<Block> blocks;
  int64_t line = 1;
  size_t counted_to = 0;
  for (const std::vector<base::Span>& m : kBlockHeader->FindAllSubmatch(content)) {
    const size_t begin = static_cast<size_t>(m[0].begin);
    line += std::count(content.begin() + static_cast<std::ptrdiff_t>(counted_to),
                       content.begin() + static_cast<std::ptrdiff_t>(begin), '\n');
    counted_to = begin;
    std::string keyword(m[1].In(content));
    if (keyword == "data") continue;
    std::string value(m[2].In(content));
    if (m[3].matched()) value += "." + std::string(m[3].In(content));
    Block b{keyword, {keyword, "", line, std::string(kBlockBasis)}, std::string_view::npos};
    b.evidence.Value = value;
    if (keyword == "provider" || keyword == "module") b.open = content.find('{', begin);
    blocks.push_back(std::move(b));
  }
  if (blocks.empty()) return result;

  std::vector<size_t> opens;
  for (const Block& b : blocks) {
    if (b.open != std::string_view::npos) opens.push_back(b.open);
  }
  const std::vector<size_t> ends = TerraformBlockEnds(content, opens);
  const bool unreadable_sources = base::Contains(content, "/*") || base::Contains(content, "<<");
  size_t budget = kBodyBudgetFactor * content.size();
  // The text strictly between a block's braces, when it is found and within the budget.
  auto body_of = [&](size_t open, size_t end) -> std::optional<std::string_view> {
    if (end == std::string_view::npos || end - open - 1 > budget) return std::nullopt;
    budget -= end - open - 1;
    return content.substr(open + 1, end - open - 1);
  };

  Definition d;
  d.Kind = kinds::kInfrastructure;
  d.Provider = providers::kTerraform;
  d.Name = Bounded(DockerfileDisplayName(path));
  d.Coverage = kCoverageQualified;
  size_t next_open = 0;
  std::vector<base::Span> groups;
  for (Block& b : blocks) {
    size_t end = std::string_view::npos;
    if (b.open != std::string_view::npos) end = ends[next_open++];
    if (b.keyword == "provider" && end != std::string_view::npos) {
      std::optional<std::string_view> body = body_of(b.open, end);
      if (body && kProviderAlias->FindSubmatch(*body, &groups)) {
        b.evidence.Value += ".alias=" + std::string(groups[1].In(*body));
      }
    }
    b.evidence.Value = Bounded(b.evidence.Value);
    d.Evidence.push_back(b.evidence);
    if (b.keyword != "module") continue;
    ModuleSource source;
    if (!unreadable_sources) {
      if (std::optional<std::string_view> body = body_of(b.open, end)) source = TerraformModuleSource(*body);
    }
    if (!source.inspected) {
      d.References.push_back(NewReference("module_source", "uninspected", "unresolved", b.evidence));
      continue;
    }
    const std::string& s = source.text;
    std::string qualification = "external";
    if (base::Contains(s, "${") || base::Contains(s, "%{") || base::ContainsByte(s, '\\')) {
      qualification = "unresolved";
    } else if (s == "." || base::HasPrefix(s, "./") || base::HasPrefix(s, "../")) {
      qualification = "local";
    }
    // A version-control or archive address may carry a user and token (git::https://user:token@host/...).
    std::string kept = Bounded(base::WithoutCredentials(s));
    d.References.push_back(NewReference("module_source", kept, qualification,
                                        {"source", kept, b.evidence.Line + source.line, "terraform-module-source"}));
  }
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
