/*
 * Compares names rune by rune under case folding and uses that to pick the declared field for a
 * member name.
 */
#include "json/fold.h"

#include <utf8proc.h>

#include "json/utf8.h"

namespace tovrik::json {
namespace {

int32_t FoldRune(int32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + ('a' - 'A') : r;
  // Without this line U+0131 would go through "I" to "i" and match it.
  if (r == 0x130 || r == 0x131) return r;
  // Upper case first brings variants together: final sigma and sigma both become capital sigma,
  // then the same small one.
  return utf8proc_tolower(utf8proc_toupper(r));
}

// Next folded rune of `s` from `*i`, advancing `*i`.
int32_t NextFolded(std::string_view s, size_t* i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  internal::Decoded d = internal::DecodeRune(p + *i, s.size() - *i);
  *i += d.size;
  return FoldRune(d.rune < 0 ? 0xFFFD : d.rune);
}

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const unsigned char ca = static_cast<unsigned char>(a[i]);
    const unsigned char cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      if (ca != cb && FoldRune(ca) != FoldRune(cb)) return false;
      ++i;
      ++j;
      continue;
    }
    // The two sides may advance by different byte counts: "k" takes one, KELVIN SIGN three.
    if (NextFolded(a, &i) != NextFolded(b, &j)) return false;
  }
  return i == a.size() && j == b.size();
}

size_t BindName(std::string_view name, std::span<const std::string_view> fields) {
  // The exact pass covers all fields first, so "name" binds to index 1 in {"Name", "name"}.
  for (size_t k = 0; k < fields.size(); ++k) {
    if (fields[k] == name) return k;
  }
  for (size_t k = 0; k < fields.size(); ++k) {
    if (EqualFold(fields[k], name)) return k;
  }
  return kNoField;
}

}  // namespace tovrik::json
