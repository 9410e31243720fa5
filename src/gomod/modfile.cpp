// The go.mod / go.work lexer and the strict directive parser.
#include "gomod/modfile.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::gomod {
namespace {

using base::Error;
using base::Result;

// `kind` is needed beside `text` because a quoted "(" and a bare ( have the same text, and just
// the second may open or close a block.
struct Token {
  enum class Kind { kWord, kString, kPunct };
  Kind kind = Kind::kWord;
  std::string text;  // the word or punctuation as written; the decoded value of a string
};

// One source line that holds a token or a non-empty comment. Lines with neither are not stored, so
// `number` (counted from 1), not the position in the vector, names the line in messages.
struct Line {
  int number = 0;
  std::vector<Token> tokens;
  std::string comment;  // the text after "//" of a comment ending the line
};

bool IsPunct(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ','; }

// Decodes the body of an interpreted string (between the quotes) by Go's escape rules. Returns false on a
// malformed escape.
bool Unquote(std::string_view body, std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '\\') {
      out->push_back(body[i++]);
      continue;
    }
    // At least one character follows the backslash: the lexer steps over backslash pairs while it
    // looks for the closing quote, so a body cannot end in a lone backslash.
    ++i;
    if (!base::AppendGoEscape(body, &i, out)) return false;
  }
  return true;
}

// Splits the text into tokens in one pass and stops at the first error. It keeps views, so both
// arguments must outlive it, and `line_` is not reset, so one object serves one Run.
class Lexer {
 public:
  Lexer(std::string_view file, std::string_view text) : file_(file), text_(text) {}

  Result<std::vector<Line>> Run() {
    std::vector<Line> lines;
    Line cur;
    cur.number = 1;
    size_t i = 0;
    // Stores the line if it holds anything, then starts afresh. The new line has number 0 until
    // the newline branch sets it.
    auto end_line = [&]() {
      if (!cur.tokens.empty() || !cur.comment.empty()) lines.push_back(std::move(cur));
      cur = Line();
    };
    while (i < text_.size()) {
      char c = text_[i];
      if (c == '\n') {
        end_line();
        // Both counters move together, so lexer errors, which use `line_`, and parser errors,
        // which use the stored number, agree.
        cur.number = ++line_;
        i++;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        i++;
        continue;
      }
      // A slash not followed by "/" or "*" falls through to the bare word below, so /abs/d is one
      // word.
      if (c == '/' && i + 1 < text_.size() && (text_[i + 1] == '/' || text_[i + 1] == '*')) {
        if (text_[i + 1] == '*') return Fail("mod files must use // comments (not /* */ comments)");
        size_t eol = text_.find('\n', i);
        if (eol == std::string_view::npos) eol = text_.size();
        std::string_view body = text_.substr(i + 2, eol - i - 2);
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        cur.comment = std::string(body);
        // Stops on the newline instead of past it, so the newline branch still closes and counts
        // this line.
        i = eol;
        continue;
      }
      if (IsPunct(c)) {
        cur.tokens.push_back({Token::Kind::kPunct, std::string(1, c)});
        i++;
        continue;
      }
      if (c == '"' || c == '`') {
        size_t j = i + 1;
        // A newline ends the scan for both quote kinds, so even a raw string has to close on its
        // own line.
        while (j < text_.size() && text_[j] != c && text_[j] != '\n') {
          // In double quotes an escaped character is skipped, so the quote in "a\"b" does not end
          // the string. A backslash before a newline is not paired with it, or the scan would run
          // into the next line.
          if (c == '"' && text_[j] == '\\' && j + 1 < text_.size() && text_[j + 1] != '\n') j++;
          j++;
        }
        if (j >= text_.size() || text_[j] != c) return Fail("unterminated quoted string");
        std::string_view body = text_.substr(i + 1, j - i - 1);
        Token t{Token::Kind::kString, {}};
        if (c == '`') {
          t.text = std::string(body);
        } else if (!Unquote(body, &t.text)) {
          return Fail("invalid quoted string: malformed escape sequence");
        }
        // The whole text was checked before lexing, but an escape can still produce bad bytes:
        // "a\xff" is valid text with an invalid value.
        if (!base::utf8::Valid(t.text)) return Fail("invalid quoted string: invalid UTF-8");
        cur.tokens.push_back(std::move(t));
        i = j + 1;
        continue;
      }
      // A bare word: printable characters up to white space, punctuation or a comment.
      size_t start = i;
      // The first character has passed the tests above, so this loop either fails or consumes at
      // least one rune; a word is never empty and the outer loop moves on.
      while (i < text_.size()) {
        char d = text_[i];
        if (d == ' ' || d == '\t' || d == '\r' || d == '\n' || IsPunct(d)) break;
        if (d == '/' && i + 1 < text_.size() && (text_[i + 1] == '/' || text_[i + 1] == '*')) break;
        base::utf8::Decoded r = base::utf8::DecodeRune(text_.substr(i));
        if (!base::unicode::IsPrint(r.rune)) {
          return Fail(fmt::format("unexpected input character U+{:04X}", static_cast<uint32_t>(r.rune)));
        }
        i += static_cast<size_t>(r.width);
      }
      cur.tokens.push_back({Token::Kind::kWord, std::string(text_.substr(start, i - start))});
    }
    // Stores a last line that has no newline after it.
    end_line();
    return lines;
  }

