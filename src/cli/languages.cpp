/*
 * Writes language rows as JSON or as padded text, and findings as tab-separated lines. The byte
 * total is taken once at the entry point, since it decides for both formats whether percentages
 * print as numbers or NaN. Each format then sorts pointers to the caller's rows, so the input
 * vector keeps its order. An error goes back to the caller at the first failed step.
 */
#include "cli/languages.h"

#include <fmt/format.h>

#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "base/stream.h"
#include "cli/diagnostics.h"
#include "json/writer.h"

namespace tovrik::cli {
namespace {

using profile::Language;

std::string PercentText(double percentage, bool total_zero) {
  if (total_zero) return "NaN";
  return fmt::format("{:.2f}", percentage);
}

// Left-aligned in `width` columns (the texts here are ASCII, so bytes are columns).
void AppendPadded(std::string* line, std::string_view text, size_t width) {
  line->append(text);
  // The size check keeps the unsigned subtraction from wrapping; longer text is kept whole and
  // pushes later columns right. For width 7, "NaN%" gets three spaces and "100.00%" none.
  if (text.size() < width) line->append(width - text.size(), ' ');
}

// A stable insertion sort: the orderings below need not be strict weak orders (rows without a first file are
// compared by name, the others by path), and a stable pass over a few hundred rows is cheap.
template <typename Less>
std::vector<const Language*> SortedRows(const std::vector<Language>& rows, Less less) {
  std::vector<const Language*> out;
  out.reserve(rows.size());
  for (const Language& row : rows) {
    size_t i = out.size();
    out.push_back(&row);
    // A strict less stops at an equal neighbour, so ties keep their input order.
    while (i > 0 && less(*out[i], *out[i - 1])) {
      std::swap(out[i], out[i - 1]);
      --i;
    }
  }
  return out;
}

base::Error WriteJson(std::ostream& out, const std::vector<Language>& rows, const Options& options, bool zero) {
  std::vector<const Language*> by_name =
      SortedRows(rows, [](const Language& a, const Language& b) { return a.name < b.name; });
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  for (const Language* row : by_name) {
    w.Name(row->name);
    json::ObjectWriter o(w);
    o.Field("size", row->bytes).Field("percentage", PercentText(row->percentage, zero));
    if (options.breakdown) o.Field("files", row->files);
  }
  w.EndObject();
  auto doc = w.Document();
  // The document is complete in memory before any output, so an encoding error leaves the stream
  // untouched.
  if (!doc.ok()) return doc.error();
  return base::Put(out, *doc);
}

base::Error WriteText(std::ostream& out, const std::vector<Language>& rows, const Options& options, bool zero) {
  auto by_bytes = SortedRows(rows, [](const Language& a, const Language& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.first_file > b.first_file;
  });
  for (const Language* row : by_bytes) {
    std::string line;
    AppendPadded(&line, PercentText(row->percentage, zero) + "%", 7);
    line += ' ';
    AppendPadded(&line, std::to_string(row->bytes), 10);
    line += ' ';
    line += TerminalValue(row->name);
    line += '\n';
    TOVRIK_RETURN_IF_ERROR(base::Put(out, line));
  }
  if (!options.breakdown && !options.strategies) return base::Error();

  TOVRIK_RETURN_IF_ERROR(base::Put(out, "\n"));
  // With A first at z, B without files and C first at a, A precedes B and B precedes C by name,
  // yet C precedes A by path. std::sort has undefined behaviour on such a cycle.
  auto by_first = SortedRows(rows, [](const Language& a, const Language& b) {
    if (a.first_file.empty() || b.first_file.empty()) return a.name < b.name;
    return a.first_file < b.first_file;
  });
  for (const Language* row : by_first) {
    std::string block = TerminalValue(row->name) + ":\n";
    for (const std::string& path : row->files) {
      std::string shown = path;
      if (options.strategies) {
        auto it = options.fileStrategies.find(path);
        if (it != options.fileStrategies.end() && !it->second.empty()) shown += " [" + it->second + "]";
      }
      // The strategy tag is already appended here, so it goes through the same escaping as the
      // path.
      block += "  " + TerminalValue(shown) + "\n";
    }
    block += '\n';
    TOVRIK_RETURN_IF_ERROR(base::Put(out, block));
  }
  return base::Error();
}

}  // namespace

base::Error WriteLanguages(std::ostream& out, const std::vector<Language>& rows, const Options& options) {
  int64_t total = 0;
  // A zero-byte row still prints a number as long as the total is not zero.
  for (const Language& row : rows) total += row.bytes;
  const bool zero = total == 0;
  return options.json ? WriteJson(out, rows, options, zero) : WriteText(out, rows, options, zero);
}

base::Error WriteFindings(std::ostream& out, const std::vector<profile::Finding>& findings) {
  for (const profile::Finding& f : findings) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, TerminalValue(f.name) + "\t" + TerminalValue(f.root) + "\n"));
  }
  return base::Error();
}

}  // namespace tovrik::cli
