/*
 * Finds the modules that top-level imports and require calls name in a token list and turns them
 * into capability observations. ParseJSImportsBounded lexes the text, ReadJSModuleReferences walks
 * the tokens and collects references, and AddJSImport cuts each module to its package root and
 * looks it up in the catalogue. Before the walk a mask marks JSX text, so that prose between tags
 * is not taken for code; .ts paths skip this step. A truncated token list still yields imports but
 * no require calls.
 */
#include "intentmap/js_imports.h"

#include <algorithm>
#include <optional>

#include "base/strings.h"
#include "intentmap/catalogue.h"
#include "intentmap/jvm_imports.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {
namespace {

// Tag ends and opening tags are sought at most this many tokens on.
constexpr std::size_t kTagWindow = 64;
// A "from" farther below its "import" than this many lines belongs to another statement.
constexpr int32_t kFromLineWindow = 12;
// Type-only braces must open within this many tokens of "import".
constexpr std::size_t kTypeBraceWindow = 31;
// The own-require context looks this many tokens each way.
constexpr std::size_t kRequireContext = 15;

bool OneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text == w) return true;
  }
  return false;
}

// An arrow arrives as two tokens, "=" and ">". An index at or past the end gives false, which lets
// callers pass i + 1 or j + 1 unchecked.
bool ArrowAt(const std::vector<SourceToken>& t, std::size_t j) {
  return j + 1 < t.size() && t[j].Is("=") && t[j + 1].Is(">");
}

// Only the text after the last dot of the last path segment counts: "a.TS" and "x.d.ts" pass,
// while "a.tsx" does not and so keeps its JSX mask.
bool IsTsPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  return dot != std::string_view::npos && base::ToLowerASCII(last.substr(dot)) == ".ts";
}

// Whether an element may start at the '<' at `i`: a tag name or '>' follows, and the token before sits where an
// expression begins.
bool ElementMayStart(const std::vector<SourceToken>& t, std::size_t i) {
  // The caller must leave a token after `i`, since t[i + 1] is read unchecked; MaskWith stops its
  // loop one short of the end for this.
  if (!t[i].Is("<")) return false;
  const SourceToken& next = t[i + 1];
  if (next.kind != 'i' && !next.Is(">")) return false;
  if (i == 0) return true;
  const SourceToken& prev = t[i - 1];
  // In `a < b` the token before is a name, so it stays a comparison. After `=>` the check has to
  // look two tokens back.
  return OneOf(prev.text, {"(", ",", ":", "=", "[", "yield", "return"}) || (prev.Is(">") && i >= 2 && t[i - 2].Is("="));
}

// The index of the '>' that ends the opening tag of the element at `i`, or npos (no element, or self-closing).
std::size_t OpeningTagEnd(const std::vector<SourceToken>& t, std::size_t i, bool fragment) {
  if (fragment) return i + 1;
  const std::size_t last = std::min(i + kTagWindow, t.size() - 1);
  for (std::size_t j = i + 1; j <= last; ++j) {
    // A ";" before any ">" means that the "<" opened no tag, so the search gives up rather than
    // run into the next statement.
    if (t[j].Is(";")) return std::string::npos;
    if (t[j].Is(">")) return t[j - 1].Is("/") ? std::string::npos : j;
  }
  return std::string::npos;
}

bool LowerAsciiStart(std::string_view name) { return !name.empty() && name[0] >= 'a' && name[0] <= 'z'; }

// Marks [from, to) through a difference array; `Marks` folds them into the mask.
void MarkRange(std::vector<int>& diff, std::size_t from, std::size_t to) {
  // `to` may be the token count, so `diff` needs one entry more than there are tokens. An empty
  // range, as after an unclosed tag at the very end, leaves no mark.
  if (from >= to) return;
  ++diff[from];
  --diff[to];
}

std::vector<bool> Marks(const std::vector<int>& diff, std::size_t n) {
  std::vector<bool> mask(n, false);
  int open = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Ranges of nested elements overlap, so the running sum can exceed 1; a token stays masked
    // until the last range around it has ended.
    open += diff[i];
    mask[i] = open > 0;
  }
  return mask;
}

