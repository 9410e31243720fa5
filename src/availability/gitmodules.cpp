// The `.gitmodules` reader and the configuration value reader it shares with the sparse-checkout reader.
//
// The reader understands only what it needs of Git's configuration syntax: section headers, `path` lines of
// `[submodule "name"]` sections and their values. It never joins continued lines, follows includes or reads any
// other key; everything it does not interpret is reported instead of guessed.
#include <algorithm>
#include <set>

#include "availability/line_reader.h"
#include "availability/readers.h"
#include "base/bounded_heap.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::availability {
namespace {

namespace uni = base::unicode;

constexpr std::string_view kNoEquals = "A submodule configuration line has no equals separator.";
constexpr std::string_view kContinuation = "Line continuations in .gitmodules are not interpreted.";

bool ValueSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0xA0;
}

int HexDigit(char c) { return base::HexDigitValue(static_cast<unsigned char>(c)); }

// Reads `n` hexadecimal digits at s[i..]; -1 when they are not there.
int64_t HexRun(std::string_view s, size_t i, size_t n) {
  if (i + n > s.size()) return -1;
  // Eight digits reach at most 4294967295, which fits in int64_t, so a value can never be mistaken
  // for the -1 of a failure.
  int64_t v = 0;
  for (size_t k = 0; k < n; ++k) {
    const int d = HexDigit(s[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

// Decodes one double-quoted string that spans all of `s`; empty when it is not one.
std::optional<std::string> decodeQuoted(std::string_view s) {
  // A lone quote would pass as both the first and the last character, hence the length test.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
  const std::string_view body = s.substr(1, s.size() - 2);
  std::string out;
  out.reserve(body.size());
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    // A bare quote inside means the text is more than one string, as in "a" "b".
    if (c == '"' || c == '\n') return std::nullopt;
    if (c != '\\') {
      const base::utf8::Decoded d = base::utf8::DecodeRune(body.substr(i));
      // Width 1 tells a broken byte from a real U+FFFD in the input, which takes three bytes and
      // is copied as it is. Each broken byte becomes one replacement character.
      if (d.rune == base::utf8::kRuneError && d.width == 1) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(body.substr(i, static_cast<size_t>(d.width)));
      }
      i += static_cast<size_t>(d.width);
      continue;
    }
    // The last quote was itself escaped, as in "a\", so the string never closes.
    if (i + 1 >= body.size()) return std::nullopt;
    const char e = body[i + 1];
    i += 2;
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        const int64_t v = HexRun(body, i, 2);
        if (v < 0) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
        break;
      }
      case 'u':
      case 'U': {
        const size_t n = e == 'u' ? 4 : 8;
        const int64_t v = HexRun(body, i, n);
        if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
        base::utf8::AppendRune(&out, static_cast<base::utf8::Rune>(v));
        i += n;
        break;
      }
      default: {
        // Octal needs exactly three digits: \101 is 1*64 + 0*8 + 1 = 65, the letter A, while \400
        // is 256 and does not fit a byte. Unknown escapes such as \q are refused here too.
        if (e < '0' || e > '7' || i + 2 > body.size()) return std::nullopt;
        int v = e - '0';
        for (size_t k = 0; k < 2; ++k) {
          const char o = body[i + k];
          if (o < '0' || o > '7') return std::nullopt;
          v = v * 8 + (o - '0');
        }
        if (v > 255) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
        break;
      }
    }
  }
  return out;
}

// Expects text whose outer whitespace is already trimmed, as ParseGitmodules does. An empty
// unquoted value gives nullopt, while a quoted "" gives an empty string, which the path check then
// refuses.
std::optional<std::string> parseConfigValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() != '"') {
    std::string_view value = text;
    for (size_t i = 1; i < text.size(); ++i) {
      // A comment sign counts only after whitespace: "lib/b #c" gives lib/b, while "lib#a" is kept
      // whole.
      if ((text[i] == '#' || text[i] == ';') && ValueSpace(static_cast<unsigned char>(text[i - 1]))) {
        value = uni::TrimSpace(text.substr(0, i));
        break;
      }
    }
    // The explicit length of 3 keeps the NUL in the set; without it the literal would end before
    // that character.
    if (value.empty() || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
      return std::nullopt;
    }
    return std::string(value);
  }
  size_t close = std::string_view::npos;
  for (size_t i = 1; i < text.size(); ++i) {
    // Steps over the escaped character so that \" does not close the string. Whether the escape is
    // a known one is left to decodeQuoted.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view rest = uni::TrimSpace(text.substr(close + 1));
  // After the closing quote a comment needs no whitespace before it, but any other text refuses
  // the value.
  if (!rest.empty() && rest.front() != '#' && rest.front() != ';') return std::nullopt;
  return decodeQuoted(text.substr(0, close + 1));
}

// Accepts the word in any letter case and with spaces inside the brackets. The name must be one
// whole quoted string; it is decoded only as a test and then dropped. Text after the closing
// bracket, even a comment, makes the header fail.
bool isSubmoduleSection(std::string_view line) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  const std::string_view inner = uni::TrimSpace(line.substr(1, line.size() - 2));
  if (inner.size() <= 8 || !base::EqualFoldASCII(inner.substr(0, 9), "submodule")) return false;
  const std::string_view rest = uni::TrimSpace(inner.substr(9));
  if (rest.size() <= 1 || rest.front() != '"') return false;
  return decodeQuoted(rest).has_value();
}

bool normalizeSubmodulePath(std::string_view value) {
  if (!base::path::IsRootRelative(value, {})) return false;
  if (uni::EqualFold(value, ".git")) return false;
  return !base::HasPrefix(uni::ToLower(value), ".git/");
}

