/*
 * Splits one object or array into views of its values, skipping over each value's contents without
 * decoding them for the caller. ForEachMember and WalkArray do the walking; the collecting
 * functions wrap them with a callback that appends to a vector. The input text has to outlive the
 * views handed out.
 */
#include "json/raw.h"

#include <functional>
#include <memory>

namespace tovrik::json {
namespace {

// The sentinel is chosen by the text of `want`: anything other than "object" yields kErrNotArray.
base::Error WrongKind(std::string_view want, const Token& t) {
  const std::string_view got = ValueKindName(t.kind);
  return base::WithDetail("expected " + std::string(want) + ", found " + std::string(got) + " at offset " +
                              std::to_string(t.begin),
                          std::make_shared<ErrorAt>(t.begin), want == "object" ? kErrNotObject : kErrNotArray);
}

// After the container: the end of input, or whatever Options::trailing lets follow.
base::Error Close(Tokenizer& tok) {
  // When streaming, the tokenizer is not asked for more, so whatever follows stays unread.
  // Otherwise one more Next reports text that should not be there.
  if (tok.options().trailing == Trailing::kStream) return base::Error();
  return tok.Next().error();
}

template <typename Element>
base::Error WalkArray(std::string_view text, const Options& options, size_t limit, Element&& element) {
  Tokenizer tok(text, options);
  TOVRIK_ASSIGN_OR_RETURN(Token first, tok.Next());
  if (first.kind != TokenKind::kBeginArray) return WrongKind("array", first);
  for (size_t count = 0;; ++count) {
    TOVRIK_ASSIGN_OR_RETURN(Token next, tok.Peek());
    if (next.kind == TokenKind::kEndArray) {
      (void)tok.Next();
      return Close(tok);
    }
    // Tested after the check for the closing bracket, so an array of exactly `limit` elements
    // passes. With limit 2, [1,2] is accepted and [1,2,3] fails at offset 5, before the third
    // element is skipped.
    if (count == limit) {
      return base::WithDetail("array of more than " + std::to_string(limit) + " elements at offset " +
                                  std::to_string(next.begin),
                              std::make_shared<ErrorAt>(next.begin), kErrLimit);
    }
    TOVRIK_ASSIGN_OR_RETURN(Span span, tok.SkipValue());
    TOVRIK_RETURN_IF_ERROR(element(tok.Text(span)));
  }
}

}  // namespace

base::Error ForEachMember(std::string_view text, const Options& options, const RawMemberFn& fn) {
  Tokenizer tok(text, options);
  TOVRIK_ASSIGN_OR_RETURN(Token first, tok.Next());
  if (first.kind != TokenKind::kBeginObject) return WrongKind("object", first);
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(Token name, tok.Next());
    if (name.kind == TokenKind::kEndObject) return Close(tok);
    // The name's text lives until the tokenizer moves on: the value is skipped first, so keep what is needed.
    const std::less<const char*> before;
    // A name inside the input can be used as a view; one held elsewhere, as after unescaping,
    // could be overwritten by SkipValue and is copied below. std::less gives a total order even
    // for pointers into unrelated buffers, which the plain operators do not promise.
    const bool in_input = !before(name.text.data(), text.data()) && before(name.text.data(), text.data() + text.size());
    std::string escaped;
    std::string_view n = name.text;
    if (!in_input) n = escaped = std::string(name.text);
    TOVRIK_ASSIGN_OR_RETURN(Span span, tok.SkipValue());
    TOVRIK_RETURN_IF_ERROR(fn(n, tok.Text(span)));
  }
}

base::Error ForEachElement(std::string_view text, const Options& options, const RawElementFn& fn) {
  return WalkArray(text, options, kNoLimit, fn);
}

base::Result<std::vector<RawMember>> RawMembers(std::string_view text, const Options& options) {
  std::vector<RawMember> out;
  TOVRIK_RETURN_IF_ERROR(ForEachMember(text, options, [&](std::string_view name, std::string_view value) {
    // The name is copied because it is valid only during this call; the value can stay a view into
    // `text`.
    out.push_back(RawMember{std::string(name), value});
    return base::Error();
  }));
  return out;
}

base::Result<std::vector<std::string_view>> RawElements(std::string_view text, const Options& options, size_t limit) {
  std::vector<std::string_view> out;
  TOVRIK_RETURN_IF_ERROR(WalkArray(text, options, limit, [&](std::string_view value) {
    out.push_back(value);
    return base::Error();
  }));
  return out;
}

const RawMember* FindMember(const std::vector<RawMember>& members, std::string_view name) {
  // Searching from the back finds the last duplicate first: for {"a":1,"a":2} the result is the
  // member holding 2. The pointer refers into the caller's vector and is good only while that
  // vector is unchanged.
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

}  // namespace tovrik::json
