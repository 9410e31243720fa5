// An element tree read from the tokenizer, into the caller's own node type: the one loop behind the MSBuild
// readers of the projects and the lockfiles. It keeps the stack of open elements, the single root, the text of
// each element (character data and CDATA directly inside it, appended in order), the line of each start tag, and
// the tree's budgets; what a node holds and how attributes are judged is the caller's.
//
//   struct Hooks {
//     base::Result<Node> Make(const xml::Token& start, int64_t line);  // a node for a start tag (or an error)
//     Node* Adopt(Node& parent, Node&& child);   // stores the child below its parent, returns where it lives
//     bool Blank(std::string_view text);         // text that may stand outside the root element
//     bool Done();                               // cancellation, asked before each token
//   };
//   TOVRIK_ASSIGN_OR_RETURN(std::optional<Node> root, xml::ReadTree<Node>(tok, limits, hooks));
//
// Node must have a `std::string text` member. The result is the root, or nullopt when the text holds no element;
// or the tokenizer's error as it is, the hooks' error, base::kErrCanceled, or one of the errors below.
// Comments and processing instructions are passed over; a directive (which the tokenizer gives only with
// Options::allow_directives) is kErrTreeDirective.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "xml/tokenizer.h"

namespace tovrik::xml {

inline const base::Error kErrTreeLimit = base::NewSentinel("XML element tree limit exceeded");
inline const base::Error kErrUnclosedElements = base::NewSentinel("XML has unclosed elements");
inline const base::Error kErrSecondRoot = base::NewSentinel("XML has more than one root element");
inline const base::Error kErrTextOutsideRoot = base::NewSentinel("XML has text outside the root element");
inline const base::Error kErrTreeDirective = base::NewSentinel("XML directive in an element tree");
inline const base::Error kErrTokenOffsets = base::NewSentinel("invalid token offsets");

// The tree's own budgets (the tokenizer's are in its Options); 0 means no limit. Passing one is kErrTreeLimit.
struct TreeLimits {
  size_t elements = 0;  // start tags
  size_t depth = 0;     // elements open at once
  size_t tokens = 0;    // tokens of any kind but the end
};

template <typename Node, typename Hooks>
base::Result<std::optional<Node>> ReadTree(Tokenizer& tok, const TreeLimits& limits, Hooks& hooks) {
  std::optional<Node> root;
  std::vector<Node*> open;
  size_t elements = 0, tokens = 0;
  int64_t line = 1;
  size_t prev_end = 0;
  auto lines = [](std::string_view s) { return static_cast<int64_t>(std::count(s.begin(), s.end(), '\n')); };
  for (;;) {
    if (hooks.Done()) return base::kErrCanceled;
    const size_t before = tok.offset();
    TOVRIK_ASSIGN_OR_RETURN(const Token t, tok.Next());
    const size_t after = tok.offset();
    const std::string_view input = tok.input();
    if (before < prev_end || after < before || after > input.size()) return kErrTokenOffsets;
    line += lines(input.substr(prev_end, before - prev_end));
    if (t.kind == TokenKind::kEnd) {
      if (!open.empty()) return kErrUnclosedElements;
      return root;
    }
    if (limits.tokens > 0 && ++tokens > limits.tokens) return kErrTreeLimit;
    switch (t.kind) {
      case TokenKind::kStartElement: {
        if ((limits.elements > 0 && ++elements > limits.elements) ||
            (limits.depth > 0 && open.size() >= limits.depth)) {
          return kErrTreeLimit;
        }
        const size_t lt = std::max(before, std::min(t.begin, after));
        TOVRIK_ASSIGN_OR_RETURN(Node node, hooks.Make(t, line + lines(input.substr(before, lt - before))));
        if (!open.empty()) {
          open.push_back(hooks.Adopt(*open.back(), std::move(node)));
        } else if (root) {
          return kErrSecondRoot;
        } else {
          root.emplace(std::move(node));
          open.push_back(&*root);
        }
        break;
      }
      case TokenKind::kEndElement:
        if (!open.empty()) open.pop_back();
        break;
      case TokenKind::kCharData:
      case TokenKind::kCData:
        if (!open.empty()) {
          open.back()->text.append(t.text);
        } else if (!hooks.Blank(t.text)) {
          return kErrTextOutsideRoot;
        }
        break;
      case TokenKind::kDirective: return kErrTreeDirective;
      case TokenKind::kEnd:
      case TokenKind::kComment:
      case TokenKind::kProcInst: break;
    }
    line += lines(input.substr(before, after - before));
    prev_end = after;
  }
}

}  // namespace tovrik::xml
