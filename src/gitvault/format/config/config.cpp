/*
 * Looks up and adds entries in the configuration model, and feeds it from a stream. AddOption
 * finds its target through Config::Section and Section::Subsection, which search from the back and
 * append on a miss, then stores the option there. Decoder::Decode gathers the stream into one
 * string and leaves the parsing to DecodeBytes.
 */
#include "gitvault/format/config/config.h"

#include <utf8proc.h>

namespace tovrik::gitvault::format::config {
namespace {

utf8proc_int32_t Fold(utf8proc_int32_t c) { return utf8proc_tolower(c); }

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  // Separate indexes, because equal letters can differ in length: the Kelvin sign takes 3 bytes
  // and folds to the 1-byte "k".
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    utf8proc_int32_t ca, cb;
    utf8proc_ssize_t na = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(a.data() + i),
                                           static_cast<utf8proc_ssize_t>(a.size() - i), &ca);
    utf8proc_ssize_t nb = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(b.data() + j),
                                           static_cast<utf8proc_ssize_t>(b.size() - j), &cb);
    if (na <= 0 || nb <= 0) {
      // Invalid bytes compare as themselves.
      if (a[i] != b[j]) return false;
      ++i;
      ++j;
      continue;
    }
    // Both mappings are tried since one alone misses pairs: U+017F is its own lower case but has
    // the upper case "S", so it equals "s".
    if (ca != cb && Fold(ca) != Fold(cb) && utf8proc_toupper(ca) != utf8proc_toupper(cb)) return false;
    i += static_cast<size_t>(na);
    j += static_cast<size_t>(nb);
  }
  return i == a.size() && j == b.size();
}

std::string Options::Get(std::string_view key) const {
  for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
    if (EqualFold(it->Key, key)) return it->Value;
  }
  // An absent key and a key with an empty value look alike here; GetAll tells them apart.
  return "";
}

std::vector<std::string> Options::GetAll(std::string_view key) const {
  std::vector<std::string> out;
  for (const auto& o : list_) {
    if (EqualFold(o.Key, key)) out.push_back(o.Value);
  }
  return out;
}

Subsection& Section::Subsection(std::string_view name) {
  for (auto it = Subsections.rbegin(); it != Subsections.rend(); ++it) {
    if (it->Name == name) return *it;
  }
  Subsections.push_back(config::Subsection{std::string(name), {}});
  return Subsections.back();
}

Section& Config::Section(std::string_view name) {
  for (auto it = Sections.rbegin(); it != Sections.rend(); ++it) {
    if (EqualFold(it->Name, name)) return *it;
  }
  // The first spelling stays: [Core] followed by [core] fills one entry named "Core".
  Sections.push_back(config::Section{std::string(name), {}, {}});
  return Sections.back();
}

Config& Config::AddOption(std::string_view section, std::string_view subsection, std::string key, std::string value) {
  config::Section& s = Section(section);
  if (subsection.empty()) {
    s.Options.Add(std::move(key), std::move(value));
  } else {
    s.Subsection(subsection).Options.Add(std::move(key), std::move(value));
  }
  return *this;
}

base::Error Decoder::Decode(Config* cfg) {
  std::string data;
  // A failed read returns before `cfg` is touched.
  TOVRIK_RETURN_IF_ERROR(ioutil::ReadAll(*src_, &data));
  return DecodeBytes(data, cfg);
}

}  // namespace tovrik::gitvault::format::config
