/*
 * Walks the leading bytes of the content once, left to right, and hands each token to a callback
 * as a view. At each position an ASCII identifier is tried first, then a skippable byte, then
 * FastMatch, and only then the compiled lexer, whose rule decides what is emitted and how far to
 * move. Whether the position starts a line selects one of two lexers, so the steps that advance
 * the position also update that flag.
 */
#include "vexalang/tokenizer/tokenizer.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "vexalang/tokenizer/fast_match.h"
#include "vexalang/tokenizer/lexer.h"

namespace tovrik::vexalang::tokenizer {

namespace internal {

void Tokenize(std::string_view content, EmitFn emit, void* context) {
  const std::string_view input = content.substr(0, kMaxInputBytes);
  const std::size_t n = input.size();
  const CompiledLexer& line_start_lexer = LineStartLexer();
  const CompiledLexer& general_lexer = GeneralLexer();
  std::size_t pos = 0;
  bool at_line_start = true;
  // Holds the nine bytes of "SHEBANG#!" and at most 16 of the name; the emitted view carries its
  // length, so no terminator is needed.
  char shebang[9 + kMaxTokenBytes];

  while (pos < n) {
    const std::string_view rest = input.substr(pos);
    const unsigned char first = static_cast<unsigned char>(rest[0]);

    // The whole run is consumed though only 16 bytes are emitted: a 20-letter word gives one
    // token, and its last four letters do not start another.
    if (std::size_t len = AsciiIdentifierLength(rest); len > 0) {
      emit(context, rest.substr(0, std::min(len, kMaxTokenBytes)));
      pos += len;
      at_line_start = false;
      continue;
    }

    const CompiledLexer* lexer = at_line_start ? &line_start_lexer : &general_lexer;
    if (lexer->skip_single_byte[first]) {
      ++pos;
      at_line_start = first == '\n';
      continue;
    }
    LexMatch match;
    if (std::optional<LexMatch> fast = FastMatch(at_line_start, rest)) {
      match = *fast;
    } else {
      // The pointer itself is replaced, so that the rule lookup below uses the table that numbered
      // this match.
      if (first < 0x80 && lexer->ascii[first] != nullptr) lexer = lexer->ascii[first];
      match = MatchAt(*lexer, rest);
    }
    // An empty match would leave pos where it is and loop forever, and matched.back() needs at
    // least one byte.
    if (match.rule < 0 || match.length == 0) {
      base::Fatal("tokenizer fallback failed");
    }
    // A sub-lexer numbers its rules apart; FastMatch numbers them as the full lexer does.
    const LexicalRule& rule = lexer->rules[static_cast<std::size_t>(match.rule)];
    const std::string_view matched = rest.substr(0, match.length);
    pos += match.length;
    at_line_start = matched.back() == '\n';

    switch (rule.action) {
      case Action::kFeed: emit(context, matched.substr(0, kMaxTokenBytes)); break;
      case Action::kStatic: emit(context, rule.value.substr(0, kMaxTokenBytes)); break;
      case Action::kBlock: {
        emit(context, rule.value.substr(0, kMaxTokenBytes));
        // The body is jumped over unread. Without a terminator the rest of the input belongs to
        // the block and tokenizing ends.
        const std::size_t end = input.find(rule.end, pos);
        if (end == std::string_view::npos) return;
        pos = end + rule.end.size();
        at_line_start = rule.end.back() == '\n';
        break;
      }
      case Action::kString: {
        const char quote = matched[0];
        while (pos < n) {
          const char b = input[pos];
          if (b == '\0') return;
          ++pos;
          if (b == '\n') {
            at_line_start = true;
            break;
          }
          if (b == quote) {
            at_line_start = false;
            break;
          }
          if (b == '\\') {
            if (pos >= n || input[pos] == '\0') return;
            // The escaped byte is passed over whatever it is, so an escaped quote or newline does
            // not end the string.
            ++pos;
          }
        }
        break;
      }
      case Action::kShebang:
      case Action::kShebangEnv: {
        // "#!/usr/bin/env A=1 node" is cut at its last space and gives "node"; "#!/bin/sh" is cut
        // at its last slash and gives "sh".
        const char separator = rule.action == Action::kShebangEnv ? ' ' : '/';
        const std::size_t cut = matched.rfind(separator);
        const std::string_view name = cut == std::string_view::npos ? matched : matched.substr(cut + 1);
        if (!(rule.action == Action::kShebang && name == "env")) {
          const std::string_view kept = name.substr(0, kMaxTokenBytes);
          constexpr std::string_view kPrefix = "SHEBANG#!";
          std::copy(kPrefix.begin(), kPrefix.end(), shebang);
          std::copy(kept.begin(), kept.end(), shebang + kPrefix.size());
          emit(context, std::string_view(shebang, 9 + kept.size()));
        }
        while (pos < n) {
          const char b = input[pos];
          if (b == '\0') return;
          ++pos;
          if (b == '\n') {
            at_line_start = true;
            break;
          }
        }
        break;
      }
      case Action::kSkip: break;
    }
  }
}

}  // namespace internal

void Initialize() {
  internal::GeneralLexer().CompileAll();
  internal::LineStartLexer().CompileAll();
}

std::vector<std::string> LinguistTokenize(std::string_view content) {
  std::vector<std::string> tokens;
  // Each view is copied at once, since a shebang token points into a buffer that dies with the
  // Tokenize call.
  ForEachToken(content, [&tokens](std::string_view token) { tokens.emplace_back(token); });
  return tokens;
}

}  // namespace tovrik::vexalang::tokenizer