// The content scan of one element as stated: from `k` with a nesting count of 1, the index of the '>' that closes
// the element, or npos.
std::size_t ContentEndDirect(const std::vector<SourceToken>& t, std::size_t k, bool fragment) {
  const std::size_t n = t.size();
  // Names are not compared: a closing tag lowers the count whatever it is called.
  int count = 1;
  std::size_t p = k;
  while (p < n && count > 0) {
    if (!t[p].Is("<") || p + 1 >= n) {
      ++p;
      continue;
    }
    const bool closing = t[p + 1].Is("/");
    if (fragment && closing && p + 2 < n && t[p + 2].Is(">")) {
      if (--count == 0) return p + 2;
      p += 3;
      continue;
    }
    const std::size_t name = closing ? p + 2 : p + 1;
    if (name >= n || t[name].kind != 'i') {
      ++p;
      continue;
    }
    std::size_t g = std::string::npos;
    for (std::size_t j = name + 1; j < n && j <= name + kTagWindow; ++j) {
      if (t[j].Is(">")) {
        g = j;
        break;
      }
    }
    // With no ">" within 64 tokens of the name, the "<" is plain text and the scan moves on by one
    // token only.
    if (g == std::string::npos) {
      ++p;
      continue;
    }
    if (closing) {
      if (--count == 0) return g;
    } else if (!t[g - 1].Is("/")) {
      ++count;
    }
    p = g + 1;
  }
  return std::string::npos;
}

// The content scans of every element at once. The walk from a token does not depend on the nesting count (only
// its stop does), so each token has one fixed step: its count change, the token the walk goes on at, and for a
// closing step the '>' that would end the element. `close[p]` is the first closing step on the walk from p that
// brings a count of 1 to 0, found right to left in constant time per token: a raising step needs two closes.
class ContentEnds {
 public:
  // Filled from the last token to the first, because the answer for p is read from entries to its
  // right. The value n_ stands for "none" in close_, and end_ has meaning only at closing steps.
  ContentEnds(const std::vector<SourceToken>& t, bool fragment) : n_(t.size()), close_(n_ + 1, n_), end_(n_ + 1, n_) {
    std::vector<std::size_t> next_gt(n_ + 1, n_);
    // next_gt[j] is the nearest ">" at or after j, which replaces a forward search of up to 64
    // tokens by one lookup.
    for (std::size_t j = n_; j-- > 0;) next_gt[j] = t[j].Is(">") ? j : next_gt[j + 1];
    auto after = [&](std::size_t q) { return q >= n_ ? n_ : close_[q]; };
    for (std::size_t p = n_; p-- > 0;) {
      int delta = 0;
      std::size_t next = p + 1;
      if (t[p].Is("<") && p + 1 < n_) {
        const bool closing = t[p + 1].Is("/");
        const std::size_t name = closing ? p + 2 : p + 1;
        if (fragment && closing && p + 2 < n_ && t[p + 2].Is(">")) {
          delta = -1;
          next = p + 3;
          end_[p] = p + 2;
        } else if (name < n_ && t[name].kind == 'i') {
          const std::size_t g = name + 1 <= n_ ? next_gt[name + 1] : n_;
          // This window, and the step of one token when it fails, must match ContentEndDirect, or
          // the two masks drift apart.
          if (g < n_ && g <= name + kTagWindow) {
            next = g + 1;
            if (closing) {
              delta = -1;
              end_[p] = g;
            } else if (!t[g - 1].Is("/")) {
              delta = 1;
            }
          }
        }
      }
      if (delta < 0) {
        close_[p] = p;
      } else if (delta == 0) {
        close_[p] = after(next);
      } else {
        const std::size_t first = after(next);
        // An opening tag lifts the count to 2: the first close found from `next` brings it back to
        // 1, and the search resumes after that close's ">" for the second. In `<a><b>x</b></a>`
        // the content starts at token 3, where `<b>` opens; its first close is at 7 with ">" at
        // 10, the walk from 11 finds the close at 11, and End(3) is the ">" of that one, 14.
        close_[p] = first >= n_ ? n_ : after(end_[first] + 1);
      }
    }
  }

  // The '>' ending the content that starts at k, or npos.
  std::size_t End(std::size_t k) const {
    if (k >= n_ || close_[k] >= n_) return std::string::npos;
    return end_[close_[k]];
  }

 private:
  // Must stay the first member: the constructor sizes both vectors with n_, and members are
  // initialised in the order they are declared.
  std::size_t n_;
  std::vector<std::size_t> close_;
  std::vector<std::size_t> end_;
};