 private:
  Error Fail(std::string_view what) const { return base::NewError(fmt::format("{}:{}: {}", file_, line_, what)); }

  std::string_view file_;
  std::string_view text_;
  int line_ = 1;
};

// The trailing comment marks a requirement indirect when its words are exactly "indirect", or when its first
// word is "indirect;" (further notes follow the semicolon).
bool IsIndirect(std::string_view comment) {
  // "indirect // more" gives three words and "indirect;x" gives one word that matches neither
  // form, so both leave the requirement direct.
  std::vector<std::string_view> words = base::unicode::Fields(comment);
  if (words.empty()) return false;
  return (words.size() == 1 && words[0] == "indirect") || words[0] == "indirect;";
}

bool IsDirectoryPath(std::string_view p) {
  // Windows forms count on every platform. "." and ".." alone do not, nor does "C:f", which lacks
  // a slash after the colon.
  return p.substr(0, 2) == "./" || p.substr(0, 3) == "../" || p.substr(0, 1) == "/" || p.substr(0, 2) == ".\\" ||
         p.substr(0, 3) == "..\\" || p.substr(0, 1) == "\\" ||
         (p.size() >= 3 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] == ':' &&
          (p[2] == '\\' || p[2] == '/'));
}

// Selects the directives that are known and whether `mod` or `work` receives the values.
enum class FileKind { kMod, kWork };

// Turns lexed lines into values. Run finds the directive, Entry hands its arguments to the handler
// for that verb, and the handler appends to `mod` or `work`. The first error ends the run,
// possibly with entries already stored, so the results are meant to be read after success.
class Parser {
 public:
  Parser(std::string_view file, FileKind kind) : file_(file), kind_(kind) {}

  Error Run(const std::vector<Line>& lines) {
    for (size_t i = 0; i < lines.size(); i++) {
      const Line& line = lines[i];
      if (line.tokens.empty()) continue;  // a comment line
      const Token& verb = line.tokens[0];
      // The verb must be a bare word: a quoted "module" is refused even though its text matches.
      if (verb.kind != Token::Kind::kWord || !Known(verb.text)) {
        return Fail(line, fmt::format("unknown directive: {}",
                                      verb.kind == Token::Kind::kString ? "\"" + verb.text + "\"" : verb.text));
      }
      // A block opens only when "(" is the last token of the line. In "require (a v1.0.0)" the
      // brackets stay among the arguments and the handler reports its usage.
      bool opens = line.tokens.size() == 2 && IsPunctTok(line.tokens[1], "(");
      bool empty_block = line.tokens.size() == 3 && IsPunctTok(line.tokens[1], "(") && IsPunctTok(line.tokens[2], ")");
      if (empty_block) continue;
      if (!opens) {
        TOVRIK_RETURN_IF_ERROR(Entry(verb.text, line, 1));
        continue;
      }
      size_t j = i + 1;
      for (; j < lines.size(); j++) {
        const Line& in = lines[j];
        // A comment on a line of its own is skipped here, so it cannot mark the next requirement
        // indirect.
        if (in.tokens.empty()) continue;
        if (in.tokens.size() == 1 && IsPunctTok(in.tokens[0], ")")) break;
        TOVRIK_RETURN_IF_ERROR(Entry(verb.text, in, 0));
      }
      if (j == lines.size()) {
        return base::NewError(fmt::format("{}:{}: syntax error (unterminated block started at line {})", file_,
                                          lines.empty() ? line.number : lines.back().number + 1, line.number));
      }
      // Moves to the closing bracket; the loop's increment then steps past it.
      i = j;
    }
    return Error();
  }

