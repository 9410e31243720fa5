// Line reading of commit and tag content, with one line of push-back. Internal to the decoders.
#pragma once

#include <string_view>
#include <utility>

#include "gitvault/plumbing/hash.h"

namespace tovrik::gitvault::object::internal {

// A line runs up to and including LF; the last one may lack it and then comes with the end of the input. A read
// that returns no bytes means the object has ended ("nothing").
class Lines {
 public:
  explicit Lines(std::string_view data) : data_(data) {}
  struct Line {
    std::string_view text;
    bool at_end = false;  // the line came with the end of the input
    bool nothing() const { return text.empty(); }
    bool blank() const { return text == "\n"; }
  };
  Line Read() {
    if (pushed_) {
      pushed_ = false;
      return back_;
    }
    size_t nl = data_.find('\n', pos_);
    Line l;
    if (nl == std::string_view::npos) {
      l.text = data_.substr(pos_);
      l.at_end = true;
      pos_ = data_.size();
    } else {
      l.text = data_.substr(pos_, nl + 1 - pos_);
      pos_ = nl + 1;
    }
    return l;
  }
  void Push(Line l) {
    back_ = l;
    pushed_ = true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  bool pushed_ = false;
  Line back_;
};

// A header line without its trailing LF, cut at the first space: key, value (empty when there is no space).
inline std::pair<std::string_view, std::string_view> SplitHeader(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  size_t sp = line.find(' ');
  if (sp == std::string_view::npos) return {line, {}};
  return {line.substr(0, sp), line.substr(sp + 1)};
}

// Exactly 40 hexadecimal digits of either case.
bool ParseObjectIDHex(std::string_view text, plumbing::Hash* out);

}  // namespace tovrik::gitvault::object::internal