// `end_of(k, fragment)` supplies the content end, so the table lookup and the direct scan share
// the rules for where elements start and what gets masked.
template <typename EndOf>
std::vector<bool> MaskWith(const std::vector<SourceToken>& t, EndOf end_of) {
  const std::size_t n = t.size();
  std::vector<int> diff;  // made at the first range: most sources have none
  const auto mark = [&](std::size_t from, std::size_t to) {
    if (diff.empty()) diff.assign(n + 1, 0);
    MarkRange(diff, from, to);
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!ElementMayStart(t, i)) continue;
    const bool fragment = t[i + 1].Is(">");
    const std::size_t gt = OpeningTagEnd(t, i, fragment);
    if (gt == std::string::npos) continue;
    const std::size_t k = gt + 1;
    const std::size_t end = end_of(k, fragment);
    if (end != std::string::npos) {
      // The range stops before the ">" of the closing tag; its "<", "/" and name are masked with
      // the content.
      mark(k, end);
    } else if (!fragment && LowerAsciiStart(t[i + 1].text)) {
      // No closing tag was found. A lower-case tag such as <div> still hides everything after it;
      // a capitalised one or a fragment hides nothing.
      mark(k, n);
    }
  }
  if (diff.empty()) return std::vector<bool>(n, false);
  return Marks(diff, n);
}

}  // namespace

// Each table of content ends is made at the first element that needs it: most sources hold none.
std::vector<bool> JsJSXTextMask(const std::vector<SourceToken>& tokens) {
  // There are two tables because `</>` counts as a close only when the element scanned is a
  // fragment.
  std::optional<ContentEnds> element, fragment;
  return MaskWith(tokens, [&](std::size_t k, bool frag) {
    std::optional<ContentEnds>& ends = frag ? fragment : element;
    if (!ends) ends.emplace(tokens, frag);
    return ends->End(k);
  });
}

// Scope is ignored: a binding found anywhere, even inside a function, gives true for the whole
// file.
bool JsRequireShadowed(const std::vector<SourceToken>& t) {
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!t[i].IsIdent("require")) continue;
    const std::string_view prev = i > 0 ? t[i - 1].text : std::string_view();
    if (i > 0 && OneOf(prev, {"const", "let", "var", "function", "class", "catch", "import", "as", "namespace"})) {
      return true;
    }
    if (ArrowAt(t, i + 1)) return true;
    if (i == 0 || !OneOf(prev, {"(", ",", "{", ":"})) continue;
    const std::size_t last = std::min(i + kRequireContext, n - 1);
    // Looks for an arrow function's parameters: in `(a, require) => 1` the first closer is the ")"
    // and the arrow follows it. The first closer ends the search either way.
    for (std::size_t j = i + 1; j <= last; ++j) {
      if (ArrowAt(t, j)) return true;
      if (t[j].Is(")") || t[j].Is("}") || t[j].Is("]")) {
        if (ArrowAt(t, j + 1)) return true;
        break;
      }
    }
    const std::size_t first = i > kRequireContext ? i - kRequireContext : 0;
    // Looks back for a destructuring declaration: in `let { a, require: r } = m` the walk passes
    // ",", "a" and "{" and meets `let`. A "=" ends it, so that `const x = f(require)` does not
    // count.
    for (std::size_t j = i; j-- > first;) {
      if (t[j].Is("=") || t[j].Is(";")) break;
      if (OneOf(t[j].text, {"const", "let", "var"})) return true;
    }
  }
  return false;
}

bool TsImportTypeOnly(const std::vector<SourceToken>& t, std::size_t n) {
  const std::size_t size = t.size();
  // `import type from 'x'` binds a default named type, so a following "from" rules the keyword
  // out; so does the "=" in `import type = require('x')`.
  if (n + 2 < size && t[n + 1].Is("type") && !t[n + 2].Is("from") &&
      (t[n + 2].kind == 'i' || t[n + 2].Is("{") || t[n + 2].Is("*"))) {
    return true;
  }
  std::size_t brace = std::string::npos;
  for (std::size_t j = n + 1; j < size && j <= n + kTypeBraceWindow; ++j) {
    if (t[j].Is("from") || t[j].Is(";")) break;
    if (t[j].Is("{") && t[j].depth == 0) {
      brace = j;
      break;
    }
  }
  // In `import React, { type A }` the brace is not next to `import`: the default binding may bring
  // in a value, so the statement is not type-only.
  if (brace != n + 1) return false;
  bool any = false;
  std::size_t spec = brace + 1;
  for (std::size_t j = brace + 1; j < size; ++j) {
    const bool end = t[j].Is("}") && t[j].depth == 0;
    if (!end && !(t[j].Is(",") && t[j].depth == 1)) continue;
    const std::size_t len = j - spec;
    // A trailing comma leaves an empty slot, which is passed over. With no specifier at all `any`
    // stays false, so `{}` is not type-only.
    if (len > 0) {
      any = true;
      // `type A` is a type, `type as X` (three tokens) renames a value called type, and `type as`
      // (two tokens) is a type called as.
      const bool qualified =
          len >= 2 && t[spec].Is("type") && t[spec + 1].kind == 'i' && (!t[spec + 1].Is("as") || len == 2);
      if (!qualified) return false;
    }
    if (end) return any;
    spec = j + 1;
  }
  return false;
}

