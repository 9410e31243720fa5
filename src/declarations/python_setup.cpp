// setup.py, read as text and never run: the first setup(...) call's name, version and install_requires, when they
// are written as plain string literals. Every other argument, and every expression, is left unevaluated.
#include <string>

#include "base/lazy_regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "declarations/python_internal.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// The match must start a line after nothing but blanks or tabs, with at most one qualifier:
// "setuptools.setup(" is found, while "x = setup(" and "def setup(" are not. The opening
// parenthesis is the last byte matched, which parsePythonSetup relies on to locate the arguments.
const base::Regex& setupCall() {
  static const base::LazyRegex re(R"((?m)^[ \t]*(?:[A-Za-z_][A-Za-z0-9_]*\.)?setup[ \t]*\()");
  return *re;
}

// The one lexical rule of every scan below: quoted runs (a backslash inside makes the next byte plain) and "#"
// comments to the end of the line are skipped. Returns the index of the next byte to look at when `i` opens
// such a run, else `i` unchanged.
size_t skipQuotedOrComment(std::string_view text, size_t i) {
  // The byte is read without a bounds check, so callers must keep i below text.size().
  const char c = text[i];
  if (c == '\'' || c == '"') {
    size_t j = i + 1;
    while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
    // A step of 2 over a backslash can carry j past the end, hence the clamp; an unclosed quote
    // swallows the rest of the text. A triple-quoted """x""" passes as three runs: an empty one,
    // "x", and another empty one.
    return j >= text.size() ? text.size() : j + 1;
  }
  if (c == '#') {
    const size_t lf = text.find('\n', i);
    // The line feed itself is left for the caller as a plain byte. The result is still greater
    // than i, because text[i] was the "#".
    return lf == std::string_view::npos ? text.size() : lf;
  }
  // An unchanged index is the callers' signal to examine this byte themselves and advance by one;
  // a skipped run always moves forward, so their loops end.
  return i;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A double-quoted literal with Python's escapes (the code point of \x, \u, \U and three-digit octal escapes).
std::optional<std::string> decodeDoubleQuoted(std::string_view body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // A bare quote here means the text was not one literal. For "a" + "b" the outer quotes are
    // stripped and the body still holds the two inner ones, so the expression is refused.
    if (c == '"' || c == '\n') return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // Moves onto the byte after the backslash; a body that ends in a backslash has nothing left to
    // escape.
    if (++i >= body.size()) return std::nullopt;
    const char e = body[i];
    // Each continue belongs to the for loop, not the switch, so only bytes not listed here reach
    // the numeric decoding below. An escape that is neither listed nor numeric, such as \' or \q,
    // refuses the whole literal.
    switch (e) {
      case 'a': out.push_back('\a'); continue;
      case 'b': out.push_back('\b'); continue;
      case 'f': out.push_back('\f'); continue;
      case 'n': out.push_back('\n'); continue;
      case 'r': out.push_back('\r'); continue;
      case 't': out.push_back('\t'); continue;
      case 'v': out.push_back('\v'); continue;
      case '\\': out.push_back('\\'); continue;
      case '"': out.push_back('"'); continue;
      default: break;
    }
    char32_t rune = 0;
    if (e >= '0' && e <= '7') {
      // i stands on the first octal digit and exactly three are required, so \0 alone is refused.
      // \101 gives 1*64 + 0*8 + 1 = 65, the letter A.
      if (i + 2 >= body.size()) return std::nullopt;
      for (size_t k = 0; k < 3; ++k) {
        const char o = body[i + k];
        if (o < '0' || o > '7') return std::nullopt;
        rune = rune * 8 + static_cast<char32_t>(o - '0');
      }
      // Only two steps, because the loop's own ++i passes the third digit.
      i += 2;
    } else if (e == 'x' || e == 'u' || e == 'U') {
      const size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      // Here i stands on the letter, so the digits occupy i + 1 to i + digits and the last of them
      // must still lie inside the body.
      if (i + digits >= body.size()) return std::nullopt;
      for (size_t k = 1; k <= digits; ++k) {
        const int h = hexValue(body[i + k]);
        if (h < 0) return std::nullopt;
        rune = rune * 16 + static_cast<char32_t>(h);
      }
      i += digits;
    } else {
      return std::nullopt;
    }
    // Eight hex digits fill 32 bits exactly, so even \U cannot overflow rune before this check
    // sees the value.
    if (!base::utf8::ValidRune(rune)) return std::nullopt;
    base::utf8::AppendRune(&out, rune);
  }
  return out;
}

}  // namespace

