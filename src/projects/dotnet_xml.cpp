/*
 * Turns the bytes of a .NET XML file into a bounded element tree and holds the text rules applied
 * to what is found in it. The bytes are decoded first, then xml::ReadTree builds the tree through
 * the dotnetTree hooks, and a failed read leaves as one of a few fixed messages or as the parser's
 * own text behind a prefix. The condition, state and reference functions work on text alone.
 * dotnetBudget keeps its state between calls, so one budget object has to be passed along for a
 * whole document.
 */
#include "projects/dotnet_xml.h"

#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "projects/internal.h"
#include "xml/tokenizer.h"
#include "xml/tree.h"
#include "xmlencoding/decode.h"

namespace tovrik::projects {
namespace {

using internal::Trim;

const base::Error kErrDuplicateAttributes = base::NewSentinel("XML has duplicate attribute names");

// The tree of a .NET file: attributes by local name, a repeated local name refused; only XML white space outside
// the root element.
struct dotnetTree {
  base::Result<dotnetNode> Make(const xml::Token& t, int64_t line) {
    dotnetNode node;
    node.name = std::string(t.name.local);
    node.line = line;
    for (const xml::Attr& a : t.attrs) {
      // Names are compared without their prefix, so `a:Include` beside `Include` is refused. The
      // tokenizer is told to let duplicates through, which leaves the decision and its message to
      // this check.
      for (const auto& [k, v] : node.attrs) {
        if (k == a.name.local) return kErrDuplicateAttributes;
      }
      node.attrs.emplace_back(std::string(a.name.local), std::string(a.value));
    }
    return node;
  }
  dotnetNode* Adopt(dotnetNode& parent, dotnetNode&& child) {
    // Children sit behind unique_ptr, so the returned pointer stays valid when the vector grows.
    parent.children.push_back(std::make_unique<dotnetNode>(std::move(child)));
    return parent.children.back().get();
  }
  bool Blank(std::string_view s) const {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  }
  bool Done() const { return false; }
};

// The diagnostic text of a failed read.
base::Error dotnetXMLError(const base::Error& err) {
  if (base::Is(err, xml::kErrDepthLimit) || base::Is(err, xml::kErrTreeLimit)) {
    return base::NewError("XML exceeds declaration parser depth or element limits");
  }
  if (base::Is(err, kErrDuplicateAttributes)) return base::NewError("XML has duplicate attribute names");
  if (base::Is(err, xml::kErrUnclosedElements)) return base::NewError("XML has unclosed elements");
  if (base::Is(err, xml::kErrSecondRoot)) return base::NewError("XML has more than one root element");
  if (base::Is(err, xml::kErrTextOutsideRoot)) return base::NewError("XML has text outside the root element");
  if (base::Is(err, xml::kErrTreeDirective)) {
    return base::NewError("XML directives are not supported by the declaration parser");
  }
  return base::NewError("Cannot parse XML: " + err.message());
}

}  // namespace

// An absent attribute and an empty one look the same to the caller. The view points into this node
// and must not outlive it.
std::string_view dotnetNode::Attr(std::string_view local) const {
  for (const auto& [k, v] : attrs) {
    if (k == local) return v;
  }
  return {};
}

base::Result<std::unique_ptr<dotnetNode>> readDotnetXML(std::string_view content) {
  auto decoded = xmlencoding::Decode(content);
  if (!decoded.ok()) return base::NewError("Cannot parse XML: unsupported or invalid text encoding");
  xml::Options opts;
  opts.charset = xmlencoding::DecodedCharset;
  opts.allow_directives = true;
  opts.allow_duplicate_attributes = true;
  opts.max_depth = kDotnetMaxDepth + 1;
  xml::Tokenizer tok(decoded->view(), opts);
  dotnetTree hooks;
  auto root = xml::ReadTree<dotnetNode>(tok, {.elements = kDotnetMaxElements, .depth = kDotnetMaxDepth}, hooks);
  if (!root.ok()) return dotnetXMLError(root.error());
  // Text without an element is a success holding a null pointer, so callers test for the error and
  // for null separately.
  if (!root->has_value()) return std::unique_ptr<dotnetNode>();
  return std::make_unique<dotnetNode>(std::move(**root));
}

// The parentheses keep an `Or` inside one part from regrouping with the other: "A" and " B " give
// "(A) And (B)". Only `own` is trimmed here.
std::string dotnetCondition(std::string_view inherited, std::string_view own) {
  own = Trim(own);
  if (inherited.empty()) return std::string(own);
  if (own.empty()) return std::string(inherited);
  return "(" + std::string(inherited) + ") And (" + std::string(own) + ")";
}

// A refusal is final and takes nothing from `remaining`: with 10 left, a cost of 12 sets
// `exhausted`, and a later cost of 1 is refused too.
bool dotnetBudget::charge(int64_t cost) {
  if (exhausted || remaining < cost) {
    exhausted = true;
    return false;
  }
  remaining -= cost;
  return true;
}

bool dotnetBudget::observation(int64_t cost) {
  if (observations >= kDotnetMaxObservations) {
    exhausted = true;
    return false;
  }
  if (!charge(cost)) return false;
  ++observations;
  return true;
}

std::string dotnetBudget::condition(std::string_view inherited, std::string_view own) {
  own = Trim(own);
  const bool both = !inherited.empty() && !own.empty();
  // The 9 counts the characters a join adds, "(", ") And (" and ")". "A" with "B" costs 1 + 1 + 9
  // = 11, the length of "(A) And (B)".
  const int64_t cost = static_cast<int64_t>(inherited.size() + own.size()) + (both ? 9 : 0);
  if (cost > kDotnetMaxCondition) {
    exhausted = true;
    return std::string();
  }
  // A condition passed on without a join costs nothing and is still returned after the budget has
  // run out.
  if (both && !charge(cost)) return std::string();
  return dotnetCondition(inherited, own);
}

bool dotnetDynamic(std::string_view text) {
  return base::Contains(text, "$(") || base::Contains(text, "@(") || base::Contains(text, "%(");
}

std::string dotnetState(std::string_view value, std::string_view condition) {
  if (dotnetDynamic(value)) return "unresolved";
  return condition.empty() ? "declared" : "conditional";
}

Reference dotnetReference(std::string_view evidence, std::string_view kind, std::string_view value,
                          std::string_view condition) {
  value = Trim(value);
  Reference ref;
  ref.Kind = std::string(kind);
  ref.Value = std::string(value);
  ref.State = dotnetState(value, condition);
  ref.Evidence = std::string(evidence);
  ref.Condition = std::string(condition);
  std::string slashed(value);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // The explicit length 9 keeps the characters after the NUL in the set. The colon rules out drive
  // letters and URLs.
  const bool unusable = slashed.empty() || dotnetDynamic(value) ||
                        slashed.find_first_of(std::string_view("*?[]%:\0\r\n", 9)) != std::string::npos ||
                        base::HasPrefix(slashed, "/");
  std::string target;
  if (!unusable) {
    // For evidence "src/app/app.csproj" and value "..\lib\lib.csproj" the target is
    // "src/lib/lib.csproj". A path that leaves the root is cleared and ends up unresolved like an
    // unusable one.
    target = base::path::Clean(internal::DirOf(evidence) + "/" + slashed);
    if (base::path::ClimbsOut(target)) target.clear();
  }
  if (target.empty()) {
    ref.State = "unresolved";
  } else {
    ref.Target = std::move(target);
  }
  return ref;
}

}  // namespace tovrik::projects
