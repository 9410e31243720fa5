// The lenient binder: one JSON value decoded into the members a reader declares, the way a forgiving struct
// decoder does it. Undeclared members are skipped (iteratively, whatever their depth); a member name binds to a
// declared name exactly or else under simple case folding (BindName, fold.h); when a member repeats, the later
// value is decoded over the earlier one (so it wins); null leaves a target as it was; a value of the wrong JSON
// type fails ("cannot decode string as integer at offset N"). Invalid UTF-8 and lone surrogates in strings
// become U+FFFD, so no input text can make an output invalid JSON.
//
//   json::Lenient in(bytes);
//   static constexpr std::string_view kFields[] = {"version", "runs"};
//   TOVRIK_RETURN_IF_ERROR(in.Object(kFields, [&](size_t f) { return f == 0 ? in.Text(doc.version) : ...; }));
//   TOVRIK_RETURN_IF_ERROR(in.Finish());   // kErrTrailingValue when more than white space follows
//
// The callbacks nest only as deep as the declared shape; everything else goes through Tokenizer::SkipValue. The
// tokenizer's other defaults hold (depth at most 10000, no other budget). Syntax errors are the tokenizer's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "json/tokenizer.h"

namespace tovrik::json {

class Lenient {
 public:
  explicit Lenient(std::string_view text);

  using MemberFn = std::function<base::Error(size_t field)>;
  using ElementFn = std::function<base::Error()>;

  // An object (each member bound to `fields`, undeclared ones skipped) or null.
  base::Error Object(std::span<const std::string_view> fields, const MemberFn& member);
  // An array (`element` called once per element, which must consume it) or null.
  base::Error Array(const ElementFn& element);
  base::Error Text(std::string& out);
  base::Error Int(int64_t& out);
  // Absent stays nullopt; null makes it nullopt.
  base::Error Bool(std::optional<bool>& out);
  base::Error Bool(bool& out);
  // Skips the next value; its raw text, and whether it was null.
  base::Result<std::string_view> Raw(bool* null = nullptr);
  base::Error Skip();
  // Whether the next value is null (without consuming it).
  base::Result<bool> NextIsNull();
  // After the one value only white space may follow: kErrTrailingValue at the first other byte.
  base::Error Finish();

 private:
  base::Error typeError(const Token& t, std::string_view want);
  std::string_view text_;
  Tokenizer tok_;
};

}  // namespace tovrik::json