  // Just one of these two is filled, chosen by the file kind; the other keeps its defaults.
  ModFile mod;
  WorkFile work;

 private:
  static bool IsPunctTok(const Token& t, std::string_view p) { return t.kind == Token::Kind::kPunct && t.text == p; }

  // Entry relies on this check: it has no branch for an unknown verb, and "use" gets through for
  // go.work alone, so `work.use` is not filled from a go.mod.
  bool Known(std::string_view verb) const {
    if (verb == "go" || verb == "toolchain" || verb == "godebug" || verb == "replace") return true;
    if (kind_ == FileKind::kWork) return verb == "use";
    return verb == "module" || verb == "require" || verb == "exclude" || verb == "retract" || verb == "tool" ||
           verb == "ignore";
  }

  Error Fail(const Line& line, std::string_view what) const {
    return base::NewError(fmt::format("{}:{}: {}", file_, line.number, what));
  }

  // A value: a string as decoded, or a bare word that holds no quote character.
  Error Value(const Line& line, const Token& t, std::string* out) const {
    if (t.kind == Token::Kind::kPunct) return Fail(line, "unexpected punctuation " + t.text);
    // The lexer starts a string only at the beginning of a token, so a`b arrives as one word with
    // the quote inside. A single quote does not start a string at all.
    if (t.kind == Token::Kind::kWord && t.text.find_first_of("\"'`") != std::string::npos) {
      return Fail(line, "invalid quoted string: unquoted string cannot contain quote");
    }
    *out = t.text;
    return Error();
  }

  // Lets handlers answer stray punctuation with their usage text before Value would give its more
  // general message.
  bool AllValues(const std::vector<Token>& args) const {
    for (const Token& t : args) {
      if (t.kind == Token::Kind::kPunct) return false;
    }
    return true;
  }

  // A version of `path` in canonical form, agreeing with the path's major-version suffix when `check_major`.
  Error Version(const Line& line, std::string_view verb, std::string_view path, const Token& t, bool check_major,
                std::string* out) const {
    // The text as written is kept apart from the canonical form, which is empty on failure and
    // could not be quoted in the message.
    std::string raw;
    TOVRIK_RETURN_IF_ERROR(Value(line, t, &raw));
    *out = CanonicalVersion(raw);
    if (out->empty()) {
      return Fail(line, fmt::format("{} {}: version \"{}\" invalid: must be of the form v1.2.3", verb, path, raw));
    }
    if (check_major) {
      // Separates two failures: a/v1 has a malformed suffix whatever the version, while a/v2 with
      // v1.0.0 is a sound path with the wrong version.
      bool bad_path = false;
      if (!VersionFitsPath(path, *out, &bad_path)) {
        if (bad_path) return Fail(line, "invalid module path");
        return Fail(line, fmt::format("{} {}: version \"{}\" does not match the module path's major version", verb,
                                      path, *out));
      }
    }
    return Error();
  }

  Error Entry(std::string_view verb, const Line& line, size_t first) {
    // `first` is 1 for a one-line directive, to drop the verb, and 0 inside a block, where the
    // line holds arguments alone.
    std::vector<Token> args(line.tokens.begin() + static_cast<std::ptrdiff_t>(first), line.tokens.end());
    if (verb == "module") return Module(line, args);
    if (verb == "go") return Go(line, args);
    if (verb == "toolchain") return Toolchain(line, args);
    if (verb == "godebug") return Godebug(line, args);
    if (verb == "require" || verb == "exclude") return Requirement(verb, line, args);
    if (verb == "replace") return ReplaceEntry(line, args);
    if (verb == "retract") return RetractEntry(line, args);
    // tool, ignore, use: one value each.
    if (args.size() != 1 || !AllValues(args)) {
      return Fail(line, verb == "tool"  ? "usage: tool module/path"
                        : verb == "use" ? "usage: use local/dir"
                                        : "usage: ignore local/dir");
    }
    std::string v;
    TOVRIK_RETURN_IF_ERROR(Value(line, args[0], &v));
    if (verb == "tool")
      mod.tool.push_back(std::move(v));
    else if (verb == "ignore")
      mod.ignore.push_back(std::move(v));
    else
      work.use.push_back(std::move(v));
    return Error();
  }

