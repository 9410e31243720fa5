// Gemfile and *.gemspec into one declaration document each.
#include "declarations/ruby_reader.h"

#include <string>
#include <vector>

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "declarations/lines_common.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

using base::LazyRegex;

const LazyRegex kBlockEnd(R"re(^end\b)re");
// White space must follow group, so "group(:test) do" is left to kDoBlock. The lazy capture stops
// before a closing do and a comment: "group :docs, optional: true do" gives ":docs, optional:
// true".
const LazyRegex kGroupBlock(R"re(^group\s+(.+?)(?:\s+do)?\s*(?:#.*)?$)re");
// A name must touch the colon or quote in front of it. In ":docs, optional: true" only docs is
// found, because the colon after optional is followed by a space.
const LazyRegex kGroupName(R"re([:'""]([A-Za-z0-9_]+))re");
const LazyRegex kOptionalGroup(R"re(\boptional\s*:\s*true\b)re");
const LazyRegex kConditionalBlock(R"re(^(?:if|unless|case)\b)re");
// These lines open blocks that a later end closes. They are tracked only so that this end does not
// close a surrounding group instead.
const LazyRegex kKeywordBlock(R"re(^(?:begin|def|while|until|for|module|class)\b)re");
const LazyRegex kDoBlock(R"re(\bdo\s*(?:#.*)?$)re");
const LazyRegex kSameLineEnd(R"re([;\s]end\s*$)re");
const LazyRegex kGemLine(R"re(^gem\s+['"]([A-Za-z0-9][A-Za-z0-9_.-]*)['"])re");
const LazyRegex kInlineGem(R"re(\bgem\s+['"]([A-Za-z0-9][A-Za-z0-9_.-]*)['"])re");
const LazyRegex kTrailingCondition(R"re(^gem\s.*\s(?:if|unless)\s)re");
// (?m) makes ^ match at each line start, because the whole file is searched at once and not line
// by line. The value must be a quoted literal, so "s.name = NAME" gives no match.
const LazyRegex kGemspecName(
    R"re((?m)^\s*[A-Za-z_][A-Za-z0-9_.]*\s*\.\s*name\s*=\s*['"]([A-Za-z0-9][A-Za-z0-9_.-]*)['"])re");
const LazyRegex kGemspecVersion(
    R"re((?m)^\s*[A-Za-z_][A-Za-z0-9_.]*\s*\.\s*version\s*=\s*['"]([A-Za-z0-9][A-Za-z0-9._-]*)['"])re");

struct GemfileBlock {
  enum Kind { kGroup, kOptionalGroup, kConditional, kNeutral };
  Kind kind = kNeutral;
  std::string condition;
};

// The block a line opens, if any.
std::optional<GemfileBlock> blockOpened(std::string_view line) {
  std::vector<base::Span> groups;
  if (kGroupBlock->FindSubmatch(line, &groups)) {
    std::string_view args = groups[1].In(line);
    // A one-line block such as "group :test do gem 'minitest' end" is captured whole. Cutting at "
    // do" keeps minitest from being taken for a second group name.
    if (const size_t doAt = args.find(" do"); doAt != std::string_view::npos) args = args.substr(0, doAt);
    std::vector<std::string_view> names;
    for (const std::vector<base::Span>& m : kGroupName->FindAllSubmatch(args)) {
      if (m[1].size() > 0) names.push_back(m[1].In(args));
    }
    GemfileBlock b;
    b.kind = kOptionalGroup->Match(args) ? GemfileBlock::kOptionalGroup : GemfileBlock::kGroup;
    // A group without a literal name, such as "group *extra_groups do", still gets a condition, so
    // its gems do not look ungrouped.
    b.condition = "gemfile-group:" + (names.empty() ? std::string("unknown") : base::Join(names, ","));
    return b;
  }
  if (kConditionalBlock->Match(line)) return GemfileBlock{GemfileBlock::kConditional, "if_block"};
  // Groups are tested before this because a group line ending in do matches kDoBlock too and would
  // lose its names.
  if (kKeywordBlock->Match(line) || kDoBlock->Match(line)) return GemfileBlock{};
  return std::nullopt;
}

// When it comes from a block, condition is a view into that block's string, so the state must be
// used before the block is popped or destroyed. The defaults describe a gem that no block affects.
struct GemState {
  std::string_view state = "declared";
  std::string_view condition;
};

// The innermost block that is not neutral decides; `extra` is a one-line block of the line itself.
GemState stateFromBlocks(const std::vector<GemfileBlock>& open, const GemfileBlock* extra) {
  auto decide = [](const GemfileBlock& b) -> std::optional<GemState> {
    switch (b.kind) {
      case GemfileBlock::kGroup: return GemState{"declared", b.condition};
      case GemfileBlock::kOptionalGroup:
      case GemfileBlock::kConditional: return GemState{"conditional", b.condition};
      case GemfileBlock::kNeutral: break;
    }
    return std::nullopt;
  };
  if (extra != nullptr) {
    if (std::optional<GemState> s = decide(*extra)) return *s;
  }
  // Walks from the last opened block outwards. An if inside "group :test" gives if_block, while a
  // platforms block there is passed over and the group decides.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (std::optional<GemState> s = decide(*it)) return *s;
  }
  return {};
}

// Reads one trimmed line; false when the budget refused its requirement.
bool gemfileLine(Document& doc, std::vector<GemfileBlock>& open, std::string_view line) {
  line = base::unicode::TrimSpace(line);
  // Only a # after a space starts a comment here, so interpolation such as "lib#{x}" stays in the
  // line.
  if (const size_t hash = line.find(" #"); hash != std::string_view::npos && hash > 0) {
    line = base::unicode::TrimSpace(line.substr(0, hash));
  }
  if (line.empty() || line[0] == '#') return true;
  if (kBlockEnd->Match(line)) {
    if (!open.empty()) open.pop_back();
    return true;
  }
  std::optional<GemfileBlock> opened = blockOpened(line);
  // A block that also ends on this line is not pushed, since no later end would pop it and it
  // would go on covering the gems that follow.
  const bool oneLine = opened && kSameLineEnd->Match(line);
  if (opened && !oneLine) open.push_back(*opened);

  std::vector<base::Span> groups;
  std::string_view name;
  if (kGemLine->FindSubmatch(line, &groups)) {
    name = groups[1].In(line);
  } else if (oneLine && kInlineGem->FindSubmatch(line, &groups)) {
    // In a one-line block the gem call stands inside the line, where kGemLine cannot see it. Only
    // the first gem on the line is taken.
    name = groups[1].In(line);
  } else {
    return true;
  }
  // opened lives until this function returns, so a condition viewed from it is still valid when
  // the requirement is added below.
  GemState s = stateFromBlocks(open, oneLine ? &*opened : nullptr);
  // Checked after the blocks so that a trailing if or unless replaces whatever they decided.
  if (kTrailingCondition->Match(line)) s = GemState{"conditional", "if_modifier"};
  return addDeclaredRequirement(doc, kinds::kRubyGemDependency, name, s.state, s.condition);
}

Document readGemfile(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "ruby-bundler", content, "invalid-ruby-gemfile",
                                     "Gemfile exceeds the byte limit or is not valid UTF-8.", "gemfile-static-v1");
  if (!doc.Parsed) return doc;
  std::vector<GemfileBlock> open;
  StaticLineReader lines(content);
  std::string_view line;
  // Reading ends at the first result other than kLine, when a requirement is refused, or when the
  // document is limited. What was read before that stays in the document.
  while (!doc.limited && lines.Next(line) == StaticLineReader::kLine) {
    if (!gemfileLine(doc, open, line)) break;
  }
  return doc;
}

// kGemspecName restricts the characters but not the length, so the size check here is what refuses
// an overlong name.
bool gemNameOK(std::string_view name) {
  if (name.empty() || name.size() > kStaticFieldBytes) return false;
  for (char c : name) {
    if (!(base::IsAlnumASCII(c) || c == '-' || c == '.' || c == '_')) return false;
  }
  return true;
}

Document readGemspec(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "ruby-gem", content, "invalid-ruby-gemspec",
                                     "Gemspec exceeds the byte limit or is not valid UTF-8.", "gemspec-static-v1");
  if (!doc.Parsed) return doc;
  takeStaticName(doc, content,
                 {&kGemspecName, false, gemNameOK, "ruby-gem-name", "missing-ruby-gem-name",
                  "A static .name= assignment was not found; gemspec was not executed."});
  takeStaticVersion(doc, content, *kGemspecVersion, false);
  return doc;
}

}  // namespace

std::optional<Document> ParseRuby(std::string_view path, std::string_view content) {
  const std::string_view base = baseName(path);
  if (base == "Gemfile") return readGemfile(path, content);
  if (base::HasSuffix(base, ".gemspec")) return readGemspec(path, content);
  return std::nullopt;
}

}  // namespace tovrik::declarations
