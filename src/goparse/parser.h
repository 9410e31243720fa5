// The Go parser's syntax tree and grammar, internal to goparse. The tree is compact: nodes in one array, child
// lists in another. Recursion is bounded: every construct that nests (unary operators, parentheses, types,
// composite literals, statements) counts against kMaxNesting; the chains that the grammar builds by iteration
// (a.b.c, f()(), x+y+z) are walked by iteration too (resolve.cpp).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "goparse/goparse.h"
#include "goparse/scanner.h"

namespace tovrik::goparse::internal {

// Stores the Go syntax tree in flat vectors and supplies the parser state and token helpers that
// build it. Nodes refer to one another by index into nodes_, and child lists are runs of indexes
// in lists_. While a list is being read, its items wait on stack_ above a mark, and Take then
// moves them into one contiguous run. The first error fills failed_, error_off_ and error_ and
// unwinds by throwing Bail, so check failed_ after ParseFile and before reading package_ident_,
// imports_ or decls_.
enum class K : uint8_t {
  kBad,
  kIdent,
  kBasicLit,
  kCompositeLit,
  kFuncLit,
  kParen,
  kSelector,
  kIndex,
  kIndexList,
  kSlice,
  kTypeAssert,
  kCall,
  kStar,
  kUnary,
  kBinary,
  kKeyValue,
  kArrayType,
  kEllipsis,
  kStructType,
  kFuncType,
  kInterfaceType,
  kMapType,
  kChanType,
  kField,
  kFieldList,
  kDeclStmt,
  kEmpty,
  kLabeled,
  kExprStmt,
  kSend,
  kIncDec,
  kAssign,
  kGo,
  kDefer,
  kReturn,
  kBranch,
  kBlock,
  kIf,
  kCaseClause,
  kSwitch,
  kTypeSwitch,
  kCommClause,
  kSelect,
  kFor,
  kRange,
  kGenDecl,
  kValueSpec,
  kTypeSpec,
  kImportSpec,
  kFuncDecl,
};

// Separate bits, so a channel type can carry both directions as 1 | 2 = 3. They don't clash with
// K::kSend, because K is a scoped enum.
constexpr int kSend = 1, kRecv = 2;  // channel directions (flags of a kChanType)

// What a to d and the two lists hold depends on kind; a kFor, for instance, has its init,
// condition, post statement and body in a, b, c and d. An index of -1 means the child is absent.
// l1/n1 and l2/n2 are a start and a count in lists_, and pos/end are byte offsets into the source
// with end exclusive.
struct Node {
  K kind = K::kBad;
  Tok op = Tok::kIllegal;
  uint8_t flags = 0;
  uint32_t pos = 0, end = 0;
  int32_t a = -1, b = -1, c = -1, d = -1;
  uint32_t l1 = 0, n1 = 0, l2 = 0, n2 = 0;
};

struct Bail {};  // thrown at the first error, caught in Parse

class Parser {
 public:
  // Both src_ and the scanner work on the caller's text, and src_ is just a view, so that text
  // must outlive the parser.
  explicit Parser(std::string_view src) : src_(src), s_(src) {}

  void ParseFile();
  void Resolve();
  Pos PosOf(uint32_t off) const;
  Span SpanOf(uint32_t from, uint32_t to) const { return {PosOf(from), PosOf(to)}; }

  std::string_view src_;
  Scanner s_;
  std::vector<Node> nodes_;
  std::vector<int32_t> lists_;
  std::vector<int32_t> stack_;
  std::vector<int32_t> decls_;
  int32_t package_ident_ = -1;
  std::vector<int32_t> imports_;
  File* out_ = nullptr;
  bool failed_ = false;
  uint32_t error_off_ = 0;
  std::string error_;