  Error Module(const Line& line, const std::vector<Token>& args) {
    if (args.size() != 1 || !AllValues(args)) return Fail(line, "usage: module module/path");
    // The optional being set is what counts, so a second statement is refused even when the first
    // named an empty string or both stand in one block.
    if (mod.module) return Fail(line, "repeated module statement");
    std::string v;
    TOVRIK_RETURN_IF_ERROR(Value(line, args[0], &v));
    mod.module = std::move(v);
    return Error();
  }

  // Returns a reference, so the same call serves the repeat check and the store for either file
  // kind.
  std::optional<std::string>& GoField() { return kind_ == FileKind::kMod ? mod.go : work.go; }
  std::optional<std::string>& ToolchainField() { return kind_ == FileKind::kMod ? mod.toolchain : work.toolchain; }

  Error Go(const Line& line, const std::vector<Token>& args) {
    if (args.size() != 1 || !AllValues(args)) return Fail(line, "usage: go 1.23");
    if (GoField()) return Fail(line, "repeated go statement");
    // The version is taken as written: a quoted one does not match the release form.
    if (args[0].kind != Token::Kind::kWord || !IsGoVersion(args[0].text)) {
      return Fail(line, fmt::format("invalid go version '{}': must match format 1.23", args[0].text));
    }
    GoField() = args[0].text;
    return Error();
  }

  Error Toolchain(const Line& line, const std::vector<Token>& args) {
    if (args.size() != 1 || !AllValues(args)) return Fail(line, "usage: toolchain go1.23.0");
    if (ToolchainField()) return Fail(line, "repeated toolchain statement");
    std::string v;
    TOVRIK_RETURN_IF_ERROR(Value(line, args[0], &v));
    // The name has gone through Value, so a quoted toolchain is accepted, unlike a quoted go
    // version.
    if (!IsToolchainName(v))
      return Fail(line, fmt::format("invalid toolchain name '{}': must match format go1.23.0 or default", v));
    ToolchainField() = std::move(v);
    return Error();
  }

  Error Godebug(const Line& line, const std::vector<Token>& args) {
    if (args.size() != 1 || args[0].kind != Token::Kind::kWord ||
        args[0].text.find_first_of("\"'`,") != std::string::npos) {
      return Fail(line, "usage: godebug key=value");
    }
    const std::string& kv = args[0].text;
    size_t eq = kv.find('=');
    // The key may not be empty but the value may. The split is at the first "=", so a=b=c gives
    // key "a" and value "b=c".
    if (eq == std::string::npos || eq == 0) return Fail(line, "usage: godebug key=value");
    auto& list = kind_ == FileKind::kMod ? mod.godebug : work.godebug;
    list.push_back({kv.substr(0, eq), kv.substr(eq + 1)});
    return Error();
  }

  Error Requirement(std::string_view verb, const Line& line, const std::vector<Token>& args) {
    if (args.size() != 2 || !AllValues(args)) {
      return Fail(line, fmt::format("usage: {} module/path v1.2.3", verb));
    }
    std::string path, version;
    TOVRIK_RETURN_IF_ERROR(Value(line, args[0], &path));
    TOVRIK_RETURN_IF_ERROR(Version(line, verb, path, args[1], true, &version));
    if (verb == "require") {
      // Entries are appended in file order and repeated paths are kept. The trailing comment
      // matters for require alone; exclude ignores it.
      mod.require.push_back({std::move(path), std::move(version), IsIndirect(line.comment)});
    } else {
      mod.exclude.push_back({std::move(path), std::move(version)});
    }
    return Error();
  }

