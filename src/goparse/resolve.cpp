// Identifier resolution within the file and the public entry point.
//
// The walk declares and looks up names in the order and scopes Go's own resolution uses: a right-hand side
// before the names a := declares, the types of a parameter list before its names, type parameters before their
// constraints, and top-level declarations for the whole file (whatever their place). Only names that an import
// binds are tracked: no other name can shadow an import.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "base/utf8.h"
#include "goparse/goparse.h"
#include "goparse/parser.h"

namespace tovrik::goparse {
namespace internal {
namespace {

// Finds the selectors X.Sel in which X refers to an import, and turns a parsed tree into the
// public File. Parse runs the parser, copies out the package, imports and functions, and starts a
// Resolver if at least one import binds a usable name. The Resolver walks the tree with a stack of
// scopes: Declare adds a name, Open and Close bracket its life, and Candidate puts a selector
// whose X has no visible declaration in pending_. Run then drops the pending ones that a
// file-level declaration claims and sorts the rest into source order.
class Resolver {
 public:
  explicit Resolver(Parser* p) : p_(p), nodes_(p->nodes_), lists_(p->lists_) {}

  void Run(const std::vector<std::string_view>& import_names) {
    // Just the address is kept, so the caller's vector must live until Run returns.
    names_ = &import_names;
    for (int32_t d : p_->decls_) WalkDecl(d);
    // What the walk left unresolved may still name a top-level declaration made later in the file.
    for (int32_t sel : pending_) {
      // By now each scope opened in the walk is closed, so entries_ holds file-level names alone.
      // If a function uses log.Print and a later var log is declared at the top level, the
      // selector is dropped here.
      std::string_view x = Text(nodes_[static_cast<size_t>(nodes_[static_cast<size_t>(sel)].a)]);
      bool declared = false;
      for (const Entry& e : entries_) declared = declared || e.name == x;
      if (!declared) found_.push_back(sel);
    }
    // The walk visits right-hand sides before left and types before names, so found_ isn't in
    // source order until it is sorted.
    std::sort(found_.begin(), found_.end(), [&](int32_t a, int32_t b) {
      return nodes_[static_cast<size_t>(a)].pos < nodes_[static_cast<size_t>(b)].pos;
    });
  }

  std::vector<int32_t> found_;

 private:
  struct Entry {
    std::string_view name;
    uint32_t scope;
  };

  const Node& N(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
  int32_t Item(uint32_t l, uint32_t i) const { return lists_[l + i]; }
  std::string_view Text(const Node& n) const { return p_->src_.substr(n.pos, n.end - n.pos); }
  bool Tracked(std::string_view name) const {
    for (std::string_view n : *names_) {
      if (n == name) return true;
    }
    return false;
  }

  // A scope is just the size of entries_ when it opened. If that was 3 and two names were declared
  // since, Close cuts entries_ back to 3. Each Open needs its Close, or names leak into the code
  // that follows.
  void Open() { scopes_.push_back(static_cast<uint32_t>(entries_.size())); }
  void Close() {
    entries_.resize(scopes_.back());
    scopes_.pop_back();
  }
  void Declare(int32_t ident) {
    // Callers may pass -1 or a node that isn't an identifier, such as a.b on the left of an
    // assignment; neither binds a name. Declaring a name twice does no harm, as lookups ask merely
    // whether it is present.
    if (ident < 0 || N(ident).kind != K::kIdent) return;
    std::string_view name = Text(N(ident));
    if (name == "_" || !Tracked(name)) return;
    entries_.push_back({name, static_cast<uint32_t>(scopes_.size())});
  }
  // Needs a selector whose X is an identifier. The lookup happens at the moment of the walk, so in
  // a block with log.Print() followed by log := 1, the first line still counts as a use of the
  // import.
  void Candidate(int32_t sel) {
    std::string_view name = Text(N(N(sel).a));
    if (!Tracked(name)) return;
    for (size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].name == name) return;  // a declaration in the file
    }
    pending_.push_back(sel);
  }