// Returns the index of the bracket that closes the one at start, or -1 when the text ends first.
// Only the given pair is counted, so other bracket kinds pass unchecked, and brackets in strings
// and comments do not count. For "(a, (b))" from 0 the inner pair raises the depth to 2 and back,
// and the result is 7.
long pythonBalancedEnd(std::string_view text, size_t start, char open, char close) {
  long depth = 0;
  for (size_t i = start; i < text.size();) {
    const size_t next = skipQuotedOrComment(text, i);
    if (next != i) {
      i = next;
      continue;
    }
    if (text[i] == open) {
      ++depth;
    } else if (text[i] == close) {
      if (depth == 1) return static_cast<long>(i);
      --depth;
    }
    ++i;
  }
  return -1;
}

// Splits at commas outside quotes, comments and brackets; name="a,b", x=[1, 2] gives two pieces.
// One depth serves all three bracket kinds. The pieces are untrimmed views into text, so its
// buffer must outlive them.
std::vector<std::string_view> splitPythonTopLevel(std::string_view text) {
  std::vector<std::string_view> pieces;
  long depth = 0;
  size_t begin = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t next = skipQuotedOrComment(text, i);
    if (next != i) {
      i = next;
      continue;
    }
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      pieces.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
    ++i;
  }
  const std::string_view last = text.substr(std::min(begin, text.size()));
  // A trailing comma leaves a blank tail that is dropped, while an empty piece between two commas
  // is kept.
  if (!base::unicode::TrimSpace(last).empty()) pieces.push_back(last);
  return pieces;
}

std::optional<std::string> pythonLiteralString(std::string_view text) {
  text = base::unicode::TrimSpace(text);
  // The size test comes first because a lone quote would otherwise be both the opening and the
  // closing one. Prefixed forms such as r"x" fail here, as their first byte is a letter.
  if (text.size() < 2 || (text[0] != '\'' && text[0] != '"') || text.back() != text[0]) return std::nullopt;
  const std::string_view body = text.substr(1, text.size() - 2);
  std::optional<std::string> value;
  if (text[0] == '\'') {
    // Single-quoted text is never decoded: one backslash refuses it, so 'it\'s' yields nothing
    // while "it\"s" is read.
    if (body.find_first_of("'\\") != std::string_view::npos) return std::nullopt;
    value = std::string(body);
  } else {
    value = decodeDoubleQuoted(body);
  }
  // The decoded value is checked, not the source spelling, so "a\tb" decodes well but is refused
  // for its tab. The empty literal is refused too.
  if (!value || !pythonText(*value)) return std::nullopt;
  return value;
}

// A false result does not mean that out is empty: ["a", x, "b"] returns false with a and b stored.
// An empty list returns true with no values.
bool pythonLiteralList(std::string_view text, std::vector<std::string>& out) {
  out.clear();
  text = base::unicode::TrimSpace(text);
  // The first bracket must close on the very last byte. ["a"] + ["b"] also begins and ends with
  // brackets, but its first one closes at index 4 of 12.
  if (text.empty() || text[0] != '[' || pythonBalancedEnd(text, 0, '[', ']') != static_cast<long>(text.size()) - 1) {
    return false;
  }
  bool whole = true;
  for (std::string_view piece : splitPythonTopLevel(text.substr(1, text.size() - 2))) {
    std::optional<std::string> s = pythonLiteralString(piece);
    if (!s) {
      whole = false;
      continue;
    }
    if (out.size() >= kPythonLiteralValues) return false;
    out.push_back(std::move(*s));
  }
  return whole;
}

