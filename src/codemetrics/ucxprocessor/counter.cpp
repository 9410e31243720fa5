#include "codemetrics/ucxprocessor/counter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "codemetrics/ucxprocessor/features.h"

namespace tovrik::codemetrics::ucxprocessor {
namespace {

// States of the line machine; a line is classified by the state in which it ends.
enum State : std::uint8_t {
  StateBlank = 1,                  // nothing but whitespace so far
  StateCode = 2,                   // code seen
  StateLineComment = 3,            // a line comment began before any code
  StateLineCommentAfterCode = 4,   // a line comment began after code
  StateBlockComment = 5,           // inside a block comment, no code on this line
  StateBlockCommentAfterCode = 6,  // inside a block comment opened after code on this line
  StateAfterBlockComment = 7,      // the last open block comment closed, no code on this line
  StateString = 8,
  StateDocString = 9,
};

inline bool isWhitespace(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }
inline bool isIdentifierContinue(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// Everything a job's pass carries from byte to byte and from line to line.
struct ScanContext {
  State state = StateBlank;
  std::string_view close;       // closing sequence of the open string or doc string
  std::string delimited_close;  // backing bytes of `close` for a delimited raw string
  bool ignore_escape = false;
  std::vector<std::string_view> comments;  // closers of the open block comments, innermost last
};

class Counter {
 public:
  Counter(FileJob& job, const LanguageFeature& feature)
      : job_(job),
        f_(feature),
        content_(job.Content),
        c_(reinterpret_cast<const std::uint8_t*>(job.Content.data())),
        n_(job.Content.size()),
        end_(job.Content.size() - 1) {}

  // The main loop from `start`; false when the callback stopped counting.
  bool countLoopGeneric(std::size_t start) {
    for (std::size_t p = start; p < n_; ++p) {
      std::uint8_t b = c_[p];
      if (!isWhitespace(b)) {
        switch (ctx_.state) {
          case StateBlank:
          case StateAfterBlockComment:
            p = blankState(p);
            if (!code_follows_) break;
            // Code handling goes on from the next byte at once (see codeAfter).
            code_follows_ = false;
            ++p;
            [[fallthrough]];
          case StateCode: p = codeState(p); break;
          case StateBlockComment:
          case StateBlockCommentAfterCode:
            p = commentState(p);
            if (stopped_) return false;
            break;
          case StateString: p = stringState(p); break;
          case StateDocString: p = docStringState(p); break;
          case StateLineComment:
          case StateLineCommentAfterCode: p = lineCommentState(p); break;  // the rest of the line is comment
        }
        b = c_[p];
      } else if (b != '\n') {
        p = skipBlanks(p);
      }
      if (b == '\n' || p >= end_) {
        if (!endLine(p)) return false;
      }
    }
    return true;
  }

 private:
  // True when `seq` stands at i with every one of its bytes before the end point.
  bool checkForMatchSingle(std::string_view seq, std::size_t i) const {
    if (i + seq.size() > end_) return false;
    // Closers are a few bytes long: a loop costs less than a call to compare them.
    for (std::size_t k = 0; k < seq.size(); ++k) {
      if (c_[i + k] != static_cast<std::uint8_t>(seq[k])) return false;
    }
    return true;
  }

  // True when `seq` stands at i within the content.
  bool standsAt(std::string_view seq, std::size_t i) const {
    if (i > n_ || n_ - i < seq.size()) return false;
    return content_.compare(i, seq.size(), seq) == 0;
  }

  // A run of spaces, tabs and carriage returns before the end point ends no line: the position of its last byte
  // when the run begins right after p (p itself when none does).
  std::size_t skipBlanks(std::size_t p) const {
    // Indentation is mostly spaces: they are counted eight bytes at a time first (the first byte that differs
    // from a space is the lowest non-zero byte of the difference, in memory order).
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020;
    while (p + 9 <= end_) {
      std::uint64_t eight;
      std::memcpy(&eight, c_ + p + 1, sizeof eight);
      const std::uint64_t differ = eight ^ kEightSpaces;
      if (differ != 0) {
        const int zeros =
            std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
        p += static_cast<std::size_t>(zeros / 8);
        break;
      }
      p += 8;
    }
    while (p + 1 < end_ && (c_[p + 1] == ' ' || c_[p + 1] == '\t' || c_[p + 1] == '\r')) ++p;
    return p;
  }

  // From i on, the first byte before the end point that code handling must look at (see kCodeSkipStop), or
  // the end point. Four bytes a round, each looked up with the word-ness of the byte before it, so that no look-up
  // waits for another: most bytes of code are passed over.
  std::size_t skipCode(std::size_t i) const {
    const std::uint16_t* const skip = f_.CodeSkip.data();
    const std::uint16_t* const after = f_.CodeSkipAfter.data();
    if (i < end_ && skip[(i > 0 ? after[c_[i - 1]] : 0) + c_[i]] != 0) return i;
    for (++i; i + 4 <= end_; i += 4) {
      if (skip[after[c_[i - 1]] + c_[i]] != 0) return i;
      if (skip[after[c_[i]] + c_[i + 1]] != 0) return i + 1;
      if (skip[after[c_[i + 1]] + c_[i + 2]] != 0) return i + 2;
      if (skip[after[c_[i + 2]] + c_[i + 3]] != 0) return i + 3;
    }
    for (; i < end_; ++i) {
      if (skip[after[c_[i - 1]] + c_[i]] != 0) return i;
    }
    return std::min(i, end_);
  }

  // Whether the trie may find a token at i, a position before the content's last byte (see TokenPairs).
  bool tokenMayBeginAt(std::size_t i) const {
    const std::size_t pair = std::size_t{c_[i]} << 8 | c_[i + 1];
    return (f_.TokenPairs[pair >> 6] >> (pair & 63) & 1) != 0;
  }

  // Blank handling at p (a byte that is not whitespace).
  std::size_t blankState(std::size_t p) {
    if (!f_.TokenFirst[c_[p]] || (p < end_ && !tokenMayBeginAt(p))) {
      ctx_.state = StateCode;
      ctx_.ignore_escape = false;
      return codeAfter(p);
    }
    const Trie::MatchResult m = f_.Tokens.Match(content_, p);
    switch (m.type) {
      case TokenString: {
        const std::size_t q = prepareString(p, m.length, m.close);
        ctx_.state = StateString;
        for (const Quote& quote : f_.Quotes) {
          if (quote.DocString && quote.End == ctx_.close) {
            ctx_.state = StateDocString;
            break;
          }
        }
        return q;
      }
      case TokenLineComment:
        ctx_.state = commentTokenOpens(p, m.length) ? StateLineComment : StateCode;
        ctx_.ignore_escape = false;
        return p;
      case TokenBlockComment:
        ctx_.comments.push_back(m.close);
        ctx_.state = StateBlockComment;
        ctx_.ignore_escape = false;
        return p + m.length - 1;
      case TokenComplexity:
        if (!(p > 0 && isIdentifierContinue(c_[p - 1]))) ++job_.Complexity;
        ctx_.state = StateCode;
        ctx_.ignore_escape = false;
        return p + m.length - 1;
      case TokenPostfixComplexity:
        countComplexityPostfix(p, m.length);
        ctx_.state = StateCode;
        ctx_.ignore_escape = false;
        return p;
      case TokenNone: break;
    }
    ctx_.state = StateCode;
    ctx_.ignore_escape = false;
    return codeAfter(p);
  }

  // Code began at p with a byte that opens nothing. The main loop would pass over the blanks after p and hand the
  // next other byte to code handling, which passes over blanks itself when no token begins with one
  // (CodeAfterFirstByte): then code_follows_ tells the main loop to go on with code handling from p + 1 at once.
  std::size_t codeAfter(std::size_t p) {
    code_follows_ = f_.CodeAfterFirstByte && p + 1 < end_;
    return p;
  }

  // Inside a line comment, from p: nothing but the line's end matters, which the main loop meets next at the
  // position returned (WholeLineComments; else p, and the main loop meets every byte).
  std::size_t lineCommentState(std::size_t p) const {
    if (!f_.WholeLineComments || p >= end_) return p;
    const void* lf = std::memchr(c_ + p, '\n', end_ - p);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - c_) : end_ - 1;
  }

  // Code handling from p. The content's last byte is never examined here.
  std::size_t codeState(std::size_t p) {
    ctx_.ignore_escape = false;
    std::size_t i = p;
    while (i < end_) {
      // Bytes no token begins with are passed over, and inside a word those only complexity tokens begin with
      // (none of them counts there).
      i = skipCode(i);
      if (i >= end_) break;
      if (c_[i] == '\n') return i;
      if (!tokenMayBeginAt(i)) {
        ++i;
        continue;
      }
      const Trie::MatchResult m = f_.Tokens.Match(content_, i);
      switch (m.type) {
        case TokenString: {
          const std::size_t q = prepareString(i, m.length, m.close);
          // A quote right after the escape byte opens nothing; a doc-string opener after code opens an
          // ordinary string.
          ctx_.state = (q > 0 && c_[q - 1] == f_.Escape) ? StateCode : StateString;
          return q;
        }
        case TokenLineComment: ctx_.state = StateLineCommentAfterCode; return i;
        case TokenBlockComment:
          ctx_.comments.push_back(m.close);
          ctx_.state = StateBlockCommentAfterCode;
          return i + m.length - 1;
        case TokenComplexity:
          if (!(i > 0 && isIdentifierContinue(c_[i - 1]))) ++job_.Complexity;
          if (i + m.length < end_) {
            i += m.length;
            continue;
          }
          return i;
        case TokenPostfixComplexity:
          countComplexityPostfix(i, m.length);
          ++i;
          continue;
        case TokenNone: ++i; continue;
      }
      ++i;
    }
    return p < end_ ? end_ - 1 : p;
  }

  // Opens a string at p after the trie matched a string token of `length` bytes closing with `close`. Sets the
  // closing sequence and the ignore-escape flag; returns the position of the opening's last byte.
  std::size_t prepareString(std::size_t p, std::size_t length, std::string_view close) {
    for (const Quote& quote : f_.Quotes) {
      if (!quote.IgnoreEscape && !quote.DocString && !quote.Delimited) continue;
      if (!standsAt(quote.Start, p)) continue;
      const std::size_t s = p + quote.Start.size();
      ctx_.ignore_escape = true;
      if (quote.Delimited) {
        const std::size_t limit = std::min(s + 17, n_);
        for (std::size_t d = s; d < limit; ++d) {
          const std::uint8_t b = c_[d];
          if (b == '(') {
            ctx_.delimited_close.assign(1, ')');
            ctx_.delimited_close.append(content_.substr(s, d - s));
            ctx_.delimited_close.push_back(quote.End.back());
            ctx_.close = ctx_.delimited_close;
            return d;
          }
          if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == ')' || b == '\\') break;
        }
      }
      ctx_.close = close;
      return s - 1;
    }
    ctx_.ignore_escape = false;
    ctx_.close = close;
    return p + length - 1;
  }

