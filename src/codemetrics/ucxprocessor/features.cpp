#include "codemetrics/ucxprocessor/features.h"

#include <cassert>
#include <map>
#include <mutex>

namespace tovrik::codemetrics::ucxprocessor {

Trie::Trie() : nodes_(1) {}

std::uint32_t Trie::Walk(std::string_view token) {
  assert(!token.empty());
  std::uint32_t node = 0;
  for (char ch : token) {
    const auto b = static_cast<std::uint8_t>(ch);
    std::uint32_t child = nodes_[node].next[b];
    if (child == 0) {
      child = static_cast<std::uint32_t>(nodes_.size());
      nodes_.emplace_back();  // may move the array: index again below
      nodes_[node].next[b] = child;
    }
    node = child;
  }
  return node;
}

void Trie::Insert(std::string_view token, TokenType type) { nodes_[Walk(token)].type = type; }

void Trie::InsertClose(std::string_view token, TokenType type, std::string_view close) {
  Node& node = nodes_[Walk(token)];
  node.type = type;
  node.close = close;
}

namespace internal {
namespace {

bool IsWordByte(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}
bool IsAsciiLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
std::uint8_t asciiLower(std::uint8_t b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b; }
std::uint8_t asciiUpper(std::uint8_t b) { return (b >= 'a' && b <= 'z') ? b - ('a' - 'A') : b; }

}  // namespace

std::vector<std::string> caseSpellings(std::span<const std::string_view> tokens, bool case_insensitive) {
  std::vector<std::string> out;
  for (std::string_view token : tokens) {
    std::size_t letters = 0;
    for (char ch : token) letters += IsAsciiLetter(static_cast<std::uint8_t>(ch)) ? 1 : 0;
    if (!case_insensitive || letters == 0 || letters > 8) {
      out.emplace_back(token);
      continue;
    }
    std::vector<std::string> spellings{std::string()};
    for (char ch : token) {
      const auto b = static_cast<std::uint8_t>(ch);
      const std::uint8_t lower = asciiLower(b);
      const std::uint8_t upper = asciiUpper(b);
      std::vector<std::string> next;
      next.reserve(spellings.size() * 2);
      for (const std::string& prefix : spellings) {
        next.push_back(prefix + static_cast<char>(lower));
        if (upper != lower) next.push_back(prefix + static_cast<char>(upper));
      }
      spellings = std::move(next);
    }
    for (std::string& s : spellings) out.push_back(std::move(s));
  }
  return out;
}

namespace {

// The bytes at which, after a word byte, the trie need not be asked. Asked there, the trie can only match a
// complexity token, which is not counted after a word byte; code handling would then step over the token's other
// bytes. Skipping asks nothing and moves on one byte, so the two agree when every other byte of such a token is
// one that code handling passes over too: no token begins with it, or it follows a word byte and is itself in the
// set. Bytes are dropped until every token that begins with a byte of the set passes that test.
std::array<bool, 256> SkipsAfterWords(const Language& record, const std::array<bool, 256>& token_first) {
  std::array<bool, 256> skip{};
  for (std::string_view token : record.ComplexityChecks) skip[static_cast<std::uint8_t>(token[0])] = true;
  auto drop_first = [&](std::string_view token) { skip[static_cast<std::uint8_t>(token[0])] = false; };
  skip['\n'] = false;  // code handling ends at a line feed
  for (std::string_view token : record.ComplexityChecksPostfix) drop_first(token);
  for (std::string_view token : record.LineComment) drop_first(token);
  for (const BlockPair& pair : record.MultiLine) drop_first(pair.Opener);
  for (const Quote& quote : record.Quotes) drop_first(quote.Start);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view token : record.ComplexityChecks) {
      const auto first = static_cast<std::uint8_t>(token[0]);
      if (!skip[first]) continue;
      for (std::size_t j = 1; j < token.size(); ++j) {
        const auto b = static_cast<std::uint8_t>(token[j]);
        if (!token_first[b]) continue;
        if (IsWordByte(static_cast<std::uint8_t>(token[j - 1])) && skip[b]) continue;
        skip[first] = false;
        changed = true;
        break;
      }
    }
  }
  return skip;
}

}  // namespace

