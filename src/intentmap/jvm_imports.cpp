/*
 * Turns Java and Kotlin source into capability observations. The text is lexed into a pooled
 * buffer, the tokens are read into import statements, and each statement's name is looked up in
 * the catalogue, so a name without a capability gives no observation. A flag for input cut short
 * travels beside the observations and becomes the result's omission. The observer at the end runs
 * this chain and then appends the Spring Boot entries of the same file.
 */
#include "intentmap/jvm_imports.h"

#include <iterator>

#include "base/strings.h"
#include "intentmap/catalogue.h"
#include "intentmap/observer.h"
#include "intentmap/test_paths.h"

namespace tovrik::intentmap {

bool IsExtraImport(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searching only the last segment keeps a dot in a directory name from counting: "a.java/b" has
  // no extension, and "a.d.ts.map" gives ".map", which is not listed.
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = base::ToLowerASCII(last.substr(dot));
  for (const char* e : {".java", ".kt", ".cs", ".vb", ".ts", ".tsx", ".js", ".jsx", ".mjs", ".cjs"}) {
    if (ext == e) return true;
  }
  return false;
}

Observation NewImportObservation(std::string_view path, std::string_view capability, std::string_view import_name,
                                 int64_t start_line, int64_t end_line) {
  Observation o;
  o.Kind = kCapability;
  o.Name = std::string(capability);
  o.State = "observed";
  o.Basis = "imported";
  o.Path = std::string(path);
  o.StartLine = start_line;
  o.EndLine = end_line;
  o.Properties["import"] = std::string(import_name);
  o.Properties[kEvidenceScopeKey] = EvidenceScope(path);
  return o;
}

namespace internal {

std::vector<ImportStatement> ReadJVMImportStatements(SourceLanguage language, const std::vector<SourceToken>& t) {
  std::vector<ImportStatement> out;
  const bool kotlin = language == SourceLanguage::kKotlin;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!t[i].IsIdent("import") || t[i].depth != 0) continue;
    ImportStatement s;
    s.StartLine = s.EndLine = t[i].line;
    std::size_t j = i + 1;
    if (j < n && t[j].Is("static")) {
      s.Static = true;
      s.EndLine = t[j].line;
      ++j;
    }
    // Parts and dots must alternate, and expect_part says which is due. In "a..b" the second dot
    // arrives while a part is due, so the loop stops with the flag still set and the statement is
    // dropped below.
    bool expect_part = true, terminated = false;
    for (; j < n; ++j) {
      const SourceToken& x = t[j];
      if (x.Is(";")) {
        terminated = true;
        s.EndLine = x.line;
        break;
      }
      // Tested before the name rules, which would otherwise just end the name at `as`. The alias
      // is flagged but its text is not kept.
      if (kotlin && x.Is("as") && j + 1 < n && t[j + 1].kind == 'i') {
        s.Alias = true;
        ++j;
        s.EndLine = t[j].line;
        break;
      }
      if (expect_part) {
        if (x.kind == 'i' || (x.Is("*") && !s.Name.empty())) {
          s.Name += x.text;
          expect_part = false;
        } else {
          break;
        }
      } else if (x.Is(".")) {
        s.Name += '.';
        expect_part = true;
      } else {
        break;
      }
      s.EndLine = x.line;
    }
    if (s.Name.size() >= 2 && base::HasSuffix(s.Name, ".*")) s.Name.resize(s.Name.size() - 2);
    // `continue` leaves i on the `import` token, so the scan resumes right behind it and a later
    // statement is still found: Java "import a.b.C import d.E;" loses the first and keeps d.E.
    if (s.Name.empty() || expect_part || (!kotlin && !terminated)) continue;
    out.push_back(std::move(s));
    // In Kotlin "import a.b.C", newline, "import d.E", the second `import` is token 6 and ends the
    // first name: j is 6, i becomes 5, and the loop's ++i lands on 6.
    i = j - 1;  // the token that ended the statement is looked at again
  }
  return out;
}

std::vector<Observation> StatementObservations(std::string_view path, std::string_view kind,
                                               const std::vector<ImportStatement>& statements) {
  std::vector<Observation> out;
  for (const ImportStatement& s : statements) {
    for (const std::string& cap : CapabilitiesFor(kind, s.Name)) {
      Observation o = NewImportObservation(path, cap, s.Name, s.StartLine, s.EndLine);
      // Both flags are written only when set, so a missing property means "no".
      if (s.Static) o.Properties["import_static"] = "true";
      if (s.Alias) o.Properties["import_alias"] = "true";
      out.push_back(std::move(o));
    }
  }
  return out;
}

}  // namespace internal

std::vector<Observation> ParseJVMImportsTokens(std::string_view path, SourceLanguage language,
                                               const std::vector<SourceToken>& tokens) {
  return internal::StatementObservations(path, kMavenImport, internal::ReadJVMImportStatements(language, tokens));
}

ReadResult ImportReadResult(ImportsResult r) {
  ReadResult out;
  out.Observations = std::move(r.Observations);
  if (r.Truncated) out.Omission = kOmitImportTokenLimit;
  return out;
}

ImportsResult ParseJVMImportsBounded(std::string_view path, std::string_view content) {
  // Lower-casing first makes "Main.KT" Kotlin. The choice decides whether a statement without ';'
  // is kept and whether `as` is understood.
  const SourceLanguage language =
      base::HasSuffix(base::ToLowerASCII(path), ".kt") ? SourceLanguage::kKotlin : SourceLanguage::kJava;
  TokenBuffer::Handle buffer = TokenBuffer::Take();
  ImportsResult r;
  r.Truncated = LexSourceInto(content, language, buffer->tokens);
  r.Observations = ParseJVMImportsTokens(path, language, buffer->tokens);
  return r;
}

namespace {

class JvmImports final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override {
    return base::HasSuffix(lower_path, ".java") || base::HasSuffix(lower_path, ".kt");
  }
  // One observer per extension: the Spring Boot application entry points of the file follow its imports.
  ReadResult Read(std::string_view path, std::string_view content) const override {
    // Recognised keeps its default of true, so the detector does not offer the file to another
    // observer even when no import matched.
    ReadResult r = ImportReadResult(ParseJVMImportsBounded(path, content));
    std::vector<Observation> entries = ParseJavaSpringBoot(path, content);
    r.Observations.insert(r.Observations.end(), std::make_move_iterator(entries.begin()),
                          std::make_move_iterator(entries.end()));
    return r;
  }
};

}  // namespace

const Observer& JvmImportReader() {
  static const JvmImports reader;
  return reader;
}

}  // namespace tovrik::intentmap
