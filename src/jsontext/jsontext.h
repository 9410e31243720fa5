// Checks a raw JSON text for what a forgiving decoder would silently replace by U+FFFD.
//
//   if (!jsontext::ValidUnicode(text)) return refuse();
//
// `ValidUnicode` is true when the bytes are valid UTF-8, every "\u" escape inside a string literal has four
// hexadecimal digits, an escaped high surrogate (U+D800..U+DBFF) is followed at once by an escaped low surrogate
// (U+DC00..U+DFFF), no escaped low surrogate stands alone, and the text does not end inside a string literal.
// Other escapes are passed over unjudged (the decoder judges them); outside strings nothing but UTF-8 is looked
// at. The JSON grammar itself is left to the decoder.
//
// Pure, one forward pass, no allocation; safe on any number of threads.
#pragma once

#include <string_view>

namespace tovrik::jsontext {

bool ValidUnicode(std::string_view text);

}  // namespace tovrik::jsontext
