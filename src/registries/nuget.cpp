// The NuGet configuration reader: package sources added, cleared or removed, disabled states and the package
// source mapping. Every other section (credentials and settings among them) is passed over unread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "registries/registries.h"
#include "registries/xml_walk.h"
#include "xml/tokenizer.h"

namespace tovrik::registries {
namespace {

using Attributes = std::map<std::string, std::string>;

// The lower-cased section name and the exact form it must be written in.
std::string_view SectionForm(std::string_view lower) {
  if (lower == "packagesources") return "packageSources";
  if (lower == "disabledpackagesources") return "disabledPackageSources";
  if (lower == "packagesourcemapping") return "packageSourceMapping";
  return "";
}

std::string Get(const Attributes& a, const std::string& name) {
  auto it = a.find(name);
  return it == a.end() ? std::string() : it->second;
}

bool extraAttrs(const Attributes& attrs, std::initializer_list<std::string_view> allowed) {
  for (const auto& [name, value] : attrs) {
    bool ok = false;
    for (std::string_view a : allowed) ok = ok || name == a;
    if (!ok) return true;
  }
  return false;
}

Declaration Make(std::string_view section, std::string_view operation, std::string_view semantics) {
  Declaration d;
  d.section = std::string(section);
  d.operation = std::string(operation);
  d.semantics = std::string(semantics);
  return d;
}

void observeNuGet(Configuration& c, std::string_view section, std::string_view element, const Attributes& attrs) {
  const std::string_view form = SectionForm(section);
  if (element == "add") {
    if (section == "packagesourcemapping") {
      c.omit("unsupported_xml_element");
      return;
    }
    Declaration d = Make(form, "add", "declared");
    d.name = label(Get(attrs, "key"), "name");
    if (section == "packagesources") {
      d.endpoint = endpoint(Get(attrs, "value"));
      if (extraAttrs(attrs, {"key", "value", "protocolversion", "allowinsecureconnections",
                             "disabletlscertificatevalidation"})) {
        c.omit("unsupported_xml_attribute");
      }
    } else {
      const std::string value = Get(attrs, "value");
      const std::string lower = base::unicode::ToLower(value);
      if (lower == "true" || lower == "false") {
        d.disabled = lower == "true";
      } else {
        d.semantics = "unsupported";
        c.omit(hasEnvironmentReference(value) ? "unresolved_disabled_value" : "invalid_disabled_value");
      }
      if (extraAttrs(attrs, {"key", "value"})) c.omit("unsupported_xml_attribute");
    }
    c.record(std::move(d));
  } else if (element == "clear") {
    if (!attrs.empty()) c.omit("unsupported_xml_attribute");
    c.record(Make(form, "clear", "declared"));
  } else if (element == "remove") {
    Declaration d = Make(form, "remove", "unsupported");
    d.name = label(Get(attrs, "key"), "name");
    c.omit("unsupported_remove_semantics");
    if (extraAttrs(attrs, {"key"})) c.omit("unsupported_xml_attribute");
    c.record(std::move(d));
  } else {
    c.omit("unsupported_xml_element");
  }
}

struct Walk {
  explicit Walk(Configuration& conf) : c(conf) {}
  Configuration& c;
  std::vector<std::string> stack;  // lower-cased names
  bool root_closed = false;
  std::string mapping_key;

  bool Fail(std::string_view syntax, std::string_view reason) {
    c.fail(syntax, reason);
    return false;
  }

  bool InSection() const { return stack.size() >= 2 && !SectionForm(stack[1]).empty(); }