 private:
  // --- tokens ---
  void Next() {
    // A scan error is raised at once, so grammar code never goes on to act on the token that
    // failed.
    s_.Next();
    if (s_.failed()) Fail(s_.error_offset(), s_.error_message());
  }
  Tok tok() const { return s_.tok; }
  // The error is kept in the parser rather than in Bail, so it is still there after the stack has
  // unwound.
  [[noreturn]] void Fail(uint32_t off, std::string msg) {
    failed_ = true;
    error_off_ = off;
    error_ = std::move(msg);
    throw Bail{};
  }
  [[noreturn]] void ErrorExpected(std::string_view what) {
    std::string found = std::string(TokText(tok()));
    // A semicolon that the scanner inserted at a line end isn't in the source, so the message says
    // newline instead of ';'.
    if (tok() == Tok::kSemicolon && s_.auto_semi) found = "newline";
    if (tok() == Tok::kIdent || tok() == Tok::kInt || tok() == Tok::kFloat || tok() == Tok::kImag ||
        tok() == Tok::kChar || tok() == Tok::kString) {
      found = std::string(s_.text(s_.pos, s_.end));
    } else if (found != "newline" && found != "EOF") {
      found = "'" + found + "'";
    }
    Fail(s_.pos, "expected " + std::string(what) + ", found " + found);
  }
  uint32_t Expect(Tok t) {
    // The offset has to be saved before Next moves the scanner on; callers get the start of the
    // token just consumed.
    uint32_t p = s_.pos;
    if (tok() != t) ErrorExpected("'" + std::string(TokText(t)) + "'");
    Next();
    return p;
  }
  void ExpectClosing(Tok t, std::string_view context) {
    // In a call spread over lines, a last argument without a trailing comma makes the scanner
    // insert a semicolon before the closing parenthesis. This reports the missing comma rather
    // than an unexpected newline.
    if (tok() != t && tok() == Tok::kSemicolon && s_.auto_semi) {
      Fail(s_.pos, "missing ',' before newline in " + std::string(context));
    }
    Expect(t);
  }
  void ExpectSemi() {
    if (tok() == Tok::kRParen || tok() == Tok::kRBrace) return;  // optional before a closing ) or }
    if (tok() == Tok::kSemicolon) {
      Next();
      return;
    }
    ErrorExpected("';'");
  }
  // Consumes nothing: on true the comma is still the current token and the caller must step over
  // it. False means the list ended at follow; anything else throws, so a list loop can't run on
  // past a bad token.
  bool AtComma(std::string_view context, Tok follow) {
    if (tok() == Tok::kComma) return true;
    if (tok() != follow) {
      std::string msg = "missing ','";
      if (tok() == Tok::kSemicolon && s_.auto_semi) msg += " before newline";
      Fail(s_.pos, msg + " in " + std::string(context));
    }
    return false;
  }

  // --- nesting ---
  struct Nest {
    // Keep one as a local for the whole of a recursive method. The count is raised before the
    // test, so exactly kMaxNesting levels are accepted and the next one fails.
    explicit Nest(Parser* p) : p_(p) {
      if (++p_->depth_ > kMaxNesting) p_->Fail(p_->s_.pos, "exceeded max nesting depth");
    }
    ~Nest() { --p_->depth_; }
    Parser* p_;
  };

  // --- nodes ---
  int32_t Make(K k, uint32_t pos, uint32_t end) {
    Node n;
    n.kind = k;
    n.pos = pos;
    n.end = end;
    nodes_.push_back(n);
    return static_cast<int32_t>(nodes_.size() - 1);
  }
  int32_t Make(K k, uint32_t pos, uint32_t end, int32_t a, int32_t b = -1, int32_t c = -1, int32_t d = -1) {
    int32_t n = Make(k, pos, end);
    Node& x = nodes_.back();
    x.a = a;
    x.b = b;
    x.c = c;
    x.d = d;
    return n;
  }
  // A unary operation (or `range x`, or `~T`) from pos to the end of x.
  int32_t MakeUnary(Tok op, uint32_t pos, int32_t x) {
    // The end of x is read and passed by value before Make appends, so it doesn't matter if nodes_
    // reallocates.
    int32_t n = Make(K::kUnary, pos, nodes_[static_cast<size_t>(x)].end, x);
    nodes_.back().op = op;
    return n;
  }
  // The reference dies when Make grows nodes_. Hold the index across calls that may add nodes, and
  // fetch the node again afterwards.
  Node& N(int32_t i) { return nodes_[static_cast<size_t>(i)]; }
  uint32_t Mark() const { return static_cast<uint32_t>(stack_.size()); }
  void Push(int32_t i) { stack_.push_back(i); }
  // Moves the items pushed since mark into a list; returns its start and count.
  std::pair<uint32_t, uint32_t> Take(uint32_t mark) {
    // With stack_ = [7, 8, 9], mark = 1 and four items in lists_, this appends 8 and 9, leaves [7]
    // on the stack and returns {4, 2}. Inner lists must be taken before the outer one, or their
    // items would end up in the outer run. An empty list gives a count of 0.
    uint32_t start = static_cast<uint32_t>(lists_.size());
    lists_.insert(lists_.end(), stack_.begin() + mark, stack_.end());
    stack_.resize(mark);
    return {start, static_cast<uint32_t>(lists_.size()) - start};
  }
  void SetList1(int32_t n, uint32_t mark) {
    auto [s, c] = Take(mark);
    N(n).l1 = s;
    N(n).n1 = c;
  }
  void SetList2(int32_t n, uint32_t mark) {
    auto [s, c] = Take(mark);
    N(n).l2 = s;
    N(n).n2 = c;
  }
  int32_t Item(uint32_t list, uint32_t i) const { return lists_[list + i]; }
  uint32_t End() const { return prev_end_; }

