/*
 * Decodes one JSON value straight from the token stream into the caller's variables. Object and
 * Array call back into the caller, which reads the member or element through this same Lenient, so
 * a callback has to consume exactly one value or the next read starts in the wrong place. Finish
 * belongs after the outermost value.
 */
#include "json/lenient.h"

#include <memory>

#include "json/fold.h"
#include "json/value.h"

namespace tovrik::json {

namespace {

Options lenientOptions() {
  Options o;
  o.duplicates = Duplicates::kLastWins;
  o.invalid_utf8 = InvalidText::kReplace;
  o.lone_surrogates = InvalidText::kReplace;
  // With kStream, text after the value is left unread, and Finish decides whether it is
  // acceptable.
  o.trailing = Trailing::kStream;
  return o;
}

}  // namespace

// tok_ is built from text_, so text_ must stay declared before it. text_ is only a view: the
// caller's bytes have to outlive this object.
Lenient::Lenient(std::string_view text) : text_(text), tok_(text_, lenientOptions()) {}

base::Error Lenient::typeError(const Token& t, std::string_view want) {
  const std::string_view got = ValueKindName(t.kind);
  return base::NewError("cannot decode " + std::string(got) + " as " + std::string(want) + " at offset " +
                        std::to_string(t.begin));
}

base::Error Lenient::Object(std::span<const std::string_view> fields, const MemberFn& member) {
  TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
  if (t.kind == TokenKind::kNull) return base::Error();
  if (t.kind != TokenKind::kBeginObject) return typeError(t, "object");
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(Token n, tok_.Next());
    if (n.kind == TokenKind::kEndObject) return base::Error();
    // The name is bound before the tokenizer moves on to the value, because its text may not last
    // beyond that.
    const size_t field = BindName(n.text, fields);
    if (field == kNoField) {
      TOVRIK_RETURN_IF_ERROR(tok_.SkipValue().error());
    } else {
      TOVRIK_RETURN_IF_ERROR(member(field));
    }
  }
}

base::Error Lenient::Array(const ElementFn& element) {
  TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
  if (t.kind == TokenKind::kNull) return base::Error();
  if (t.kind != TokenKind::kBeginArray) return typeError(t, "array");
  for (;;) {
    // Peeking leaves the element's first token for the callback to read.
    TOVRIK_ASSIGN_OR_RETURN(Token p, tok_.Peek());
    if (p.kind == TokenKind::kEndArray) {
      // The closing bracket was only peeked at, so it is consumed here; otherwise the enclosing
      // reader would meet it next.
      TOVRIK_RETURN_IF_ERROR(tok_.Next().error());
      return base::Error();
    }
    TOVRIK_RETURN_IF_ERROR(element());
  }
}

base::Error Lenient::Text(std::string& out) {
  TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
  if (t.kind == TokenKind::kNull) return base::Error();
  if (t.kind != TokenKind::kString) return typeError(t, "text");
  out.assign(t.text);
  return base::Error();
}

base::Error Lenient::Int(int64_t& out) {
  TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
  if (t.kind == TokenKind::kNull) return base::Error();
  if (t.kind != TokenKind::kNumber) return typeError(t, "integer");
  // A number such as 1.5 is valid JSON but yields no integer; `out` then keeps its old value.
  std::optional<int64_t> v = ParseInt64(t.text);
  if (!v)
    return base::NewError("cannot decode number " + std::string(t.text) + " as integer at offset " +
                          std::to_string(t.begin));
  out = *v;
  return base::Error();
}

base::Error Lenient::Bool(std::optional<bool>& out) {
  TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.Next());
  if (t.kind == TokenKind::kNull) {
    out.reset();
    return base::Error();
  }
  if (t.kind != TokenKind::kTrue && t.kind != TokenKind::kFalse) return typeError(t, "boolean");
  out = t.kind == TokenKind::kTrue;
  return base::Error();
}

base::Error Lenient::Bool(bool& out) {
  // Starting from the current value lets null be told apart: it empties `v`, and `out` stays as it
  // was.
  std::optional<bool> v = out;
  TOVRIK_RETURN_IF_ERROR(Bool(v));
  if (v) out = *v;
  return base::Error();
}

base::Result<std::string_view> Lenient::Raw(bool* null) {
  TOVRIK_ASSIGN_OR_RETURN(Span span, tok_.SkipValue());
  std::string_view raw = tok_.Text(span);
  // The span excludes surrounding white space, so plain comparison works; the string "null" keeps
  // its quotes and does not match.
  if (null) *null = raw == "null";
  return raw;
}

base::Error Lenient::Skip() { return tok_.SkipValue().error(); }

base::Result<bool> Lenient::NextIsNull() {
  TOVRIK_ASSIGN_OR_RETURN(Token t, tok_.PeekValue());
  return t.kind == TokenKind::kNull;
}

base::Error Lenient::Finish() {
  // Bytes are scanned, not tokens, so stray text such as the x in "{} x" is reported as a trailing
  // value and not as a syntax error.
  for (size_t i = tok_.offset(); i < text_.size(); ++i) {
    const char c = text_[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      return base::WithDetail("trailing JSON value", std::make_shared<ErrorAt>(i), kErrTrailingValue);
    }
  }
  return base::Error();
}

}  // namespace tovrik::json
