/*
 * Inspects one file and prints its line counts, type, language and flags as compact JSON or as
 * text. RunFile drives the path: InspectPath asks the scan engine, MakeFileOutput turns the result
 * into the fields to print, and WriteFileOutput renders them. Line counting picks its newline
 * sequences from the byte-order mark, then splits the bytes on them without decoding the text.
 */
#include "cli/inspect.h"

#include <ostream>

#include "base/context.h"
#include "base/stream.h"
#include "cli/diagnostics.h"
#include "cli/mime.h"
#include "command/command.h"
#include "json/writer.h"
#include "scanner/detect_inspect.h"
#include "scanner/options.h"

namespace tovrik::cli {
namespace {

using namespace std::string_view_literals;

// Newline sequences per encoding, CR LF first so that it wins over CR at the same position.
constexpr std::string_view kUtf32LE[] = {"\x0D\0\0\0\x0A\0\0\0"sv, "\x0D\0\0\0"sv, "\x0A\0\0\0"sv};
// The sv suffix keeps the zero bytes. A plain literal would end at its first zero, here leaving an
// empty sequence that matches at once with length 0, and CountLines would never advance.
constexpr std::string_view kUtf32BE[] = {"\0\0\0\x0D\0\0\0\x0A"sv, "\0\0\0\x0D"sv, "\0\0\0\x0A"sv};
constexpr std::string_view kUtf16LE[] = {"\x0D\0\x0A\0"sv, "\x0D\0"sv, "\x0A\0"sv};
constexpr std::string_view kUtf16BE[] = {"\0\x0D\0\x0A"sv, "\0\x0D"sv, "\0\x0A"sv};
constexpr std::string_view kBytes[] = {"\r\n"sv, "\r"sv, "\n"sv};

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A zero byte counts as content, so a UTF-16 line of blanks is still a source line.
bool HasContent(std::string_view line) {
  for (char c : line) {
    if (!IsLineSpace(c)) return true;
  }
  return false;
}

std::string LowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

base::Result<InspectedFile> InspectPath(const base::Context& ctx, const std::string& path, const Options& options) {
  scanner::Options o;
  o.Source = options.source;
  o.MaxFileBytes = options.maxFileBytes;
  o.IncludeStrategies = options.strategies;
  auto inspected = scanner::Inspect(ctx, path, o);
  if (!inspected.ok()) return inspected.error();
  InspectedFile f;
  f.Size = inspected->Size;
  f.Content = std::move(inspected->Content);
  f.Language = inspected->Language;
  f.Strategy = inspected->Strategy;
  f.Generated = inspected->Generated;
  f.Vendored = inspected->Vendored;
  f.Binary = inspected->Binary;
  return f;
}

}  // namespace

std::vector<std::string_view> EncodedNewlines(std::string_view content) {
  auto list = [](const std::string_view(&seqs)[3]) { return std::vector<std::string_view>(seqs, seqs + 3); };
  // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, FF FE, so it must be
  // tested first.
  if (content.starts_with("\xFF\xFE\0\0"sv)) return list(kUtf32LE);
  if (content.starts_with("\0\0\xFE\xFF"sv)) return list(kUtf32BE);
  if (content.starts_with("\xFF\xFE"sv)) return list(kUtf16LE);
  if (content.starts_with("\xFE\xFF"sv)) return list(kUtf16BE);
  return list(kBytes);
}

std::pair<int64_t, int64_t> NextNewline(std::string_view content, const std::vector<std::string_view>& newlines) {
  size_t best = std::string_view::npos;
  size_t length = 0;
  for (std::string_view nl : newlines) {
    size_t at = content.find(nl);
    // The strict comparison keeps the earlier entry on a tie: in "ab\r\ncd" both CR LF and CR are
    // found at 2, and the result stays (2, 2).
    if (at != std::string_view::npos && (best == std::string_view::npos || at < best)) {
      best = at;
      length = nl.size();
    }
  }
  if (best == std::string_view::npos) return {-1, 0};
  return {static_cast<int64_t>(best), static_cast<int64_t>(length)};
}

std::pair<int64_t, int64_t> CountLines(std::string_view content) {
  // One final line end goes before the encoding is looked at: "a\n\n" becomes "a\n", which then
  // splits into "a" and an empty line, giving (2, 1).
  if (content.ends_with("\r\n")) {
    content.remove_suffix(2);
  } else if (!content.empty() && (content.back() == '\r' || content.back() == '\n')) {
    content.remove_suffix(1);
  }
  if (content.empty()) return {0, 0};
  const std::vector<std::string_view> newlines = EncodedNewlines(content);
  int64_t lines = 0;
  int64_t sloc = 0;
  std::string_view rest = content;
  while (true) {
    auto [at, length] = NextNewline(rest, newlines);
    std::string_view line = at < 0 ? rest : rest.substr(0, static_cast<size_t>(at));
    ++lines;
    if (HasContent(line)) ++sloc;
    // The piece after the last newline has been counted by now, so n newlines give n + 1 lines.
    if (at < 0) break;
    rest.remove_prefix(static_cast<size_t>(at + length));
  }
  return {lines, sloc};
}

FileOutput MakeFileOutput(std::string_view path, const InspectedFile& file) {
  FileOutput out;
  out.mime_type = FileMIME(path);
  // Taken from the full size, since Content is bounded and may hold just the start of the file.
  // Exactly 1048576 bytes is not yet large.
  out.large = file.Size > kLargeFileBytes;
  out.generated = file.Generated;
  out.vendored = file.Vendored;
  if (file.Binary) {
    out.type = "Binary";
    const std::string ext = LowerASCII(FileExtension(path));
    if (ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") out.type = "Image";
  }
  if (!file.Language.empty()) out.language = file.Language;
  // Large and binary files keep the zero counts they start with.
  if (!out.large && !file.Binary) std::tie(out.lines, out.sloc) = CountLines(file.Content);
  return out;
}

base::Error WriteFileOutput(std::ostream& out, const std::string& path, const FileOutput& f, std::string_view strategy,
                            const Options& options) {
  if (options.json) {
    json::Writer w(json::Style::kCompact);
    w.BeginObject();
    w.Name(path);
    {
      // The inner scope finishes the file's own object before EndObject closes the one keyed by
      // path.
      json::ObjectWriter o(w);
      o.Field("lines", f.lines).Field("sloc", f.sloc).Field("type", f.type).Field("mime_type", f.mime_type);
      o.Field("language", f.language).Field("large", f.large).Field("generated", f.generated);
      o.Field("vendored", f.vendored);
    }
    w.EndObject();
    auto doc = w.Document();
    if (!doc.ok()) return doc.error();
    return base::Put(out, *doc);
  }
  std::string text =
      TerminalValue(path) + ": " + std::to_string(f.lines) + " lines (" + std::to_string(f.sloc) + " sloc)\n";
  text += "  type:      " + f.type + "\n";
  text += "  mime type: " + f.mime_type + "\n";
  text += "  language:  " + TerminalValue(f.language.value_or("")) + "\n";
  // The strategy line needs the option, a language and a non-empty text; the JSON form leaves the
  // strategy out whatever the option says.
  if (options.strategies && f.language.has_value() && !strategy.empty()) {
    text += "  strategy:  " + TerminalValue(strategy) + "\n";
  }
  if (f.large) text += "  blob is too large to be shown\n";
  if (f.generated) text += "  appears to be generated source code\n";
  if (f.vendored) text += "  appears to be a vendored file\n";
  return base::Put(out, text);
}

base::Error RunFile(command::Command& cmd, const std::string& path, const Options& options) {
  auto inspected = InspectPath(cmd.Context(), path, options);
  // A failed inspection returns before anything is written.
  if (!inspected.ok()) return inspected.error();
  const FileOutput output = MakeFileOutput(path, *inspected);
  return WriteFileOutput(cmd.OutOrDiscard(), path, output, inspected->Strategy, options);
}

}  // namespace tovrik::cli
