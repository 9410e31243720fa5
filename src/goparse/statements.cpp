// Statements, declarations and the file.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/quote.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "goparse/parser.h"

namespace tovrik::goparse::internal {

// --- statements ---

void Parser::CheckAssignStmt(int32_t as) {
  const Node& n = N(as);
  for (uint32_t i = 0; i < n.n1; i++) {
    int32_t x = Item(n.l1, i);
    // Short declarations can only introduce plain names, so a.b := 1 fails here with the error
    // placed at a.b. Range clauses and select cases pass through this check too.
    if (N(x).kind != K::kIdent) Fail(N(x).pos, "expected identifier on left side of :=");
  }
}

// Parses an expression list first and lets the token after it choose the statement. The list stays
// on stack_ above mark until its length is known to be right. The second result is true only for a
// range clause, which is accepted just in kRangeOk mode and after = or :=. The closing semicolon
// is left to the caller, since headers end in other tokens.
std::pair<int32_t, bool> Parser::ParseSimpleStmt(Mode mode) {
  uint32_t mark = Mark();
  ParseExprList(false);
  switch (tok()) {
    case Tok::kDefine:
    case Tok::kAssign:
    case Tok::kAddAssign:
    case Tok::kSubAssign:
    case Tok::kMulAssign:
    case Tok::kQuoAssign:
    case Tok::kRemAssign:
    case Tok::kAndAssign:
    case Tok::kOrAssign:
    case Tok::kXorAssign:
    case Tok::kShlAssign:
    case Tok::kShrAssign:
    case Tok::kAndNotAssign: {
      Tok t = tok();
      Next();
      uint32_t rmark = Mark();
      bool is_range = false;
      if (mode == kRangeOk && tok() == Tok::kRange && (t == Tok::kDefine || t == Tok::kAssign)) {
        uint32_t pos = s_.pos;
        Next();
        int32_t x = ParseRhs();
        // The range operand is wrapped in a unary node so that it fits the ordinary right-hand
        // list with one item; ParseForStmt unwraps it again.
        int32_t u = MakeUnary(Tok::kRange, pos, x);
        Push(u);
        is_range = true;
      } else {
        ParseExprList(true);
      }
      // The right side has to leave the stack first, because it lies on top of the left side. For
      // a, b = 1, 2 the stack holds four items; Take removes the last two, and SetList1 then finds
      // just a and b above mark.
      auto [rs, rc] = Take(rmark);
      int32_t first = stack_[mark];
      int32_t as = Make(K::kAssign, N(first).pos, N(lists_[rs + rc - 1]).end);
      N(as).op = t;
      N(as).l2 = rs;
      N(as).n2 = rc;
      SetList1(as, mark);
      if (t == Tok::kDefine) CheckAssignStmt(as);
      return {as, is_range};
    }
    default: break;
  }
  if (stack_.size() - mark > 1) Fail(N(stack_[mark]).pos, "expected 1 expression");
  int32_t x = stack_[mark];
  stack_.resize(mark);
  switch (tok()) {
    case Tok::kColon: {
      uint32_t colon = s_.pos;
      Next();
      // The labeled statement is parsed here as part of the label, and that inner ParseStmt
      // consumes the semicolon. In the other modes a colon after an expression is an error.
      // Control must not continue after Fail, since the next case belongs to sends.
      if (mode == kLabelOk && N(x).kind == K::kIdent) {
        int32_t st = ParseStmt();
        int32_t n = Make(K::kLabeled, N(x).pos, N(st).end);
        N(n).a = x;
        N(n).b = st;
        return {n, false};
      }
      Fail(colon, "illegal label declaration");
    }
    case Tok::kArrow: {
      Next();
      int32_t y = ParseRhs();
      int32_t n = Make(K::kSend, N(x).pos, N(y).end);
      N(n).a = x;
      N(n).b = y;
      return {n, false};
    }
    case Tok::kInc:
    case Tok::kDec: {
      // The node is built before Next because its end and operator come from the ++ or -- token
      // that is still current.
      int32_t n = Make(K::kIncDec, N(x).pos, s_.end);
      N(n).op = tok();
      N(n).a = x;
      Next();
      return {n, false};
    }
    default: {
      int32_t n = Make(K::kExprStmt, N(x).pos, N(x).end);
      N(n).a = x;
      return {n, false};
    }
  }
}

int32_t Parser::ParseCallExpr(std::string_view call_type) {
  int32_t x = ParseRhsOrType();
  int32_t t = Unparen(x);
  // Unparen gives back the same node when there are no parentheses, so a different index means the
  // call was wrapped, as in go (f()).
  if (t != x) Fail(N(x).pos, "expression in " + std::string(call_type) + " must not be parenthesized");
  if (N(x).kind != K::kCall) Fail(N(x).end, "function must be invoked in " + std::string(call_type) + " statement");
  return x;
}

int32_t Parser::ParseGoDefer(K kind) {
  uint32_t pos = s_.pos;
  Next();
  int32_t call = ParseCallExpr(kind == K::kGo ? "go" : "defer");
  ExpectSemi();
  int32_t n = Make(kind, pos, N(call).end);
  N(n).a = call;
  return n;
}

int32_t Parser::ParseReturnStmt() {
  uint32_t pos = s_.pos;
  uint32_t end = s_.end;
  Next();
  uint32_t mark = Mark();
  if (tok() != Tok::kSemicolon && tok() != Tok::kRBrace) ParseExprList(true);
  // The end must be read while the results are still on the stack; SetList1 below takes them off.
  // With no results the node ends at the keyword.
  if (stack_.size() > mark) end = N(stack_.back()).end;
  int32_t n = Make(K::kReturn, pos, end);
  SetList1(n, mark);
  ExpectSemi();
  return n;
}

int32_t Parser::ParseBranchStmt(Tok t) {
  uint32_t pos = s_.pos;
  uint32_t end = s_.end;
  Next();
  int32_t label = -1;
  // After break or continue a line end inserts a semicolon, so a name on the next line is not
  // taken as the label. Without a label, a stays -1. A fallthrough takes none, and a name after it
  // is left for ExpectSemi.
  if (t != Tok::kFallthrough && tok() == Tok::kIdent) {
    label = ParseIdent();
    end = N(label).end;
  }
  ExpectSemi();
  int32_t n = Make(K::kBranch, pos, end);
  N(n).op = t;
  N(n).a = label;
  return n;
}

// Unwraps a header statement that has to be an expression. A missing statement (-1) is passed
// through for the caller to judge, while if x = 1 { fails as an assignment. The last path returns
// no value, so it depends on Fail not returning.
int32_t Parser::MakeExpr(int32_t s, std::string_view want) {
  if (s < 0) return -1;
  if (N(s).kind == K::kExprStmt) return N(s).a;
  std::string found = N(s).kind == K::kAssign ? "assignment" : "simple statement";
  Fail(N(s).pos,
       "expected " + std::string(want) + ", found " + found + " (missing parentheses around composite literal?)");
}

std::pair<int32_t, int32_t> Parser::ParseIfHeader() {
  if (tok() == Tok::kLBrace) Fail(s_.pos, "missing condition in if statement");
  int prev = expr_lev_;
  // In Go a { after a type name in a header opens the block, not a composite literal. expr_lev_ is
  // -1 for the header only and is put back before the body is parsed.
  expr_lev_ = -1;
  int32_t init = -1, cond = -1;
  if (tok() != Tok::kSemicolon) {
    if (tok() == Tok::kVar) {
      Next();
      Fail(s_.pos, "var declaration not allowed in 'IF' initializer");
    }
    init = ParseSimpleStmt(kBasic).first;
  }
  int32_t cond_stmt = -1;
  bool semi = false, semi_newline = false;
  uint32_t semi_pos = 0;
  if (tok() != Tok::kLBrace) {
    if (tok() == Tok::kSemicolon) {
      semi = true;
      // Remembers whether the semicolon came from a line end, so that a { on the next line gets
      // the message about the newline and not the one about a missing condition. It must be read
      // before Next replaces the token.
      semi_newline = s_.auto_semi;
      semi_pos = s_.pos;
      Next();
    } else {
      Expect(Tok::kSemicolon);
    }
    if (tok() != Tok::kLBrace) cond_stmt = ParseSimpleStmt(kBasic).first;
  } else {
    // Without a semicolon the only statement is the condition. So if ok { moves ok from init to
    // cond, while if v := f(); v > 0 { keeps the assignment as init.
    cond_stmt = init;
    init = -1;
  }
  if (cond_stmt >= 0) {
    cond = MakeExpr(cond_stmt, "boolean expression");
  } else if (semi) {
    Fail(semi_pos,
         semi_newline ? "unexpected newline, expecting { after if clause" : "missing condition in if statement");
  }
  if (cond < 0) Fail(s_.pos, "missing condition in if statement");
  expr_lev_ = prev;
  return {init, cond};
}

int32_t Parser::ParseIfStmt() {
  // An else-if calls this method directly and does not pass through ParseStmt, so a long chain
  // needs a Nest of its own at each link.
  Nest nest(this);
  uint32_t pos = Expect(Tok::kIf);
  auto [init, cond] = ParseIfHeader();
  int32_t body = ParseBlockStmt();
  int32_t else_ = -1;
  if (tok() == Tok::kElse) {
    Next();
    if (tok() == Tok::kIf) {
      // The inner call consumes the semicolon that ends the whole chain, so none is expected here.
      // A plain else block does not consume it and needs the ExpectSemi below.
      else_ = ParseIfStmt();
    } else if (tok() == Tok::kLBrace) {
      else_ = ParseBlockStmt();
      ExpectSemi();
    } else {
      ErrorExpected("if statement or block");
    }
  } else {
    ExpectSemi();
  }
  return Make(K::kIf, pos, else_ >= 0 ? N(else_).end : N(body).end, init, cond, body, else_);
}

// type_switch decides whether the items after case are read as types or as expressions. A default
// clause leaves an empty list. The items are taken off the stack before the body is parsed, so
// that the body's statements can be collected above a mark of their own.
int32_t Parser::ParseCaseClause(bool type_switch) {
  uint32_t pos = s_.pos;
  uint32_t mark = Mark();
  if (tok() == Tok::kCase) {
    Next();
    if (type_switch) {
      Push(ParseType());
      while (tok() == Tok::kComma) {
        Next();
        Push(ParseType());
      }
    } else {
      ParseExprList(true);
    }
  } else {
    Expect(Tok::kDefault);
  }
  auto [ls, lc] = Take(mark);
  uint32_t colon = Expect(Tok::kColon);
  uint32_t bmark = Mark();
  ParseStmtList(bmark);
  // An empty clause ends just past its colon; otherwise it ends with its last statement, which
  // must be read before SetList2 clears the stack.
  uint32_t end = stack_.size() > bmark ? N(stack_.back()).end : colon + 1;
  int32_t n = Make(K::kCaseClause, pos, end);
  N(n).l1 = ls;
  N(n).n1 = lc;
  SetList2(n, bmark);
  return n;
}

bool Parser::IsTypeSwitchGuard(int32_t s) {
  if (s < 0) return false;
  // A type assertion without a type, x.(type), is stored with b below 0; that is how it differs
  // from x.(T).
  auto is_assert = [&](int32_t x) { return N(x).kind == K::kTypeAssert && N(x).b < 0; };
  if (N(s).kind == K::kExprStmt) return is_assert(N(s).a);
  // Accepts v := x.(type) with exactly one item on each side. The same shape written with = gets a
  // specific error, so it never reaches the general message in MakeExpr.
  if (N(s).kind == K::kAssign && N(s).n1 == 1 && N(s).n2 == 1 && is_assert(Item(N(s).l2, 0))) {
    if (N(s).op == Tok::kAssign) Fail(N(s).pos, "expected ':=', found '='");
    return N(s).op == Tok::kDefine;
  }
  return false;
}

int32_t Parser::ParseSwitchStmt() {
  uint32_t pos = Expect(Tok::kSwitch);
  int32_t s1 = -1, s2 = -1;
  if (tok() != Tok::kLBrace) {
    int prev = expr_lev_;
    expr_lev_ = -1;
    if (tok() != Tok::kSemicolon) s2 = ParseSimpleStmt(kBasic).first;
    if (tok() == Tok::kSemicolon) {
      Next();
      // Only a semicolon shows that the first statement was the initializer. In switch x := f(); x
      // { it moves to s1 and x becomes s2, while in switch x { it stays in s2 as the tag. After
      // switch x := f(); { s2 remains -1, a switch without a tag.
      s1 = s2;
      s2 = -1;
      if (tok() != Tok::kLBrace) s2 = ParseSimpleStmt(kBasic).first;
    }
    expr_lev_ = prev;
  }
  // This must be known before the clauses are read, as ParseCaseClause parses their lists
  // differently for the two kinds.
  bool type_switch = IsTypeSwitchGuard(s2);
  uint32_t lbrace = Expect(Tok::kLBrace);
  uint32_t mark = Mark();
  while (tok() == Tok::kCase || tok() == Tok::kDefault) Push(ParseCaseClause(type_switch));
  uint32_t rbrace = Expect(Tok::kRBrace);
  ExpectSemi();
  int32_t body = Make(K::kBlock, lbrace, rbrace + 1);
  SetList1(body, mark);
  int32_t n = Make(type_switch ? K::kTypeSwitch : K::kSwitch, pos, rbrace + 1);
  N(n).a = s1;
  // A type switch keeps the guard as a whole statement, since it may declare a name; an ordinary
  // switch stores the bare expression. MakeExpr runs after the clauses, so an error inside a
  // clause is met before one in the tag.
  N(n).b = type_switch ? s2 : MakeExpr(s2, "switch expression");
  N(n).c = body;
  return n;
}

// Tells the three forms apart by the token after the first list: ch <- v is a send, v, ok := <-ch
// an assignment, and a plain <-ch an expression statement. A default clause leaves a at -1.
int32_t Parser::ParseCommClause() {
  uint32_t pos = s_.pos;
  int32_t comm = -1;
  if (tok() == Tok::kCase) {
    Next();
    uint32_t mark = Mark();
    ParseExprList(false);
    size_t count = stack_.size() - mark;
    if (tok() == Tok::kArrow) {
      if (count > 1) Fail(N(stack_[mark]).pos, "expected 1 expression");
      Next();
      int32_t rhs = ParseRhs();
      comm = Make(K::kSend, N(stack_[mark]).pos, N(rhs).end);
      // The channel stays on the stack while the value is parsed, so it is read from stack_[mark]
      // before the resize drops it.
      N(comm).a = stack_[mark];
      N(comm).b = rhs;
      stack_.resize(mark);
    } else if (tok() == Tok::kAssign || tok() == Tok::kDefine) {
      Tok t = tok();
      // One name takes the received value and a second takes the ok flag, so more than two have no
      // meaning in a select case.
      if (count > 2) Fail(N(stack_[mark]).pos, "expected 1 or 2 expressions");
      Next();
      int32_t rhs = ParseRhs();
      uint32_t rmark = Mark();
      // The single right-hand value goes through the stack only to become a one-item list, the
      // same shape ParseSimpleStmt gives its assignments.
      Push(rhs);
      auto [rs, rc] = Take(rmark);
      comm = Make(K::kAssign, N(stack_[mark]).pos, N(rhs).end);
      N(comm).op = t;
      N(comm).l2 = rs;
      N(comm).n2 = rc;
      SetList1(comm, mark);
      if (t == Tok::kDefine) CheckAssignStmt(comm);
    } else {
      if (count > 1) Fail(N(stack_[mark]).pos, "expected 1 expression");
      int32_t x = stack_[mark];
      stack_.resize(mark);
      comm = Make(K::kExprStmt, N(x).pos, N(x).end);
      N(comm).a = x;
    }
  } else {
    Expect(Tok::kDefault);
  }
  uint32_t colon = Expect(Tok::kColon);
  uint32_t bmark = Mark();
  ParseStmtList(bmark);
  uint32_t end = stack_.size() > bmark ? N(stack_.back()).end : colon + 1;
  int32_t n = Make(K::kCommClause, pos, end);
  N(n).a = comm;
  SetList2(n, bmark);
  return n;
}

int32_t Parser::ParseSelectStmt() {
  uint32_t pos = Expect(Tok::kSelect);
  uint32_t lbrace = Expect(Tok::kLBrace);
  uint32_t mark = Mark();
  while (tok() == Tok::kCase || tok() == Tok::kDefault) Push(ParseCommClause());
  uint32_t rbrace = Expect(Tok::kRBrace);
  ExpectSemi();
  int32_t body = Make(K::kBlock, lbrace, rbrace + 1);
  SetList1(body, mark);
  int32_t n = Make(K::kSelect, pos, rbrace + 1);
  N(n).a = body;
  return n;
}

// Handles an endless loop, a lone condition, the three-part form and the range forms. Until a
// semicolon shows up the first statement is held in s2, because it may be the condition. For i :=
// 0; i < 3; i++ it then moves to s1, i < 3 takes s2 and i++ takes s3.
int32_t Parser::ParseForStmt() {
  uint32_t pos = Expect(Tok::kFor);
  int32_t s1 = -1, s2 = -1, s3 = -1;
  bool is_range = false;
  if (tok() != Tok::kLBrace) {
    int prev = expr_lev_;
    expr_lev_ = -1;
    if (tok() != Tok::kSemicolon) {
      if (tok() == Tok::kRange) {
        uint32_t rpos = s_.pos;
        Next();
        int32_t x = ParseRhs();
        int32_t u = MakeUnary(Tok::kRange, rpos, x);
        uint32_t rmark = Mark();
        Push(u);
        s2 = Make(K::kAssign, rpos, N(x).end);
        // The form for range x has no assignment operator. kIllegal marks that, is copied to the
        // range node below, and keeps it apart from = and :=.
        N(s2).op = Tok::kIllegal;
        SetList2(s2, rmark);
        is_range = true;
      } else {
        auto r = ParseSimpleStmt(kRangeOk);
        s2 = r.first;
        is_range = r.second;
      }
    }
    // A range clause has no further parts, so a semicolon after it is not taken as the start of a
    // three-part header.
    if (!is_range && tok() == Tok::kSemicolon) {
      Next();
      s1 = s2;
      s2 = -1;
      if (tok() != Tok::kSemicolon) s2 = ParseSimpleStmt(kBasic).first;
      ExpectSemi();
      if (tok() != Tok::kLBrace) s3 = ParseSimpleStmt(kBasic).first;
    }
    expr_lev_ = prev;
  }
  int32_t body = ParseBlockStmt();
  ExpectSemi();
  if (is_range) {
    const Node as = N(s2);  // a copy: Make below may move the nodes
    if (as.n1 > 2) Fail(N(Item(as.l1, as.n1 - 1)).pos, "expected at most 2 expressions");
    int32_t n = Make(K::kRange, pos, N(body).end);
    N(n).a = as.n1 >= 1 ? Item(as.l1, 0) : -1;
    N(n).b = as.n1 >= 2 ? Item(as.l1, 1) : -1;
    // Removes the unary range node made while parsing the clause, so c holds the ranged expression
    // itself. Missing loop variables are stored as -1.
    N(n).c = N(Item(as.l2, 0)).a;
    N(n).d = body;
    N(n).op = as.op;
    return n;
  }
  int32_t n = Make(K::kFor, pos, N(body).end);
  N(n).a = s1;
  // With a three-part header the middle part may be absent and stays -1. A non-expression here is
  // reported only after the body has been parsed.
  N(n).b = MakeExpr(s2, "boolean or range expression");
  N(n).c = s3;
  N(n).d = body;
  return n;
}

int32_t Parser::ParseStmt() {
  Nest nest(this);
  switch (tok()) {
    case Tok::kConst:
    case Tok::kType:
    case Tok::kVar: {
      int32_t d = ParseDecl();
      int32_t n = Make(K::kDeclStmt, N(d).pos, N(d).end);
      N(n).a = d;
      return n;
    }
    case Tok::kIdent:
    case Tok::kInt:
    case Tok::kFloat:
    case Tok::kImag:
    case Tok::kChar:
    case Tok::kString:
    case Tok::kFunc:
    case Tok::kLParen:
    case Tok::kLBrack:
    case Tok::kStruct:
    case Tok::kMap:
    case Tok::kChan:
    case Tok::kInterface:
    case Tok::kAdd:
    case Tok::kSub:
    case Tok::kMul:
    case Tok::kAnd:
    case Tok::kXor:
    case Tok::kArrow:
    case Tok::kNot: {
      int32_t s = ParseSimpleStmt(kLabelOk).first;
      // A labeled statement has already consumed its semicolon through the nested ParseStmt;
      // expecting another would reject valid code.
      if (N(s).kind != K::kLabeled) ExpectSemi();
      return s;
    }
    case Tok::kGo: return ParseGoDefer(K::kGo);
    case Tok::kDefer: return ParseGoDefer(K::kDefer);
    case Tok::kReturn: return ParseReturnStmt();
    case Tok::kBreak:
    case Tok::kContinue:
    case Tok::kGoto:
    case Tok::kFallthrough: return ParseBranchStmt(tok());
    case Tok::kLBrace: {
      int32_t b = ParseBlockStmt();
      ExpectSemi();
      return b;
    }
    case Tok::kIf: return ParseIfStmt();
    case Tok::kSwitch: return ParseSwitchStmt();
    case Tok::kSelect: return ParseSelectStmt();
    case Tok::kFor: return ParseForStmt();
    case Tok::kSemicolon: {
      // The empty statement has zero width at the semicolon, which is then consumed so that
      // ParseStmtList moves on.
      int32_t n = Make(K::kEmpty, s_.pos, s_.pos);
      Next();
      return n;
    }
    // Lets a label stand right before a closing brace, as in L: }. The brace is not consumed,
    // because the enclosing block still expects it.
    case Tok::kRBrace: return Make(K::kEmpty, s_.pos, s_.pos);
    default: ErrorExpected("statement");
  }
}

void Parser::ParseStmtList(uint32_t mark) {
  (void)mark;
  // These tokens end the list and are left for the caller: a new clause, the closing brace, or the
  // end of the source, where the caller's Expect reports what is absent.
  while (tok() != Tok::kCase && tok() != Tok::kDefault && tok() != Tok::kRBrace && tok() != Tok::kEOF) {
    Push(ParseStmt());
  }
}

// --- declarations ---

int32_t Parser::ParseImportSpec() {
  uint32_t start = s_.pos;
  int32_t ident = -1;
  if (tok() == Tok::kPeriod) {
    // The dot of a dot import is stored as an identifier node, so it takes the same place in the
    // spec as a written name.
    ident = Make(K::kIdent, s_.pos, s_.end);
    Next();
  } else if (tok() == Tok::kIdent) {
    ident = ParseIdent();
  }
  if (tok() != Tok::kString) Expect(Tok::kString);
  int32_t path = Make(K::kBasicLit, s_.pos, s_.end);
  N(path).op = Tok::kString;
  {
    // The path must be a non-empty string of graphic, non-space characters without the ones Go reserves.
    std::string_view lit = s_.text(s_.pos, s_.end);
    std::string value;
    bool ok = true;
    if (lit[0] == '`') {
      value.assign(lit.substr(1, lit.size() - 2));
      // Go drops carriage returns from raw strings, so they must go before the check below or a
      // file with Windows line ends could be refused.
      value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
    } else {
      std::string_view body = lit.substr(1, lit.size() - 2);
      for (size_t i = 0; i < body.size() && ok;) {
        if (body[i] == '\\') {
          // Steps over the backslash first; the escape decoder then moves i past the rest of the
          // escape. The checks below therefore see the decoded characters, and "a\x20b" is refused
          // for its space.
          i++;
          ok = base::AppendGoEscape(body, &i, &value);
        } else {
          value.push_back(body[i++]);
        }
      }
    }
    constexpr std::string_view kIllegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
    for (size_t i = 0; i < value.size() && ok;) {
      base::utf8::Decoded d = base::utf8::DecodeRune(std::string_view(value).substr(i));
      // The 0x80 test has to come before the cast to char. Without it U+0121 would be cut to 0x21
      // and wrongly refused as '!'. The replacement character is refused even when the source
      // spells it out correctly.
      if (d.rune == base::utf8::kRuneError || !base::unicode::IsGraphic(d.rune) || base::unicode::IsSpace(d.rune) ||
          (d.rune < 0x80 && kIllegal.find(static_cast<char>(d.rune)) != std::string_view::npos)) {
        ok = false;
      }
      i += static_cast<size_t>(d.width);
    }
    if (!ok || value.empty()) Fail(s_.pos, "invalid import path: " + std::string(lit));
  }
  prev_end_ = s_.end;
  Next();
  ExpectSemi();
  int32_t n = Make(K::kImportSpec, start, N(path).end);
  N(n).a = ident;
  N(n).b = path;
  imports_.push_back(n);
  return n;
}

// A var needs a type, a value or both; a const may have neither when it repeats the line before
// it. iota is the position of the spec within its group, so 0 means there is nothing to repeat.
int32_t Parser::ParseValueSpec(Tok keyword, int iota) {
  uint32_t pos = s_.pos;
  uint32_t mark = Mark();
  ParseIdentList(mark);
  auto [ns, nc] = Take(mark);
  int32_t typ = -1;
  uint32_t vmark = Mark();
  if (keyword == Tok::kConst) {
    if (tok() != Tok::kEOF && tok() != Tok::kSemicolon && tok() != Tok::kRParen) {
      typ = TryIdentOrType();
      if (tok() == Tok::kAssign) {
        Next();
        ParseExprList(true);
      }
    }
  } else {
    if (tok() != Tok::kAssign) typ = ParseType();
    if (tok() == Tok::kAssign) {
      Next();
      ParseExprList(true);
    }
  }
  // In const ( A = iota; B ) the spec for B has iota 1, no type and no values, which is allowed. A
  // first spec without a value fails, and so does a later one that names a type but gives no
  // value.
  if (keyword == Tok::kConst && stack_.size() == vmark && (iota == 0 || typ >= 0)) {
    Fail(pos, "missing constant value");
  }
  // The node ends at its last value, else at its type, else at its last name. The names are
  // already off the stack and have to be read from lists_.
  uint32_t end = stack_.size() > vmark ? N(stack_.back()).end : (typ >= 0 ? N(typ).end : N(lists_[ns + nc - 1]).end);
  int32_t n = Make(K::kValueSpec, pos, end);
  N(n).l1 = ns;
  N(n).n1 = nc;
  N(n).a = typ;
  SetList2(n, vmark);
  ExpectSemi();
  return n;
}

// Tells whether an expression can only be meant as a type, such as []int, ~int or a union
// containing one. A plain name gives false, because it might as well be a constant; ExtractName
// then needs other evidence.
bool Parser::IsTypeElem(int32_t x) {
  for (;;) {
    switch (N(x).kind) {
      case K::kArrayType:
      case K::kStructType:
      case K::kFuncType:
      case K::kInterfaceType:
      case K::kMapType:
      case K::kChanType: return true;
      case K::kBinary:
        if (IsTypeElem(N(x).b)) return true;
        x = N(x).a;  // the left operand, by iteration: chains are long, right operands are not
        continue;
      case K::kUnary: return N(x).op == Tok::kTilde;
      case K::kParen: x = N(x).a; continue;
      default: return false;
    }
  }
}

// Splits x into a type parameter name and its constraint when x reads as `name constraint`; see ParseTypeSpec.
std::pair<int32_t, int32_t> Parser::ExtractName(int32_t x, bool force) {
  // Walk down the left operands of an | chain, collecting whether any right operand is a type element.
  int32_t top = x;
  int32_t parent = -1;
  while (N(x).kind == K::kBinary && N(x).op == Tok::kOr) {
    // One right operand that must be a type settles the whole chain. In P *A | ~int the ~int
    // proves that P *A is a name with its constraint and not a product.
    force = force || IsTypeElem(N(x).b);
    parent = x;
    x = N(x).a;
  }
  int32_t name = -1, lhs = -1;
  switch (N(x).kind) {
    case K::kIdent:
      if (parent < 0) return {x, -1};
      break;
    case K::kBinary:
      // P *C parses as a multiplication. It is split only when force is set or C must be a type;
      // otherwise it stays a product and ends up as an array length.
      if (N(x).op == Tok::kMul && N(N(x).a).kind == K::kIdent && (force || IsTypeElem(N(x).b))) {
        name = N(x).a;
        lhs = Make(K::kStar, N(name).end, N(N(x).b).end);
        N(lhs).a = N(x).b;
      }
      break;
    case K::kCall:
      // P (C) parses as a call, so a call on a plain name with one argument is treated like the
      // product above.
      if (N(N(x).a).kind == K::kIdent && N(x).n1 == 1 && N(x).flags == 0 && (force || IsTypeElem(Item(N(x).l1, 0)))) {
        name = N(x).a;
        lhs = Item(N(x).l1, 0);
      }
      break;
    default: break;
  }
  if (name < 0) return {-1, top};
  if (parent < 0) return {name, lhs};
  // Puts the constraint where the name was combined with it. P *A | ~int becomes *A | ~int under
  // the same top node, with P returned apart. The tree is changed only after a name was found, so
  // a real array length keeps its expression.
  N(parent).a = lhs;
  return {name, top};
}

// Continues a parameter list whose first name, and perhaps its constraint, ParseTypeSpec had to
// read before it could tell the list from an array length. They are passed on as name0 and typ0;
// typ0 is -1 when only the name was read.
void Parser::ParseGenericType(int32_t spec, uint32_t lbrack, int32_t name0, int32_t typ0) {
  uint32_t mark = Mark();
  ParseParameterList(name0, typ0, Tok::kRBrack, mark);
  uint32_t close = Expect(Tok::kRBrack);
  int32_t tparams = Make(K::kFieldList, lbrack, close + 1);
  SetList1(tparams, mark);
  N(spec).b = tparams;
  if (tok() == Tok::kAssign) {
    N(spec).flags = 1;
    Next();
  }
  // C++17 evaluates the right side of = first, so N(spec) is looked up after ParseType has
  // finished creating nodes. A reference to the spec taken earlier could dangle.
  N(spec).c = ParseType();
}

int32_t Parser::ParseTypeSpec() {
  int32_t name = ParseIdent();
  int32_t spec = Make(K::kTypeSpec, N(name).pos, N(name).end);
  N(spec).a = name;
  if (tok() == Tok::kLBrack) {
    uint32_t lbrack = s_.pos;
    Next();
    if (tok() == Tok::kIdent) {
      int32_t x = ParseIdent();
      // With [P []int] the second bracket begins the constraint. Parsing on from P as an
      // expression would take it for an index, so x stays the bare name.
      if (tok() != Tok::kLBrack) {
        expr_lev_++;
        int32_t lhs = ParsePrimaryExpr(x);
        x = ParseBinaryExpr(lhs, 1, false);
        expr_lev_--;
      }
      // A comma cannot follow an array length, so it forces the parameter reading: [P *C, Q any]
      // declares P, while [P *C] alone is a length.
      auto [pname, ptype] = ExtractName(x, tok() == Tok::kComma);
      // In T[P any] the name comes back without a constraint and the next token is not ], so a
      // parameter list follows. In T[N]int the next token is ], so N is the length. In T[N * 2]int
      // no name is found and the whole product is the length.
      if (pname >= 0 && (ptype >= 0 || tok() != Tok::kRBrack)) {
        ParseGenericType(spec, lbrack, pname, ptype);
      } else {
        N(spec).c = ParseArrayType(lbrack, ptype >= 0 ? ptype : x);
      }
    } else {
      N(spec).c = ParseArrayType(lbrack, -1);
    }
  } else {
    if (tok() == Tok::kAssign) {
      N(spec).flags = 1;
      Next();
    }
    N(spec).c = ParseType();
  }
  // The spec was created with the end of its name, because the type was not known then; this
  // extends it over the type.
  N(spec).end = N(N(spec).c).end;
  ExpectSemi();
  return spec;
}

int32_t Parser::ParseGenDecl(Tok keyword) {
  uint32_t pos = Expect(keyword);
  uint32_t mark = Mark();
  uint32_t end;
  int iota = 0;
  auto spec = [&]() {
    switch (keyword) {
      case Tok::kImport: return ParseImportSpec();
      case Tok::kType: return ParseTypeSpec();
      // The counter goes up once per spec, not per name, so A, B = iota, iota in a group uses a
      // single step.
      default: return ParseValueSpec(keyword, iota++);
    }
  };
  if (tok() == Tok::kLParen) {
    Next();
    while (tok() != Tok::kRParen && tok() != Tok::kEOF) Push(spec());
    uint32_t rparen = Expect(Tok::kRParen);
    end = rparen + 1;
    ExpectSemi();
  } else {
    int32_t sp = spec();
    // A spec has consumed its own semicolon by the time it returns, so only the parenthesized form
    // expects one here.
    end = N(sp).end;
    Push(sp);
  }
  int32_t n = Make(K::kGenDecl, pos, end);
  N(n).op = keyword;
  SetList1(n, mark);
  return n;
}

int32_t Parser::ParseFuncDecl() {
  uint32_t pos = Expect(Tok::kFunc);
  int32_t recv = -1;
  // A parenthesis directly after func can only open a receiver, because a function name must come
  // first otherwise.
  if (tok() == Tok::kLParen) recv = ParseParameters(false).second;
  int32_t ident = ParseIdent();
  auto [tparams, params] = ParseParameters(true);
  if (recv >= 0 && tparams >= 0) Fail(N(tparams).pos, "method must have no type parameters");
  int32_t results = ParseResult();
  int32_t typ = Make(K::kFuncType, pos, results >= 0 ? N(results).end : N(params).end);
  N(typ).a = tparams;
  N(typ).b = params;
  N(typ).c = results;
  int32_t body = -1;
  if (tok() == Tok::kLBrace) {
    body = ParseBody();
    ExpectSemi();
  } else if (tok() == Tok::kSemicolon) {
    // A declaration without a body is allowed. The semicolon is consumed by hand so that the token
    // after it can be seen: in func f() followed by { on the next line the scanner has inserted a
    // semicolon after the parenthesis, and the brace is reported with that cause.
    Next();
    if (tok() == Tok::kLBrace) Fail(s_.pos, "unexpected semicolon or newline before {");
  } else {
    ExpectSemi();
  }
  return Make(K::kFuncDecl, pos, body >= 0 ? N(body).end : N(typ).end, recv, ident, typ, body);
}

int32_t Parser::ParseDecl() {
  switch (tok()) {
    case Tok::kConst:
    case Tok::kVar:
    case Tok::kType: return ParseGenDecl(tok());
    case Tok::kFunc: return ParseFuncDecl();
    // An import is not accepted here, and ParseFile handles imports before it starts calling this
    // method, so one placed after another declaration ends up in this error.
    default: ErrorExpected("declaration");
  }
}

// The first Next loads the token that Expect looks at. The order is fixed by Go: the package
// clause, then imports, then other declarations up to the end of the source.
void Parser::ParseFile() {
  Next();
  Expect(Tok::kPackage);
  package_ident_ = ParseIdent();
  ExpectSemi();
  while (tok() == Tok::kImport) decls_.push_back(ParseGenDecl(Tok::kImport));
  while (tok() != Tok::kEOF) decls_.push_back(ParseDecl());
}

Pos Parser::PosOf(uint32_t off) const {
  const std::vector<uint32_t>& ls = s_.line_starts();
  auto it = std::upper_bound(ls.begin(), ls.end(), off);
  size_t line = static_cast<size_t>(it - ls.begin());
  return {off, static_cast<uint32_t>(line), off - ls[line - 1] + 1};
}

}  // namespace tovrik::goparse::internal
