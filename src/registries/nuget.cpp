// The NuGet configuration reader: package sources added, cleared or removed, disabled states and the package
// source mapping. Every other section (credentials and settings among them) is passed over unread.
#include <string>
#include <string_view>
#include <vector>

#include "base/repeat.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "registries/registries.h"
#include "registries/xml_walk.h"
#include "xml/tokenizer.h"

namespace tovrik::registries {
namespace {

// One attribute of the element being read: its lower-cased name and its value (a view of the token).
struct Attribute {
  std::string name;
  std::string_view value;
};

// The attributes of one element; the strings are reused from element to element.
struct Attributes {
  std::vector<Attribute> list;
  size_t size = 0;

  std::string_view Get(std::string_view name) const {
    for (size_t i = 0; i < size; ++i) {
      if (list[i].name == name) return list[i].value;
    }
    return {};
  }
  bool empty() const { return size == 0; }
};

// The lower-cased form of s (the simple Unicode mapping; ASCII without building a second string).
void LowerInto(std::string& out, std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      out = base::unicode::ToLower(s);
      return;
    }
  }
  out.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = base::ToLowerASCII(s[i]);
}

// The lower-cased section name and the exact form it must be written in.
std::string_view SectionForm(std::string_view lower) {
  if (lower == "packagesources") return "packageSources";
  if (lower == "disabledpackagesources") return "disabledPackageSources";
  if (lower == "packagesourcemapping") return "packageSourceMapping";
  return "";
}

bool extraAttrs(const Attributes& attrs, std::initializer_list<std::string_view> allowed) {
  for (size_t i = 0; i < attrs.size; ++i) {
    bool ok = false;
    for (std::string_view a : allowed) ok = ok || attrs.list[i].name == a;
    if (!ok) return true;
  }
  return false;
}

// The index of the first attribute whose lower-cased name repeats an earlier one's, or the count when none does.
size_t FirstRepeat(const Attributes& attrs) {
  return base::FirstRepeat(attrs.size, [&](size_t i) -> const std::string& { return attrs.list[i].name; });
}

Declaration Make(std::string_view section, std::string_view operation, std::string_view semantics) {
  Declaration d;
  d.section = section;
  d.operation = operation;
  d.semantics = semantics;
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
    d.name = c.label(attrs.Get("key"), "name");
    if (section == "packagesources") {
      d.endpoint = c.endpoint(attrs.Get("value"));
      if (extraAttrs(attrs, {"key", "value", "protocolversion", "allowinsecureconnections",
                             "disabletlscertificatevalidation"})) {
        c.omit("unsupported_xml_attribute");
      }
    } else {
      const std::string_view value = attrs.Get("value");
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
    d.name = c.label(attrs.Get("key"), "name");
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
  // Lower-cased names of the open elements: the first `depth` entries (the strings are reused).
  std::vector<std::string> stack;
  size_t depth = 0;
  bool root_closed = false;
  std::string mapping_key;
  Attributes attrs;

  bool Fail(std::string_view syntax, std::string_view reason) {
    c.fail(syntax, reason);
    return false;
  }

  bool InSection() const { return depth >= 2 && !SectionForm(stack[1]).empty(); }

  bool Start(const xml::Token& t) {
    if (root_closed) return Fail("invalid", "invalid_xml");
    if (!t.name.space.empty()) return Fail("unsupported", "unsupported_xml_namespace");
    const bool deep = InSection();
    attrs.size = t.attrs.size();
    if (attrs.list.size() < attrs.size) attrs.list.resize(attrs.size);
    for (size_t i = 0; i < attrs.size; ++i) {
      LowerInto(attrs.list[i].name, t.attrs[i].name.local);
      attrs.list[i].value = t.attrs[i].value;
    }
    const size_t repeat = FirstRepeat(attrs);
    for (size_t i = 0; i < attrs.size; ++i) {
      const xml::Attr& a = t.attrs[i];
      const std::string& lower = attrs.list[i].name;
      if (!a.name.space.empty() || a.name.local == "xmlns") return Fail("unsupported", "unsupported_xml_namespace");
      if (deep && (lower == "key" || lower == "value" || lower == "pattern") && lower != a.name.local) {
        return Fail("unsupported", "unsupported_xml_case");
      }
      if (i == repeat) return Fail("invalid", "invalid_xml");
    }
    if (depth == stack.size()) stack.emplace_back();
    LowerInto(stack[depth], t.name.local);
    const std::string& name = stack[depth++];
    if (depth > internal::kXMLDepthLimit) return Fail("incomplete", "xml_depth_limit");
    const size_t level = depth;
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
      mapping_key.assign(attrs.Get("key"));
      Declaration d = Make("packageSourceMapping", "map", "declared");
      d.name = c.label(mapping_key, "name");
      if (extraAttrs(attrs, {"key"})) c.omit("unsupported_xml_attribute");
      c.record(std::move(d));
    } else if (level == 3) {
      observeNuGet(c, section, name, attrs);
    } else if (level == 4 && section == "packagesourcemapping" && stack[2] == "packagesource" && name == "package") {
      Declaration d = Make("packageSourceMapping", "map", "declared");
      d.name = c.label(mapping_key, "name");
      d.pattern = c.label(attrs.Get("pattern"), "pattern");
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
      if (!(root_seen && w.root_closed && w.depth == 0)) c.fail("invalid", "invalid_xml");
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
        if (w.depth == 0) {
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
        if (w.depth == 0) {
          c.fail("invalid", "invalid_xml");
          return;
        }
        if (--w.depth == 0) w.root_closed = true;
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
