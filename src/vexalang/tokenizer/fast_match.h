// Hand-written matching of the commonest tokenizer positions: punctuation, numbers, quotes and indentation.
//
// For a position it recognises, `FastMatch` gives exactly what the rule-table lexer gives there (the winning rule,
// numbered as in that lexer, and the match length: the longest match, the lowest rule number among equally long
// ones); for any other position it gives nothing and the caller asks the lexer. A differential test holds the
// two to the same answers over real files and random text.
#pragma once

#include <optional>
#include <string_view>

#include "vexalang/tokenizer/lexer.h"

namespace tovrik::vexalang::tokenizer::internal {

// `at_line_start` selects the lexer (line-start rules first, general rule k numbered 13 + k) or the general one.
std::optional<LexMatch> FastMatch(bool at_line_start, std::string_view input);

}  // namespace tovrik::vexalang::tokenizer::internal
