/*
 * Turns the bytes of a saved report into one json::Value tree, or into a kErrLimits or kErrInvalid
 * error. ReadTree puts the size and depth limits on a tokenizer, takes the first token and hands
 * both to Build, which recurses on that same tokenizer, so tokens are consumed strictly in
 * document order. Numbers stay as text once BoundedNumber has accepted their length and exponent.
 */
#include <charconv>

#include "savedreport/internal.h"
#include "savedreport/savedreport.h"

namespace tovrik::savedreport::internal {

namespace {

// Keeps a report that is too big apart from a malformed one; every tokenizer error other than
// kErrLimit becomes kErrInvalid.
base::Error Classify(const base::Error& err) { return base::Is(err, json::kErrLimit) ? kErrLimits : kErrInvalid; }

// Builds the value that starts with `t`; the tokenizer enforces depth, value count, text and name sizes and
// repeated names as it goes, and nesting is bounded by its depth limit.
base::Error Build(json::Tokenizer& tok, const json::Token& t, json::Value* out) {
  switch (t.kind) {
    case json::TokenKind::kString: *out = json::Value::String(std::string(t.text)); return base::Error();
    case json::TokenKind::kNumber:
      if (!BoundedNumber(t.text)) return kErrLimits;
      *out = json::Value::Number(std::string(t.text));
      return base::Error();
    case json::TokenKind::kTrue:
    case json::TokenKind::kFalse: *out = json::Value::Bool(t.kind == json::TokenKind::kTrue); return base::Error();
    case json::TokenKind::kNull: *out = json::Value::Null(); return base::Error();
    case json::TokenKind::kBeginArray: {
      *out = json::Value::Array();
      for (;;) {
        base::Result<json::Token> next = tok.Next();
        if (!next.ok()) return Classify(next.error());
        if (next->kind == json::TokenKind::kEndArray) return base::Error();
        json::Value item;
        // A token that cannot start a value, such as a stray kEndObject, falls to the default case
        // of the nested call and comes back as kErrInvalid.
        if (base::Error err = Build(tok, *next, &item)) return err;
        out->Append(std::move(item));
      }
    }
    case json::TokenKind::kBeginObject: {
      *out = json::Value::Object();
      std::vector<json::Value::Member>& members = out->members();
      for (;;) {
        base::Result<json::Token> name = tok.Next();
        if (!name.ok()) return Classify(name.error());
        if (name->kind == json::TokenKind::kEndObject) return base::Error();
        if (name->kind != json::TokenKind::kName) return kErrInvalid;
        std::string key(name->text);
        base::Result<json::Token> next = tok.Next();
        if (!next.ok()) return Classify(next.error());
        json::Value value;
        if (base::Error err = Build(tok, *next, &value)) return err;
        members.push_back({std::move(key), std::move(value)});
      }
    }
    default: return kErrInvalid;
  }
}

}  // namespace

// Judges a number by its text alone, without converting it. A literal with no exponent needs only
// the length check.
bool BoundedNumber(std::string_view literal) {
  if (literal.size() > kMaxNumberChars) return false;
  size_t e = literal.find_first_of("eE");
  if (e == std::string_view::npos) return true;
  std::string_view exp = literal.substr(e + 1);
  // std::from_chars refuses a leading plus, so "1e+5" is cut to "5" first. An empty exponent,
  // trailing characters or a value beyond int32_t all give false.
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  int32_t x = 0;
  auto [end, ec] = std::from_chars(exp.data(), exp.data() + exp.size(), x);
  if (ec != std::errc() || end != exp.data() + exp.size()) return false;
  return x >= -kMaxExponent && x <= kMaxExponent;
}

base::Result<json::Value> ReadTree(std::string_view bytes) {
  json::Options opts;
  opts.duplicates = json::Duplicates::kRefuse;
  opts.max_depth = kMaxDepth;
  opts.max_values = kMaxValues;
  opts.max_string_bytes = kMaxTextBytes;
  opts.max_name_bytes = kMaxTextBytes;
  json::Tokenizer tok(bytes, opts);
  base::Result<json::Token> first = tok.Next();
  if (!first.ok()) return Classify(first.error());
  json::Value root;
  if (base::Error err = Build(tok, *first, &root)) return err;
  // The root must be the whole input: "{} {}" builds the first object and is then refused here.
  base::Result<json::Token> end = tok.Next();
  if (!end.ok()) return Classify(end.error());
  if (end->kind != json::TokenKind::kEnd) return kErrInvalid;
  return root;
}

}  // namespace tovrik::savedreport::internal
