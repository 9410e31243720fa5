// The header grammar that commit and tag objects share, read line by line. Internal to the decoders.
//
// Content is a run of header lines ("key value", cut at the first space), each of which continuation lines (a
// leading space) may extend, then a blank line and the message. A line runs up to and including LF; the last one
// may lack it. Which headers a decoder takes, in which order, and what it does with continuation lines is its own
// business: the reader only tells the lines apart.
#pragma once

#include <string_view>

#include "gitvault/plumbing/hash.h"

namespace tovrik::gitvault::object::internal {

class HeaderLines {
 public:
  explicit HeaderLines(std::string_view content) : data_(content) {}

  struct Item {
    enum Kind { kHeader, kContinuation, kEnd };
    Kind kind = kEnd;
    std::string_view key;    // kHeader: up to the first space (the whole line without its LF when it has none)
    std::string_view value;  // kHeader: after the first space, without the LF; kContinuation: after the leading
                             // space, with the LF
    std::string_view rest;   // kHeader: after the first space, with the LF
    bool spaced = false;     // kHeader: the line holds a space (a value, possibly empty, follows the key)
  };

  // The next line; kEnd at the blank line that opens the message or at the end of the content, and on every call
  // after that.
  Item Next() {
    Item item;
    if (ended_ || pos_ >= data_.size()) {
      ended_ = true;
      return item;
    }
    const size_t nl = data_.find('\n', pos_);
    const size_t end = nl == std::string_view::npos ? data_.size() : nl + 1;
    std::string_view line = data_.substr(pos_, end - pos_);
    pos_ = end;
    if (line == "\n") {
      ended_ = true;
      message_ = data_.substr(pos_);
      return item;
    }
    if (line.front() == ' ') {
      item.kind = Item::kContinuation;
      item.value = line.substr(1);
      return item;
    }
    item.kind = Item::kHeader;
    std::string_view text = line;
    if (text.back() == '\n') text.remove_suffix(1);
    const size_t sp = text.find(' ');
    item.key = text.substr(0, sp);
    if (sp != std::string_view::npos) {
      item.spaced = true;
      item.value = text.substr(sp + 1);
      item.rest = line.substr(sp + 1);
    }
    return item;
  }

  // The message: the bytes after the blank line; empty when the headers ran to the end. Read it after kEnd.
  std::string_view Message() const { return message_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  bool ended_ = false;
  std::string_view message_;
};

// Exactly 40 hexadecimal digits of either case.
bool ParseObjectIDHex(std::string_view text, plumbing::Hash* out);

}  // namespace tovrik::gitvault::object::internal