  // Inside a string, from p.
  std::size_t stringState(std::size_t p) {
    const std::uint8_t escape = f_.Escape;
    const std::string_view close = ctx_.close;
    const std::uint8_t first = static_cast<std::uint8_t>(close[0]);
    for (std::size_t i = p; i < end_; ++i) {
      const std::uint8_t b = c_[i];
      if (b == '\n') return i;
      if (b != first || !checkForMatchSingle(close, i)) continue;
      if (!ctx_.ignore_escape && isEscaped(i, escape)) continue;
      ctx_.state = StateCode;
      return i + close.size() - 1;
    }
    return p < end_ ? end_ - 1 : p;
  }

  // True when an odd run of escape bytes ends right before i.
  bool isEscaped(std::size_t i, std::uint8_t escape) const {
    std::size_t run = 0;
    for (std::size_t k = i; k > 0 && c_[k - 1] == escape; --k) ++run;
    return run % 2 == 1;
  }

  // Inside a doc string, from p.
  std::size_t docStringState(std::size_t p) {
    const std::string_view close = ctx_.close;
    // Only a byte that can begin the closer is compared with it: most bytes of a doc string are neither.
    const int first = close.empty() ? -1 : static_cast<std::uint8_t>(close[0]);
    for (std::size_t i = p; i < end_; ++i) {
      if (c_[i] == '\n') return i;
      if (first >= 0 && c_[i] != first) continue;
      if (i > 0 && c_[i - 1] == '\\') continue;
      if (!checkForMatchSingle(close, i)) continue;
      std::size_t k = i + close.size();
      while (k < n_ && (c_[k] == ' ' || c_[k] == '\t' || c_[k] == '\r')) ++k;
      if (k > end_) {
        ctx_.state = StateCode;
      } else if (c_[k] == '\n') {
        ctx_.state = StateLineComment;
      } else {
        ctx_.state = StateCode;
      }
      return i;
    }
    return p < end_ ? end_ - 1 : p;
  }

