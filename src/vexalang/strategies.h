// The detection strategies: eight ways of naming a file's language from its base name and the leading bytes of
// its content, tried in a fixed order by the scan engine.
//
// Every strategy has one signature: (file name, content, current candidates) -> language names. An empty answer
// is no answer; one name settles the file's language; several names become the candidates of the strategies
// that follow. A strategy keeps no state, never fails and changes none of its arguments. The names it returns are
// views of the language tables or of the `candidates` argument, so they live as long as those do.
//
// Strategies only read tables built once (on first use) and patterns compiled once; any number of threads may
// call them at the same time.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::vexalang {

using LanguageNames = std::vector<std::string_view>;

// Builds the language knowledge base (`data::Initialize`) and compiles the patterns of the strategies now.
// Nothing needs to call it: every table, pattern and lexer is built on its first use, once, by whichever thread
// comes first. Calling it again does nothing. The classifier's model is loaded at the first classification.
void Initialize();

using DetectionStrategy = LanguageNames (*)(std::string_view filename, std::string_view content,
                                            std::span<const std::string_view> candidates);

// 1 "Modeline": an Emacs or Vim modeline in the first or last five lines (the whole content when it has fewer
// than 10 newlines) names the language by an alias. Candidates ignored.
LanguageNames GetLanguagesByModeline(std::string_view filename, std::string_view content,
                                     std::span<const std::string_view> candidates);
// 2 "Filename": the row of the exact base name (Windows base-name rules), narrowed to the candidates.
LanguageNames GetLanguagesByFilename(std::string_view filename, std::string_view content,
                                     std::span<const std::string_view> candidates);
// 3 "Shebang": the row of the interpreter that the first line names. Candidates ignored.
LanguageNames GetLanguagesByShebang(std::string_view filename, std::string_view content,
                                    std::span<const std::string_view> candidates);
// 4 "Extension": the candidates unchanged for a generic extension; otherwise the row of the longest suffix that
// starts at a dot and is a key, narrowed to the candidates.
LanguageNames GetLanguagesByExtension(std::string_view filename, std::string_view content,
                                      std::span<const std::string_view> candidates);
// 5 "XML": the candidates unchanged when there are any; otherwise "XML" when "xml version=" is in the first two
// lines.
LanguageNames GetLanguagesByXML(std::string_view filename, std::string_view content,
                                std::span<const std::string_view> candidates);
// 6 "Manpage": "Roff Manpage" and "Roff" for a manual-page name. Candidates ignored.
LanguageNames GetLanguagesByManpage(std::string_view filename, std::string_view content,
                                    std::span<const std::string_view> candidates);
// 7 "Heuristics": the content rules of the final extension over the first 51,200 bytes. Candidates ignored.
LanguageNames GetLanguagesByContent(std::string_view filename, std::string_view content,
                                    std::span<const std::string_view> candidates);
// 8 "Classifier": the candidates ranked by the centroid classifier (only those scoring above zero).
LanguageNames GetLanguagesByClassifier(std::string_view filename, std::string_view content,
                                       std::span<const std::string_view> candidates);

struct LabelledStrategy {
  std::string_view label;
  DetectionStrategy strategy;
};

// The eight strategies in their order, with their labels.
std::span<const LabelledStrategy> DetectionStrategies();

// True when the lower-cased name ends with one of the 23 generic extensions (".1" ... ".url").
bool IsGenericExtension(std::string_view name);

// The outcome of walking the strategies.
struct Detection {
  std::string_view language;  // empty: no language
  std::string_view strategy;  // the label of the deciding strategy; empty with no language
};

// The walk over the strategies: the candidates start empty; an answer of one name ends the walk with that
// strategy's label, an answer of several replaces the candidates, an empty answer keeps them. After the last
// strategy the first remaining candidate is the answer, labelled "Classifier". Empty content has no language;
// whether content is binary (and so has none either) is the caller's test.
Detection RunDetectionStrategies(std::string_view filename, std::string_view content);

namespace internal {
// The modeline search text: the whole content below 10 newlines, else the first five lines (without the fifth
// newline) joined directly to everything after the fifth newline counted from the end.
std::string HeaderAndFooter(std::string_view content);
// The same text without a copy when it is the whole content: a view of `content`, or of `joined`, which receives
// the two parts otherwise.
std::string_view HeaderAndFooterInto(std::string_view content, std::string& joined);
// False when `search` cannot hold a Vim modeline that names a language: no "=", or no "vi", "vim", "vim" with a
// version, or "ex" followed by optional white space and ":".
bool MayHoldVimModeline(std::string_view search);
// Whether a lower-cased name ends as a manual page's does: ".0p", ".n", ".man", ".mdoc", or "." with a section
// digit 1-9 and an optional suffix of a letter or "_" and then letters, digits and "_" (".3", ".3pm"), each
// optionally followed by ".in".
bool IsManpageName(std::string_view lower);
// The interpreter named by the first line ("" for none).
std::string GetInterpreter(std::string_view content);
// The command run by an "exec ... $0 ... $@" line among the first five lines, else "sh".
std::string LookForMultilineExec(std::string_view content);
// The last element of a name; both "/" and "\" separate elements, a Windows volume name is dropped.
std::string_view WindowsBase(std::string_view name);
}  // namespace internal

}  // namespace tovrik::vexalang
