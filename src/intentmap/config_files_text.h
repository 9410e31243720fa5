// Texts the configuration and contract readers copy out of a file into observations (key paths, document and
// operation names). Repository text can make them as long as the file and repeat them in every observation of the
// file, so each copy keeps at most 8,192 bytes and the copies of one file share a budget; a cut or a dropped
// observation is recorded, and the detector counts the file under "text_limit".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrik::intentmap {

inline constexpr const char* kOmitTextLimit = "text_limit";
inline constexpr std::size_t kCopiedTextBytes = 8192;
inline constexpr std::size_t kCopiedTextBudget = std::size_t{4} << 20;

// The copies of one file. Not thread-safe: one reader call owns it.
class TextCopies {
 public:
  // The first 8,192 bytes of `text`, cut back to the start of a UTF-8 character; marks the cut.
  std::string Copy(std::string_view text);
  // head + sep + tail in at most 8,192 bytes, cutting the head first so that a tail that fits stays whole (an
  // operation name keeps its operation when the document's name is long); marks a cut.
  std::string CopyJoined(std::string_view head, std::string_view sep, std::string_view tail);
  // Takes `bytes` from the file's budget; false (and marked) once the budget would be exceeded, and from then on.
  bool Spend(std::size_t bytes);
  bool limited() const { return limited_; }

 private:
  std::size_t spent_ = 0;
  bool exhausted_ = false;
  bool limited_ = false;
};

}  // namespace tovrik::intentmap