  Error ReplaceEntry(const Line& line, const std::vector<Token>& args) {
    static constexpr std::string_view kUsage =
        "usage: replace module/path [v1.2.3] => other/module v1.4 or replace module/path [v1.2.3] => "
        "../local/directory";
    // Zero means no arrow was found, since a path must come before it. The arrow has to be a bare
    // word of its own: a=>./b is a single word and gets the usage error.
    size_t arrow = 0;
    if (args.size() >= 2 && args[1].kind == Token::Kind::kWord && args[1].text == "=>")
      arrow = 1;
    else if (args.size() >= 3 && args[2].kind == Token::Kind::kWord && args[2].text == "=>")
      arrow = 2;
    if (arrow == 0 || !AllValues(args)) return Fail(line, kUsage);
    // Counts the arguments after the arrow: "b v1.0.0 => ../b" gives 4 - 2 - 1 = 1, a directory,
    // and "c => c2 v1.1" gives 4 - 1 - 1 = 2, a module with a version.
    size_t rest = args.size() - arrow - 1;
    if (rest != 1 && rest != 2) return Fail(line, kUsage);
    Replace r;
    TOVRIK_RETURN_IF_ERROR(Value(line, args[0], &r.old_path));
    // With an old version, Version checks the path's suffix too; without one the suffix has to be
    // checked by itself, and `old_version` stays empty.
    if (arrow == 2) {
      TOVRIK_RETURN_IF_ERROR(Version(line, "replace", r.old_path, args[1], true, &r.old_version));
    } else if (!ValidMajorSuffix(r.old_path)) {
      return Fail(line, "invalid module path");
    }
    TOVRIK_RETURN_IF_ERROR(Value(line, args[arrow + 1], &r.new_path));
    if (rest == 1) {
      if (!IsDirectoryPath(r.new_path)) {
        return Fail(line,
                    "replacement module without version must be directory path (rooted or starting with ./ or ../)");
      }
    } else {
      if (IsDirectoryPath(r.new_path)) {
        return Fail(line, fmt::format("replacement module directory path \"{}\" cannot have version", r.new_path));
      }
      // The new path's major suffix is not compared with the version, so "a => b v2.0.0" is
      // accepted.
      TOVRIK_RETURN_IF_ERROR(Version(line, "replace", r.new_path, args[arrow + 2], false, &r.new_version));
    }
    auto& list = kind_ == FileKind::kMod ? mod.replace : work.replace;
    list.push_back(std::move(r));
    return Error();
  }

  // Retracted versions are kept as written: the go command itself does not check them when it reads the file.
  Error RetractEntry(const Line& line, const std::vector<Token>& args) {
    Retract r;
    if (args.size() == 1 && args[0].kind != Token::Kind::kPunct) {
      TOVRIK_RETURN_IF_ERROR(Value(line, args[0], &r.low));
      r.high = r.low;
    } else if (!args.empty() && IsPunctTok(args[0], "[")) {
      // "[v1.1.0, v1.2.0]" lexes into exactly five tokens however it is spaced. The size is tested
      // first, so the indexes after it exist. The order of the two bounds is not compared.
      if (args.size() != 5 || args[1].kind == Token::Kind::kPunct || !IsPunctTok(args[2], ",") ||
          args[3].kind == Token::Kind::kPunct || !IsPunctTok(args[4], "]")) {
        return Fail(line, "usage: retract [low, high]");
      }
      TOVRIK_RETURN_IF_ERROR(Value(line, args[1], &r.low));
      TOVRIK_RETURN_IF_ERROR(Value(line, args[3], &r.high));
    } else {
      return Fail(line, "usage: retract v1.2.3 or retract [low, high]");
    }
    mod.retract.push_back(std::move(r));
    return Error();
  }

  std::string_view file_;
  FileKind kind_;
};

// Checks the text, splits it into lines and runs the directive parser over them.
Result<Parser> ParseText(std::string_view file, std::string_view text, FileKind kind) {
  // The limit is inclusive and is tested before the text is scanned. This check and the next look
  // at the whole text, so their messages carry no line number.
  if (text.size() > kMaxFileBytes) return base::NewError(fmt::format("{}: file exceeds {} bytes", file, kMaxFileBytes));
  if (!base::utf8::Valid(text)) return base::NewError(fmt::format("{}: invalid UTF-8", file));
  TOVRIK_ASSIGN_OR_RETURN(std::vector<Line> lines, Lexer(file, text).Run());
  Parser p(file, kind);
  TOVRIK_RETURN_IF_ERROR(p.Run(lines));
  return p;
}

}  // namespace

Result<ModFile> ParseMod(std::string_view file_name, std::string_view text) {
  TOVRIK_ASSIGN_OR_RETURN(Parser p, ParseText(file_name, text, FileKind::kMod));
  // `p.mod` is a member, not a local variable, so without the move it would be copied.
  return std::move(p.mod);
}

Result<WorkFile> ParseWork(std::string_view file_name, std::string_view text) {
  TOVRIK_ASSIGN_OR_RETURN(Parser p, ParseText(file_name, text, FileKind::kWork));
  return std::move(p.work);
}

}  // namespace tovrik::gomod
