/*
 * Checks the lexers against an oracle that matches each rule alone and keeps the best result. At
 * each position of the sample texts the combined expression, its capture groups, the sub-lexer for
 * the first byte and any answer of the hand-written matcher must agree with the oracle. Further
 * tests cover compilation on first use, also with eight threads racing to it, and the first-byte
 * sets that the sub-lexers rest on. Some samples are read from system files, so the texts can
 * differ between machines, while the generated ones stay the same.
 */
#include "vexalang/tokenizer/lexer.h"

#include "vexalang/tokenizer/fast_match.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::vexalang::tokenizer::internal {
namespace {

// Each rule on its own, anchored, in leftmost-longest mode over bytes: the plain reading of what a lexer
// must do, used as the oracle for the combined expressions and their first-byte tables.
class RuleByRuleOracle {
 public:
  // Byte-wise and longest matching are the options that decide results in CompileCombined, so the
  // oracle must set them too. EXPECT is used because GoogleTest's fatal assertions cannot stand in
  // a constructor.
  explicit RuleByRuleOracle(std::span<const LexicalRule> rules) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_longest_match(true);
    for (const LexicalRule& rule : rules) {
      rules_.push_back(std::make_unique<RE2>("^(?:" + std::string(rule.pattern) + ")", options));
      EXPECT_TRUE(rules_.back()->ok()) << rule.pattern;
    }
  }

  LexMatch Match(std::string_view input) const {
    LexMatch best;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      re2::StringPiece m;
      re2::StringPiece text(input.data(), input.size());
      if (!rules_[i]->Match(text, 0, text.size(), RE2::ANCHOR_START, &m, 1)) continue;
      // Only a strictly longer match replaces the best one, so the earliest rule keeps a tie: on
      // "42" the number rule stays ahead of the word rule, with 2 bytes each.
      if (best.rule < 0 || m.size() > best.length) best = {static_cast<int>(i), m.size()};
    }
    return best;
  }

 private:
  std::vector<std::unique_ptr<RE2>> rules_;
};

std::vector<LexicalRule> LineStartThenGeneral() {
  std::vector<LexicalRule> rules(LineStartRules().begin(), LineStartRules().end());
  rules.insert(rules.end(), GeneralRules().begin(), GeneralRules().end());
  return rules;
}

// Text samples: hand-picked tricky lines, some real files of this machine, and random bytes drawn from the
// characters the rules care about.
std::vector<std::string> Samples() {
  // The sample with NUL bytes passes its length, 12, because construction from a plain C string
  // would stop at the first NUL and keep just "a".
  std::vector<std::string> samples = {
      "#!/usr/bin/env -S A=1 B=2 python3 -u\n",
      "#! /bin/sh\n",
      "#!env\n",
      "//! doc\n",
      "//!\n",
      " \t// x\n",
      "/**/ /** x */ /*! y */ /- z -/ /-- w -/",
      "(* *) {- -} <!-- -->",
      "\"\"\" ''' \"\" '' \" '",
      "0x1f 0x1.8p 1.5e-3f 10ull 3.14L 42abc",
      ".ig\n..\n",
      ".\\\" c\n'\\\" c\n$! c\n",
      "&> <& <&- &>> >& |& &|",
      "-> --> <-- <- != !== <=> </ <? ?> %> := += ^= ~= =~ !~ :-",
      ".* .+ .*? .++? (?: (...) {...} [...]",
      "(()) {{}} [[]] $(( ${ $[] ... ,,, ;;; ??? @@ \\\\ ^^ `` || ~~",
      "caf\xc3\xa9 \xff\xfe\x80 x",
      std::string("a\0b \"\0\" #!\0\n", 12),
      "# comment\n#include <x>\n##\n#\n",
      "%%\n%\n;;\n;\n--\n-- x\n\"\n\" x\n",
  };
  const char* const paths[] = {"/usr/include/stdio.h", "/usr/include/re2/re2.h", "/usr/share/perl5/Debconf/Log.pm",
                               "/etc/bash.bashrc", "/usr/bin/ldd"};
  // Files that cannot be opened are passed over. The cut at 20000 bytes bounds the cost, as
  // several matchers run at each position of a text.
  for (const char* path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::stringstream buffer;
    buffer << in.rdbuf();
    samples.push_back(buffer.str().substr(0, 20000));
  }
  const std::string alphabet = "#!/\\*-+<>=&|(){}[]$%;:.,'\"`@?^~_aZ9x0123eEfFlLuU. \t\n\r\x80\xff";
  // The fixed seed and plain remainders give the same 600 texts of 1 to 40 bytes with any standard
  // library: the standard fixes the output of mt19937, but not that of its distributions. A
  // failure can therefore be repeated.
  std::mt19937 rng(12345);
  for (int s = 0; s < 600; ++s) {
    std::string text;
    int len = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    samples.push_back(text);
  }
  return samples;
}

