// Expressions and types.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/quote.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "goparse/parser.h"

namespace tovrik::goparse::internal {

// The span is copied out of s_ before Next() moves the scanner to the following token, so the node
// can still be built afterwards from the copies.
int32_t Parser::ParseIdent() {
  uint32_t p = s_.pos;
  if (tok() != Tok::kIdent) ErrorExpected("'IDENT'");
  uint32_t e = s_.end;
  prev_end_ = e;
  Next();
  return Make(K::kIdent, p, e);
}

// At least one name is required, and a comma must be followed by another one, so `a, b,` is an
// error. The names stay on the stack for the caller, which holds the mark below them.
void Parser::ParseIdentList(uint32_t mark) {
  (void)mark;
  Push(ParseIdent());
  while (tok() == Tok::kComma) {
    Next();
    Push(ParseIdent());
  }
}

// in_rhs_ holds for the whole list and is put back afterwards, since lists nest through calls and
// function literals. With rhs false, as the left side of `a, b = 1, 2` needs, the list ends at
// `=`. With rhs true, ParseBinaryExpr reports that `=` as a misspelt `==`.
void Parser::ParseExprList(bool rhs) {
  bool old = in_rhs_;
  in_rhs_ = rhs;
  Push(CheckExpr(ParseExpr()));
  while (tok() == Tok::kComma) {
    Next();
    Push(CheckExpr(ParseExpr()));
  }
  in_rhs_ = old;
}

// The mandatory form of TryIdentOrType: the -1 for "no type here" becomes an error. Callers rely
// on that and use the result as a node index without testing it.
int32_t Parser::ParseType() {
  int32_t t = TryIdentOrType();
  if (t < 0) ErrorExpected("type");
  return t;
}

// A negative ident means the name is still to be read; otherwise it was already consumed by the
// caller. At most one period is taken: `a.b` gives a selector, and a second period is left for the
// caller to reject.
int32_t Parser::ParseTypeName(int32_t ident) {
  if (ident < 0) ident = ParseIdent();
  if (tok() == Tok::kPeriod) {
    Next();
    int32_t sel = ParseIdent();
    int32_t n = Make(K::kSelector, N(ident).pos, N(sel).end);
    N(n).a = ident;
    N(n).b = sel;
    return n;
  }
  return ident;
}

int32_t Parser::ParseQualifiedIdent(int32_t ident) {
  int32_t typ = ParseTypeName(ident);
  if (tok() == Tok::kLBrack) typ = ParseTypeInstance(typ);
  return typ;
}

// The `[` is already consumed. A negative len means the length, if there is one, is still to be
// read; a caller that had to parse it earlier passes it in. `[]T` keeps -1 in a, and that is how a
// slice type is told from an array type. `[...]T` is accepted here in every position; ParseOperand
// refuses it where no literal follows.
int32_t Parser::ParseArrayType(uint32_t lbrack, int32_t len) {
  if (len < 0) {
    expr_lev_++;
    if (tok() == Tok::kEllipsis) {
      len = Make(K::kEllipsis, s_.pos, s_.end);
      Next();
    } else if (tok() != Tok::kRBrack) {
      len = ParseRhs();
    }
    expr_lev_--;
  }
  if (tok() == Tok::kComma) Fail(s_.pos, "unexpected comma; expecting ]");
  Expect(Tok::kRBrack);
  int32_t elt = ParseType();
  int32_t n = Make(K::kArrayType, lbrack, N(elt).end);
  N(n).a = len;
  N(n).b = elt;
  return n;
}

// Turns the arguments above mark into one node: `T[A]` becomes a kIndex with A in b, `T[A, B]` a
// kIndexList with both in its list. There must be at least one argument, as zero would give an
// empty kIndexList; the callers rule that out beforehand. rbrack is the position of the `]`
// itself, hence the + 1 for the end.
int32_t Parser::PackIndex(int32_t x, uint32_t lbrack, uint32_t mark, uint32_t rbrack) {
  (void)lbrack;
  if (stack_.size() - mark == 1) {
    int32_t n = Make(K::kIndex, N(x).pos, rbrack + 1);
    N(n).a = x;
    N(n).b = stack_.back();
    stack_.pop_back();
    return n;
  }
  int32_t n = Make(K::kIndexList, N(x).pos, rbrack + 1);
  N(n).a = x;
  SetList1(n, mark);
  return n;
}

// Settles what `x [` means after a name. Only the text behind `]` can tell `x [n]int`, a name with
// an array type, from `x[n]`, an instantiated type. The result is {x, type} when x is a name, and
// {-1, instance} when x turned out to be part of the type, so callers must look at the first half
// before they use x as a name.
std::pair<int32_t, int32_t> Parser::ParseArrayFieldOrTypeInstance(int32_t x) {
  uint32_t lbrack = Expect(Tok::kLBrack);
  bool trailing_comma = false;
  uint32_t comma_pos = 0;
  uint32_t mark = Mark();
  if (tok() != Tok::kRBrack) {
    expr_lev_++;
    Push(ParseRhsOrType());
    while (tok() == Tok::kComma) {
      comma_pos = s_.pos;
      Next();
      if (tok() == Tok::kRBrack) {
        trailing_comma = true;
        break;
      }
      Push(ParseRhsOrType());
    }
    expr_lev_--;
  }
  uint32_t rbrack = Expect(Tok::kRBrack);
  size_t nargs = stack_.size() - mark;
  // Nothing between the brackets can only be a slice type, `x []T`, so an element type is
  // mandatory here.
  if (nargs == 0) {
    int32_t elt = ParseType();
    int32_t n = Make(K::kArrayType, lbrack, N(elt).end);
    N(n).b = elt;
    return {x, n};
  }
  if (nargs == 1) {
    // One argument is the ambiguous case, so this only probes for a type. For `a [n]int` it finds
    // int, and n becomes the array length. For an embedded `T[n]` the next token ends the field,
    // the probe gives -1, and the code falls through to the instance.
    int32_t elt = TryIdentOrType();
    if (elt >= 0) {
      // A trailing comma is fine in type arguments, `T[P,]`, but not in an array length. Which of
      // the two this is becomes known only now, which is why the comma's position was kept.
      if (trailing_comma) Fail(comma_pos, "unexpected comma; expecting ]");
      int32_t n = Make(K::kArrayType, lbrack, N(elt).end);
      N(n).a = stack_.back();
      stack_.pop_back();
      N(n).b = elt;
      return {x, n};
    }
  }
  return {-1, PackIndex(x, lbrack, mark, rbrack)};
}

// An identifier can start either a list of names or an embedded type, so it is read first and the
// next token decides. An embedded field ends up with an empty name list, and that is the only mark
// it carries in the tree.
int32_t Parser::ParseFieldDecl() {
  uint32_t start = s_.pos;
  uint32_t mark = Mark();
  int32_t typ = -1;
  bool named = false;
  switch (tok()) {
    case Tok::kIdent: {
      int32_t name = ParseIdent();
      // After the identifier, a period, a tag, a semicolon or `}` leaves no room for a separate
      // type, so the identifier is itself the embedded type.
      if (tok() == Tok::kPeriod || tok() == Tok::kString || tok() == Tok::kSemicolon || tok() == Tok::kRBrace) {
        typ = name;
        if (tok() == Tok::kPeriod) typ = ParseQualifiedIdent(name);
      } else {
        named = true;
        Push(name);
        while (tok() == Tok::kComma) {
          Next();
          Push(ParseIdent());
        }
        // Only a single name before `[` is ambiguous; after `a, b` a type must follow. The name is
        // popped first because the helper hands it back if it really is a field name, and
        // otherwise it must not stay in the name list.
        if (stack_.size() - mark == 1 && tok() == Tok::kLBrack) {
          stack_.pop_back();
          auto [nm, t] = ParseArrayFieldOrTypeInstance(name);
          typ = t;
          if (nm >= 0) {
            Push(nm);
          } else {
            named = false;
          }
        } else {
          typ = ParseType();
        }
      }
      break;
    }
    case Tok::kMul: {
      uint32_t star = s_.pos;
      Next();
      if (tok() == Tok::kLParen) Fail(s_.pos, "cannot parenthesize embedded type");
      typ = ParseQualifiedIdent(-1);
      int32_t n = Make(K::kStar, star, N(typ).end);
      N(n).a = typ;
      typ = n;
      break;
    }
    case Tok::kLParen: Fail(s_.pos, "cannot parenthesize embedded type");
    default: ErrorExpected("field name or embedded type");
  }
  (void)named;
  int32_t tag = -1;
  if (tok() == Tok::kString) {
    tag = Make(K::kBasicLit, s_.pos, s_.end);
    prev_end_ = s_.end;
    Next();
  }
  int32_t f = Make(K::kField, start, tag >= 0 ? N(tag).end : N(typ).end);
  N(f).a = typ;
  N(f).b = tag;
  SetList1(f, mark);
  ExpectSemi();
  return f;
}

int32_t Parser::ParseStructType() {
  uint32_t pos = Expect(Tok::kStruct);
  Expect(Tok::kLBrace);
  uint32_t mark = Mark();
  while (tok() == Tok::kIdent || tok() == Tok::kMul || tok() == Tok::kLParen) Push(ParseFieldDecl());
  uint32_t rbrace = Expect(Tok::kRBrace);
  int32_t n = Make(K::kStructType, pos, rbrace + 1);
  SetList1(n, mark);
  return n;
}

int32_t Parser::ParsePointerType() {
  uint32_t star = Expect(Tok::kMul);
  int32_t base = ParseType();
  int32_t n = Make(K::kStar, star, N(base).end);
  N(n).a = base;
  return n;
}

// The element type is mandatory, so this node has a set. The bare `...` of an array length has no
// element type, and ParseOperand tells the two apart by that.
int32_t Parser::ParseDotsType() {
  uint32_t pos = Expect(Tok::kEllipsis);
  int32_t elt = ParseType();
  int32_t n = Make(K::kEllipsis, pos, N(elt).end);
  N(n).a = elt;
  return n;
}

// Returns one raw (name, type) entry, with -1 for a missing half. A lone identifier comes back as
// a name even if it is a type: in `(a, b int)` and in `(int, string)` the first entry looks the
// same, and only ParseParameterList, seeing the whole list, can decide. type_sets_ok is set for
// type parameters and admits `~T` and `A | B`.
std::pair<int32_t, int32_t> Parser::ParseParamDecl(int32_t name, bool type_sets_ok) {
  int32_t fname = -1, ftyp = -1;
  Tok t = tok();
  if (name >= 0) {
    t = Tok::kIdent;
  } else if (type_sets_ok && tok() == Tok::kTilde) {
    return {-1, EmbeddedElem(-1)};
  }
  switch (t) {
    case Tok::kIdent:
      fname = name >= 0 ? name : ParseIdent();
      switch (tok()) {
        case Tok::kIdent:
        case Tok::kMul:
        case Tok::kArrow:
        case Tok::kFunc:
        case Tok::kChan:
        case Tok::kMap:
        case Tok::kStruct:
        case Tok::kInterface:
        case Tok::kLParen: ftyp = ParseType(); break;
        case Tok::kLBrack: {
          auto [nm, ty] = ParseArrayFieldOrTypeInstance(fname);
          fname = nm;
          ftyp = ty;
          break;
        }
        case Tok::kEllipsis: ftyp = ParseDotsType(); return {fname, ftyp};
        // In `pkg.T` the identifier is the qualifier of the type, so the entry has no name.
        case Tok::kPeriod:
          ftyp = ParseQualifiedIdent(fname);
          fname = -1;
          break;
        case Tok::kTilde:
          if (type_sets_ok) return {fname, EmbeddedElem(-1)};
          break;
        // In `A | B` the identifier is the first term of a union, not a name, so it is passed on
        // as the left operand.
        case Tok::kOr:
          if (type_sets_ok) return {-1, EmbeddedElem(fname)};
          break;
        default: break;
      }
      break;
    case Tok::kMul:
    case Tok::kArrow:
    case Tok::kFunc:
    case Tok::kLBrack:
    case Tok::kChan:
    case Tok::kMap:
    case Tok::kStruct:
    case Tok::kInterface:
    case Tok::kLParen: ftyp = ParseType(); break;
    case Tok::kEllipsis: return {-1, ParseDotsType()};
    default: ErrorExpected("')'");
  }
  // The type just read may be only the first term of a constraint: for `P []int | string` ftyp is
  // `[]int` here, and the rest of the union is still ahead.
  if (type_sets_ok && tok() == Tok::kOr && ftyp >= 0) ftyp = EmbeddedElem(ftyp);
  return {fname, ftyp};
}

// Pushes the fields of a parameter list (each a kField: names and a type) above mark.
void Parser::ParseParameterList(int32_t name0, int32_t typ0, Tok closing, uint32_t mark) {
  bool tparams = closing == Tok::kRBrack;
  bool type_sets_ok = tparams;
  uint32_t pos = name0 >= 0 ? N(name0).pos : s_.pos;
  // (name, type) pairs first, on the stack two by two
  uint32_t pairs = Mark();
  int named = 0;
  // A name0 handed in by the caller is already consumed, so the first round must run even if the
  // current token is the closing one. It is cleared after that round, and the tokens alone then
  // control the loop.
  while (name0 >= 0 || (tok() != closing && tok() != Tok::kEOF)) {
    int32_t pn, pt;
    if (typ0 >= 0) {
      if (type_sets_ok) typ0 = EmbeddedElem(typ0);
      pn = name0;
      pt = typ0;
    } else {
      auto pr = ParseParamDecl(name0, type_sets_ok);
      pn = pr.first;
      pt = pr.second;
    }
    name0 = -1;
    typ0 = -1;
    if (pn >= 0 || pt >= 0) {
      Push(pn);
      Push(pt);
      if (pn >= 0 && pt >= 0) named++;
    }
    if (!AtComma("parameter list", closing)) break;
    Next();
  }
  size_t count = (stack_.size() - pairs) / 2;
  if (count == 0) return;
  auto name_at = [&](size_t i) -> int32_t& { return stack_[pairs + 2 * i]; };
  auto type_at = [&](size_t i) -> int32_t& { return stack_[pairs + 2 * i + 1]; };
  // No entry has both halves, so every lone identifier was a type: `(int, string)` arrives as
  // (int, -1), (string, -1) and is moved to the type side.
  if (named == 0) {
    for (size_t i = 0; i < count; i++) {
      if (name_at(i) >= 0) {
        type_at(i) = name_at(i);
        name_at(i) = -1;
      }
    }
    if (tparams) Fail(pos, "all type parameters must be named");
  } else if (static_cast<size_t>(named) != count) {
    bool ok = true;
    int32_t typ = -1;
    uint32_t missing = pos;
    // Walking from the right lets a type flow back to the names before it: in `(a, b int)` b
    // brings int, and a then takes the same node. In `(a int, b)` the last entry has no type to
    // its right, so the list is mixed and refused. missing is overwritten along the way and ends
    // at the leftmost offending entry.
    for (size_t j = count; j-- > 0;) {
      if (type_at(j) >= 0) {
        typ = type_at(j);
        if (name_at(j) < 0) {
          ok = false;
          missing = N(typ).pos;
        }
      } else if (typ >= 0) {
        type_at(j) = typ;
      } else {
        ok = false;
        missing = N(name_at(j)).pos;
      }
    }
    if (!ok) {
      if (tparams) Fail(missing, "type parameters must be named");
      Fail(pos, "mixed named and unnamed parameters");
    }
  }
  // Group consecutive names sharing one type into one field.
  std::vector<std::pair<int32_t, int32_t>> pr;
  pr.reserve(count);
  // The entries are copied out before the stack is cut back, because the finished fields are
  // pushed into the same slots.
  for (size_t i = 0; i < count; i++) pr.emplace_back(name_at(i), type_at(i));
  stack_.resize(pairs);
  (void)mark;
  if (named == 0) {
    for (auto& [n, t] : pr) {
      int32_t f = Make(K::kField, N(t).pos, N(t).end);
      N(f).a = t;
      Push(f);
    }
    return;
  }
  size_t i = 0;
  // Names are grouped by the identity of the type node, not by its text. In `(a, b int, c int)` a
  // and b share the node filled in above and form one field, while c has its own int node and
  // forms a second.
  while (i < pr.size()) {
    size_t j = i;
    uint32_t names = Mark();
    while (j < pr.size() && pr[j].second == pr[i].second) Push(pr[j++].first);
    int32_t t = pr[i].second;
    // the names go into the list before the field is pushed
    auto [s, c] = Take(names);
    int32_t f = Make(K::kField, N(pr[i].first).pos, N(t).end);
    N(f).a = t;
    N(f).l1 = s;
    N(f).n1 = c;
    Push(f);
    i = j;
  }
}

std::pair<int32_t, int32_t> Parser::ParseParameters(bool accept_tparams) {
  int32_t tparams = -1;
  if (accept_tparams && tok() == Tok::kLBrack) {
    uint32_t opening = s_.pos;
    Next();
    uint32_t mark = Mark();
    ParseParameterList(-1, -1, Tok::kRBrack, mark);
    uint32_t rbrack = Expect(Tok::kRBrack);
    tparams = Make(K::kFieldList, opening, rbrack + 1);
    SetList1(tparams, mark);
    // With `[]` the list parser returns without pushing anything, so the empty list shows up only
    // here.
    if (N(tparams).n1 == 0) Fail(rbrack, "empty type parameter list");
  }
  uint32_t opening = Expect(Tok::kLParen);
  uint32_t mark = Mark();
  if (tok() != Tok::kRParen) ParseParameterList(-1, -1, Tok::kRParen, mark);
  uint32_t rparen = Expect(Tok::kRParen);
  prev_end_ = rparen + 1;
  int32_t params = Make(K::kFieldList, opening, rparen + 1);
  SetList1(params, mark);
  return {tparams, params};
}

// A single bare type is wrapped in a field list with one nameless field, so `func() int` and
// `func() (int)` have the same shape. -1 means there is no result; callers then end the span at
// the parameters.
int32_t Parser::ParseResult() {
  if (tok() == Tok::kLParen) return ParseParameters(false).second;
  int32_t typ = TryIdentOrType();
  if (typ >= 0) {
    uint32_t mark = Mark();
    int32_t f = Make(K::kField, N(typ).pos, N(typ).end);
    N(f).a = typ;
    Push(f);
    int32_t list = Make(K::kFieldList, N(typ).pos, N(typ).end);
    SetList1(list, mark);
    return list;
  }
  return -1;
}

int32_t Parser::ParseFuncType() {
  uint32_t pos = Expect(Tok::kFunc);
  // Type parameters are accepted here only so that they can be refused with a message of their
  // own, at the position of their `[`.
  auto [tparams, params] = ParseParameters(true);
  if (tparams >= 0) Fail(N(tparams).pos, "function type must have no type parameters");
  int32_t results = ParseResult();
  int32_t n = Make(K::kFuncType, pos, results >= 0 ? N(results).end : N(params).end);
  N(n).b = params;
  N(n).c = results;
  return n;
}

// Reads one interface element that starts with an identifier: a method `m(...)`, or an embedded
// type `T`, `p.T` or `T[A]`. Only a method gets a name in its list; ParseInterfaceType goes by
// that to see whether a union may follow.
int32_t Parser::ParseMethodSpec() {
  uint32_t start = s_.pos;
  uint32_t mark = Mark();
  int32_t typ = -1;
  int32_t x = ParseTypeName(-1);
  if (N(x).kind == K::kIdent) {
    int32_t ident = x;
    if (tok() == Tok::kLBrack) {
      uint32_t lbrack = s_.pos;
      Next();
      expr_lev_++;
      int32_t e = ParseExpr();
      expr_lev_--;
      // In `m[T any]()` the identifier T is followed by neither a comma nor `]`, so the brackets
      // hold a type parameter list, which methods cannot have.
      if (N(e).kind == K::kIdent && tok() != Tok::kComma && tok() != Tok::kRBrack) {
        Fail(lbrack, "interface method must have no type parameters");
      }
      // The arguments get a mark of their own, above the field's. PackIndex takes them away again,
      // so the name list of this embedded type stays empty.
      uint32_t lm = Mark();
      Push(e);
      if (AtComma("type argument list", Tok::kRBrack)) {
        expr_lev_++;
        Next();
        while (tok() != Tok::kRBrack && tok() != Tok::kEOF) {
          Push(ParseType());
          if (!AtComma("type argument list", Tok::kRBrack)) break;
          Next();
        }
        expr_lev_--;
      }
      uint32_t rbrack = s_.pos;
      ExpectClosing(Tok::kRBrack, "type argument list");
      typ = PackIndex(ident, lbrack, lm, rbrack);
    } else if (tok() == Tok::kLParen) {
      auto [tp, params] = ParseParameters(false);
      (void)tp;
      int32_t results = ParseResult();
      typ = Make(K::kFuncType, N(params).pos, results >= 0 ? N(results).end : N(params).end);
      N(typ).b = params;
      N(typ).c = results;
      Push(ident);
    } else {
      typ = x;
    }
  } else {
    typ = x;
    if (tok() == Tok::kLBrack) typ = ParseTypeInstance(typ);
  }
  int32_t f = Make(K::kField, start, N(typ).end);
  N(f).a = typ;
  SetList1(f, mark);
  return f;
}

// Builds a union leftwards: `A | B | C` becomes (A | B) | C. A negative x means the first term is
// still to be read; without any `|` the single term is returned as it is.
int32_t Parser::EmbeddedElem(int32_t x) {
  if (x < 0) x = EmbeddedTerm();
  while (tok() == Tok::kOr) {
    Next();
    int32_t y = EmbeddedTerm();
    int32_t n = Make(K::kBinary, N(x).pos, N(y).end);
    N(n).op = Tok::kOr;
    N(n).a = x;
    N(n).b = y;
    x = n;
  }
  return x;
}

int32_t Parser::EmbeddedTerm() {
  if (tok() == Tok::kTilde) {
    uint32_t pos = s_.pos;
    Next();
    return MakeUnary(Tok::kTilde, pos, ParseType());
  }
  int32_t t = TryIdentOrType();
  if (t < 0) ErrorExpected("~ term or type");
  return t;
}

int32_t Parser::ParseInterfaceType() {
  uint32_t pos = Expect(Tok::kInterface);
  Expect(Tok::kLBrace);
  uint32_t mark = Mark();
  for (;;) {
    if (tok() == Tok::kIdent) {
      int32_t f = ParseMethodSpec();
      // An element without a name is an embedded type and may be the first term of a union, as in
      // `A | B`. ParseMethodSpec stops before the `|`, so the union is completed here and replaces
      // the type. The field's span still covers only the first term.
      if (N(f).n1 == 0) N(f).a = EmbeddedElem(N(f).a);
      ExpectSemi();
      Push(f);
    } else if (tok() == Tok::kTilde) {
      int32_t typ = EmbeddedElem(-1);
      ExpectSemi();
      int32_t f = Make(K::kField, N(typ).pos, N(typ).end);
      N(f).a = typ;
      Push(f);
    } else {
      int32_t t = TryIdentOrType();
      // Whatever cannot start an element ends the loop. The Expect below then either takes the `}`
      // or reports the stray token.
      if (t < 0) break;
      int32_t typ = EmbeddedElem(t);
      ExpectSemi();
      int32_t f = Make(K::kField, N(typ).pos, N(typ).end);
      N(f).a = typ;
      Push(f);
    }
  }
  uint32_t rbrace = Expect(Tok::kRBrace);
  int32_t n = Make(K::kInterfaceType, pos, rbrace + 1);
  SetList1(n, mark);
  return n;
}

int32_t Parser::ParseMapType() {
  uint32_t pos = Expect(Tok::kMap);
  Expect(Tok::kLBrack);
  int32_t key = ParseType();
  Expect(Tok::kRBrack);
  int32_t value = ParseType();
  int32_t n = Make(K::kMapType, pos, N(value).end);
  N(n).a = key;
  N(n).b = value;
  return n;
}

// An arrow directly after `chan` belongs to that `chan`, so `chan <-chan T` is read as a send
// channel of `chan T`. The direction goes into flags and the arrow's position into d, with 0 where
// there is no arrow; ParseUnaryExpr reads both when it has to reassign arrows.
int32_t Parser::ParseChanType() {
  uint32_t pos = s_.pos;
  int dir = kSend | kRecv;
  uint32_t arrow = 0;
  if (tok() == Tok::kChan) {
    Next();
    if (tok() == Tok::kArrow) {
      arrow = s_.pos;
      Next();
      dir = kSend;
    }
  } else {
    arrow = Expect(Tok::kArrow);
    Expect(Tok::kChan);
    dir = kRecv;
  }
  int32_t value = ParseType();
  int32_t n = Make(K::kChanType, pos, N(value).end);
  N(n).a = value;
  N(n).flags = static_cast<uint8_t>(dir);
  N(n).d = static_cast<int32_t>(arrow);
  return n;
}

// A trailing comma is allowed, `T[A,]`, but empty brackets are not. The empty case is caught
// before PackIndex, which needs an argument.
int32_t Parser::ParseTypeInstance(int32_t typ) {
  uint32_t opening = Expect(Tok::kLBrack);
  expr_lev_++;
  uint32_t mark = Mark();
  while (tok() != Tok::kRBrack && tok() != Tok::kEOF) {
    Push(ParseType());
    if (!AtComma("type argument list", Tok::kRBrack)) break;
    Next();
  }
  expr_lev_--;
  uint32_t closing = s_.pos;
  ExpectClosing(Tok::kRBrack, "type argument list");
  prev_end_ = closing + 1;
  if (stack_.size() == mark) Fail(closing, "expected type argument list");
  return PackIndex(typ, opening, mark, closing);
}

// Returns -1 with no token consumed when the current token cannot start a type, which lets
// ParseResult, ParseInterfaceType and others use it as a probe. Once a type has started, a mistake
// inside it is reported as an error and does not come back as -1.
int32_t Parser::TryIdentOrType() {
  Nest nest(this);
  switch (tok()) {
    case Tok::kIdent: {
      int32_t typ = ParseTypeName(-1);
      if (tok() == Tok::kLBrack) typ = ParseTypeInstance(typ);
      return typ;
    }
    case Tok::kLBrack: {
      uint32_t lbrack = Expect(Tok::kLBrack);
      return ParseArrayType(lbrack, -1);
    }
    case Tok::kStruct: return ParseStructType();
    case Tok::kMul: return ParsePointerType();
    case Tok::kFunc: return ParseFuncType();
    case Tok::kInterface: return ParseInterfaceType();
    case Tok::kMap: return ParseMapType();
    case Tok::kChan:
    case Tok::kArrow: return ParseChanType();
    case Tok::kLParen: {
      uint32_t lparen = s_.pos;
      Next();
      int32_t typ = ParseType();
      uint32_t rparen = Expect(Tok::kRParen);
      int32_t n = Make(K::kParen, lparen, rparen + 1);
      N(n).a = typ;
      return n;
    }
    default: return -1;
  }
}

int32_t Parser::ParseBody() {
  uint32_t lbrace = Expect(Tok::kLBrace);
  uint32_t mark = Mark();
  ParseStmtList(mark);
  uint32_t rbrace = Expect(Tok::kRBrace);
  int32_t n = Make(K::kBlock, lbrace, rbrace + 1);
  SetList1(n, mark);
  return n;
}

int32_t Parser::ParseBlockStmt() { return ParseBody(); }

int32_t Parser::ParseFuncTypeOrLit() {
  int32_t typ = ParseFuncType();
  if (tok() != Tok::kLBrace) return typ;
  // Inside the body the level goes up by one. If the surrounding expression stands at -1, where
  // ParsePrimaryExpr takes `T {` as a type name before a block, the body is at 0 and `T{}` is a
  // literal again. Parentheses, brackets and call arguments raise it for the same reason.
  expr_lev_++;
  int32_t body = ParseBody();
  expr_lev_--;
  int32_t n = Make(K::kFuncLit, N(typ).pos, N(body).end);
  N(n).a = typ;
  N(n).b = body;
  return n;
}

int32_t Parser::ParseOperand() {
  switch (tok()) {
    case Tok::kIdent: return ParseIdent();
    case Tok::kInt:
    case Tok::kFloat:
    case Tok::kImag:
    case Tok::kChar:
    case Tok::kString: {
      int32_t n = Make(K::kBasicLit, s_.pos, s_.end);
      N(n).op = tok();
      Next();
      return n;
    }
    case Tok::kLParen: {
      // One level per parenthesis, as go/parser counts it: the unary expression around this operand has counted
      // it already.
      uint32_t lparen = s_.pos;
      Next();
      expr_lev_++;
      int32_t x = ParseRhsOrType();
      expr_lev_--;
      uint32_t rparen = Expect(Tok::kRParen);
      int32_t n = Make(K::kParen, lparen, rparen + 1);
      N(n).a = x;
      return n;
    }
    case Tok::kFunc: return ParseFuncTypeOrLit();
    default: break;
  }
  // Types are operands too, as in `[]byte(s)` and `[]int{1}`. Whether a type may be left standing
  // alone is decided later, by CheckExpr.
  int32_t typ = TryIdentOrType();
  if (typ < 0) ErrorExpected("operand");
  // [...]T stands only as the type of a composite literal
  const Node& t = N(typ);
  if (t.kind == K::kArrayType && t.a >= 0 && N(t.a).kind == K::kEllipsis && N(t.a).a < 0 && tok() != Tok::kLBrace) {
    Fail(N(t.a).pos, "expected array length, found '...'");
  }
  return typ;
}

int32_t Parser::ParseSelector(int32_t x) {
  int32_t sel = ParseIdent();
  int32_t n = Make(K::kSelector, N(x).pos, N(sel).end);
  N(n).a = x;
  N(n).b = sel;
  return n;
}

// `x.(type)` is marked by b staying -1; an ordinary assertion has its type there.
int32_t Parser::ParseTypeAssertion(int32_t x) {
  Expect(Tok::kLParen);
  int32_t typ = -1;
  if (tok() == Tok::kType) {
    Next();
  } else {
    typ = ParseType();
  }
  uint32_t rparen = Expect(Tok::kRParen);
  int32_t n = Make(K::kTypeAssert, N(x).pos, rparen + 1);
  N(n).a = x;
  N(n).b = typ;
  return n;
}

int32_t Parser::ParseIndexOrSliceOrInstance(int32_t x) {
  uint32_t lbrack = Expect(Tok::kLBrack);
  if (tok() == Tok::kRBrack) ErrorExpected("operand");
  expr_lev_++;
  int32_t index[3] = {-1, -1, -1};
  uint32_t colons[2] = {0, 0};
  uint32_t mark = Mark();
  bool instance = false;
  // This may turn out to be a type argument, `f[int]`, so types are let through. The bounds after
  // a colon are read with ParseRhs instead, which refuses them.
  if (tok() != Tok::kColon) index[0] = ParseRhsOrType();
  int ncolons = 0;
  if (tok() == Tok::kColon) {
    // Slot i + 1 holds what follows colon i, and an omitted bound stays -1: `a[:n]` gives {-1, n,
    // -1}. A third colon is not consumed, so the Expect for `]` rejects it.
    while (tok() == Tok::kColon && ncolons < 2) {
      colons[ncolons] = s_.pos;
      ncolons++;
      Next();
      if (tok() != Tok::kColon && tok() != Tok::kRBrack && tok() != Tok::kEOF) index[ncolons] = ParseRhs();
    }
  } else if (tok() == Tok::kComma) {
    // A comma means type arguments, so the first one joins the rest on the stack. With `f[int,]`
    // only one is there in the end, and PackIndex makes a plain kIndex of it.
    instance = true;
    Push(index[0]);
    while (tok() == Tok::kComma) {
      Next();
      if (tok() != Tok::kRBrack && tok() != Tok::kEOF) Push(ParseType());
    }
  }
  expr_lev_--;
  uint32_t rbrack = Expect(Tok::kRBrack);
  if (ncolons > 0) {
    // Only the first bound may be left out of the three-index form. `a[1::3]` leaves index[1] at
    // -1 and is reported at the first colon, `a[1:2:]` at the second.
    if (ncolons == 2) {
      if (index[1] < 0) Fail(colons[0], "middle index required in 3-index slice");
      if (index[2] < 0) Fail(colons[1], "final index required in 3-index slice");
    }
    int32_t n = Make(K::kSlice, N(x).pos, rbrack + 1);
    N(n).a = x;
    N(n).b = index[0];
    N(n).c = index[1];
    N(n).d = index[2];
    return n;
  }
  if (!instance) {
    int32_t n = Make(K::kIndex, N(x).pos, rbrack + 1);
    N(n).a = x;
    N(n).b = index[0];
    return n;
  }
  return PackIndex(x, lbrack, mark, rbrack);
}

// Arguments may be types, as in `make([]int, 3)`. After `...` the loop takes at most one trailing
// comma and then stops, so a further argument runs into the check for `)`. flags is 1 when the
// last argument had the `...`.
int32_t Parser::ParseCallOrConversion(int32_t x) {
  Expect(Tok::kLParen);
  expr_lev_++;
  uint32_t mark = Mark();
  bool ellipsis = false;
  while (tok() != Tok::kRParen && tok() != Tok::kEOF && !ellipsis) {
    Push(ParseRhsOrType());
    if (tok() == Tok::kEllipsis) {
      ellipsis = true;
      Next();
    }
    if (!AtComma("argument list", Tok::kRParen)) break;
    Next();
  }
  expr_lev_--;
  uint32_t rparen = s_.pos;
  ExpectClosing(Tok::kRParen, "argument list");
  int32_t n = Make(K::kCall, N(x).pos, rparen + 1);
  N(n).a = x;
  N(n).flags = ellipsis ? 1 : 0;
  SetList1(n, mark);
  return n;
}

int32_t Parser::ParseValue() {
  if (tok() == Tok::kLBrace) return ParseLiteralValue(-1);
  return CheckExpr(ParseExpr());
}

// A key may be a literal without its type, just like a value: `{1, 2}: x` is valid in a map whose
// keys are structs, so both sides go through ParseValue.
int32_t Parser::ParseElement() {
  int32_t x = ParseValue();
  if (tok() == Tok::kColon) {
    Next();
    int32_t v = ParseValue();
    int32_t n = Make(K::kKeyValue, N(x).pos, N(v).end);
    N(n).a = x;
    N(n).b = v;
    return n;
  }
  return x;
}

// typ is -1 where an inner literal leaves its type out, and the span then starts at the brace.
// Such values nest through ParseElement and ParseValue without passing through ParseUnaryExpr, so
// the depth has to be counted here.
int32_t Parser::ParseLiteralValue(int32_t typ) {
  Nest nest(this);
  uint32_t lbrace = Expect(Tok::kLBrace);
  uint32_t mark = Mark();
  expr_lev_++;
  if (tok() != Tok::kRBrace) {
    while (tok() != Tok::kRBrace && tok() != Tok::kEOF) {
      Push(ParseElement());
      if (!AtComma("composite literal", Tok::kRBrace)) break;
      Next();
    }
  }
  expr_lev_--;
  uint32_t rbrace = s_.pos;
  ExpectClosing(Tok::kRBrace, "composite literal");
  int32_t n = Make(K::kCompositeLit, typ >= 0 ? N(typ).pos : lbrace, rbrace + 1);
  N(n).a = typ;
  SetList1(n, mark);
  return n;
}

int32_t Parser::ParsePrimaryExpr(int32_t x) {
  if (x < 0) x = ParseOperand();
  for (;;) {
    switch (tok()) {
      case Tok::kPeriod:
        Next();
        if (tok() == Tok::kIdent) {
          x = ParseSelector(x);
        } else if (tok() == Tok::kLParen) {
          x = ParseTypeAssertion(x);
        } else {
          ErrorExpected("selector or type assertion");
        }
        break;
      // An index or a call nests one level more than its operands, as go/parser counts it; a chain of them
      // (a[0][1], f()()) is iteration and takes that level once.
      case Tok::kLBrack: {
        Nest nest(this);
        x = ParseIndexOrSliceOrInstance(x);
        break;
      }
      case Tok::kLParen: {
        Nest nest(this);
        x = ParseCallOrConversion(x);
        break;
      }
      case Tok::kLBrace: {
        // Decides whether `{` opens a literal or a block. After a name, as in `x == T {`, that
        // depends on the level: below 0 the brace is left for the statement. An array, struct or
        // map type can only be followed by a literal, so these go ahead at any level. After
        // anything else, such as a call, the expression ends.
        int32_t t = Unparen(x);
        switch (N(t).kind) {
          case K::kBad:
          case K::kIdent:
          case K::kSelector:
          case K::kIndex:
          case K::kIndexList:
            if (expr_lev_ < 0) return x;
            break;
          case K::kArrayType:
          case K::kStructType:
          case K::kMapType: break;
          default: return x;
        }
        // This check comes after the level test, so `(x) {` in a statement header is still an
        // expression before a block and not an error.
        if (t != x) Fail(N(t).pos, "cannot parenthesize type in composite literal");
        x = ParseLiteralValue(x);
        break;
      }
      default: return x;
    }
  }
}

int32_t Parser::ParseUnaryExpr() {
  Nest nest(this);
  switch (tok()) {
    case Tok::kAdd:
    case Tok::kSub:
    case Tok::kNot:
    case Tok::kXor:
    case Tok::kAnd:
    case Tok::kTilde: {
      uint32_t pos = s_.pos;
      Tok op = tok();
      Next();
      return MakeUnary(op, pos, CheckExpr(ParseUnaryExpr()));
    }
    case Tok::kArrow: {
      uint32_t arrow = s_.pos;
      Next();
      int32_t x = ParseUnaryExpr();
      if (N(x).kind == K::kChanType) {
        // <-chan T: the arrow belongs to the channel type
        int dir = kSend;
        // The operand's parse left the leading arrow out, so arrows are shifted down the chain.
        // `<-chan int` is a `chan int` that becomes receive-only at once. In `<-chan<- chan T` the
        // outer channel was read as send-only; it becomes receive-only, its arrow passes to the
        // inner `chan T`, and that becomes receive-only too. With `<-chan<- int` no channel is
        // left to take the second arrow, so dir is still kSend after the loop.
        int32_t typ = x;
        while (typ >= 0 && dir == kSend) {
          if (N(typ).flags == kRecv) Fail(static_cast<uint32_t>(N(typ).d), "expected 'chan'");
          dir = N(typ).flags;
          N(typ).flags = kRecv;
          N(typ).pos = arrow;
          int32_t v = N(typ).a;
          typ = (v >= 0 && N(v).kind == K::kChanType) ? v : -1;
        }
        if (dir == kSend) Fail(arrow, "expected channel type");
        return x;
      }
      return MakeUnary(Tok::kArrow, arrow, CheckExpr(x));
    }
    case Tok::kMul: {
      uint32_t pos = s_.pos;
      Next();
      // The operand is not checked to be an expression, unlike for the other operators, because
      // `*[]int` is a valid pointer type.
      int32_t x = ParseUnaryExpr();
      int32_t n = Make(K::kStar, pos, N(x).end);
      N(n).a = x;
      return n;
    }
    default: return ParsePrimaryExpr(-1);
  }
}

// With check, both operands of every operator must be expressions (not types); a type parameter list is read
// without it (`[P *[]int]`).
int32_t Parser::ParseBinaryExpr(int32_t x, int prec1, bool check) {
  if (x < 0) x = ParseUnaryExpr();
  for (;;) {
    Tok op = tok();
    int oprec = Precedence(op);
    if (in_rhs_ && op == Tok::kAssign) {
      // `=` where an expression continues: Go reads it as a misspelt `==`
      oprec = 3;
    }
    // An operator that binds too weakly is left for an outer call. For `a*b + c` the call that
    // reads b stops at `+`, and the outermost loop picks it up with a*b as its left side.
    if (oprec < prec1 || oprec == 0) return x;
    if (op == Tok::kAssign) ErrorExpected("'=='");
    Next();
    // Asking for one level more on the right makes operators group to the left: in `a - b - c` the
    // call for b returns at the second `-`, giving (a - b) - c.
    int32_t y = ParseBinaryExpr(-1, oprec + 1, check);
    if (check) {
      CheckExpr(x);
      CheckExpr(y);
    }
    int32_t n = Make(K::kBinary, N(x).pos, N(y).end);
    N(n).op = op;
    N(n).a = x;
    N(n).b = y;
    x = n;
  }
}

// Operands are checked only where an operator joins them, so a type standing alone, like `[]int`,
// passes through. Callers that need a real expression add CheckExpr.
int32_t Parser::ParseExpr() { return ParseBinaryExpr(-1, 1, true); }

// An expression where a type cannot stand.
int32_t Parser::CheckExpr(int32_t x) {
  // Parentheses are looked through, so `([]int)` is refused like `[]int`. kStar passes because
  // `*p` may be a dereference; the syntax alone cannot tell it from a pointer type.
  switch (N(Unparen(x)).kind) {
    case K::kBad:
    case K::kIdent:
    case K::kBasicLit:
    case K::kFuncLit:
    case K::kCompositeLit:
    case K::kSelector:
    case K::kIndex:
    case K::kIndexList:
    case K::kSlice:
    case K::kTypeAssert:
    case K::kCall:
    case K::kStar:
    case K::kUnary:
    case K::kBinary: return x;
    default: Fail(N(x).pos, "expected expression");
  }
}

int32_t Parser::ParseRhs() { return CheckExpr(ParseRhsOrType()); }

// An expression or a type (call arguments, parenthesized operands, an index that may be a type argument).
int32_t Parser::ParseRhsOrType() {
  // The old value is restored, not just cleared, because this runs nested inside lists that were
  // started with either setting.
  bool old = in_rhs_;
  in_rhs_ = true;
  int32_t x = ParseExpr();
  in_rhs_ = old;
  return x;
}

}  // namespace tovrik::goparse::internal
