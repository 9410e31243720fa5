/*
 * Runs short XML texts through ReadTree and compares each outcome, flattened to one string, with
 * the expected one. Read sets up a tokenizer and the hooks, ReadTree builds nodes through Make and
 * Adopt, and Show writes the finished tree as text. Errors become strings with an "error: "
 * prefix, so one table holds good and failing inputs alike.
 */
#include "xml/tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"

namespace tovrik::xml {
namespace {

// A plain node that records what the tree gave it.
struct Node {
  std::string name;
  int64_t line = 0;
  std::string text;
  std::vector<Node> children;
};

// Writes a tree as name@line[text](children...).
std::string Show(const Node& n) {
  std::string out = n.name + "@" + std::to_string(n.line);
  if (!n.text.empty()) out += "[" + n.text + "]";
  if (!n.children.empty()) {
    out += "(";
    for (size_t i = 0; i < n.children.size(); ++i) out += (i ? " " : "") + Show(n.children[i]);
    out += ")";
  }
  return out;
}

struct Hooks {
  bool cancel = false;
  base::Result<Node> Make(const Token& t, int64_t line) {
    if (t.name.local == "refused") return base::NewError("refused by the hook");
    return Node{std::string(t.name.local), line, "", {}};
  }
  Node* Adopt(Node& parent, Node&& child) {
    // The push may move earlier siblings, but those are closed by now. ReadTree's stack holds
    // pointers to the new child's ancestors only, and none of them lives in this vector.
    parent.children.push_back(std::move(child));
    return &parent.children.back();
  }
  bool Blank(std::string_view s) const { return s.find_first_not_of(" \n") == std::string_view::npos; }
  bool Done() const { return cancel; }
};

// The tree, "-" for a text without elements, or the error's message.
std::string Read(const std::string& text, TreeLimits limits = {}, Options opts = {}, bool cancel = false) {
  Tokenizer tok(text, opts);
  Hooks hooks{cancel};
  auto root = ReadTree<Node>(tok, limits, hooks);
  if (!root.ok()) return "error: " + root.error().message();
  // Two layers come off here: the Result and, inside it, the optional that is empty when the text
  // has no element.
  return root->has_value() ? Show(**root) : "-";
}

TEST(ReadTree, Cases) {
  Options directives;
  directives.allow_directives = true;
  const struct {
    const char* name;
    std::string text;
    TreeLimits limits;
    Options opts;
    std::string want;
  } cases[] = {
      {"one element", "<a/>", {}, {}, "a@1"},
      {"children, text and lines",
       "<a>x\n <b>y</b><c><![CDATA[z]]></c>\n<d/>w</a>",
       {},
       {},
       "a@1[x\n \nw](b@2[y] c@2[z] d@3)"},
      {"a start tag's line is where it begins", "<a\n>\n\n<b\nk='v'/></a>", {}, {}, "a@1[\n\n](b@4)"},
      {"no element", "", {}, {}, "-"},
      {"comments and instructions pass", "<?xml version='1.0'?><!-- c --><a><?p x?></a>\n", {}, {}, "a@1"},
      {"blank text outside the root", "\n <a/> \n", {}, {}, "a@2"},
      {"text outside the root", "<a/>x", {}, {}, "error: XML has text outside the root element"},
      {"a second root", "<a/><b/>", {}, {}, "error: XML has more than one root element"},
      {"a directive", "<!DOCTYPE a><a/>", {}, directives, "error: XML directive in an element tree"},
      {"the tokenizer's error as it is", "<a>", {}, {}, "error: xml syntax error on line 1: unexpected EOF"},
      {"the hook's error", "<a><refused/></a>", {}, {}, "error: refused by the hook"},
      {"elements at the limit", "<a><b/><c/></a>", {.elements = 3}, {}, "a@1(b@1 c@1)"},
      {"elements past the limit", "<a><b/><c/><d/></a>", {.elements = 3}, {}, "error: XML element tree limit exceeded"},
      {"depth at the limit", "<a><b/></a>", {.depth = 2}, {}, "a@1(b@1)"},
      {"depth past the limit", "<a><b><c/></b></a>", {.depth = 2}, {}, "error: XML element tree limit exceeded"},
      {"tokens at the limit", "<a>x</a>", {.tokens = 3}, {}, "a@1[x]"},
      {"tokens past the limit", "<a>x<!--c--></a>", {.tokens = 3}, {}, "error: XML element tree limit exceeded"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text, c.limits, c.opts), c.want) << c.name;
  // Done is asked before the first token, so even a well-formed text ends in the cancellation
  // error.
  EXPECT_EQ(Read("<a/>", {}, {}, true), "error: context canceled");
}

}  // namespace
}  // namespace tovrik::xml