  // --- grammar ---
  int32_t ParseIdent();
  void ParseIdentList(uint32_t mark);
  void ParseExprList(bool rhs);
  int32_t ParseType();
  int32_t ParseTypeName(int32_t ident);
  int32_t ParseQualifiedIdent(int32_t ident);
  int32_t ParseArrayType(uint32_t lbrack, int32_t len);
  std::pair<int32_t, int32_t> ParseArrayFieldOrTypeInstance(int32_t x);
  int32_t ParseFieldDecl();
  int32_t ParseStructType();
  int32_t ParsePointerType();
  int32_t ParseDotsType();
  std::pair<int32_t, int32_t> ParseParamDecl(int32_t name, bool type_sets_ok);
  void ParseParameterList(int32_t name0, int32_t typ0, Tok closing, uint32_t mark);
  std::pair<int32_t, int32_t> ParseParameters(bool accept_tparams);
  int32_t ParseResult();
  int32_t ParseFuncType();
  int32_t ParseMethodSpec();
  int32_t EmbeddedElem(int32_t x);
  int32_t EmbeddedTerm();
  int32_t ParseInterfaceType();
  int32_t ParseMapType();
  int32_t ParseChanType();
  int32_t ParseTypeInstance(int32_t typ);
  int32_t TryIdentOrType();
  int32_t ParseBody();
  int32_t ParseBlockStmt();
  int32_t ParseFuncTypeOrLit();
  int32_t ParseOperand();
  int32_t ParseSelector(int32_t x);
  int32_t ParseTypeAssertion(int32_t x);
  int32_t ParseIndexOrSliceOrInstance(int32_t x);
  int32_t ParseCallOrConversion(int32_t x);
  int32_t ParseValue();
  int32_t ParseElement();
  int32_t ParseLiteralValue(int32_t typ);
  int32_t ParsePrimaryExpr(int32_t x);
  int32_t ParseUnaryExpr();
  int32_t ParseBinaryExpr(int32_t x, int prec1, bool check);
  int32_t CheckExpr(int32_t x);
  int32_t ParseExpr();
  int32_t ParseRhs();
  int32_t ParseRhsOrType();
  int32_t PackIndex(int32_t x, uint32_t lbrack, uint32_t mark, uint32_t rbrack);
  enum Mode { kBasic, kLabelOk, kRangeOk };
  std::pair<int32_t, bool> ParseSimpleStmt(Mode mode);
  void CheckAssignStmt(int32_t as);
  int32_t ParseCallExpr(std::string_view call_type);
  int32_t ParseGoDefer(K kind);
  int32_t ParseReturnStmt();
  int32_t ParseBranchStmt(Tok t);
  int32_t MakeExpr(int32_t s, std::string_view want);
  std::pair<int32_t, int32_t> ParseIfHeader();
  int32_t ParseIfStmt();
  int32_t ParseCaseClause(bool type_switch);
  bool IsTypeSwitchGuard(int32_t s);
  int32_t ParseSwitchStmt();
  int32_t ParseCommClause();
  int32_t ParseSelectStmt();
  int32_t ParseForStmt();
  int32_t ParseStmt();
  void ParseStmtList(uint32_t mark);
  int32_t ParseImportSpec();
  int32_t ParseValueSpec(Tok keyword, int iota);
  int32_t ParseTypeSpec();
  void ParseGenericType(int32_t spec, uint32_t lbrack, int32_t name0, int32_t typ0);
  int32_t ParseGenDecl(Tok keyword);
  int32_t ParseFuncDecl();
  int32_t ParseDecl();

  bool IsTypeElem(int32_t x);
  std::pair<int32_t, int32_t> ExtractName(int32_t x, bool force);
  // Strips nested parentheses by iteration, so ((x)) gives x; -1 is returned unchanged.
  int32_t Unparen(int32_t x) {
    while (x >= 0 && N(x).kind == K::kParen) x = N(x).a;
    return x;
  }

  int depth_ = 0;
  int expr_lev_ = 0;
  bool in_rhs_ = false;
  uint32_t prev_end_ = 0;
};

}  // namespace tovrik::goparse::internal
