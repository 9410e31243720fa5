// The XML encoding normaliser: every XML reader hands its raw bytes to `Decode` first, so the strict tokenizer
// only ever sees UTF-8.
//
// Only the first bytes and the XML declaration decide; nothing is guessed from content:
//   - a UTF-8 byte-order mark is dropped (the rest is returned without copying);
//   - a UTF-16 mark (FF FE little-endian, FE FF big-endian) makes the rest decode from UTF-16;
//   - the declaration's encoding must agree with the mark ("utf-16" exactly with a UTF-16 mark, a UTF-8 mark only
//     with "utf-8");
//   - "utf-8" and "utf-16" return the text unchanged (a former UTF-16 document still declares "utf-16", so a
//     caller's tokenizer must accept that label on UTF-8 text); "iso-8859-1", "iso8859-1" and "latin1" are
//     converted, "us-ascii" and "ascii" must be 7-bit, and both have the declared value rewritten to "UTF-8";
//   - any other declared name is refused.
// Text without a mark whose declaration names UTF-8 or nothing comes back as it is, invalid UTF-8 included.
//
// Pure functions over their arguments and one pattern compiled on first use; safe from any number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "base/regex.h"

namespace tovrik::xmlencoding {

// The decoded text: a view into the input when nothing had to change, else an owned string.
class Text {
 public:
  Text() = default;
  static Text View(std::string_view v) {
    Text t;
    t.view_ = v;
    return t;
  }
  static Text Own(std::string s) {
    Text t;
    t.owned_ = std::move(s);
    t.is_owned_ = true;
    return t;
  }
  Text(const Text& o) : owned_(o.owned_), view_(o.view_), is_owned_(o.is_owned_) {}
  Text& operator=(const Text& o) {
    owned_ = o.owned_;
    view_ = o.view_;
    is_owned_ = o.is_owned_;
    return *this;
  }
  std::string_view view() const { return is_owned_ ? std::string_view(owned_) : view_; }
  bool owned() const { return is_owned_; }

 private:
  std::string owned_;
  std::string_view view_;
  bool is_owned_ = false;
};

// Errors (their texts are exact).
extern const base::Error kErrTruncatedUTF16;  // "truncated UTF-16 input"
extern const base::Error kErrInvalidUTF16;    // "invalid UTF-16 input"
extern const base::Error kErrMarkDisagrees;   // "XML declaration and byte-order mark disagree"
extern const base::Error kErrNonASCII;        // "non-ASCII byte in US-ASCII XML"
extern const base::Error kErrUnsupported;     // "unsupported XML encoding"

// The whole normalisation. The view of a returned Text may point into `content`.
base::Result<Text> Decode(std::string_view content);

// The character-set hook for a tokenizer reading Decode's output: the text is already UTF-8, so a declared
// "utf-8" or "utf-16" (any letter case) gives `rest` unchanged; any other label is kErrUnsupported.
base::Result<std::string> DecodedCharset(std::string_view label, std::string_view rest);

// The byte-order-mark step alone: a UTF-8 mark dropped, UTF-16 with a mark converted, anything else unchanged.
base::Result<Text> DecodeTextBOM(std::string_view content);

namespace internal {
// Where the XML declaration at the start of `text` names its encoding (the value between the quotes), if it does.
std::optional<base::Span> DeclaredEncoding(std::string_view text);
}  // namespace internal

}  // namespace tovrik::xmlencoding
