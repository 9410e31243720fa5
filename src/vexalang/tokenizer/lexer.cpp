/*
 * Holds the ordered rule tables and turns them into lexers that report, for the start of the
 * remaining input, the winning rule and its match length. CompileLexer joins the rules into one
 * combined expression, reads each pattern with a small parser to learn its possible first bytes,
 * and builds smaller lexers for ASCII bytes that rule some patterns out. MatchAt asks the combined
 * expression how far the longest match goes, then tries the single rules in order on that extent.
 * Expressions are kept as text and compiled on first use behind a once flag, so threads can share
 * a const lexer.
 */
#include "vexalang/tokenizer/lexer.h"

#include <re2/re2.h>

#include <map>
#include <string>
#include <utility>

#include "base/fatal.h"

namespace tovrik::vexalang::tokenizer::internal {

namespace {

// As the last rule, this gives every input byte at least one match, LF included because of the s
// flag. CompileLexer compares patterns with this constant to recognise the rule, so the table
// entry has to keep using it.
constexpr std::string_view kAnyCharacterPattern = "(?s:.)";

// The position in the table is the rule number and settles ties, but length decides first: on
// "#!/usr/bin/env python3" the second rule matches 14 bytes, while the first reaches 21, up to
// "python", and wins. The "#" rule needs a space or a line end after the marker, so "#include" is
// no comment and falls to the general word rule.
constexpr LexicalRule kLineStartRules[] = {
    {R"(#![ \t]*(?:[A-Za-z0-9_/]*/)?env(?:[ \t]+(?:[^ \t=]*=[^ \t]*))*[ \t]+[A-Za-z_]+)", Action::kShebangEnv, "", ""},
    {R"(#![ \t]*[A-Za-z_/]+)", Action::kShebang, "", ""},
    {R"([ \t]*#+(?: .*|\n))", Action::kStatic, "COMMENT#", ""},
    {R"([ \t]*//!(?: .*|\n))", Action::kStatic, "COMMENT//!", ""},
    {R"([ \t]*//.*\n?)", Action::kStatic, "COMMENT//", ""},
    {R"([ \t]*--(?: .*|\n))", Action::kStatic, "COMMENT--", ""},
    {R"([ \t]*%+(?: .*|\n))", Action::kStatic, "COMMENT%", ""},
    {R"([ \t]*"(?: .*|\n))", Action::kStatic, "COMMENT\"", ""},
    {R"([ \t]*;+(?: .*|\n))", Action::kStatic, "COMMENT;", ""},
    {R"(\.[ \t]*\\"(?:.*|\n))", Action::kStatic, R"(COMMENT.\")", ""},
    {R"('[ \t]*\\"(?:.*|\n))", Action::kStatic, R"(COMMENT'\")", ""},
    {R"(\$! (?:.*|\n))", Action::kStatic, "COMMENT$!", ""},
    {R"(\.ig\n)", Action::kBlock, "COMMENT.ig", "..\n"},
};

constexpr LexicalRule kGeneralRules[] = {
    {R"(/\*\*/)", Action::kStatic, "COMMENT/*", ""},
    {R"(/\*\*)", Action::kBlock, "COMMENT/**", "*/"},
    {R"(/\*!)", Action::kBlock, "COMMENT/*!", "*/"},
    {R"(/\*)", Action::kBlock, "COMMENT/*", "*/"},
    {R"(<!--)", Action::kBlock, "COMMENT<!--", "-->"},
    {R"(\{-)", Action::kBlock, "COMMENT{-", "-}"},
    {R"(\(\*)", Action::kBlock, "COMMENT(*", "*)"},
    {R"(""")", Action::kBlock, R"(COMMENT""")", R"(""")"},
    {R"(''')", Action::kBlock, "COMMENT'''", "'''"},
    {R"(/--)", Action::kBlock, "COMMENT/-", "-/"},
    {R"(/-)", Action::kBlock, "COMMENT/-", "-/"},
    {R"(""|'')", Action::kSkip, "", ""},
    {R"("|')", Action::kString, "", ""},
    {R"((?:0x[0-9a-fA-F](?:[0-9a-fA-F]|\.)*|[0-9](?:[0-9]|\.)*)(?:[uU][lL]{0,2}|(?:[eE][-+][0-9]*)?[fFlL]*))",
     Action::kSkip, "", ""},
    {R"([.@#$]?[A-Za-z0-9_]+)", Action::kFeed, "", ""},
    {R"(\(+\)+|\{+\}+|\[+\]+|\(+|\)+|\{+|\}+|\[+|\]+|\$(?:\(+|\{+|\[\]+))", Action::kFeed, "", ""},
    {R"(\(\.\.\.\)|\{\.\.\.\}|\[\.\.\.\])", Action::kFeed, "", ""},
    {R"(&>|<&|<&-|&>>|>&|\|&|&\|)", Action::kFeed, "", ""},
    {R"(-+>+|<+-+)", Action::kFeed, "", ""},
    {R"(!+=+|[<>]*=+[<>]*|</?[?%!#@]|[?%!]>|[<>/]+|[-+*/%&|^~:]=+|[!=]~|:-)", Action::kFeed, "", ""},
    {R"(\.\*+\??|\.\++\??|\(\?:)", Action::kFeed, "", ""},
    {R"(-+|!+|#+|\$+|%+|&+|\*+|\++|,+|\.+|:+|;+|\?+|@+|\\+|\^+|`+|\|+|~+)", Action::kFeed, "", ""},
    {kAnyCharacterPattern, Action::kSkip, "", ""},
};

// ---- first-byte sets -------------------------------------------------------------------------------------
//
// A small reader for the regular-expression syntax of the rule tables that works out which ASCII bytes can
// begin a match. Anything it does not understand makes every byte possible, which is always safe: the table
// only narrows the rules that are tried, and a superset of the true set keeps every rule that could match.

// Sets over all 256 byte values: the expressions match bytes, so a byte of 0x80 or above can begin a match of a
// negated class or of ".".
using ByteSet = std::bitset<256>;

ByteSet AllBytes() { return ByteSet().set(); }

struct FirstInfo {
  ByteSet first;          // bytes that can begin a non-empty match
  bool nullable = false;  // can match the empty text
};

// Recursive descent with one method for each level of the syntax, all advancing the shared cursor
// pos_. Once failed_ is set it stays set, and Read throws the partial result away. The cursor is
// not rewound, so a reader is good for one Read.
class FirstByteReader {
 public:
  explicit FirstByteReader(std::string_view pattern) : p_(pattern) {}

  FirstInfo Read() {
    FirstInfo info = Alternation(false);
    // Text left over means a closing parenthesis without its opener, as in "a)", where the top
    // level stops at position 1 of 2.
    if (failed_ || pos_ != p_.size()) return {AllBytes(), true};
    return info;
  }

 private:
  bool AtEnd() const { return pos_ >= p_.size(); }
  char Peek() const { return p_[pos_]; }

  FirstInfo Alternation(bool dot_all) {
    FirstInfo result = Concatenation(dot_all);
    while (!failed_ && !AtEnd() && Peek() == '|') {
      ++pos_;
      FirstInfo next = Concatenation(dot_all);
      result.first |= next.first;
      result.nullable = result.nullable || next.nullable;
    }
    return result;
  }

  FirstInfo Concatenation(bool dot_all) {
    FirstInfo result;
    result.nullable = true;
    while (!failed_ && !AtEnd() && Peek() != '|' && Peek() != ')') {
      FirstInfo item = Repetition(dot_all);
      // An item contributes only while everything before it can be empty. In "[ \t]*#+(?: .*|\n)"
      // the class adds space and tab and may be skipped, "#+" adds "#" and may not, so the set
      // ends as those three bytes.
      if (result.nullable) result.first |= item.first;
      result.nullable = result.nullable && item.nullable;
    }
    return result;
  }

  FirstInfo Repetition(bool dot_all) {
    FirstInfo item = Atom(dot_all);
    while (!failed_ && !AtEnd()) {
      char c = Peek();
      if (c == '*' || c == '?') {
        item.nullable = true;
        ++pos_;
      } else if (c == '+') {
        ++pos_;
      } else if (c == '{') {
        std::size_t close = p_.find('}', pos_);
        if (close == std::string_view::npos) {
          failed_ = true;
          break;
        }
        std::string_view counts = p_.substr(pos_ + 1, close - pos_ - 1);
        // A lower bound of zero makes the item optional: "{0,2}" does, "{2}" does not.
        if (counts.empty() || counts[0] == '0' || counts[0] == ',') item.nullable = true;
        pos_ = close + 1;
      } else {
        break;
      }
      if (!AtEnd() && Peek() == '?') ++pos_;  // lazy form
    }
    return item;
  }

  FirstInfo Atom(bool dot_all) {
    char c = Peek();
    ++pos_;
    switch (c) {
      case '(': {
        // Kept in a local and passed down by value, so an s flag ends with its own group.
        bool inner_dot_all = dot_all;
        if (!AtEnd() && Peek() == '?') {
          ++pos_;
          if (!AtEnd() && Peek() == 'P') {
            std::size_t close = p_.find('>', pos_);
            if (close == std::string_view::npos) {
              failed_ = true;
              return {};
            }
            pos_ = close + 1;
          } else {
            // Flags up to ":"; only "s" is understood, any other flag makes the reader give up.
            while (!AtEnd() && Peek() != ':') {
              if (Peek() == 's') {
                inner_dot_all = true;
              } else {
                failed_ = true;
                return {};
              }
              ++pos_;
            }
            if (AtEnd()) {
              failed_ = true;
              return {};
            }
            ++pos_;
          }
        }
        FirstInfo inner = Alternation(inner_dot_all);
        if (AtEnd() || Peek() != ')') {
          failed_ = true;
          return {};
        }
        ++pos_;
        return inner;
      }
      case '[': return {Class(), false};
      case '.': {
        ByteSet set = AllBytes();
        if (!dot_all) set.reset('\n');
        return {set, false};
      }
      // The anchors take no byte, and being nullable they leave the first byte to whatever
      // follows.
      case '^':
      case '$': return {ByteSet(), true};
      case '\\': return {Escape(), false};
      case '*':
      case '+':
      case '?':
      case ')': failed_ = true; return {};
      default: {
        ByteSet set;
        set.set(static_cast<unsigned char>(c));
        return {set, false};
      }
    }
  }

  // After a backslash, outside a class.
  ByteSet Escape() {
    if (AtEnd()) {
      failed_ = true;
      return {};
    }
    char c = Peek();
    ++pos_;
    ByteSet set;
    switch (c) {
      case 'n': set.set('\n'); return set;
      case 't': set.set('\t'); return set;
      case 'r': set.set('\r'); return set;
      case 'f': set.set('\f'); return set;
      case 'v': set.set('\v'); return set;
      case 'd':
        for (int b = '0'; b <= '9'; ++b) set.set(b);
        return set;
      case 'w':
        for (int b = 0; b < 128; ++b) {
          if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_') set.set(b);
        }
        return set;
      case 's':
        for (char b : std::string_view("\t\n\f\r ")) set.set(static_cast<unsigned char>(b));
        return set;
      default:
        // Escapes such as \b or \x are not read further. Every byte is already allowed, so parsing
        // what follows as ordinary text cannot make the set too small.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return AllBytes();
        set.set(static_cast<unsigned char>(c));
        return set;
    }
  }

  // After "[", up to and including "]".
  ByteSet Class() {
    bool negated = false;
    if (!AtEnd() && Peek() == '^') {
      negated = true;
      ++pos_;
    }
    ByteSet set;
    bool first = true;
    while (true) {
      if (AtEnd()) {
        failed_ = true;
        return AllBytes();
      }
      char c = Peek();
      // A "]" in first place, also right after "^", is a member and not the end of the class.
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      int low = 0;
      if (!ClassMember(&low, &set)) continue;
      // A dash makes a range only between two members: "[0-9]" fills ten bytes, while the dash in
      // "[a-]" or at the front of "[-+]" stands for itself.
      if (pos_ + 1 < p_.size() && Peek() == '-' && p_[pos_ + 1] != ']') {
        ++pos_;
        int high = 0;
        ByteSet ignored;
        if (!ClassMember(&high, &ignored) || high < low) {
          failed_ = true;
          return AllBytes();
        }
        for (int b = low; b <= high; ++b) set.set(b);
      } else {
        set.set(low);
      }
    }
    if (negated) set.flip();
    return set;
  }

  // One class member: a single character (stored in *ch, true) or a class escape such as \d merged into *set
  // (false).
  bool ClassMember(int* ch, ByteSet* set) {
    char c = Peek();
    ++pos_;
    if (c == '[') {  // character-class names such as [:alpha:] are not used by the tables
      failed_ = true;
      *set = AllBytes();
      return false;
    }
    if (c != '\\') {
      *ch = static_cast<unsigned char>(c);
      return true;
    }
    if (AtEnd()) {
      failed_ = true;
      return false;
    }
    char e = Peek();
    ++pos_;
    switch (e) {
      case 'n': *ch = '\n'; return true;
      case 't': *ch = '\t'; return true;
      case 'r': *ch = '\r'; return true;
      case 'f': *ch = '\f'; return true;
      case 'v': *ch = '\v'; return true;
      case 'd':
      case 'w':
      case 's': {
        // Step back onto the letter, because Escape reads it again.
        --pos_;
        *set |= Escape();
        return false;
      }
      default:
        if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9')) {
          // Unlike Escape, this has to fail: a negated class would flip the full set into an empty
          // one, and the rule would be dropped for bytes it can match. With failed_ set, Read
          // answers every byte.
          failed_ = true;
          *set = AllBytes();
          return false;
        }
        *ch = static_cast<unsigned char>(e);
        return true;
    }
  }

  std::string_view p_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

std::unique_ptr<RE2> CompileCombined(const std::string& text) {
  RE2::Options options;
  // Bytes, not UTF-8 characters: with these rules a byte-wise match ends exactly where a character-wise one
  // would, and a byte that begins no valid UTF-8 sequence must count as one character, which UTF-8 mode does
  // not allow ("." would not match it at all).
  options.set_encoding(RE2::Options::EncodingLatin1);
  // Without this RE2 prefers the earlier alternative, and "42abc" would stop after "42" because
  // the number rule comes before the word rule.
  options.set_longest_match(true);
  options.set_log_errors(false);
  // This is 64 MiB for each expression. When RE2 uses up its budget for cached states it falls
  // back to a slower matcher with the same answers.
  options.set_max_mem(64 << 20);
  auto re = std::make_unique<RE2>(text, options);
  if (!re->ok()) base::Fatal("tokenizer rule does not compile: " + re->error());
  return re;
}

}  // namespace

LazyExpression::LazyExpression(std::string text) : text_(std::move(text)) {}
// Defined here because deleting the unique_ptr's RE2 needs the complete type, which the header
// only forward-declares.
LazyExpression::~LazyExpression() = default;

// One thread builds while the others wait, and returning from call_once makes owned_ visible to
// each of them, so the read below needs no lock. The release store pairs with the acquire load in
// Get: a thread that sees the pointer also sees the finished RE2 behind it.
const RE2& LazyExpression::Compile() const {
  std::call_once(once_, [this] {
    owned_ = CompileCombined(text_);
    compiled_.store(owned_.get(), std::memory_order_release);
  });
  return *owned_;
}

CompiledLexer::CompiledLexer() = default;
CompiledLexer::~CompiledLexer() = default;
// Moving keeps the raw pointers in rule_expressions and ascii valid, because they point to heap
// objects whose owners change hands without the objects moving.
CompiledLexer::CompiledLexer(CompiledLexer&&) noexcept = default;
CompiledLexer& CompiledLexer::operator=(CompiledLexer&&) noexcept = default;

void CompiledLexer::CompileAll() const {
  (void)expression->Get();
  for (const LazyExpression* rule : rule_expressions) (void)rule->Get();
  for (const std::unique_ptr<CompiledLexer>& sub : sub_lexers) sub->CompileAll();
}

std::size_t CompiledLexer::CompiledCount() const {
  std::size_t count = expression->compiled() ? 1 : 0;
  // Goes by the owned expressions, since sub-lexers only borrow theirs; counting the borrowed
  // lists would count a shared rule once for each lexer holding it.
  for (const std::unique_ptr<LazyExpression>& rule : owned_rule_expressions) count += rule->compiled() ? 1 : 0;
  for (const std::unique_ptr<CompiledLexer>& sub : sub_lexers) count += sub->CompiledCount();
  return count;
}

std::span<const LexicalRule> LineStartRules() { return kLineStartRules; }
std::span<const LexicalRule> GeneralRules() { return kGeneralRules; }

namespace {

// The combined expression, without the per-rule expressions.
CompiledLexer CompileCombinedOnly(std::span<const LexicalRule> rules, std::span<const int> ids) {
  // For ids 27 and 35 the text becomes "^(?:(?P<r27>...)|(?P<r35>...))". The outer group is needed
  // because "|" binds loosest and "^" would otherwise apply to the first rule alone. There must be
  // at least as many ids as rules.
  std::string text = "^(?:";
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (i > 0) text += '|';
    text += "(?P<r" + std::to_string(ids[i]) + ">";
    text += rules[i].pattern;
    text += ')';
  }
  text += ')';
  CompiledLexer lexer;
  lexer.expression = std::make_unique<LazyExpression>(std::move(text));
  // The copied rules hold views, so the pattern text has to outlive the lexer, as the static
  // tables do.
  lexer.rules.assign(rules.begin(), rules.end());
  lexer.ids.assign(ids.begin(), ids.end());
  return lexer;
}

}  // namespace

CompiledLexer CompileLexerExpression(std::span<const LexicalRule> rules, std::span<const int> ids) {
  CompiledLexer lexer = CompileCombinedOnly(rules, ids);
  for (const LexicalRule& rule : rules) {
    lexer.owned_rule_expressions.push_back(std::make_unique<LazyExpression>("^(?:" + std::string(rule.pattern) + ")$"));
    lexer.rule_expressions.push_back(lexer.owned_rule_expressions.back().get());
  }
  return lexer;
}

CompiledLexer CompileLexer(std::span<const LexicalRule> rules) {
  std::vector<int> ids(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) ids[i] = static_cast<int>(i);
  CompiledLexer lexer = CompileLexerExpression(rules, ids);

  std::vector<ByteSet> first;
  first.reserve(rules.size());
  for (const LexicalRule& rule : rules) first.push_back(PossibleFirstBytes(rule.pattern));

  // Bytes at which only the any-character rule can match: the match is that one byte and yields nothing.
  for (int b = 0; b < 256; ++b) {
    std::size_t count = 0;
    bool any_character = false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (!first[i].test(static_cast<std::size_t>(b))) continue;
      ++count;
      // Overwritten for each candidate but used only when count is 1, where it describes the sole
      // candidate.
      any_character = rules[i].pattern == kAnyCharacterPattern && rules[i].action == Action::kSkip;
    }
    lexer.skip_single_byte[static_cast<std::size_t>(b)] = count == 1 && any_character;
  }

