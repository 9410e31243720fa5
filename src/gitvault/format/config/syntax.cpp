// The configuration syntax reader: Git's config syntax, strictly (see config.h for the model it fills).
#include <utf8proc.h>

#include "gitvault/format/config/config.h"

namespace tovrik::gitvault::format::config {
namespace {

// Parses in one forward pass with a single cursor, `pos_`. Header leaves the current section in
// `section_` and `subsection_`, and Variable files its option under them. Entries go straight into
// the model, so those read before a syntax error stay there. Nothing resets the state, so a parser
// serves one Run.
class Parser {
 public:
  Parser(std::string_view data, Config* cfg) : d_(data), cfg_(cfg) {}

  base::Error Run() {
    // Checking the whole text first means bad encoding is reported before the model changes, and
    // the later steps can rely on valid UTF-8.
    TOVRIK_RETURN_IF_ERROR(CheckText());
    for (;;) {
      SkipBlanks();
      if (AtEnd()) return base::Error();
      char c = d_[pos_];
      if (c == '\n') {
        NewLine();
        continue;
      }
      if (c == '#' || c == ';') {
        SkipComment();
        continue;
      }
      if (c == '[') {
        // Header and Variable both stop on the line end without consuming it, so NewLine above
        // does the counting.
        TOVRIK_RETURN_IF_ERROR(Header());
        continue;
      }
      if (IsLetterAt(pos_)) {
        if (!have_section_) return Fail("variable before the first section header");
        TOVRIK_RETURN_IF_ERROR(Variable());
        continue;
      }
      return Fail("unexpected character");
    }
  }

 private:
  bool AtEnd() const { return pos_ >= d_.size(); }
  void NewLine() {
    // Expects the cursor on the line end. The three fields move together, or Fail would report a
    // wrong position.
    ++pos_;
    ++line_;
    line_start_ = pos_;
  }
  void SkipBlanks() {
    while (!AtEnd() && (d_[pos_] == ' ' || d_[pos_] == '\t' || d_[pos_] == '\r')) ++pos_;
  }
  void SkipComment() {
    while (!AtEnd() && d_[pos_] != '\n') ++pos_;
  }
  // Reports the place where `pos_` stands, so callers put the cursor on the offending character
  // first.
  base::Error Fail(const std::string& what) const {
    // Columns count code points from 1.
    size_t col = 1;
    for (size_t i = line_start_; i < pos_ && i < d_.size(); ++i) {
      // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: after "é=" (3 bytes) the
      // column is 3.
      if ((static_cast<unsigned char>(d_[i]) & 0xC0) != 0x80) ++col;
    }
    return base::NewError("config: line " + std::to_string(line_) + ", column " + std::to_string(col) + ": " + what);
  }

  base::Error CheckText() {
    // The mark is itself valid UTF-8, so the decoding loop below would let it through.
    if (d_.size() >= 3 && d_.substr(0, 3) == "\xEF\xBB\xBF") return Fail("byte-order mark");
    size_t i = 0;
    while (i < d_.size()) {
      if (d_[i] == '\0') {
        pos_ = i;
        return Fail("NUL byte");
      }
      utf8proc_int32_t cp;
      utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(d_.data() + i),
                                            static_cast<utf8proc_ssize_t>(d_.size() - i), &cp);
      if (n <= 0) {
        pos_ = i;
        // The main loop has not run yet, so the line count up to the bad byte is made here.
        for (size_t k = 0; k < i; ++k) {
          if (d_[k] == '\n') {
            ++line_;
            line_start_ = k + 1;
          }
        }
        return Fail("invalid UTF-8");
      }
      i += static_cast<size_t>(n);
    }
    return base::Error();
  }

  // The code point at `at` and its length (0 when invalid, which CheckText has ruled out).
  utf8proc_int32_t CodePoint(size_t at, size_t* len) const {
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(d_.data() + at),
                                          static_cast<utf8proc_ssize_t>(d_.size() - at), &cp);
    *len = n > 0 ? static_cast<size_t>(n) : 1;
    return cp;
  }
  static bool IsLetter(utf8proc_int32_t cp) {
    // CodePoint gives a negative value for bytes that do not decode.
    if (cp < 0) return false;
    auto cat = utf8proc_category(cp);
    return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
           cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_LO;
  }
  static bool IsDigit(utf8proc_int32_t cp) { return cp >= 0 && utf8proc_category(cp) == UTF8PROC_CATEGORY_ND; }
  bool IsLetterAt(size_t at) const {
    size_t len;
    return IsLetter(CodePoint(at, &len));
  }

  // A letter followed by letters, digits and "-".
  base::Result<std::string> Name() {
    size_t start = pos_;
    size_t len;
    if (AtEnd() || !IsLetter(CodePoint(pos_, &len))) return Fail("invalid name");
    pos_ += len;
    while (!AtEnd()) {
      utf8proc_int32_t cp = CodePoint(pos_, &len);
      // Any other character just ends the name, and the caller decides whether it may follow: in
      // "a_b = 1" the name is "a", and Variable then fails at "_".
      if (!(IsLetter(cp) || IsDigit(cp) || cp == '-')) break;
      pos_ += len;
    }
    return std::string(d_.substr(start, pos_ - start));
  }

  // After a header or a value: only blanks, then a comment, a line end or the end of input.
  base::Error EndOfLine() {
    SkipBlanks();
    if (AtEnd()) return base::Error();
    if (d_[pos_] == '#' || d_[pos_] == ';') {
      SkipComment();
      return base::Error();
    }
    // The line end is left for the main loop. Anything else fails, so a variable cannot share a
    // line with its header.
    if (d_[pos_] == '\n') return base::Error();
    return Fail("unexpected text after the header");
  }

