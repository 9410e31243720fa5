#include "componentmap/withheld.h"

#include "mapdoc/mapdoc.h"

namespace tovrik::componentmap {

std::string_view WithheldReason(std::string_view text, bool absoluteAllowed) {
  if (!absoluteAllowed && mapdoc::LooksAbsolute(text)) return "absolute_path";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "control_characters";
  }
  if (text.size() > kMapTextBound) return "text_too_long";
  return "";
}

}  // namespace tovrik::componentmap