  // In the general table the 52 letters and "_" admit the same two rules, word and any-character,
  // so those 53 entries point to one sub-lexer.
  std::map<std::vector<bool>, const CompiledLexer*> shared;  // rule set (one bit per rule) -> its sub-lexer
  for (int b = 0; b < 128; ++b) {
    std::vector<bool> members(rules.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (first[i].test(b)) {
        members[i] = true;
        ++count;
      }
    }
    // The entry stays null, which sends the caller to the full lexer: with every rule possible, a
    // sub-lexer would be no smaller.
    if (count == 0 || count == rules.size()) continue;
    auto it = shared.find(members);
    if (it == shared.end()) {
      std::vector<LexicalRule> sub_rules;
      std::vector<int> sub_ids;
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (members[i]) {
          sub_rules.push_back(rules[i]);
          sub_ids.push_back(static_cast<int>(i));
        }
      }
      auto sub = std::make_unique<CompiledLexer>(CompileCombinedOnly(sub_rules, sub_ids));
      // Borrowed in sub_ids order, so that an index returned by MatchAt for the sub-lexer also
      // fits its ids.
      for (int id : sub_ids) sub->rule_expressions.push_back(lexer.rule_expressions[static_cast<std::size_t>(id)]);
      it = shared.emplace(members, sub.get()).first;
      lexer.sub_lexers.push_back(std::move(sub));
    }
    lexer.ascii[b] = it->second;
  }
  return lexer;
}