  bool Start(const xml::Token& t) {
    if (root_closed) return Fail("invalid", "invalid_xml");
    if (!t.name.space.empty()) return Fail("unsupported", "unsupported_xml_namespace");
    Attributes attrs;
    const bool deep = stack.size() >= 2 && !SectionForm(stack[1]).empty();
    for (const xml::Attr& a : t.attrs) {
      if (!a.name.space.empty() || a.name.local == "xmlns") return Fail("unsupported", "unsupported_xml_namespace");
      std::string lower = base::unicode::ToLower(a.name.local);
      if (deep && (lower == "key" || lower == "value" || lower == "pattern") && lower != a.name.local) {
        return Fail("unsupported", "unsupported_xml_case");
      }
      if (!attrs.emplace(std::move(lower), std::string(a.value)).second) return Fail("invalid", "invalid_xml");
    }
    const std::string name = base::unicode::ToLower(t.name.local);
    stack.push_back(name);
    if (stack.size() > internal::kXMLDepthLimit) return Fail("incomplete", "xml_depth_limit");
    const size_t level = stack.size();
    if (level == 1) {
      if (name != "configuration") return Fail("unsupported", "unsupported_xml_root");
      if (!attrs.empty()) c.omit("unsupported_xml_attribute");
      return true;
    }
    if (level == 2) {
      const std::string_view form = SectionForm(name);
      if (!form.empty() && t.name.local != form) return Fail("unsupported", "unsupported_xml_case");
      return true;
    }
    if (!InSection()) return true;
    const std::string& section = stack[1];
    if (level == 3 && section == "packagesourcemapping" && name == "packagesource") {
      mapping_key = Get(attrs, "key");
      Declaration d = Make("packageSourceMapping", "map", "declared");
      d.name = label(mapping_key, "name");
      if (extraAttrs(attrs, {"key"})) c.omit("unsupported_xml_attribute");
      c.record(std::move(d));
    } else if (level == 3) {
      observeNuGet(c, section, name, attrs);
    } else if (level == 4 && section == "packagesourcemapping" && stack[2] == "packagesource" && name == "package") {
      Declaration d = Make("packageSourceMapping", "map", "declared");
      d.name = label(mapping_key, "name");
      d.pattern = label(Get(attrs, "pattern"), "pattern");
      if (extraAttrs(attrs, {"pattern"})) c.omit("unsupported_xml_attribute");
      c.record(std::move(d));
    } else {
      c.omit("unsupported_xml_element");
    }
    return true;
  }
};

}  // namespace

void parseXML(Configuration& c, std::string_view data) {
  xml::Tokenizer tok(data, internal::XMLOptions());
  Walk w(c);
  size_t tokens = 0;
  bool root_seen = false;
  for (;;) {
    auto next = tok.Next();
    if (!next.ok()) {
      c.fail("invalid", "invalid_xml");
      return;
    }
    const xml::Token& t = *next;
    if (t.kind == xml::TokenKind::kEnd) {
      if (!(root_seen && w.root_closed && w.stack.empty())) c.fail("invalid", "invalid_xml");
      return;
    }
    if (++tokens > internal::kXMLTokenLimit) {
      c.fail("incomplete", "xml_token_limit");
      return;
    }
    switch (t.kind) {
      case xml::TokenKind::kCharData:
      case xml::TokenKind::kCData:
        if (internal::XMLSpaceOnly(t.text)) break;
        if (w.stack.empty()) {
          c.fail("invalid", "invalid_xml");
          return;
        }
        if (w.InSection()) c.omit("unsupported_xml_text");
        break;
      case xml::TokenKind::kStartElement:
        if (!w.Start(t)) return;
        root_seen = true;
        break;
      case xml::TokenKind::kEndElement:
        if (w.stack.empty()) {
          c.fail("invalid", "invalid_xml");
          return;
        }
        w.stack.pop_back();
        if (w.stack.empty()) w.root_closed = true;
        break;
      case xml::TokenKind::kDirective: c.fail("unsupported", "unsupported_xml_directive"); return;
      case xml::TokenKind::kProcInst: {
        const std::string_view reason = internal::ProcessingInstruction(t, data, tokens, root_seen);
        if (!reason.empty()) {
          c.fail("unsupported", reason);
          return;
        }
        break;
      }
      case xml::TokenKind::kComment:
      case xml::TokenKind::kEnd: break;
    }
  }
}

}  // namespace tovrik::registries