ImportEqualsRequire TsImportEqualsRequire(const std::vector<SourceToken>& t, std::size_t n) {
  auto at = [&](std::size_t from) {
    ImportEqualsRequire r;
    if (from + 5 >= t.size()) return r;
    if (t[from].kind == 'i' && t[from + 1].Is("=") && t[from + 2].Is("require") && t[from + 3].Is("(") &&
        t[from + 4].kind == 's' && t[from + 5].Is(")")) {
      r.Module = t[from + 4].text;
      r.Close = from + 5;
      r.Matched = true;
    }
    return r;
  };
  // Tries `type` as a keyword first, then as the bound name: for `import type = require('pg')` the
  // first try finds "=" where a name must stand, and the second matches from `type`.
  if (n + 1 < t.size() && t[n + 1].Is("type")) {
    ImportEqualsRequire r = at(n + 2);
    if (r.Matched) return r;
  }
  return at(n + 1);
}

bool ValidNPMImportName(std::string_view s) {
  if (s.empty() || s.size() > 214 || s == "." || s == ".." || s[0] == '.' || s[0] == '_') return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')) return false;
  }
  return true;
}

std::string JsImportPackageName(std::string_view m) {
  if (base::HasPrefix(m, "node:") || m.find_first_of("\\?# \t\r\n") != std::string_view::npos) return "";
  if (!m.empty() && m[0] == '@') {
    const std::size_t slash = m.find('/');
    if (slash == std::string_view::npos || slash == 1 || slash + 1 == m.size()) return "";
    const std::string_view scope = m.substr(1, slash - 1);
    const std::size_t end = m.find('/', slash + 1);
    // For "@aws-sdk/client-s3/dist/x" slash is 8 and end 18, so name has 18 - 8 - 1 = 9 characters
    // and root is the first 8 + 1 + 9 = 18. Without a further slash, substr runs to the end of the
    // module.
    const std::string_view name = m.substr(slash + 1, end == std::string_view::npos ? end : end - slash - 1);
    const std::string_view root = m.substr(0, slash + 1 + name.size());
    // Scope and name may each pass on their own, so the whole root, with its "@" and "/", is held
    // to 214 bytes too.
    if (!ValidNPMImportName(scope) || !ValidNPMImportName(name) || root.size() > 214) return "";
    return std::string(root);
  }
  if (m.empty() || m[0] == '.' || m[0] == '/' || m.find(':') != std::string_view::npos) return "";
  const std::string_view root = m.substr(0, m.find('/'));
  return ValidNPMImportName(root) ? std::string(root) : "";
}

void AddJSImport(std::vector<Observation>& out, std::string_view path, int64_t start_line, int64_t end_line,
                 std::string_view module, bool type_only) {
  const std::string root = JsImportPackageName(module);
  if (root.empty()) return;
  for (const std::string& cap : CapabilitiesForJSImport(root)) {
    Observation o = NewImportObservation(path, cap, root, start_line, end_line);
    o.Properties["import_representation"] = "package_root";
    if (type_only) o.Properties["import_qualifier"] = "type_only";
    out.push_back(std::move(o));
  }
}