std::bitset<256> PossibleFirstBytes(std::string_view pattern) {
  FirstInfo info = FirstByteReader(pattern).Read();
  // An empty match can happen in front of any byte, so the first set alone would be too small.
  if (info.nullable) return AllBytes();
  return info.first;
}

std::bitset<128> PossibleFirstASCII(std::string_view pattern) {
  std::bitset<256> all = PossibleFirstBytes(pattern);
  std::bitset<128> ascii;
  for (std::size_t b = 0; b < 128; ++b) ascii[b] = all[b];
  return ascii;
}

std::size_t AsciiIdentifierLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(static_cast<unsigned char>(bytes[0]))) return 0;
  std::size_t n = 1;
  while (n < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[n]);
    if (!letter(c) && !(c >= '0' && c <= '9')) break;
    ++n;
  }
  return n;
}

LexMatch MatchAt(const CompiledLexer& lexer, std::string_view input) {
  // First the extent of the longest match, which the engine finds without tracking groups. The winner is then
  // the first rule, in order, that matches exactly that extent: no rule matches farther, so this is the rule
  // whose group the combined expression reports. Each test is one anchored match over a few bytes.
  re2::StringPiece text(input.data(), input.size());
  re2::StringPiece extent;
  // Empty input ends here with rule -1, as each rule in the tables needs at least one byte.
  if (!lexer.expression->Get().Match(text, 0, text.size(), RE2::ANCHOR_START, &extent, 1)) return {};
  for (std::size_t i = 0; i < lexer.rule_expressions.size(); ++i) {
    if (lexer.rule_expressions[i]->Get().Match(extent, 0, extent.size(), RE2::ANCHOR_BOTH, nullptr, 0)) {
      return {static_cast<int>(i), extent.size()};
    }
  }
  return {};
}

