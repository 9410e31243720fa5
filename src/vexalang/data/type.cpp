/*
 * Maps a type word to its enum value by exact comparison, falling through to kTypeUnknown when
 * nothing fits.
 */
#include "vexalang/data/type.h"

namespace tovrik::vexalang::data {

Type TypeForString(std::string_view word) {
  if (word == "data") return kTypeData;
  if (word == "programming") return kTypeProgramming;
  if (word == "markup") return kTypeMarkup;
  if (word == "prose") return kTypeProse;
  return kTypeUnknown;
}

}  // namespace tovrik::vexalang::data
