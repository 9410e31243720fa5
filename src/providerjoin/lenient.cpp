#include "providerjoin/lenient.h"

#include "base/strings.h"
#include "json/fold.h"
#include "json/value.h"

namespace tovrik::providerjoin::internal {

namespace {

std::string_view dropBOM(std::string_view b) { return base::HasPrefix(b, "\xEF\xBB\xBF") ? b.substr(3) : b; }

json::Options lenientOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.invalid_utf8 = json::InvalidText::kReplace;
  o.lone_surrogates = json::InvalidText::kReplace;
  o.trailing = json::Trailing::kStream;
  return o;
}

}  // namespace

Lenient::Lenient(std::string_view bytes) : text_(dropBOM(bytes)), tok_(text_, lenientOptions()) {}

base::Error Lenient::typeError(const json::Token& t, std::string_view want) {
  const std::string_view got = t.kind == json::TokenKind::kBeginObject  ? "object"
                               : t.kind == json::TokenKind::kBeginArray ? "array"
                                                                        : json::TokenKindName(t.kind);
  return base::NewError("cannot decode " + std::string(got) + " as " + std::string(want) + " at offset " +
                        std::to_string(t.begin));
}

base::Error Lenient::Object(std::span<const std::string_view> fields, const MemberFn& member) {
  TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok_.Next());
  if (t.kind == json::TokenKind::kNull) return base::Error();
  if (t.kind != json::TokenKind::kBeginObject) return typeError(t, "object");
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(json::Token n, tok_.Next());
    if (n.kind == json::TokenKind::kEndObject) return base::Error();
    const size_t field = json::BindName(n.text, fields);
    if (field == json::kNoField) {
      TOVRIK_RETURN_IF_ERROR(tok_.SkipValue().error());
    } else {
      TOVRIK_RETURN_IF_ERROR(member(field));
    }
  }
}

base::Error Lenient::Array(const ElementFn& element) {
  TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok_.Next());
  if (t.kind == json::TokenKind::kNull) return base::Error();
  if (t.kind != json::TokenKind::kBeginArray) return typeError(t, "array");
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(json::Token p, tok_.Peek());
    if (p.kind == json::TokenKind::kEndArray) {
      TOVRIK_RETURN_IF_ERROR(tok_.Next().error());
      return base::Error();
    }
    TOVRIK_RETURN_IF_ERROR(element());
  }
}

base::Error Lenient::Text(std::string& out) {
  TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok_.Next());
  if (t.kind == json::TokenKind::kNull) return base::Error();
  if (t.kind != json::TokenKind::kString) return typeError(t, "text");
  out.assign(t.text);
  return base::Error();
}

base::Error Lenient::Int(int64_t& out) {
  TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok_.Next());
  if (t.kind == json::TokenKind::kNull) return base::Error();
  if (t.kind != json::TokenKind::kNumber) return typeError(t, "integer");
  std::optional<int64_t> v = json::ParseInt64(t.text);
  if (!v)
    return base::NewError("cannot decode number " + std::string(t.text) + " as integer at offset " +
                          std::to_string(t.begin));
  out = *v;
  return base::Error();
}

base::Error Lenient::Bool(std::optional<bool>& out) {
  TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok_.Next());
  if (t.kind == json::TokenKind::kNull) {
    out.reset();
    return base::Error();
  }
  if (t.kind != json::TokenKind::kTrue && t.kind != json::TokenKind::kFalse) return typeError(t, "boolean");
  out = t.kind == json::TokenKind::kTrue;
  return base::Error();
}

base::Error Lenient::Bool(bool& out) {
  std::optional<bool> v = out;
  TOVRIK_RETURN_IF_ERROR(Bool(v));
  if (v) out = *v;
  return base::Error();
}

base::Result<std::string_view> Lenient::Raw(bool* null) {
  TOVRIK_ASSIGN_OR_RETURN(json::Span span, tok_.SkipValue());
  std::string_view raw = tok_.Text(span);
  if (null) *null = raw == "null";
  return raw;
}

base::Error Lenient::Skip() { return tok_.SkipValue().error(); }

base::Result<bool> Lenient::NextIsNull() {
  TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok_.PeekValue());
  return t.kind == json::TokenKind::kNull;
}

base::Error Lenient::Finish() {
  for (size_t i = tok_.offset(); i < text_.size(); ++i) {
    const char c = text_[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return kErrNotOneValue;
  }
  return base::Error();
}

}  // namespace tovrik::providerjoin::internal