// Whole-file checks come first and return without declarations. After that the lines drive two
// flags: in_submodule says whether path lines count, and path_seen whether the section has had
// one. A problem on one line is reported and reading goes on, so good sections survive a bad
// neighbour.
GitmodulesResult ParseGitmodules(std::string_view path, std::string_view data, int64_t size, int64_t limit) {
  GitmodulesResult res;
  if (limit < 1) limit = kGitmodulesBytes;
  const std::string evidence(path);
  auto report = [&](std::string_view code, std::string message) {
    AddDiagnostic(res, evidence, code, std::move(message));
  };
  // The pointer is null for refusals that happen before the heap exists. Diagnostics are sorted by
  // code and then message, so their order does not tell where in the file they arose.
  auto finish = [&](base::BoundedHeap<SubmoduleDeclaration, DeclarationKey>* heap) {
    if (heap) res.Declarations = heap->TakeSorted();
    std::sort(res.Diagnostics.begin(), res.Diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return a.Code != b.Code ? a.Code < b.Code : a.Message < b.Message;
    });
    return std::move(res);
  };
  if (size > limit) {
    report("gitmodules-size-limit",
           "The selected .gitmodules file exceeds the " + std::to_string(limit) + " byte parser limit.");
    return finish(nullptr);
  }
  if (size < 0 || size != static_cast<int64_t>(data.size())) {
    report("incomplete-gitmodules", "The selected .gitmodules content was incomplete or changed during inspection.");
    return finish(nullptr);
  }
  const size_t first = data.find_first_not_of(" \t\r\n");
  // Looks at the first non-blank byte only. A NUL further on, in a path value, is refused by
  // parseConfigValue instead.
  if (first != std::string_view::npos) {
    const unsigned char b = static_cast<unsigned char>(data[first]);
    if (b < 0x20 || b == 0x7F) {
      report("binary-gitmodules",
             "The selected .gitmodules file contains binary control bytes and was not parsed as configuration.");
      return finish(nullptr);
    }
  }

  base::BoundedHeap<SubmoduleDeclaration, DeclarationKey> heap(static_cast<size_t>(kReaderEvidence));
  std::set<std::string, std::less<>> seen;  // the paths retained right now
  bool in_submodule = false;
  bool path_seen = false;
  // Must run at each new header, before the flags change, and once after the loop, because the
  // last section has no header after it.
  auto close_section = [&] {
    if (in_submodule && !path_seen)
      report("submodule-path-missing", "A submodule section has no supported path declaration.");
  };
  LineReader lines(data, kLineBytes);
  std::string_view raw;
  while (lines.Next(&raw)) {
    const std::string_view line = uni::TrimSpace(base::TrimSuffix(raw, "\r"));
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // Tested before the section state, so a continued line is reported in other sections too. Only
    // this line is dropped; the next one is read as a line of its own.
    if (line.back() == '\\') {
      report("unsupported-gitmodules-syntax", std::string(kContinuation));
      continue;
    }
    if (line.front() == '[') {
      close_section();
      in_submodule = isSubmoduleSection(line);
      // Path lines below a header reported here are skipped, since in_submodule is now false. They
      // do not count for the section before it either.
      if (!in_submodule && base::HasPrefix(uni::ToLower(line), "[submodule")) {
        report("unsupported-submodule-section", "A submodule section header could not be interpreted.");
      }
      path_seen = false;
      continue;
    }
    if (!in_submodule) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      report("unsupported-gitmodules-syntax", std::string(kNoEquals));
      continue;
    }
    if (!base::EqualFoldASCII(uni::TrimSpace(line.substr(0, eq)), "path") ||
        uni::TrimSpace(line.substr(0, eq)).size() != 4) {
      continue;
    }
    if (path_seen) {
      report("duplicate-submodule-path", "A submodule section declares its path more than once.");
      continue;
    }
    // Set before the value is read, so a bad value is not reported as a missing path as well. A
    // later path line in the section is then a duplicate, not a second try.
    path_seen = true;
    const std::optional<std::string> value = parseConfigValue(uni::TrimSpace(line.substr(eq + 1)));
    if (!value) {
      report("invalid-submodule-path", "A submodule path value could not be interpreted.");
      continue;
    }
    if (!normalizeSubmodulePath(*value) || static_cast<int64_t>(value->size()) > kPathBytes) {
      report("invalid-submodule-path", "A submodule path is not a normalized path inside the selected source.");
      continue;
    }
    if (seen.count(*value) != 0) {
      report("duplicate-submodule-declaration", "More than one submodule section declares the same path.");
      continue;
    }
    // Both facts are taken before Offer, which may drop the top entry. The path is copied, since
    // seen must lose exactly the path the heap lost; otherwise a later declaration of it would be
    // reported as a duplicate.
    const bool full = heap.full();
    std::string evicted = full ? heap.Top().path : std::string();
    if (heap.Offer(SubmoduleDeclaration{*value, evidence, false})) {
      if (full) seen.erase(evicted);
      seen.insert(*value);
    }
    // Whether Offer took the new path or not, a full heap loses one. With room for 4096, the
    // 4097th distinct path makes the count 1, and the smallest 4096 remain.
    if (full) {
      res.Complete = false;
      ++res.OmittedDeclarations;
    }
  }
  close_section();
  // An over-long line ends the loop, so close_section may already have reported the section it cut
  // short.
  if (lines.overLong()) report("gitmodules-line-limit", "A .gitmodules line exceeds the supported text limit.");
  return finish(&heap);
}

}  // namespace tovrik::availability
