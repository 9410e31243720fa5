// The Go scanner used by the parser: tokens with automatic semicolons, literal checks, and line-directive checks.
// Internal to goparse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::goparse::internal {

enum class Tok : uint8_t {
  kEOF,
  kIllegal,
  kIdent,
  kInt,
  kFloat,
  kImag,
  kChar,
  kString,
  // operators
  kAdd,
  kSub,
  kMul,
  kQuo,
  kRem,
  kAnd,
  kOr,
  kXor,
  kShl,
  kShr,
  kAndNot,
  kAddAssign,
  kSubAssign,
  kMulAssign,
  kQuoAssign,
  kRemAssign,
  kAndAssign,
  kOrAssign,
  kXorAssign,
  kShlAssign,
  kShrAssign,
  kAndNotAssign,
  kLAnd,
  kLOr,
  kArrow,
  kInc,
  kDec,
  kEql,
  kLss,
  kGtr,
  kAssign,
  kNot,
  kNeq,
  kLeq,
  kGeq,
  kDefine,
  kEllipsis,
  kLParen,
  kLBrack,
  kLBrace,
  kComma,
  kPeriod,
  kRParen,
  kRBrack,
  kRBrace,
  kSemicolon,
  kColon,
  kTilde,
  // keywords
  kBreak,
  kCase,
  kChan,
  kConst,
  kContinue,
  kDefault,
  kDefer,
  kElse,
  kFallthrough,
  kFor,
  kFunc,
  kGo,
  kGoto,
  kIf,
  kImport,
  kInterface,
  kMap,
  kPackage,
  kRange,
  kReturn,
  kSelect,
  kStruct,
  kSwitch,
  kType,
  kVar,
};

std::string_view TokText(Tok t);
// Binary operator precedence (5 highest), 0 for a token that is not a binary operator.
int Precedence(Tok t);

class Scanner {
 public:
  explicit Scanner(std::string_view src);

  // Scans the next token into tok/pos/end; a scanner error, if any, is kept (the first one only).
  void Next();

  Tok tok = Tok::kEOF;
  uint32_t pos = 0;        // offset of the token
  uint32_t end = 0;        // offset past it
  bool auto_semi = false;  // tok is a semicolon inserted at a newline or the end of the file

  bool failed() const { return failed_; }
  uint32_t error_offset() const { return error_offset_; }
  const std::string& error_message() const { return error_message_; }
  // Offsets of the first byte of every line seen so far (line 1 starts at 0).
  const std::vector<uint32_t>& line_starts() const { return line_starts_; }
  std::string_view text(uint32_t from, uint32_t to) const { return src_.substr(from, to - from); }

 private:
  void Error(size_t at, std::string message);
  // Reads the character at off_ into ch_ and its width; -1 at the end. Reports NUL, bad UTF-8 and BOMs.
  void Read();
  void Advance() {
    off_ += width_;
    Read();
  }
  void NewLine(size_t at);
  bool SkipSpaceAndComments();  // returns true when a semicolon must be inserted
  void ScanComment(size_t start);
  void CheckLineDirective(size_t start, std::string_view lit, bool line_comment);
  void ScanIdent();
  void ScanNumber();
  int Digits(int base, size_t* invalid);
  void ScanString();
  void ScanRawString();
  void ScanRune();
  bool ScanEscape(char quote);

  std::string_view src_;
  size_t off_ = 0;
  int32_t ch_ = -1;
  int width_ = 0;
  size_t line_checked_ = 0;  // bytes below this have been checked for NUL / UTF-8 / BOM
  bool insert_semi_ = false;
  bool failed_ = false;
  uint32_t error_offset_ = 0;
  std::string error_message_;
  std::vector<uint32_t> line_starts_;
  std::string scratch_;
};

}  // namespace tovrik::goparse::internal