namespace internal {

std::vector<JsModuleReference> ReadJSModuleReferences(std::string_view path, const std::vector<SourceToken>& t,
                                                      bool complete) {
  std::vector<JsModuleReference> out;
  const std::size_t n = t.size();
  // TypeScript has no JSX text to mask; whether requires count is a walk over every token, made at the first
  // top-level "require" (most sources hold none).
  const bool ts = IsTsPath(path);
  const std::vector<bool> mask = ts ? std::vector<bool>() : JsJSXTextMask(t);
  std::optional<bool> requires_count;
  for (std::size_t i = 0; i < n; ++i) {
    const SourceToken& tok = t[i];
    // Depth 0 keeps the reader to top-level statements. For .ts the mask is empty, so `!ts` must
    // be tested before mask[i] is read.
    if (tok.kind != 'i' || tok.depth != 0 || (!ts && mask[i])) continue;
    if (tok.text == "import" && i + 1 < n) {
      const SourceToken& next = t[i + 1];
      if (next.Is("(") || next.Is(".")) continue;
      JsModuleReference ref;
      ref.TypeOnly = TsImportTypeOnly(t, i);
      ref.StartLine = tok.line;
      const ImportEqualsRequire eq = TsImportEqualsRequire(t, i);
      if (eq.Matched) {
        ref.Module = eq.Module;
        ref.EndLine = t[eq.Close].line;
        if (!ref.Module.empty()) out.push_back(ref);
        // Jumps to the ")", or the `require` inside this declaration could be read a second time
        // as a call.
        i = eq.Close;
        continue;
      }
      if (next.kind == 's') {
        ref.Module = next.text;
        ref.EndLine = next.line;
      } else {
        for (std::size_t j = i + 1; j < n; ++j) {
          const SourceToken& x = t[j];
          if (x.Is(";") || x.Is("import") || x.Is("export")) break;
          if (j > i + 1 && x.line > tok.line + kFromLineWindow) break;
          if (x.Is("from") && j + 1 < n && t[j + 1].kind == 's') {
            ref.Module = t[j + 1].text;
            // The end line is that of "from", even when the module string stands on a later line.
            ref.EndLine = x.line;
            break;
          }
        }
      }
      if (!ref.Module.empty()) out.push_back(ref);
    } else if (tok.text == "require") {
      // Decided once per call. For a cut list the `&&` skips the walk and leaves the answer false.
      if (!requires_count) requires_count = complete && !JsRequireShadowed(t);
      if (!*requires_count) continue;
      if (i > 0 && (t[i - 1].Is(".") || t[i - 1].Is("/"))) continue;
      if (i + 3 < n && t[i + 1].Is("(") && t[i + 2].kind == 's' && t[i + 3].Is(")")) {
        JsModuleReference ref;
        ref.Module = t[i + 2].text;
        ref.StartLine = tok.line;
        ref.EndLine = t[i + 2].line;
        ref.Require = true;
        out.push_back(ref);
      }
    }
  }
  return out;
}

std::vector<bool> JsJSXTextMaskDirect(const std::vector<SourceToken>& tokens) {
  return MaskWith(tokens, [&](std::size_t k, bool frag) { return ContentEndDirect(tokens, k, frag); });
}

}  // namespace internal

std::vector<Observation> ParseJSImportsTokens(std::string_view path, const std::vector<SourceToken>& tokens,
                                              bool complete) {
  std::vector<Observation> out;
  for (const internal::JsModuleReference& r : internal::ReadJSModuleReferences(path, tokens, complete)) {
    AddJSImport(out, path, r.StartLine, r.EndLine, r.Module, r.TypeOnly);
  }
  return out;
}

ImportsResult ParseJSImportsBounded(std::string_view path, std::string_view content) {
  // The references hold views of the token text, so the buffer has to stay held until the
  // observations are built.
  TokenBuffer::Handle buffer = TokenBuffer::Take();
  ImportsResult r;
  r.Truncated = LexSourceInto(content, SourceLanguage::kJavaScript, buffer->tokens);
  r.Observations = ParseJSImportsTokens(path, buffer->tokens, !r.Truncated);
  return r;
}

namespace {

class JsImports final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override {
    if (!IsExtraImport(lower_path)) return false;
    // Java, Kotlin, C# and Visual Basic paths are turned down even when IsExtraImport accepts
    // them. The suffixes are lower case, so the path must be as well.
    for (const char* e : {".java", ".kt", ".cs", ".vb"}) {
      if (base::HasSuffix(lower_path, e)) return false;
    }
    return true;
  }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    return ImportReadResult(ParseJSImportsBounded(path, content));
  }
};

}  // namespace

const Observer& JsImportReader() {
  // Built on the first call, once even when threads race for it, and shared by callers afterwards.
  static const JsImports reader;
  return reader;
}

}  // namespace tovrik::intentmap