// RE2 fills one span for each group, and a group that took no part in the match has null data.
// Looking groups up by name means that capturing groups inside a pattern would not shift the
// result. The 36 rules of the line-start lexer need 37 spans, the whole match being the first.
LexMatch MatchAtByGroups(const CompiledLexer& lexer, std::string_view input) {
  const RE2& expression = lexer.expression->Get();
  const int groups = expression.NumberOfCapturingGroups();
  re2::StringPiece spans[64];
  if (groups + 1 > 64) base::Fatal("tokenizer lexer has too many groups");
  re2::StringPiece text(input.data(), input.size());
  if (!expression.Match(text, 0, text.size(), RE2::ANCHOR_START, spans, groups + 1)) return {};
  const std::map<std::string, int>& named = expression.NamedCapturingGroups();
  for (std::size_t i = 0; i < lexer.ids.size(); ++i) {
    auto it = named.find("r" + std::to_string(lexer.ids[i]));
    if (it == named.end()) base::Fatal("tokenizer rule group missing");
    if (spans[it->second].data() != nullptr) return {static_cast<int>(i), spans[0].size()};
  }
  return {};
}

const CompiledLexer& GeneralLexer() {
  // C++ makes this first initialisation thread-safe. The lexer is never deleted, so it stays
  // usable during static destruction.
  static const CompiledLexer* lexer = new CompiledLexer(CompileLexer(GeneralRules()));
  return *lexer;
}

const CompiledLexer& LineStartLexer() {
  static const CompiledLexer* lexer = [] {
    // The vector may go away after the build, since the lexer copies the rules and their views
    // point into the static tables.
    std::vector<LexicalRule> rules(LineStartRules().begin(), LineStartRules().end());
    rules.insert(rules.end(), GeneralRules().begin(), GeneralRules().end());
    return new CompiledLexer(CompileLexer(rules));
  }();
  return *lexer;
}

}  // namespace tovrik::vexalang::tokenizer::internal
