// The Dockerfile reader's helpers, for its tests: the reader itself is ReadDockerfile (readers.h).
//
// The reader reads one physical line at a time and never runs, builds or fetches anything. Variables are
// expanded once, when stored, within a byte budget: every value is kept to its first 8,193 bytes with a flag
// saying that it was longer than 8,192, which is all any result can show (values are cut at 8,192 bytes).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik::deployables::internal {

// A variable's value, or an expansion: at most kStringBound + 1 bytes of it; `over` when the whole text is longer
// than kStringBound bytes.
struct DockerText {
  std::string text;
  bool over = false;
};
using DockerVars = std::map<std::string, DockerText, std::less<>>;

// "CMD" or "ENTRYPOINT" when the trimmed line's first word, upper-cased, is one of them; else "".
std::string DockerLaunchInstruction(std::string_view trimmed);
// The allow-listed program of a launch instruction's words, "python3 -m http.server" and the like, or "".
std::string DockerLaunchAllowlistedValue(const std::vector<std::string>& words);
// The name-value pairs of the text after ENV, in order (a later pair of the same name wins when stored).
std::vector<std::pair<std::string, std::string>> DockerEnvPairs(std::string_view text);
// Words split on blanks and tabs outside quotes; the quotes stay in the words.
std::vector<std::string_view> DockerSplitWords(std::string_view text);
// Strips one pair of matching surrounding quotes.
std::string_view DockerUnquote(std::string_view s);
// The absolute in-image path of a destination operand against the working directory; false when not known.
bool ResolveDockerDestination(std::string_view workdir, bool known, std::string_view operand, std::string* out);
// The lexically cleaned path, with a trailing "/" kept.
std::string DockerDestinationPath(std::string_view path);
// The text with every known ${NAME} and $NAME replaced by its value, within the byte budget.
DockerText ExpandDockerVars(std::string_view text, const DockerVars& vars);

}  // namespace tovrik::deployables::internal