  void WalkList(uint32_t l, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) WalkExpr(Item(l, i));
  }
  void WalkStmts(uint32_t l, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) WalkStmt(Item(l, i));
  }
  // The types of a field list, then its names.
  void FieldTypes(uint32_t l, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) WalkExpr(N(Item(l, i)).a);
  }
  // A field without names, such as an embedded one, has n1 = 0 and declares nothing.
  void FieldNames(uint32_t l, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
      const Node& f = N(Item(l, i));
      for (uint32_t j = 0; j < f.n1; j++) Declare(Item(f.l1, j));
    }
  }
  void FieldTypes(int32_t list) {
    if (list >= 0) FieldTypes(N(list).l1, N(list).n1);
  }
  void FieldNames(int32_t list) {
    if (list >= 0) FieldNames(N(list).l1, N(list).n1);
  }
  // Parameter and result types are both looked up before either set of names is declared, so in
  // func(io int) io.Reader the result still refers to the import. The caller opens the scope and
  // handles type parameters.
  void WalkFuncType(int32_t ft) {
    FieldTypes(N(ft).b);
    FieldTypes(N(ft).c);
    FieldNames(N(ft).b);
    FieldNames(N(ft).c);
  }
  void WalkTParams(int32_t list) {
    FieldNames(list);
    FieldTypes(list);
  }
  // Walks the statements straight in the caller's scope, which puts parameters and body in one
  // scope. A body of -1 is a function declared without one.
  void WalkBody(int32_t body) {
    if (body >= 0) WalkStmts(N(body).l1, N(body).n1);
  }

  void WalkExpr(int32_t x) {
    // Nested calls share spine_, and the mark stops this call from popping entries that belong to
    // an outer one.
    size_t mark = spine_.size();
    // Left operands of chains, by iteration.
    for (;;) {
      if (x < 0) break;
      const Node& n = N(x);
      // Takes the left operand of a chain without recursion, so a long x+y+z costs no call stack.
      // For a.b(c).d[i] it pushes the index, the .d selector and the call, then stops at a.b,
      // which WalkLeaf handles. The second loop pops the call and walks c, gets nothing from .d,
      // and walks i last.
      bool chain = n.kind == K::kBinary || n.kind == K::kIndex || n.kind == K::kIndexList || n.kind == K::kSlice ||
                   n.kind == K::kTypeAssert || n.kind == K::kCall ||
                   (n.kind == K::kSelector && N(n.a).kind != K::kIdent);
      if (!chain) break;
      spine_.push_back(x);
      x = n.a;
    }
    if (x >= 0) WalkLeaf(x);
    while (spine_.size() > mark) {
      const Node& n = N(spine_.back());
      spine_.pop_back();
      switch (n.kind) {
        case K::kBinary:
        case K::kIndex:
        case K::kTypeAssert: WalkExpr(n.b); break;
        // Bounds left out of a slice expression are -1, which WalkExpr accepts and ignores.
        case K::kSlice:
          WalkExpr(n.b);
          WalkExpr(n.c);
          WalkExpr(n.d);
          break;
        case K::kIndexList:
        case K::kCall: WalkList(n.l1, n.n1); break;
        default: break;
      }
    }
  }

  // Takes the nodes that end a chain. A bare identifier falls to the default case, because a name
  // can refer to an import only as the X of a selector.
  void WalkLeaf(int32_t x) {
    const Node& n = N(x);
    switch (n.kind) {
      case K::kSelector:  // X is an identifier here
        Candidate(x);
        break;
      case K::kCompositeLit:
        WalkExpr(n.a);
        for (uint32_t i = 0; i < n.n1; i++) {
          int32_t e = Item(n.l1, i);
          if (N(e).kind == K::kKeyValue) {
            if (N(N(e).a).kind != K::kIdent) WalkExpr(N(e).a);  // a bare key names a field, or nothing here
            WalkExpr(N(e).b);
          } else {
            WalkExpr(e);
          }
        }
        break;
      case K::kFuncLit:
        Open();
        WalkFuncType(n.a);
        WalkBody(n.b);
        Close();
        break;
      case K::kParen:
      case K::kStar:
      case K::kUnary:
      case K::kEllipsis:
      case K::kChanType: WalkExpr(n.a); break;
      case K::kKeyValue:
        WalkExpr(n.a);
        WalkExpr(n.b);
        break;
      case K::kArrayType:
      case K::kMapType:
        WalkExpr(n.a);
        WalkExpr(n.b);
        break;
      case K::kStructType:
      case K::kInterfaceType:
        // Field types are looked up before the field names go in, so in struct{ io int; r
        // io.Reader } the second field still refers to the import. Closing the scope keeps field
        // names from hiding imports outside the type.
        Open();
        FieldTypes(n.l1, n.n1);
        FieldNames(n.l1, n.n1);
        Close();
        break;
      case K::kFuncType:
        Open();
        WalkFuncType(x);
        Close();
        break;
      default: break;
    }
  }

  void WalkStmt(int32_t s) {
    if (s < 0) return;
    const Node& n = N(s);
    switch (n.kind) {
      case K::kDeclStmt: WalkDecl(n.a); break;
      // The label itself is skipped: labels don't share a namespace with other identifiers in Go.
      case K::kLabeled: WalkStmt(n.b); break;
      case K::kExprStmt:
      case K::kIncDec:
      case K::kGo:
      case K::kDefer: WalkExpr(n.a); break;
      case K::kSend:
        WalkExpr(n.a);
        WalkExpr(n.b);
        break;
      case K::kAssign:
        // l2 is the right-hand side and l1 the left. In log := log.New() the selector is looked up
        // before the new name exists. With plain = the left side is walked as well, as it may be a
        // selector such as pkg.Var.
        WalkList(n.l2, n.n2);
        if (n.op == Tok::kDefine) {
          for (uint32_t i = 0; i < n.n1; i++) Declare(Item(n.l1, i));
        } else {
          WalkList(n.l1, n.n1);
        }
        break;
      case K::kReturn: WalkList(n.l1, n.n1); break;
      case K::kBlock:
        Open();
        WalkStmts(n.l1, n.n1);
        Close();
        break;
      case K::kIf:   // init, condition, body, else
      case K::kFor:  // init, condition, post statement, body
        // One scope spans the init statement and all that follows, so a name from the init is
        // visible in the else branch too, and gone after the statement. Absent parts are -1 and
        // are skipped.
        Open();
        WalkStmt(n.a);
        WalkExpr(n.b);
        WalkStmt(n.c);
        WalkStmt(n.d);
        Close();
        break;
      case K::kCaseClause:
        Open();
        WalkList(n.l1, n.n1);
        WalkStmts(n.l2, n.n2);
        Close();
        break;
      case K::kSwitch:
        Open();
        WalkStmt(n.a);
        WalkExpr(n.b);
        WalkStmt(n.c);
        Close();
        break;
      case K::kTypeSwitch: {
        // The init statement gets a scope of its own outside the one for the guard.
        bool init = n.a >= 0;
        if (init) {
          Open();
          WalkStmt(n.a);
        }
        Open();
        WalkStmt(n.b);
        // The clauses are walked directly instead of through the body block. A name bound by the
        // guard, as in switch v := x.(type), is in the scope around them and so visible in each
        // clause.
        WalkStmts(N(n.c).l1, N(n.c).n1);
        Close();
        if (init) Close();
        break;
      }
      case K::kCommClause:
        Open();
        WalkStmt(n.a);
        WalkStmts(n.l2, n.n2);
        Close();
        break;
      case K::kSelect: WalkStmt(n.a); break;
      case K::kRange: {
        Open();
        // The operand comes first, so a key or value that the loop declares can't hide an import
        // used in the operand.
        WalkExpr(n.c);
        // The key and the value may each be missing, in which case the index is -1.
        int32_t lhs[2] = {n.a, n.b};
        for (int32_t e : lhs) {
          if (e < 0) continue;
          if (n.op == Tok::kDefine) {
            int32_t u = e;
            while (N(u).kind == K::kParen) u = N(u).a;
            if (N(u).kind != K::kIdent) WalkExpr(u);
          } else {
            WalkExpr(e);
          }
        }
        // Names are declared after both left operands have been walked, so the key can't affect
        // the lookup of the value.
        if (n.op == Tok::kDefine) {
          for (int32_t e : lhs) Declare(e);
        }
        WalkStmt(n.d);
        Close();
        break;
      }
      default: break;
    }
  }

  void WalkDecl(int32_t d) {
    const Node& n = N(d);
    if (n.kind == K::kFuncDecl) {
      WalkFuncDecl(d);
      return;
    }
    // Import names must not be declared: Candidate would then find each one in entries_ and no
    // selector would be reported.
    if (n.op == Tok::kImport) return;
    if (n.op == Tok::kConst || n.op == Tok::kVar) {
      // Specs are taken one by one, values and type before names. Within a function, var log =
      // log.New() refers to the import, while a later spec in the same group sees the variable.
      for (uint32_t i = 0; i < n.n1; i++) {
        const Node& spec = N(Item(n.l1, i));
        WalkList(spec.l2, spec.n2);
        WalkExpr(spec.a);
        for (uint32_t j = 0; j < spec.n1; j++) Declare(Item(spec.l1, j));
      }
      return;
    }
    // Type declarations: the name is in scope in its own type. A type parameter scope stays open to the end of
    // the declaration group, as in Go's own resolution.
    size_t opened = 0;
    for (uint32_t i = 0; i < n.n1; i++) {
      const Node& spec = N(Item(n.l1, i));
      Declare(spec.a);
      // opened counts just the specs with type parameters, so that the loop at the end closes as
      // many scopes as were opened here.
      if (spec.b >= 0) {
        Open();
        opened++;
        WalkTParams(spec.b);
      }
      WalkExpr(spec.c);
    }
    while (opened-- > 0) Close();
  }

  // The receiver and type parameters go in first, then the parameter and result types are looked
  // up, and the ordinary names are declared last, before the body.
  void WalkFuncDecl(int32_t d) {
    const Node& n = N(d);
    const Node& ft = N(n.c);
    Open();
    WalkRecv(n.a);
    if (ft.a >= 0) WalkTParams(ft.a);
    FieldTypes(ft.b);
    FieldTypes(ft.c);
    FieldNames(n.a);
    FieldNames(ft.b);
    FieldNames(ft.c);
    WalkBody(n.d);
    Close();
    // Methods aren't declared, since they are reached through a value or type, nor is init, which
    // Go code can't refer to. The name goes in after Close so that it lands in the enclosing
    // scope; earlier uses of it wait in pending_ until Run settles them.
    if (n.a < 0 && Text(N(n.b)) != "init") Declare(n.b);
  }

  void WalkRecv(int32_t recv) {
    if (recv < 0 || N(recv).n1 == 0) return;
    const Node& list = N(recv);
    // For a receiver type *Map[K, V], the star is removed, K and V are declared, and then Map is
    // walked. K and V are new names here, not uses of existing types.
    int32_t typ = N(Item(list.l1, 0)).a;
    if (N(typ).kind == K::kStar) typ = N(typ).a;
    const Node& t = N(typ);
    if (t.kind == K::kIndex || t.kind == K::kIndexList) {
      // Receiver type parameters are declared before the rest of the receiver is resolved.
      std::vector<int32_t> resolve;
      auto param = [&](int32_t e) {
        if (N(e).kind == K::kIdent) {
          Declare(e);
        } else {
          // An argument that isn't a plain identifier is put aside until the others are declared,
          // so that it sees them.
          resolve.push_back(e);
        }
      };
      if (t.kind == K::kIndex) {
        param(t.b);
      } else {
        for (uint32_t i = 0; i < t.n1; i++) param(Item(t.l1, i));
      }
      WalkExpr(t.a);
      for (int32_t e : resolve) WalkExpr(e);
    } else {
      WalkExpr(typ);
    }
    // Any further receiver fields get just their types walked; the first was handled above.
    for (uint32_t i = 1; i < list.n1; i++) WalkExpr(N(Item(list.l1, i)).a);
  }

  Parser* p_;
  // The walk holds references to nodes across recursive calls, so neither nodes_ nor lists_ may
  // grow while it runs.
  const std::vector<Node>& nodes_;
  const std::vector<int32_t>& lists_;
  const std::vector<std::string_view>* names_ = nullptr;
  std::vector<Entry> entries_;
  std::vector<uint32_t> scopes_;
  std::vector<int32_t> spine_;
  std::vector<int32_t> pending_;
};

