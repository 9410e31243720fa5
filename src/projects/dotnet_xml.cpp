#include "projects/dotnet_xml.h"

#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "projects/internal.h"
#include "xml/tokenizer.h"
#include "xmlencoding/decode.h"

namespace tovrik::projects {
namespace {

using internal::Trim;

bool AllSpace(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

size_t CountLF(std::string_view s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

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
  std::vector<dotnetNode*> open;
  std::unique_ptr<dotnetNode> root;
  size_t elements = 0;
  size_t line = 1;
  size_t prev_end = 0;
  for (;;) {
    const size_t before = tok.offset();
    auto next = tok.Next();
    if (!next.ok()) {
      if (base::Is(next.error(), xml::kErrDepthLimit)) {
        return base::NewError("XML exceeds declaration parser depth or element limits");
      }
      return base::NewError("Cannot parse XML: " + next.error().message());
    }
    const xml::Token& t = *next;
    const size_t after = tok.offset();
    const std::string_view input = tok.input();
    if (before < prev_end || after < before || after > input.size()) {
      return base::NewError("Cannot parse XML: invalid token offsets");
    }
    line += CountLF(input.substr(prev_end, before - prev_end));
    switch (t.kind) {
      case xml::TokenKind::kEnd:
        if (!open.empty()) return base::NewError("XML has unclosed elements");
        return root;
      case xml::TokenKind::kStartElement: {
        if (++elements > kDotnetMaxElements || open.size() >= kDotnetMaxDepth) {
          return base::NewError("XML exceeds declaration parser depth or element limits");
        }
        auto node = std::make_unique<dotnetNode>();
        node->name = std::string(t.name.local);
        const size_t lt = std::max(before, std::min(t.begin, after));
        node->line = static_cast<int64_t>(line + CountLF(input.substr(before, lt - before)));
        for (const xml::Attr& a : t.attrs) {
          for (const auto& [k, v] : node->attrs) {
            if (k == a.name.local) return base::NewError("XML has duplicate attribute names");
          }
          node->attrs.emplace_back(std::string(a.name.local), std::string(a.value));
        }
        dotnetNode* raw = node.get();
        if (!open.empty()) {
          open.back()->children.push_back(std::move(node));
        } else if (root) {
          return base::NewError("XML has more than one root element");
        } else {
          root = std::move(node);
        }
        open.push_back(raw);
        break;
      }
      case xml::TokenKind::kEndElement:
        if (!open.empty()) open.pop_back();
        break;
      case xml::TokenKind::kCharData:
      case xml::TokenKind::kCData:
        if (!open.empty()) {
          open.back()->text.append(t.text);
        } else if (!AllSpace(t.text)) {
          return base::NewError("XML has text outside the root element");
        }
        break;
      case xml::TokenKind::kDirective:
        return base::NewError("XML directives are not supported by the declaration parser");
      case xml::TokenKind::kComment:
      case xml::TokenKind::kProcInst: break;
    }
    line += CountLF(input.substr(before, after - before));
    prev_end = after;
  }
}

std::string dotnetCondition(std::string_view inherited, std::string_view own) {
  own = Trim(own);
  if (inherited.empty()) return std::string(own);
  if (own.empty()) return std::string(inherited);
  return "(" + std::string(inherited) + ") And (" + std::string(own) + ")";
}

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
  const int64_t cost = static_cast<int64_t>(inherited.size() + own.size()) + (both ? 9 : 0);
  if (cost > kDotnetMaxCondition) {
    exhausted = true;
    return std::string();
  }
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
  const bool unusable = slashed.empty() || dotnetDynamic(value) ||
                        slashed.find_first_of(std::string_view("*?[]%:\0\r\n", 9)) != std::string::npos ||
                        base::HasPrefix(slashed, "/");
  std::string target;
  if (!unusable) {
    target = base::path::Clean(internal::DirOf(evidence) + "/" + slashed);
    if (target == ".." || base::HasPrefix(target, "../")) target.clear();
  }
  if (target.empty()) {
    ref.State = "unresolved";
  } else {
    ref.Target = std::move(target);
  }
  return ref;
}

}  // namespace tovrik::projects