// Each suffix of the text is tried, with the line-start lexer too, since a matcher sees only the
// bytes it is given and cannot tell where a line began. at_line_start has to fit the lexer and
// oracle passed in. The count goes out through a pointer because ASSERT macros need a function
// returning void.
void ExpectSameAsOracle(const CompiledLexer& lexer, const RuleByRuleOracle& oracle, const std::string& text,
                        bool at_line_start, std::size_t* fast_answers) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    std::string_view rest = std::string_view(text).substr(pos);
    const unsigned char first = static_cast<unsigned char>(rest[0]);
    LexMatch want = oracle.Match(rest);
    LexMatch full = MatchAt(lexer, rest);
    ASSERT_EQ(full.rule, want.rule) << "at " << pos << " of " << text.substr(pos, 30);
    ASSERT_EQ(full.length, want.length) << "at " << pos;
    // No answer is allowed, a different answer is not. The count lets the caller notice a matcher
    // that hardly ever answers, which would pass these checks without being tested.
    if (std::optional<LexMatch> fast = FastMatch(at_line_start, rest)) {
      ++*fast_answers;
      ASSERT_EQ(fast->rule, want.rule) << "hand-written at " << pos << " of " << text.substr(pos, 30);
      ASSERT_EQ(fast->length, want.length) << "hand-written at " << pos << " of " << text.substr(pos, 30);
    }
    LexMatch by_groups = MatchAtByGroups(lexer, rest);
    ASSERT_EQ(by_groups.rule, want.rule) << "groups at " << pos;
    ASSERT_EQ(by_groups.length, want.length) << "groups at " << pos;
    // Checked in one direction only. The flag may be clear where the any-character rule still
    // wins, as for the space of " x" in the line-start lexer, because a space could also begin a
    // comment there.
    if (lexer.skip_single_byte[first]) {
      EXPECT_EQ(lexer.rules[static_cast<std::size_t>(want.rule)].pattern, "(?s:.)") << "at " << pos;
      EXPECT_EQ(want.length, 1u) << "at " << pos;
    }
    if (first < 128 && lexer.ascii[first] != nullptr) {
      const CompiledLexer& sub = *lexer.ascii[first];
      LexMatch got = MatchAt(sub, rest);
      // The rule becomes an index on the next line, so -1 has to stop the test here.
      ASSERT_GE(got.rule, 0);
      EXPECT_EQ(sub.ids[static_cast<std::size_t>(got.rule)], want.rule) << "sub-lexer at " << pos;
      EXPECT_EQ(got.length, want.length) << "sub-lexer at " << pos;
    }
  }
}

TEST(Lexer, TablesHaveTheirRules) {
  EXPECT_EQ(LineStartRules().size(), 13u);
  EXPECT_EQ(GeneralRules().size(), 23u);
  EXPECT_EQ(GeneralLexer().rules.size(), 23u);
  EXPECT_EQ(LineStartLexer().rules.size(), 36u);
  // General rule k is rule 13 + k of the line-start lexer, and its group carries that number.
  EXPECT_EQ(LineStartLexer().rules[13 + 14].pattern, GeneralRules()[14].pattern);
  EXPECT_EQ(LineStartLexer().expression->Get().NamedCapturingGroups().count("r27"), 1u);
}

TEST(Lexer, CombinedExpressionAndSubLexersAgreeWithRuleByRuleMatching) {
  RuleByRuleOracle general(GeneralRules());
  std::vector<LexicalRule> line_start = LineStartThenGeneral();
  RuleByRuleOracle line(line_start);
  std::size_t fast_answers = 0;
  for (const std::string& text : Samples()) {
    ExpectSameAsOracle(GeneralLexer(), general, text, false, &fast_answers);
    ExpectSameAsOracle(LineStartLexer(), line, text, true, &fast_answers);
    // A failed ASSERT leaves only the helper, so without this look the loop would go on through
    // the remaining texts.
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(fast_answers, 10000u);  // the hand-written matcher was put to the test
}

// Every answer the tokenizer would ask of `lexer` over `texts`, per text: at each position, the sub-lexer of
// its first byte when there is one (the rule as its id), else the full lexer. The texts are visited from
// `first_text` on, wrapping around.
std::vector<std::vector<LexMatch>> TokenizerAnswers(const CompiledLexer& lexer, const std::vector<std::string>& texts,
                                                    std::size_t first_text) {
  // Answers are stored under the text's own index and not in visiting order, so runs with
  // different first_text values can be compared entry by entry.
  std::vector<std::vector<LexMatch>> answers(texts.size());
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::size_t index = (first_text + t) % texts.size();
    const std::string_view text = texts[index];
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      const std::string_view rest = text.substr(pos);
      const unsigned char first = static_cast<unsigned char>(rest[0]);
      const CompiledLexer* used = first < 128 && lexer.ascii[first] != nullptr ? lexer.ascii[first] : &lexer;
      LexMatch m = MatchAt(*used, rest);
      // A sub-lexer numbers its rules from 0. Translating to ids makes the answer the same
      // whichever lexer gave it.
      if (m.rule >= 0) m.rule = used->ids[static_cast<std::size_t>(m.rule)];
      answers[index].push_back(m);
    }
  }
  return answers;
}

