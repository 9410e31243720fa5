// A Go source file parser: the full Go 1.19 grammar with generics, the scanner's errors and line directives, and
// identifier resolution within the file, enough to tell which selector expressions X.Sel name a member of an
// imported package.
//
// Parse reads one complete file. It returns whether the file parses (and the first error found when it does
// not), the package clause, the imports, the top-level function and method declarations, and every selector
// expression whose left side is a bare identifier spelled like an import's local name (its alias, else the last
// element of its path) that resolves to no declaration in the file (no local variable, parameter, type
// parameter, or top-level declaration of that name shadows it).
//
// Positions are the file's own: line directives (//line, /*line) are checked like Go's scanner checks them, but
// they do not move positions, so a span always names a line of this file.
//
// Nesting deeper than kMaxNesting (parentheses, blocks, composite literals, types, unary operators) is a parse
// error, so no input can exhaust the stack. No state is shared: Parse may run on any number of files at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::goparse {

inline constexpr int kMaxNesting = 1000;

// A position in the file: byte offset, 1-based line and 1-based byte column, counted on the file's own lines.
struct Pos {
  uint32_t offset = 0;
  uint32_t line = 0;
  uint32_t column = 0;
};

// [start, end): end is the position just past the construct.
struct Span {
  Pos start;
  Pos end;
};

struct Import {
  std::string name;     // the alias as written ("." and "_" included), empty when there is none
  std::string path;     // the path literal's value (its quotes removed)
  std::string literal;  // the path literal as written
  Span name_span;       // empty (all zero) when there is no alias
  Span path_span;       // the path literal
  Span span;            // the whole import spec
};

struct FuncDecl {
  std::string name;
  bool has_receiver = false;
  // The receiver's base type name (T of `(r *T[P])`), empty when it is not a plain name.
  std::string receiver_type;
  Span span;  // from the func keyword to the end of the body (or signature)
  Span name_span;
};

struct Selector {
  std::string x;            // the identifier on the left
  std::string sel;          // the selected name
  size_t import_index = 0;  // the first import whose local name is x
  Span span;                // from x to the end of sel
};

struct ParseError {
  Pos pos;
  std::string message;
};

struct File {
  bool ok = false;
  ParseError error;  // when !ok
  std::string package;
  Span package_span;
  std::vector<Import> imports;
  std::vector<FuncDecl> funcs;
  std::vector<Selector> selectors;  // in source order
};

// Parses src as one Go source file. A byte-order mark is allowed at its very start only.
File Parse(std::string_view src);

// The name an import is known by in the file: its alias, else the last slash-separated element of its path.
std::string_view LocalName(const Import& imp);

}  // namespace tovrik::goparse