  // Inside a block comment, from p; the open-comment stack is not empty.
  std::size_t commentState(std::size_t p) {
    if (!f_.Nested && !ctx_.comments.back().empty()) {
      const std::string_view closer = ctx_.comments.back();
      if (f_.WholeCommentLines && std::none_of(closer.begin(), closer.end(),
                                               [](char b) { return isWhitespace(static_cast<std::uint8_t>(b)); })) {
        return flatCommentLines(p);
      }
      if (closer.find('\n') == std::string_view::npos) return flatCommentState(p);
    }
    // Only a byte that can begin the innermost closer is compared with it (license headers make block comments
    // a large part of many files).
    for (std::size_t j = p; j < end_; ++j) {
      const std::uint8_t b = c_[j];
      if (b == '\n') return j;
      const std::string_view innermost = ctx_.comments.back();
      if ((innermost.empty() || b == static_cast<std::uint8_t>(innermost[0])) && checkForMatchSingle(innermost, j)) {
        ctx_.comments.pop_back();
        if (ctx_.comments.empty()) {
          ctx_.state = ctx_.state == StateBlockCommentAfterCode ? StateCode : StateAfterBlockComment;
        }
        return j + innermost.size() - 1;
      }
      if (f_.Nested) {
        const Trie::MatchResult m = f_.MultiLineComments.Match(content_, j);
        if (m.type != TokenNone) {
          ctx_.comments.push_back(m.close);
          return j + m.length - 1;
        }
      }
    }
    return p < end_ ? end_ - 1 : p;
  }

