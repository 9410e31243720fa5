// The .npmrc reader: the default registry and scoped registries. Every other key, the authentication keys
// among them, is passed over without being kept or counted.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/strings.h"
#include "base/unicode.h"
#include "json/tokenizer.h"
#include "registries/registries.h"

namespace tovrik::registries {
namespace {

constexpr size_t kLineLimit = 8192;

// The content of `text` when it is exactly one JSON value of string kind.
std::optional<std::string> JSONString(std::string_view text, bool* valid_json) {
  json::Tokenizer tok(text);
  auto first = tok.Next();
  if (!first.ok()) return std::nullopt;
  std::string content(first->text);
  const bool is_string = first->kind == json::TokenKind::kString;
  // Walk the rest of the value (a container) to learn whether the whole text is valid JSON.
  if (first->kind == json::TokenKind::kBeginArray || first->kind == json::TokenKind::kBeginObject) {
    for (;;) {
      auto t = tok.Next();
      if (!t.ok()) return std::nullopt;
      if (t->kind == json::TokenKind::kEnd) break;
    }
    *valid_json = true;
    return std::nullopt;
  }
  auto end = tok.Next();
  if (!end.ok() || end->kind != json::TokenKind::kEnd) return std::nullopt;
  *valid_json = true;
  if (!is_string) return std::nullopt;
  return content;
}

bool IsRegistryKey(std::string_view key) {
  return key == "registry" || (base::HasPrefix(key, "@") && key.size() > 8 && base::HasSuffix(key, ":registry"));
}

}  // namespace

std::optional<std::string> npmValue(std::string_view text) {
  text = base::unicode::TrimSpace(text);
  if (text.empty()) return std::string();
  if (text[0] == '"') {
    bool valid = false;
    return JSONString(text, &valid);
  }
  if (text[0] == '\'') {
    if (text.size() < 2 || text.back() != '\'') return std::nullopt;
    const std::string_view inner = text.substr(1, text.size() - 2);
    bool valid = false;
    std::optional<std::string> s = JSONString(inner, &valid);
    if (valid) {
      if (!s || !base::HasPrefix(base::unicode::TrimSpace(inner), "\"")) return std::nullopt;
      return s;
    }
    if (inner.find_first_of("'\"\\\r\n") != std::string_view::npos) return std::nullopt;
    return std::string(inner);
  }
  // Unquoted: the text up to an unescaped "#" or ";", with escapes of "\\", "#" and ";" undone.
  size_t special = 0;
  while (special < text.size() && text[special] != '#' && text[special] != ';' && text[special] != '\\') ++special;
  if (special == text.size() || text[special] != '\\') {
    return std::string(base::unicode::TrimSpace(text.substr(0, special)));
  }
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#' || c == ';') break;
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next != '\\' && next != '#' && next != ';') out += c;
      out += next;
      ++i;
      continue;
    }
    out += c;
  }
  return std::string(base::unicode::TrimSpace(out));
}

void parseNPM(Configuration& c, std::string_view data) {
  bool section = false;
  size_t i = 0;
  // The next line feed and carriage return at or after i, each searched again only once passed, so that a file
  // of one kind of line end is not searched to its end for the other at every line.
  size_t lf = data.find('\n'), cr = data.find('\r');
  while (i < data.size()) {
    if (lf < i) lf = data.find('\n', i);
    if (cr < i) cr = data.find('\r', i);
    const size_t end = std::min(lf, cr);
    const std::string_view raw = data.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    i = end == std::string_view::npos ? data.size() : end + 1;
    if (raw.empty()) continue;
    if (raw.size() > kLineLimit) {
      c.fail("incomplete", "npm_line_limit");
      return;
    }
    const std::string_view line = base::unicode::TrimSpace(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      c.omit("unsupported_npm_section");
      section = true;
      continue;
    }
    const size_t eq = line.find('=');
    std::string_view key = base::unicode::TrimSpace(line.substr(0, eq));
    const bool has_value = eq != std::string_view::npos;
    const std::string_view value = has_value ? line.substr(eq + 1) : std::string_view();
    if (!key.empty() && (key[0] == '"' || key[0] == '\'')) {
      std::optional<std::string> decoded = npmValue(key);
      if (decoded && IsRegistryKey(*decoded)) c.omit("unsupported_npm_key");
      continue;
    }
    const bool array = base::HasSuffix(key, "[]");
    if (array) key.remove_suffix(2);
    if (!IsRegistryKey(key)) continue;
    if (array) {
      c.omit("unsupported_npm_array_registry");
      continue;
    }
    if (section) {
      c.omit("unsupported_npm_section_registry");
      continue;
    }
    if (!has_value) {
      c.omit("invalid_npm_declaration");
      continue;
    }
    std::optional<std::string> decoded = npmValue(value);
    if (!decoded || *decoded == "true" || *decoded == "false" || *decoded == "null") {
      c.omit("unsupported_npm_value");
      continue;
    }
    Declaration d;
    d.section = "registry";
    d.operation = "registry";
    d.semantics = "declared";
    if (key != "registry") d.scope = c.label(base::TrimSuffix(key, ":registry"), "scope");
    d.endpoint = c.endpoint(*decoded);
    c.record(std::move(d));
  }
}

}  // namespace tovrik::registries