// The samples cut short, and random strings over every byte value.
std::vector<std::string> FirstUseCorpus() {
  std::vector<std::string> texts;
  for (const std::string& sample : Samples()) texts.push_back(sample.substr(0, 3000));
  std::mt19937 rng(777);
  for (int s = 0; s < 200; ++s) {
    std::string text(1 + rng() % 48, '\0');
    for (char& c : text) c = static_cast<char>(rng() % 256);
    texts.push_back(text);
  }
  return texts;
}

TEST(Lexer, ExpressionsCompileOnTheirFirstMatch) {
  const std::vector<LexicalRule> rules = LineStartThenGeneral();
  CompiledLexer lexer = CompileLexer(rules);
  // One combined expression, one expression for each rule, and one combined expression for each
  // sub-lexer. The sub-lexers add no rule expressions, as they borrow those of the full lexer.
  const std::size_t every = 1 + rules.size() + lexer.sub_lexers.size();
  EXPECT_EQ(lexer.CompiledCount(), 0u);
  ASSERT_NE(lexer.ascii['#'], nullptr);
  LexMatch m = MatchAt(*lexer.ascii['#'], "# note\n");
  EXPECT_EQ(lexer.ascii['#']->ids[static_cast<std::size_t>(m.rule)], 2);
  EXPECT_EQ(m.length, 6u);  // the line without its end
  // The sub-lexer's expression and the rules tried before the winner, nothing else.
  const std::size_t after_one = lexer.CompiledCount();
  EXPECT_GT(after_one, 0u);
  EXPECT_LT(after_one, 6u);
  lexer.CompileAll();
  EXPECT_EQ(lexer.CompiledCount(), every);
}

// The eager lexer is compiled on one thread and gives the expected answers, while the lazy one
// meets its first matches from all workers at once. Both are built here and not taken from
// GeneralLexer, whose expressions other tests in the same process may already have compiled.
TEST(Lexer, LazyLexersAnswerAsEagerOnesWhenManyThreadsUseThemFirst) {
  const std::vector<std::string> texts = FirstUseCorpus();
  const std::vector<LexicalRule> line_start = LineStartThenGeneral();
  for (std::span<const LexicalRule> rules : {GeneralRules(), std::span<const LexicalRule>(line_start)}) {
    CompiledLexer eager = CompileLexer(rules);
    eager.CompileAll();
    const std::vector<std::vector<LexMatch>> want = TokenizerAnswers(eager, texts, 0);

    constexpr int kWorkers = 8;
    CompiledLexer lazy = CompileLexer(rules);
    ASSERT_EQ(lazy.CompiledCount(), 0u);
    // Sized before the threads start, so each worker writes only its own element and no lock is
    // needed.
    std::vector<std::vector<std::vector<LexMatch>>> got(kWorkers);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&, w] {
        // Each worker counts itself in and spins until all eight are running. Without that, the
        // first could compile much of the lexer before the last one starts.
        ready.fetch_add(1);
        while (ready.load() < kWorkers) std::this_thread::yield();
        // Each worker starts at another text, so different expressions are first used at the same moment.
        got[static_cast<std::size_t>(w)] = TokenizerAnswers(lazy, texts, static_cast<std::size_t>(w) * 37);
      });
    }
    // Joining has to come before the assertions: a failed ASSERT returns from the test, and
    // destroying a thread that is still joinable terminates the program.
    for (std::thread& t : workers) t.join();
    for (int w = 0; w < kWorkers; ++w) {
      for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::vector<LexMatch>& mine = got[static_cast<std::size_t>(w)][t];
        ASSERT_EQ(mine.size(), want[t].size());
        for (std::size_t pos = 0; pos < mine.size(); ++pos) {
          ASSERT_EQ(mine[pos].rule, want[t][pos].rule) << "worker " << w << ", text " << t << ", at " << pos;
          ASSERT_EQ(mine[pos].length, want[t][pos].length) << "worker " << w << ", text " << t << ", at " << pos;
        }
      }
    }
    EXPECT_GT(lazy.CompiledCount(), 0u);
  }
}

