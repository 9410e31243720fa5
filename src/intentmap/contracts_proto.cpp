// Protocol Buffers definitions: services and their rpcs, read from tokens of the comment-blanked text.
#include <utility>

#include "base/strings.h"
#include "intentmap/contracts.h"

namespace tovrik::intentmap {
namespace {

// Both fields refer to the blanked text. text is a view into that string, so the string must
// outlive the tokens, and offset is also valid in the original file because blanking keeps the
// length.
struct Token {
  std::string_view text;
  std::size_t offset;
};

bool IdentStart(char c) { return base::IsAlphaASCII(c) || c == '_'; }
// A dot or digit counts only after the first character, so "acme.billing" is one token and the
// number in "= 1;" gives none.
bool IdentByte(char c) { return base::IsAlnumASCII(c) || c == '_' || c == '.'; }

// Every identifier-like run ([A-Za-z_][A-Za-z0-9_.]*) and every one of "{}();=", in order; other bytes form no
// token (bytes of non-ASCII characters are never part of one).
std::vector<Token> Tokenise(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IdentStart(c)) {
      std::size_t j = i + 1;
      while (j < text.size() && IdentByte(text[j])) ++j;
      tokens.push_back({text.substr(i, j - i), i});
      i = j;
    } else if (c == '{' || c == '}' || c == '(' || c == ')' || c == ';' || c == '=') {
      tokens.push_back({text.substr(i, 1), i});
      ++i;
    } else {
      ++i;
    }
  }
  return tokens;
}

// Line numbers of increasing offsets.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  int64_t At(std::size_t offset) {
    if (offset < at_) {
      at_ = 0;
      line_ = 1;
    }
    for (; at_ < offset; ++at_) {
      if (text_[at_] == '\n') ++line_;
    }
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int64_t line_ = 1;
};

Observation ProtoObservation(std::string_view path, std::string name, int64_t line, const char* kind) {
  Observation o;
  o.Kind = kInterface;
  o.Name = std::move(name);
  o.State = "declared";
  o.Basis = "declared_contract";
  o.Path = std::string(path);
  o.StartLine = line;
  o.EndLine = line;
  o.Properties["protocol"] = "protobuf";
  o.Properties["interface_kind"] = kind;
  return o;
}

}  // namespace

// The result has the length and newlines of the input, so offsets and line numbers carry over.
// String contents are blanked too, which keeps a word such as service inside a literal from
// becoming a token.
std::string StripProtoComments(std::string_view text) {
  enum class State { kNormal, kString, kLine, kBlock };
  std::string out(text);
  State state = State::kNormal;
  bool escape = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case State::kLine:
        if (c == '\n') {
          state = State::kNormal;
        } else {
          out[i] = ' ';
        }
        continue;
      case State::kBlock:
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          state = State::kNormal;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        continue;
      case State::kNormal:
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
          state = text[i + 1] == '/' ? State::kLine : State::kBlock;
          out[i] = out[i + 1] = ' ';
          ++i;
          continue;
        }
        break;
      case State::kString:
        if (c != '"' && c != '\n') out[i] = ' ';
        break;
    }
    if (c == '"' && !escape) state = state == State::kString ? State::kNormal : State::kString;
    // Set only by a backslash that is not itself escaped: after two backslashes it is false again,
    // and a quote that follows closes the string.
    escape = !escape && c == '\\';
  }
  return out;
}

std::vector<Observation> ParseProto(std::string_view path, std::string_view content) {
  const std::string blank = StripProtoComments(content);
  const std::vector<Token> tokens = Tokenise(blank);
  Lines lines(blank);
  std::vector<Observation> out;
  std::string package;
  std::size_t i = 0;
  while (i + 1 < tokens.size()) {
    const std::string_view t = tokens[i].text;
    const Token& next = tokens[i + 1];
    if (t == "package" && IdentStart(next.text.front())) {
      package = std::string(next.text);
      i += 2;
      continue;
    }
    // A field such as "string service = 1" has "=" as its next token and is passed over.
    if (t != "service" || !IdentStart(next.text.front())) {
      ++i;
      continue;
    }
    const std::string service = package.empty() ? std::string(next.text) : package + "." + std::string(next.text);
    out.push_back(ProtoObservation(path, service, lines.At(next.offset), "service"));
    std::size_t open = i + 2;
    while (open < tokens.size() && tokens[open].text != "{") ++open;
    // A service with no brace after it has been reported already and has no body to search.
    if (open >= tokens.size()) {
      ++i;
      continue;
    }
    // Depth 1 is the service body itself. An rpc word inside an option's braces sits at depth 2
    // and is no operation.
    int depth = 1;
    std::size_t k = open + 1;
    for (; k < tokens.size(); ++k) {
      const std::string_view b = tokens[k].text;
      if (b == "{") {
        ++depth;
      } else if (b == "}") {
        if (--depth == 0) break;
      } else if (depth == 1 && b == "rpc" && k + 1 < tokens.size() && IdentStart(tokens[k + 1].text.front())) {
        Observation o = ProtoObservation(path, service + "/" + std::string(tokens[k + 1].text),
                                         lines.At(tokens[k + 1].offset), "operation");
        o.Properties["service"] = service;
        out.push_back(std::move(o));
        ++k;
      }
    }
    // k is at the closing brace, or at tokens.size() when the body is never closed. The outer loop
    // then ends and the rpcs found so far are kept.
    i = k + 1;
  }
  return out;
}

}  // namespace tovrik::intentmap
