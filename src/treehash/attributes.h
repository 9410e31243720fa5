// Git's attribute rules as the directory digest applies them: `.gitattributes` files and the repository's
// `info/attributes`, macros (the built-in "binary" and "[attr]" definitions of root files, expanded up to level
// 32), and the line-ending action that `text`, `crlf` and `eol` ask for. This is the digest's own engine, apart
// from the attribute rules of the scan.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "treehash/ignore.h"

namespace tovrik::treehash {

// set: decided and set; unset: decided and unset; a value: decided, `value` non-empty; unspecified: decided,
// neither flag, empty value ("!name" or "name=").
struct attrState {
  bool decided = false;
  bool set = false;
  bool unset = false;
  std::string value;
};

struct attrAssignment {
  std::string name;
  attrState state;
};

struct attrRule {
  std::optional<gitPattern> pattern;        // absent for a macro definition
  std::string macro;                        // the macro's name for a definition
  std::vector<attrAssignment> assignments;  // in the order written
};

struct attrFile {
  std::vector<attrRule> rules;
};

// The attributes the digest reads: text, eol, crlf, filter, ident, working-tree-encoding.
using attrTable = std::map<std::string, attrState, std::less<>>;

// Attribute files in precedence order, lowest first, and the macro table they define.
class attrStack {
 public:
  // `files` lowest precedence first (root, deeper directories, then the repository's file).
  explicit attrStack(std::vector<std::shared_ptr<const attrFile>> files);
  // The relevant attributes of a file path; an undecided name is absent.
  attrTable resolve(std::string_view path) const;
  const std::vector<std::shared_ptr<const attrFile>>& files() const { return files_; }

 private:
  std::vector<std::shared_ptr<const attrFile>> files_;
  std::map<std::string, std::vector<attrAssignment>, std::less<>> macros_;
};

// Macro definitions are kept only when `isRoot` (the root's `.gitattributes` and the repository's file).
attrFile parseAttributes(std::string_view content, std::string_view base, bool isRoot);

struct splitPattern {
  std::string pattern;
  std::string_view rest;
  bool ok = true;
};
splitPattern splitAttributePattern(std::string_view line);

struct unquoted {
  std::string text;
  std::string_view rest;  // after the closing quote
  bool ok = false;
};
// Git's C-style quoting; `quoted` starts with the opening double quote.
unquoted unquoteC(std::string_view quoted);

std::optional<attrAssignment> parseAssignment(std::string_view token);

enum class crlfAction : int { none = 0, normalize = 1, automatic = 2 };
crlfAction cleanAction(const attrTable& table);

}  // namespace tovrik::treehash