// For a byte outside a rule's set, no text starting with that byte may match the rule. A set that
// is too large passes here, since it costs only speed; FirstByteSetsOfSomeRules checks exact sets.
// The empty suffix covers the byte standing alone.
TEST(Lexer, FirstByteSetsHoldEveryByteThatCanBeginAMatch) {
  RE2::Options options;
  // Longest matching is left off because only the existence of a match counts here.
  options.set_encoding(RE2::Options::EncodingLatin1);
  std::vector<std::string> suffixes = Samples();
  suffixes.push_back("");
  for (const LexicalRule& rule : LineStartThenGeneral()) {
    RE2 re("^(?:" + std::string(rule.pattern) + ")", options);
    std::bitset<128> first = PossibleFirstASCII(rule.pattern);
    for (int b = 0; b < 128; ++b) {
      if (first.test(b)) continue;
      for (const std::string& suffix : suffixes) {
        std::string text = std::string(1, static_cast<char>(b)) + suffix.substr(0, 64);
        EXPECT_FALSE(RE2::PartialMatch(text, re)) << rule.pattern << " can begin with byte " << b;
      }
    }
  }
}

TEST(Lexer, SingleByteSkips) {
  // White space and bytes of 0x80 and above begin no rule but the any-character one in the general lexer; at
  // the start of a line spaces and tabs may begin a comment.
  for (int b : {int{' '}, int{'\t'}, int{'\r'}, int{'\n'}, 0x80, 0xc3, 0xff})
    EXPECT_TRUE(GeneralLexer().skip_single_byte[b]) << b;
  for (int b : {int{'a'}, int{'#'}, int{'"'}, int{'0'}, int{'/'}})
    EXPECT_FALSE(GeneralLexer().skip_single_byte[b]) << b;
  EXPECT_FALSE(LineStartLexer().skip_single_byte[' ']);
  // The line-start rules allow spaces and tabs before a marker but not LF, so the end of a blank
  // line is still a one-byte skip.
  EXPECT_TRUE(LineStartLexer().skip_single_byte['\n']);
  EXPECT_TRUE(LineStartLexer().skip_single_byte[0xe2]);
}

TEST(Lexer, FirstByteSetsOfSomeRules) {
  auto set_of = [](std::string_view chars) {
    std::bitset<128> s;
    for (char c : chars) s.set(static_cast<unsigned char>(c));
    return s;
  };
  // The prefix "[.@#$]?" of the word rule may be empty, so the set holds its four characters
  // together with the word characters.
  std::string word = ".@#$_";
  for (char c = 'a'; c <= 'z'; ++c) word += c;
  for (char c = 'A'; c <= 'Z'; ++c) word += c;
  for (char c = '0'; c <= '9'; ++c) word += c;
  EXPECT_EQ(PossibleFirstASCII(GeneralRules()[14].pattern), set_of(word));
  EXPECT_EQ(PossibleFirstASCII(LineStartRules()[2].pattern), set_of(" \t#"));
  EXPECT_EQ(PossibleFirstASCII(GeneralRules()[11].pattern), set_of("\"'"));
  std::bitset<128> every;
  every.set();
  EXPECT_EQ(PossibleFirstASCII(GeneralRules()[22].pattern), every);  // (?s:.) takes LF too
  std::bitset<128> all_but_lf = every;
  all_but_lf.reset('\n');
  EXPECT_EQ(PossibleFirstASCII("."), all_but_lf);
  EXPECT_TRUE(PossibleFirstASCII("a*").all());         // can match the empty text
  EXPECT_TRUE(PossibleFirstASCII("(?i:x)").all());     // flags it does not read: every byte
  EXPECT_TRUE(PossibleFirstASCII("(unclosed").all());  // not understood: every byte
}

TEST(Lexer, AsciiIdentifierLength) {
  // The cases cover empty input, a wrong first character, and stops at a space, at the end and at
  // a non-ASCII byte.
  struct Case {
    std::string_view in;
    std::size_t want;
  } cases[] = {{"", 0}, {"9abc", 0}, {"_x9 y", 3}, {"abc", 3}, {"ab\xc3\xa9", 2}, {"$x", 0}};
  for (const Case& c : cases) EXPECT_EQ(AsciiIdentifierLength(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tovrik::vexalang::tokenizer::internal