std::shared_ptr<const LanguageFeature> compileLanguageFeature(const Language& record, Shortcuts shortcuts) {
  auto feature = std::make_shared<LanguageFeature>();
  // Later insertions of the same token overwrite earlier ones: a line comment beats a complexity token, a
  // block opener a line comment, a string opener everything.
  for (std::string_view token : record.ComplexityChecks) feature->Tokens.Insert(token, TokenComplexity);
  for (std::string_view token : record.ComplexityChecksPostfix) {
    feature->Tokens.Insert(token, TokenPostfixComplexity);
  }
  // The database holds no case-insensitive grammar, so the line comments go in as stored.
  for (const std::string& token : caseSpellings(record.LineComment, /*case_insensitive=*/false)) {
    feature->Tokens.Insert(token, TokenLineComment);
  }
  for (const BlockPair& pair : record.MultiLine) {
    feature->Tokens.InsertClose(pair.Opener, TokenBlockComment, pair.Closer);
  }
  for (const Quote& quote : record.Quotes) feature->Tokens.InsertClose(quote.Start, TokenString, quote.End);
  for (const BlockPair& pair : record.MultiLine) {
    feature->MultiLineComments.InsertClose(pair.Opener, TokenBlockComment, pair.Closer);
  }

  feature->TokenFirst[0x00] = true;
  feature->TokenFirst['\n'] = true;
  for (int b = 0; b < 256; ++b) {
    if (feature->Tokens.HasChild(static_cast<std::uint8_t>(b))) feature->TokenFirst[b] = true;
  }
  std::array<bool, 256> skip{};
  if (shortcuts.skips_after_words) skip = SkipsAfterWords(record, feature->TokenFirst);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::uint8_t bits = 0;
    if (feature->TokenFirst[b]) bits |= kByteTokenFirst;
    if (IsWordByte(byte)) bits |= kByteWord;
    if (skip[b]) bits |= kByteSkipAfterWord;
    feature->ByteClass[b] = bits;
  }
  for (int after = 0; after < 2; ++after) {
    for (int b = 0; b < 256; ++b) {
      const std::uint8_t bits = feature->ByteClass[b];
      const bool skipped = (bits & kByteTokenFirst) == 0 || (after == 1 && (bits & kByteSkipAfterWord) != 0);
      feature->CodeSkip[after * 256 + b] = skipped ? 0 : kCodeSkipStop;
    }
  }
  for (int b = 0; b < 256; ++b) {
    feature->CodeSkipAfter[b] = (feature->ByteClass[b] & kByteWord) != 0 ? kCodeSkipAfterWord : 0;
  }
  for (int pair = 0; pair < 256 * 256; ++pair) {
    if (!shortcuts.token_pairs ||
        !feature->Tokens.SurelyNone(static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair & 255))) {
      feature->TokenPairs[static_cast<std::size_t>(pair >> 6)] |= std::uint64_t{1} << (pair & 63);
    }
  }
  feature->Escape = record.Escape.empty() ? '\\' : static_cast<std::uint8_t>(record.Escape[0]);
  for (std::string_view token : record.LineComment) {
    if (token.size() >= 2 && IsWordByte(static_cast<std::uint8_t>(token.back()))) feature->WordComments = true;
  }
  feature->Nested = record.NestedMultiLine;
  feature->LineSplice = record.LineSplice;
  feature->CommentIsWord = record.CommentIsWord;
  feature->WholeCommentLines = shortcuts.whole_comment_lines;
  feature->WholeLineComments = shortcuts.whole_line_comments;
  // Code handling would ask the trie at a blank that begins a token, which the main loop never does.
  feature->CodeAfterFirstByte = shortcuts.code_after_first_byte && !feature->TokenFirst[' '] &&
                                !feature->TokenFirst['\t'] && !feature->TokenFirst['\r'];
  feature->PostfixExcludes = record.ComplexityChecksPostfixExcludes;
  feature->Quotes = record.Quotes;
  return feature;
}

}  // namespace internal

namespace {

struct FeatureStore {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<const LanguageFeature>, std::less<>> records;
};

FeatureStore& Store() {
  static FeatureStore* store = new FeatureStore();  // never destroyed: workers may outlive static teardown
  return *store;
}

}  // namespace

void processLanguageFeature(std::string_view name, const Language& record, Shortcuts shortcuts) {
  std::shared_ptr<const LanguageFeature> feature = internal::compileLanguageFeature(record, shortcuts);
  FeatureStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mu);
  store.records.emplace(std::string(name), std::move(feature));  // a stored record is never replaced
}

void LoadLanguageFeature(std::string_view name) {
  {
    FeatureStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mu);
    if (store.records.find(name) != store.records.end()) return;
  }
  const Language* record = LookupLanguage(name);
  if (record == nullptr) return;
  processLanguageFeature(name, *record);
}

std::shared_ptr<const LanguageFeature> FindLanguageFeature(std::string_view name) {
  FeatureStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mu);
  auto it = store.records.find(name);
  if (it == store.records.end()) return nullptr;
  return it->second;
}

}  // namespace tovrik::codemetrics::ucxprocessor
