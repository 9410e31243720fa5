// Quoted and terminal-safe text.
//
// `Quote` is Go's strconv.Quote (what "%q" prints for a string): double quotes around the text; \a \b \f \n \r \t
// \v, \\ and \" escapes; \xNN for each byte that is not valid UTF-8 and for other ASCII controls; \uXXXX or
// \UXXXXXXXX for every other non-printable character; printable characters, non-ASCII ones included, as they are.
//
// `TerminalValue` is how any value echoed to a terminal is shown: unchanged when it is valid UTF-8 without control
// (Cc) or format (Cf) characters, otherwise in the escaped ASCII form of QuoteToASCII without the outer quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrik::base {

std::string Quote(std::string_view s);
// Like Quote, but every non-ASCII character is escaped too.
std::string QuoteToASCII(std::string_view s);
// Go's strconv.CanBackquote: s could stand between back quotes unchanged (valid UTF-8, no control character
// other than tab, no back quote, no byte-order mark U+FEFF).
bool CanBackquote(std::string_view s);
// "`s`" when CanBackquote(s), else Quote(s): the form Go's regexp package uses to show a pattern in its errors.
std::string QuotePattern(std::string_view s);

// Decodes the escape of a Go interpreted string literal that starts just after its backslash, at in[*at]: \a \b
// \f \n \r \t \v \\ \", \xHH (one byte), \ooo (one byte, at most \377), \uHHHH and \UHHHHHHHH (a valid code point,
// appended as UTF-8). Appends the decoded text to out and moves *at past the escape; false, with out and *at
// unchanged, for a malformed escape.
bool AppendGoEscape(std::string_view in, std::size_t* at, std::string* out);

// True when s is valid UTF-8 and holds no character of category Cc or Cf.
bool IsTerminalSafe(std::string_view s);
// s unchanged when terminal-safe, else QuoteToASCII(s) without its outer quotes.
std::string TerminalValue(std::string_view s);

// Values longer than this many bytes are cut in diagnostics.
inline constexpr std::size_t kDiagnosticValueBytes = 256;
// s unchanged when at most 256 bytes; otherwise its longest prefix of at most 256 bytes that is valid UTF-8 (ending
// before the first invalid byte, never inside a character) followed by "...". Not escaped.
std::string CutDiagnostic(std::string_view s);
// TerminalValue(CutDiagnostic(s)).
std::string DiagnosticValue(std::string_view s);

}  // namespace tovrik::base
