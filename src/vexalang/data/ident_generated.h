// The pieces of the generated-file content tests: the line model they share, the three extension sets and
// each of the 31 tests by name. Callers outside this folder use `GeneratedContentDetectors()` from
// ident_tables.h; this header is for the tests and for code that needs one test on its own.
//
// Line model: content is split at LF only. k LF bytes give k + 1 lines (the last is the text after the final
// LF, empty when the content ends with LF); empty content has no lines; a line never holds its LF, and CR is
// an ordinary byte. Lines are views into the content.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::vexalang::data::generated {

// n > 0: the first min(n, lines) lines in order. n < 0: the last min(-n, lines) lines, LAST LINE FIRST.
// n == 0, or empty content: no lines.
std::vector<std::string_view> GetLines(std::string_view content, int n);
// Line 1, or the empty line for empty content.
std::string_view GetFirstLine(std::string_view content);
// Every line of the content in order (none for empty content).
std::vector<std::string_view> RubyLines(std::string_view content);
void ForEachLine(std::string_view content, const std::function<void(std::string_view)>& callback);
// True for ".js" and ".css" only.
bool CanBeMinified(std::string_view extension);
// Sum over the literals of the non-overlapping occurrences of each literal in the line.
int CountAppearancesInLine(std::string_view line, std::span<const std::string_view> literals);
// Unicode lower case of each UTF-8 character; a byte that is not valid UTF-8 becomes U+FFFD.
std::string LowerUtf8(std::string_view text);

// The detector extension sets (constant tables).
bool IsProtobufDetectorExtension(std::string_view extension);
bool IsThriftDetectorExtension(std::string_view extension);
bool IsHaxeDetectorExtension(std::string_view extension);
std::size_t ProtobufDetectorExtensionCount();
std::size_t ThriftDetectorExtensionCount();
std::size_t HaxeDetectorExtensionCount();

// The texts of the sixteen detector patterns, in their compile order.
std::span<const std::string_view> DetectorPatternTexts();

// The detectors, in list order. Arguments: lower-cased path, lower-cased extension, content.
bool IsMinifiedFile(std::string_view path, std::string_view ext, std::string_view content);
bool HasSourceMapReference(std::string_view path, std::string_view ext, std::string_view content);
bool IsSourceMap(std::string_view path, std::string_view ext, std::string_view content);
bool IsCompiledCoffeeScript(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedNetDocfile(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedJavaScriptPEGParser(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedPostScript(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedGo(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedProtobufFromGo(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedProtobuf(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedJavaScriptProtocolBuffer(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedApacheThrift(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedJNIHeader(std::string_view path, std::string_view ext, std::string_view content);
bool IsVCRCassette(std::string_view path, std::string_view ext, std::string_view content);
bool IsCompiledCythonFile(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedModule(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedUnity3DMeta(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedRacc(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedJFlex(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedGrammarKit(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedRoxygen2(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedJison(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedGRPCCpp(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedDart(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedPerlPPPortHeader(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedGameMakerStudio(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedGimp(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedVisualStudio6(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedHaxe(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedHTML(std::string_view path, std::string_view ext, std::string_view content);
bool IsGeneratedJooq(std::string_view path, std::string_view ext, std::string_view content);

}  // namespace tovrik::vexalang::data::generated
