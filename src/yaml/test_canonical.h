// Test support: one canonical line per value, written the same way by the oracle scripts in testdata/, so that our
// decoder and a peer's can be compared byte for byte.
//   null ~   booleans true false   integers i:42   doubles d:<16 hex digits of the IEEE bits> (any NaN d:nan)
//   strings in JSON quotes, every non-ASCII character as \uXXXX (UTF-16 units), controls as \u00XX except
//   \b \f \n \r \t   lists [a,b]   maps {k:v,k:v} in order, or with entries sorted by their key text.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "yaml/value.h"

namespace tovrik::yaml::testing {

inline void AppendCanonicalString(std::string* out, const std::string& s) {
  out->push_back('"');
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '"': *out += "\\\""; break;
        case '\\': *out += "\\\\"; break;
        case '\b': *out += "\\b"; break;
        case '\f': *out += "\\f"; break;
        case '\n': *out += "\\n"; break;
        case '\r': *out += "\\r"; break;
        case '\t': *out += "\\t"; break;
        default:
          if (c < 0x20) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            *out += buf;
          } else {
            out->push_back(static_cast<char>(c));
          }
      }
      continue;
    }
    int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    uint32_t cp = c & (n == 4 ? 0x07 : n == 3 ? 0x0F : 0x1F);
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04x", cp);
    }
    *out += buf;
  }
  out->push_back('"');
}

inline std::string Canonical(const Value& v, bool sorted = false) {
  std::string out;
  switch (v.kind()) {
    case Value::Kind::kNull: return "~";
    case Value::Kind::kBool: return v.bool_value() ? "true" : "false";
    case Value::Kind::kInt: return "i:" + std::to_string(v.int_value());
    case Value::Kind::kDouble: {
      if (std::isnan(v.double_value())) return "d:nan";
      double d = v.double_value();
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      char buf[24];
      std::snprintf(buf, sizeof buf, "d:%016llx", static_cast<unsigned long long>(bits));
      return buf;
    }
    case Value::Kind::kString: AppendCanonicalString(&out, v.string_value()); return out;
    case Value::Kind::kList: {
      out = "[";
      for (size_t i = 0; i < v.items().size(); ++i) {
        if (i > 0) out += ",";
        out += Canonical(v.items()[i], sorted);
      }
      return out + "]";
    }
    case Value::Kind::kMap: {
      std::vector<std::string> parts;
      for (const Value::Entry& e : v.entries())
        parts.push_back(Canonical(e.key, sorted) + ":" + Canonical(e.value, sorted));
      if (sorted) std::sort(parts.begin(), parts.end());
      out = "{";
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ",";
        out += parts[i];
      }
      return out + "}";
    }
  }
  return out;
}

}  // namespace tovrik::yaml::testing

namespace tovrik::yaml {
// gtest prints Values in the canonical form.
inline void PrintTo(const Value& v, std::ostream* os) { *os << testing::Canonical(v); }
}  // namespace tovrik::yaml