  // commentState for a grammar without nested comments, whose innermost closer holds no line feed: the line's end
  // and the closer's last byte are searched for rather than met byte by byte (its first byte would stop the
  // search at every byte of a row of stars). All matches of the closer have its length, so the first one to end
  // is the first one to begin.
  std::size_t flatCommentState(std::size_t p) {
    const std::string_view closer = ctx_.comments.back();
    if (p >= end_) return p;
    const void* lf = std::memchr(c_ + p, '\n', end_ - p);
    const std::size_t limit =
        lf == nullptr ? end_ : static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - c_);
    const int last = static_cast<std::uint8_t>(closer.back());
    for (std::size_t k = p + closer.size() - 1; k < limit;) {
      const void* hit = std::memchr(c_ + k, last, limit - k);
      if (hit == nullptr) break;
      k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - c_);
      const std::size_t j = k + 1 - closer.size();
      if (checkForMatchSingle(closer, j)) {
        ctx_.comments.pop_back();
        if (ctx_.comments.empty()) {
          ctx_.state = ctx_.state == StateBlockCommentAfterCode ? StateCode : StateAfterBlockComment;
        }
        return j + closer.size() - 1;
      }
      ++k;
    }
    return lf != nullptr ? limit : end_ - 1;
  }

  // flatCommentState over whole lines, for a closer without white space: the lines that end before the closer's
  // first match (from p on) are counted here, all but the last, and the position returned is the line feed of that
  // one or, when none ends before the closer, flatCommentState's. Line by line, each line after the first would be
  // searched from its first byte that is not white space, where no match of such a closer can begin either, and
  // would end as a line of the comment; a refused line sets stopped_ and ends the count there.
  std::size_t flatCommentLines(std::size_t p) {
    const std::string_view closer = ctx_.comments.back();
    if (p >= end_) return p;
    const int last = static_cast<std::uint8_t>(closer.back());
    std::size_t stop = end_;
    for (std::size_t k = p + closer.size() - 1; k < end_;) {
      const void* hit = std::memchr(c_ + k, last, end_ - k);
      if (hit == nullptr) break;
      k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - c_);
      if (checkForMatchSingle(closer, k + 1 - closer.size())) {
        stop = k + 1 - closer.size();
        break;
      }
      ++k;
    }
    const void* lf = std::memchr(c_ + p, '\n', stop - p);
    if (lf == nullptr) return flatCommentState(p);
    std::size_t q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - c_);
    for (;;) {
      const void* next = std::memchr(c_ + q + 1, '\n', stop - q - 1);
      if (next == nullptr) return q;
      if (!endCommentLine()) {
        stopped_ = true;
        return q;
      }
      q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - c_);
    }
  }

  // Whether a line-comment token of `length` bytes at p, with no code before it on its line, opens a comment.
  bool commentTokenOpens(std::size_t p, std::size_t length) const {
    if (f_.WordComments && !commentOpensHere(p, length)) return false;
    if (f_.CommentIsWord) {
      const bool before = p == 0 || isWhitespace(c_[p - 1]);
      const bool after = p + length >= n_ || isWhitespace(c_[p + length]);
      return before && after;
    }
    return true;
  }

  // The word test: a token that ends in a word byte must not touch a word byte on either side.
  bool commentOpensHere(std::size_t p, std::size_t length) const {
    if (length < 2 || !isIdentifierContinue(c_[p + length - 1])) return true;
    if (p > 0 && isIdentifierContinue(c_[p - 1])) return false;
    if (p + length == n_) return true;
    return !isIdentifierContinue(c_[p + length]);
  }

  void countComplexityPostfix(std::size_t p, std::size_t length) {
    bool code_before = false;
    for (std::size_t k = p; k > 0; --k) {
      if (!isWhitespace(c_[k - 1])) {
        code_before = true;
        break;
      }
    }
    if (!code_before) return;
    if (!f_.PostfixExcludes.empty() && hasPostfixExclude(p, length)) return;
    ++job_.Complexity;
  }

  bool hasPostfixExclude(std::size_t p, std::size_t length) const {
    const std::string_view occurrence = content_.substr(p, length);
    for (std::string_view exclude : f_.PostfixExcludes) {
      if (exclude.size() < length || exclude.substr(0, length) != occurrence) continue;
      if (exclude.size() == length) return true;
      std::size_t s = p + length;
      while (s < n_ && isWhitespace(c_[s])) ++s;
      const std::string_view rest = exclude.substr(length);
      if (!standsAt(rest, s)) continue;
      const std::size_t after = s + rest.size();
      if (isIdentifierContinue(static_cast<std::uint8_t>(rest.back())) && after < n_ &&
          isIdentifierContinue(c_[after])) {
        return false;
      }
      return true;
    }
    return false;
  }

  // A backslash right before the line feed at p, or before a carriage return that precedes it.
  bool endsWithLineSplice(std::size_t p) const {
    if (!f_.LineSplice || c_[p] != '\n') return false;
    if (p >= 1 && c_[p - 1] == '\\') return true;
    return p >= 2 && c_[p - 1] == '\r' && c_[p - 2] == '\\';
  }

  // Counts the line ending at p and moves to the state the next line starts in.
  bool endLine(std::size_t p) {
    ++job_.Lines;
    LineType type;
    switch (ctx_.state) {
      case StateBlank: ++job_.Blank; return ask(LineTypeBlank);
      case StateDocString: ++job_.Comment; return ask(LineTypeComment);
      case StateLineComment:
      case StateBlockComment:
      case StateAfterBlockComment:
        ++job_.Comment;
        type = LineTypeComment;
        break;
      default:  // code, line comment after code, block comment after code, string
        ++job_.Code;
        type = LineTypeCode;
        break;
    }
    if (!ask(type)) return false;
    resetState(p);
    return true;
  }

  // endLine for a line that ends inside a block comment, without nesting: a line of code when the comment opened
  // after code on it, else of comment; the next line starts inside the comment.
  bool endCommentLine() {
    ++job_.Lines;
    LineType type = LineTypeComment;
    if (ctx_.state == StateBlockCommentAfterCode) {
      ++job_.Code;
      type = LineTypeCode;
    } else {
      ++job_.Comment;
    }
    ctx_.state = StateBlockComment;
    return ask(type);
  }

  // The state the line after the one ending at p starts in.
  void resetState(std::size_t p) {
    if (f_.LineSplice) {
      if ((ctx_.state == StateLineComment || ctx_.state == StateLineCommentAfterCode) && endsWithLineSplice(p)) {
        ctx_.state = StateLineComment;
        return;
      }
      if (ctx_.state == StateString && !ctx_.ignore_escape && !endsWithLineSplice(p)) {
        ctx_.state = StateBlank;
        return;
      }
    }
    switch (ctx_.state) {
      case StateBlockComment:
      case StateBlockCommentAfterCode: ctx_.state = StateBlockComment; break;
      case StateString: break;
      default: ctx_.state = StateBlank; break;
    }
  }

  bool ask(LineType type) {
    if (job_.Callback == nullptr || --lines_to_ask_ > 0) return true;
    lines_to_ask_ = job_.AskEvery;
    return job_.Callback->ProcessLine(job_, job_.Lines, type);
  }

  FileJob& job_;
  const LanguageFeature& f_;
  const std::string_view content_;
  const std::uint8_t* const c_;
  const std::size_t n_;
  const std::size_t end_;                      // index of the content's last byte
  std::int64_t lines_to_ask_ = job_.AskEvery;  // lines until the callback is asked next
  bool code_follows_ = false;                  // set by codeAfter
  bool stopped_ = false;                       // the callback refused a line counted inside a block comment
  ScanContext ctx_;
};

std::size_t checkBomSkip(std::string_view content) {
  if (content.size() > 2 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) return 3;
  return 0;
}

}  // namespace

void CountStats(FileJob& job) {
  job.Bytes = static_cast<std::int64_t>(job.Content.size());
  if (job.Content.empty()) {
    job.Lines = 0;
    return;
  }
  const std::shared_ptr<const LanguageFeature> feature = FindLanguageFeature(job.Language);
  if (feature == nullptr) return;
  Counter counter(job, *feature);
  (void)counter.countLoopGeneric(checkBomSkip(job.Content));
}

}  // namespace tovrik::codemetrics::ucxprocessor