  // Reads [name] or [name "sub"], blanks being allowed around both parts.
  base::Error Header() {
    ++pos_;  // '['
    SkipBlanks();
    auto name = Name();
    if (!name.ok()) return name.error();
    SkipBlanks();
    std::string sub;
    bool has_sub = false;
    if (!AtEnd() && d_[pos_] == '"') {
      has_sub = true;
      ++pos_;
      for (;;) {
        if (AtEnd()) return Fail("unterminated subsection name");
        char c = d_[pos_];
        if (c == '"') {
          ++pos_;
          break;
        }
        if (c == '\n') return Fail("line end in subsection name");
        if (c == '\\') {
          if (pos_ + 1 >= d_.size()) return Fail("unterminated subsection name");
          char e = d_[pos_ + 1];
          // Only a quote, a backslash and a line end can be escaped. The escaped character itself
          // is kept, so "a\"b" names the subsection a"b.
          if (e != '"' && e != '\\' && e != '\n') return Fail("invalid escape in subsection name");
          sub.push_back(e);
          pos_ += 2;
          if (e == '\n') {
            // This line end never reaches NewLine, so the position is updated here.
            ++line_;
            line_start_ = pos_;
          }
          continue;
        }
        sub.push_back(c);
        ++pos_;
      }
      // AddOption takes an empty subsection name to mean the section itself, so [a ""] would be
      // mixed up with [a].
      if (sub.empty()) return Fail("empty subsection name");
      SkipBlanks();
    }
    if (AtEnd() || d_[pos_] != ']') return Fail("invalid section header");
    ++pos_;
    TOVRIK_RETURN_IF_ERROR(EndOfLine());
    // The current section changes only once the complete header line has been accepted.
    section_ = *name;
    subsection_ = has_sub ? sub : std::string();
    have_section_ = true;
    // Looked up for its side effect: a section or subsection without variables still appears in
    // the model.
    config::Section& s = cfg_->Section(section_);
    if (has_sub) s.Subsection(subsection_);
    return base::Error();
  }

  base::Error Variable() {
    auto key = Name();
    if (!key.ok()) return key.error();
    SkipBlanks();
    std::string value;
    // A bare key is stored with an empty value, the same as "key =".
    if (AtEnd() || d_[pos_] == '\n') {
      // no value
    } else if (d_[pos_] == '#' || d_[pos_] == ';') {
      SkipComment();
    } else if (d_[pos_] == '=') {
      ++pos_;
      auto v = Value();
      if (!v.ok()) return v.error();
      value = std::move(*v);
    } else {
      return Fail("invalid variable");
    }
    cfg_->AddOption(section_, subsection_, std::move(*key), std::move(value));
    return base::Error();
  }

  // Unquoted blanks are held in `blanks` until more text follows, which trims both ends but keeps
  // inner runs. For " x  y  # c" the first blank is dropped, the next two are added when "y"
  // arrives, and the last two are discarded at "#", giving "x  y".
  base::Result<std::string> Value() {
    std::string out, blanks;
    bool quoted = false, started = false;
    auto put = [&](char c) {
      if (started) out += blanks;
      blanks.clear();
      out.push_back(c);
      started = true;
    };
    for (;;) {
      if (AtEnd()) {
        if (quoted) return Fail("unclosed quote");
        return out;
      }
      char c = d_[pos_];
      if (c == '\n') {
        if (quoted) return Fail("unclosed quote");
        return out;  // the line end itself is consumed by the main loop
      }
      // Carriage returns are dropped, even inside quotes, so CRLF files read like LF files.
      if (c == '\r') {
        ++pos_;
        continue;
      }
      if (c == '\\') {
        // Skipping carriage returns lets a backslash before a CRLF line end act as one before a
        // plain line end.
        size_t k = pos_ + 1;
        while (k < d_.size() && d_[k] == '\r') ++k;
        if (k >= d_.size()) return Fail("unfinished escape");
        char e = d_[k];
        pos_ = k + 1;
        switch (e) {
          case '\n':
            put('\n');
            ++line_;
            line_start_ = pos_;
            continue;
          case 'n': put('\n'); continue;
          case 't': put('\t'); continue;
          case 'b': put('\b'); continue;
          case '"': put('"'); continue;
          case '\\': put('\\'); continue;
          // Steps back onto the character after the backslash, so that the error's column points
          // at it.
          default: --pos_; return Fail("invalid escape in value");
        }
      }
      if (c == '"') {
        ++pos_;
        // A quote counts as text, so blanks held before it are kept: b "c" gives "b c". Quotes may
        // open and close anywhere in a value.
        if (started) out += blanks;
        blanks.clear();
        started = true;
        quoted = !quoted;
        continue;
      }
      // Blanks inside quotes skip this branch and go through `put`, so they survive even at the
      // end of the value.
      if (!quoted && (c == ' ' || c == '\t')) {
        if (started) blanks.push_back(c);
        ++pos_;
        continue;
      }
      if (!quoted && (c == '#' || c == ';')) {
        SkipComment();
        return out;
      }
      // Copying byte by byte keeps longer characters whole, as the bytes tested above are all
      // ASCII and never occur inside one.
      put(c);
      ++pos_;
    }
  }

  // A view only: the text must outlive the parser.
  std::string_view d_;
  Config* cfg_;
  size_t pos_ = 0;
  size_t line_ = 1;
  // Offset of the current line's first byte, from which Fail counts columns.
  size_t line_start_ = 0;
  bool have_section_ = false;
  std::string section_, subsection_;
};

}  // namespace

base::Error DecodeBytes(std::string_view data, Config* cfg) { return Parser(data, cfg).Run(); }

}  // namespace tovrik::gitvault::format::config
