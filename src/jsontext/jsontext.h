// Raw JSON text passes made before a decoder sees the text: the check for what a forgiving decoder would
// silently replace by U+FFFD, and the blanking of the comments that lenient JSON files (global.json) allow.
//
//   if (!jsontext::ValidUnicode(text)) return refuse();
//   std::optional<std::string> plain = jsontext::BlankComments(text, &had_comments);
//
// `ValidUnicode` is true when the bytes are valid UTF-8, every "\u" escape inside a string literal has four
// hexadecimal digits, an escaped high surrogate (U+D800..U+DBFF) is followed at once by an escaped low surrogate
// (U+DC00..U+DFFF), no escaped low surrogate stands alone, and the text does not end inside a string literal.
// Other escapes are passed over unjudged (the decoder judges them); outside strings nothing but UTF-8 is looked
// at. The JSON grammar itself is left to the decoder.
//
// `BlankComments` gives the text with every `//` line comment (up to the next carriage return or line feed) and
// every `/* */` block comment outside string literals turned into spaces, the line breaks inside a block comment
// kept, so the result has the same length, offsets and line numbers; a backslash in a string literal escapes the
// byte after it. A block comment that is never closed gives nullopt, or with `Unclosed::kToEnd` is blanked to
// the end of the text (the Deno reader's rule, where a cut comment leaves the document before it). `*removed`
// (when given) is set to whether any comment was met.
//
// Pure, one forward pass each (ValidUnicode allocates nothing; BlankComments only its result); safe on any
// number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrik::jsontext {

enum class Unclosed { kRefuse, kToEnd };

bool ValidUnicode(std::string_view text);
std::optional<std::string> BlankComments(std::string_view text, bool* removed = nullptr,
                                         Unclosed unclosed = Unclosed::kRefuse);

}  // namespace tovrik::jsontext
