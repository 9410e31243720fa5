/*
 * Tests repository text by its form, its bytes and its length, in that order, and the first
 * failing test supplies the reason.
 */
#include "componentmap/withheld.h"

#include <algorithm>

#include "mapdoc/mapdoc.h"

namespace tovrik::componentmap {

std::string_view WithheldReason(std::string_view text, bool absoluteAllowed) {
  if (!absoluteAllowed && mapdoc::LooksAbsolute(text)) return "absolute_path";
  if (HasControlCharacters(text)) return "control_characters";
  // A text of exactly 8192 bytes still passes.
  if (text.size() > kMapTextBound) return "text_too_long";
  return "";
}

bool HasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below 0x20
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace tovrik::componentmap
