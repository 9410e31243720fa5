// Internal helpers of the configuration readers: the bounded line reader and the quoted-string decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "availability/retention.h"

namespace tovrik::availability {

// The lines of `data` split at line feeds (the last needs none), each without its line feed. A line longer than
// `max` bytes ends the reading before it is returned, and `overLong` then tells so.
class LineReader {
 public:
  LineReader(std::string_view data, int64_t max) : data_(data), max_(static_cast<size_t>(max)) {}
  bool Next(std::string_view* line) {
    if (pos_ >= data_.size() || over_) return false;
    size_t end = data_.find('\n', pos_);
    if (end == std::string_view::npos) end = data_.size();
    if (end - pos_ > max_) {
      over_ = true;
      return false;
    }
    *line = data_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }
  bool overLong() const { return over_; }

 private:
  std::string_view data_;
  size_t max_;
  size_t pos_ = 0;
  bool over_ = false;
};

// One double-quoted string spanning all of `s`, its escapes decoded; empty when `s` is not one.
std::optional<std::string> decodeQuoted(std::string_view s);

}  // namespace tovrik::availability