Document parsePythonSetup(std::string_view path, std::string_view content) {
  Document d = newPythonAuxDocument(path, "setup-py-literal-subset-v1");
  if (content.size() > kPythonInputBytes || !base::utf8::Valid(content)) {
    d.Parsed = false;
    AddDiagnostic(d, "invalid-python-setup", "setup.py exceeds the byte limit or is not valid UTF-8.");
    return d;
  }
  constexpr std::string_view kUnsupported = "unsupported-python-setup";
  const std::optional<base::Span> call = setupCall().Find(content);
  if (!call) {
    AddDiagnostic(d, kUnsupported, "No statically recognizable setup(...) call was found; setup.py was not executed.");
    return d;
  }
  // The matched text holds no earlier parenthesis and must end in one, so this search always finds
  // the call's own.
  const size_t open = content.find('(', static_cast<size_t>(call->begin));
  const long close = pythonBalancedEnd(content, open, '(', ')');
  if (close < 0) {
    AddDiagnostic(d, kUnsupported, "The setup(...) arguments are dynamic or malformed; setup.py was not executed.");
    return d;
  }
  pythonData& data = *PythonDataOf(d);
  bool seenName = false, seenVersion = false, seenRequires = false;
  const std::string_view args = content.substr(open + 1, static_cast<size_t>(close) - open - 1);
  for (std::string_view piece : splitPythonTopLevel(args)) {
    piece = base::unicode::TrimSpace(piece);
    // Cutting at the first "=" leaves later ones in the value, as in install_requires=["a==1"].
    // Arguments without any, such as **options, are passed over.
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = base::unicode::TrimSpace(piece.substr(0, eq));
    const std::string_view value = piece.substr(eq + 1);
    bool* seen = key == "name"               ? &seenName
                 : key == "version"          ? &seenVersion
                 : key == "install_requires" ? &seenRequires
                                             : nullptr;
    if (seen == nullptr) continue;
    if (*seen) {
      AddDiagnostic(d, "ambiguous-python-setup",
                    "A setup(...) field is declared more than once; that field is unresolved.");
      continue;
    }
    *seen = true;
    // The field already counts as seen, so an unreadable list is reported as dynamic and not also
    // as missing.
    if (key == "install_requires") {
      std::vector<std::string> list;
      const bool whole = pythonLiteralList(value, list);
      // Literal entries are recorded even when others in the list could not be read.
      for (const std::string& r : list) pythonRequirement(d, &data, r, "", kinds::kPythonDependency);
      if (!whole) {
        AddDiagnostic(d, "dynamic-python-requirements",
                      "Some setup.py install_requires entries are dynamic or unsupported and were not evaluated.");
      }
      continue;
    }
    const std::optional<std::string> literal = pythonLiteralString(value);
    // Being a literal is not enough: "my pkg" is one, but its space fails pythonName.
    if (!literal || !(key == "name" ? pythonName(*literal) : pythonVersionText(*literal))) {
      AddDiagnostic(d, "dynamic-python-setup-metadata",
                    "setup.py has a non-literal or unsupported project identity; the expression was not evaluated.");
      continue;
    }
    (key == "name" ? d.Project->Name : d.Project->Version) = *literal;
    (void)AddRequirement(d, Requirement{key == "name" ? "python-name" : "python-version", *literal, "declared",
                                        d.Project->ID, "", ""});
  }
  // This tests for the argument, not for entries, so install_requires=[] raises no diagnostic.
  if (!seenRequires) {
    AddDiagnostic(d, "missing-static-python-requirements",
                  "setup.py does not declare a statically readable install_requires list.");
  }
  return d;
}

}  // namespace tovrik::declarations
