#include "cli/mime.h"

#include <unordered_map>

#include "cli/mime_table.h"

namespace tovrik::cli {
namespace {

using Table = std::unordered_map<std::string, std::string>;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Split at newlines, each line at runs of white space; a line with at least two fields maps its first field to
// its second (a later line replaces an earlier one).
Table Parse(std::string_view text) {
  Table table;
  table.reserve(1536);
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::string_view fields[2];
    int n = 0;
    size_t i = 0;
    while (n < 2 && i < line.size()) {
      while (i < line.size() && IsSpace(line[i])) ++i;
      size_t start = i;
      while (i < line.size() && !IsSpace(line[i])) ++i;
      if (i > start) fields[n++] = line.substr(start, i - start);
    }
    if (n == 2) table.insert_or_assign(std::string(fields[0]), std::string(fields[1]));
  }
  return table;
}

// Built on first use (function-local statics are initialised once, even under concurrent first calls).
const Table& MimeTable() {
  static const Table table = Parse(std::string_view(internal::kMimeTableText, internal::kMimeTableSize));
  return table;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/' || c == '\\') return {};
    if (c == '.') return path.substr(i - 1);
  }
  return {};
}

std::string FileMIME(std::string_view path) {
  std::string_view ext = FileExtension(path);
  if (ext.size() <= 1) return "text/plain";
  std::string key(ext.substr(1));
  const Table& table = MimeTable();
  if (auto it = table.find(key); it != table.end()) return it->second;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (auto it = table.find(key); it != table.end()) return it->second;
  return "text/plain";
}

}  // namespace tovrik::cli