// The value of a Go string literal (interpreted or raw); false when it does not decode.
bool Unquote(std::string_view lit, std::string* out) {
  out->clear();
  if (lit.size() < 2) return false;
  if (lit[0] == '`') {
    for (char c : lit.substr(1, lit.size() - 2)) {
      // Go drops carriage returns from the value of a raw string.
      if (c != '\r') out->push_back(c);
    }
    return true;
  }
  std::string_view body = lit.substr(1, lit.size() - 2);
  for (size_t i = 0; i < body.size();) {
    if (body[i] == '\\') {
      // Steps past the backslash; the index goes in by pointer so that the escape can move it on.
      // After a failure, out may hold the part decoded so far.
      i++;
      if (!base::AppendGoEscape(body, &i, out)) return false;
    } else {
      out->push_back(body[i++]);
    }
  }
  return true;
}

}  // namespace
}  // namespace internal

// The result is a view into imp, so it mustn't outlive it or a change to its strings. Without an
// explicit name the last path element is taken as it stands: net/http gives http, and fmt gives
// fmt.
std::string_view LocalName(const Import& imp) {
  if (!imp.name.empty()) return imp.name;
  std::string_view p = imp.path;
  size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

File Parse(std::string_view src) {
  using namespace internal;
  File out;
  Parser p(src);
  try {
    p.ParseFile();
  } catch (const Bail&) {
  }
  // On an error the File returns with just its error set, so nothing from a half-built tree
  // reaches the caller.
  if (p.failed_) {
    out.error.pos = p.PosOf(p.error_off_);
    out.error.message = p.error_;
    return out;
  }
  out.ok = true;
  const std::vector<Node>& nodes = p.nodes_;
  auto node = [&](int32_t i) -> const Node& { return nodes[static_cast<size_t>(i)]; };
  auto text = [&](const Node& n) { return src.substr(n.pos, n.end - n.pos); };
  const Node& pkg = node(p.package_ident_);
  out.package = std::string(text(pkg));
  out.package_span = p.SpanOf(pkg.pos, pkg.end);
  for (int32_t i : p.imports_) {
    const Node& spec = node(i);
    Import imp;
    // a is -1 when the import has no explicit name; imp.name then stays empty, which LocalName
    // relies on.
    if (spec.a >= 0) {
      imp.name = std::string(text(node(spec.a)));
      imp.name_span = p.SpanOf(node(spec.a).pos, node(spec.a).end);
    }
    const Node& path = node(spec.b);
    imp.literal = std::string(text(path));
    (void)Unquote(imp.literal, &imp.path);  // checked while parsing
    imp.path_span = p.SpanOf(path.pos, path.end);
    imp.span = p.SpanOf(spec.pos, spec.end);
    out.imports.push_back(std::move(imp));
  }
  for (int32_t d : p.decls_) {
    const Node& n = node(d);
    if (n.kind != K::kFuncDecl) continue;
    FuncDecl f;
    f.name = std::string(text(node(n.b)));
    f.name_span = p.SpanOf(node(n.b).pos, node(n.b).end);
    f.span = p.SpanOf(n.pos, n.end);
    if (n.a >= 0) {
      f.has_receiver = true;
      const Node& list = node(n.a);
      // An empty receiver list still sets has_receiver but leaves receiver_type empty.
      if (list.n1 > 0) {
        // For *List[K] this removes the star, then the index, and stores List. A base that isn't a
        // plain identifier leaves the type empty.
        int32_t t = node(p.lists_[list.l1]).a;
        while (node(t).kind == K::kStar || node(t).kind == K::kParen) t = node(t).a;
        if (node(t).kind == K::kIndex || node(t).kind == K::kIndexList) t = node(t).a;
        if (node(t).kind == K::kIdent) f.receiver_type = std::string(text(node(t)));
      }
    }
    out.funcs.push_back(std::move(f));
  }
  // These views point into the strings in out.imports, so that vector must stay unchanged until
  // the Resolver is done.
  std::vector<std::string_view> names;
  for (const Import& imp : out.imports) {
    std::string_view n = LocalName(imp);
    // An import named _ binds nothing, and one named . is used without a qualifier, so neither can
    // be the X of a selector.
    if (n != "_" && n != ".") names.push_back(n);
  }
  if (names.empty()) return out;
  Resolver r(&p);
  r.Run(names);
  for (int32_t s : r.found_) {
    const Node& n = node(s);
    Selector sel;
    sel.x = std::string(text(node(n.a)));
    sel.sel = std::string(text(node(n.b)));
    // If two imports share a local name, the first one wins. A match is certain, because the
    // Resolver tracked names taken from these same imports.
    for (size_t i = 0; i < out.imports.size(); i++) {
      if (LocalName(out.imports[i]) == sel.x) {
        sel.import_index = i;
        break;
      }
    }
    sel.span = p.SpanOf(n.pos, n.end);
    out.selectors.push_back(std::move(sel));
  }
  return out;
}

}  // namespace tovrik::goparse
