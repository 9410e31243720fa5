/*
 * Checks the format evidence in two ways. Tables of inputs pin the exact claims, diagnostics and
 * their order, with cases on both sides of the token and depth limits. The remaining tests compare
 * the text and JSON checks with slow, plain versions kept in the reference namespace, on many
 * formats cut at many lengths and on texts with single bytes replaced. Every comparison is made
 * twice, once as a whole file and once as a prefix, because the two follow different rules at the
 * end of the input.
 */
#include "formats/inspect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "base/utf8.h"
#include "json/tokenizer.h"
#include "jsontext/jsontext.h"

namespace tovrik::formats {
namespace {

using namespace std::string_literals;

// Flattens an inspection into one string, so that a single comparison covers the claims, their
// order and the diagnostics. Diagnostics come last and are marked with "!". An empty validation
// leaves out its slash, as in "xml/extension_hint; ".
std::string Render(const Inspection& in) {
  std::string out;
  for (const Evidence& e : in.evidence) {
    out += e.format + "/" + e.basis;
    if (!e.validation.empty()) out += "/" + e.validation;
    out += "; ";
  }
  for (const std::string& d : in.diagnostics) out += "!" + d + "; ";
  return out;
}

// Nested(2) is "[[]]": the innermost array is empty, so the depth reached equals the argument.
std::string Nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// The smallest layout the PE check needs: "MZ" at 0, and at 60 a little-endian offset whose other
// three bytes are already zero. 64 points to the mark just behind that field. The zero bytes also
// keep the result from being text.
std::string PE() {
  std::string b(128, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  b[60] = 64;  // offset of the PE header
  b.replace(64, 4, "PE\0\0"s);
  return b;
}

// One block of 512 bytes with the mark at 257, where Inspect looks for it. Each replacement is as
// long as what it replaces, so the offsets stay put.
std::string Tar() {
  std::string b(512, '\0');
  b.replace(0, 5, "a.txt");
  b.replace(257, 6, "ustar\0"s);
  return b;
}

TEST(InspectTest, EvidenceTable) {
  struct Case {
    std::string path;
    std::string bytes;
    bool complete;
    std::string want;
  };
  // Endings shared by the expected strings below. They begin with the slash because they follow
  // directly after a basis.
  const std::string j = "/utf8_json_syntax_duplicate_keys_allowed; ";
  const std::string x = "/utf8_single_root_token_syntax_no_dtd; ";
  const std::string text = "text/complete_validation/utf8_without_disallowed_controls; ";
  // Some rows need a word. "short" has the shared Java and Mach-O magic but fewer than eight
  // bytes, so nothing is claimed. "str.json" ends inside a string and is reported as a Unicode
  // fault, because that check outranks the syntax. "l.xml" is refused by the tokenizer itself,
  // before the declaration check can see its encoding. The binary rows expect no text claim
  // because they hold zero bytes, other refused controls or invalid UTF-8.
  const std::vector<Case> cases = {
      {"x.json", "{\"a\":1}", true, "json/extension_hint; " + text + "json/complete_validation" + j},
      {"empty.txt", "", true, "text/extension_hint; empty/complete_validation/zero_bytes; "},
      {"noext", "", false, ""},
      {"a.class", "\xCA\xFE\xBA\xBE\x00\x00\x00\x34"s, true,
       "java_class/extension_hint; java_class/signature_match/header_magic_and_plausible_version_only; "},
      {"fat", "\xCA\xFE\xBA\xBE\x00\x00\x00\x02"s, true, "mach_o_fat/signature_match/header_magic_only; "},
      {"short", "\xCA\xFE\xBA\xBE\x00"s, true, ""},
      {"app.exe", PE(), true,
       "pe/extension_hint; dos-executable/signature_match/header_magic_only; "
       "pe/signature_match/referenced_pe_magic_only; "},
      {"mz", "MZ plain text", true, "dos-executable/signature_match/header_magic_only; " + text},
      {"t.tar", Tar(), true, "tar/extension_hint; tar/signature_match/header_magic_only; "},
      {"a.gz", "\x1F\x8B\x08\x00"s, true, "gzip/extension_hint; gzip/signature_match/header_magic_only; "},
      {"a.zip", "PK\x05\x06"s, true, "zip/extension_hint; zip/signature_match/header_magic_only; "},
      {"x.7z", "7z\xBC\xAF\x27\x1C"s, true, "7z/extension_hint; 7z/signature_match/header_magic_only; "},
      {"bin",
       "\x7F"
       "ELF\x02"s,
       true, "elf/signature_match/header_magic_only; "},
      {"d.pdf", "%PDF-1.7\n", true, "pdf/extension_hint; pdf/signature_match/header_magic_only; " + text},
      {"i.png", "\x89PNG\r\n\x1A\n"s, true, "png/extension_hint; png/signature_match/header_magic_only; "},
      {"i.JPG", "\xFF\xD8\xFF\xE0"s, true, "jpeg/extension_hint; jpeg/signature_match/header_magic_only; "},
      {"db", "SQLite format 3\0"s, true, "sqlite/signature_match/header_magic_only; "},
      {"m.wasm", "\0asm\x01\0\0\0"s, true, "wasm/extension_hint; wasm/signature_match/header_magic_only; "},
      {"lib.dylib", "\xCF\xFA\xED\xFE"s, true, "mach_o/extension_hint; mach_o/signature_match/header_magic_only; "},
      {"ctl.txt", "a\x01z", true, "text/extension_hint; "},
      {"del", "a\x7Fz", true, ""},
      {"ff.txt", "page\f\r\n\tbreak", true, "text/extension_hint; " + text},
      {"cut.txt", "abc\xC3", false, "text/extension_hint; text/parsed_prefix/utf8_without_disallowed_controls; "},
      {"cut-whole.txt", "abc\xC3", true, "text/extension_hint; "},
      {"p.xml", "<?xml version=\"1.0\"?>\n<p/>\n", true, "xml/extension_hint; " + text + "xml/complete_validation" + x},
      {"bom.xml", "\xEF\xBB\xBF<a/>", true, "xml/extension_hint; " + text + "xml/complete_validation" + x},
      {"doc.xml", "<!DOCTYPE a><a/>", true, "xml/extension_hint; " + text + "!xml_dtd_or_directive_unsupported; "},
      {"l.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", true,
       "xml/extension_hint; " + text + "!xml_invalid_or_unsupported_syntax; "},
      {"n.xml", "\n<?xml version=\"1.0\"?><a/>", true,
       "xml/extension_hint; " + text + "!xml_invalid_declaration_position; "},
      {"pre.xml", "<a><b>te", false,
       "xml/extension_hint; text/parsed_prefix/utf8_without_disallowed_controls; "
       "xml/parsed_prefix" +
           x + "!xml_prefix_only; "},
      {"svg", "  <svg/>", true, text + "xml/complete_validation" + x},
      {"two.json", "{} {}", true, "json/extension_hint; " + text + "!json_multiple_values; "},
      {"deep.json", Nested(65), true, "json/extension_hint; " + text + "!json_depth_limit; "},
      {"deep64.json", Nested(64), true, "json/extension_hint; " + text + "json/complete_validation" + j},
      {"arr", "[1, 2, 3", false,
       text.substr(0, 5) + "parsed_prefix/utf8_without_disallowed_controls; json/parsed_prefix" + j +
           "!json_prefix_only; "},
      {"str.json", "[\"abc", false,
       "json/extension_hint; text/parsed_prefix/utf8_without_disallowed_controls; "
       "!json_invalid_or_incomplete_unicode; "},
      {"bad.json", "{\"a\" 1}", true, "json/extension_hint; " + text + "!json_invalid_or_incomplete_syntax; "},
      {"blank.json", "  \n", true, "json/extension_hint; " + text + "!json_invalid_syntax; "},
  };
  // The path is printed on failure, as it is what tells the rows apart.
  for (const Case& c : cases) {
    EXPECT_EQ(Render(Inspect(c.path, c.bytes, c.complete)), c.want) << c.path;
  }
}

// Calls InspectXML directly, without the extension hint and the text claim, to tie each refusal to
// its own diagnostic.
TEST(InspectTest, XMLDiagnostics) {
  struct Case {
    std::string bytes;
    bool complete;
    std::string basis;
    std::string diagnostic;
  };
  std::string many = "<r>";
  // An empty element counts as two tokens, a start and an end. 32,768 of them and the root's pair
  // make 65,538, just over the limit of 65,536.
  for (int i = 0; i < 32768; ++i) many += "<b/>";
  many += "</r>";
  std::string deep;
  // The elements are never closed, yet the depth limit is what gets reported: the 65th start is
  // refused before the input runs out.
  for (int i = 0; i < 65; ++i) deep += "<d>";
  // In the row with the prefixes p and q, both are bound to the same namespace, so p:x and q:x are
  // one attribute given twice. Version 1.1 is refused by the tokenizer, hence the syntax
  // diagnostic, while an unknown "foo" gets as far as the declaration check.
  const std::vector<Case> cases = {
      {"<a/>", true, "complete_validation", ""},
      {"<a/>", false, "parsed_prefix", "xml_prefix_only"},  // more may follow beyond the window
      {"<a>", false, "parsed_prefix", "xml_prefix_only"},
      {"<a>", true, "", "xml_invalid_or_unsupported_syntax"},
      {"<a></b>", false, "", "xml_invalid_or_unsupported_syntax"},
      {"", true, "", "xml_invalid_syntax"},
      {"<!-- only -->", true, "", "xml_invalid_syntax"},
      {"x<a/>", true, "", "xml_text_outside_root"},
      {" \r\n<a/>\t", true, "complete_validation", ""},
      {"<a/><b/>", true, "", "xml_multiple_roots"},
      {deep, false, "", "xml_depth_limit"},
      {"<a x=\"1\" x=\"2\"/>", true, "", "xml_duplicate_attribute"},
      {"<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>", true, "", "xml_duplicate_attribute"},
      {"<?xml version=\"1.0\" foo=\"bar\"?><a/>", true, "", "xml_invalid_or_unsupported_declaration"},
      {"<?xml?><a/>", true, "", "xml_invalid_or_unsupported_declaration"},
      {"<?XML version=\"1.0\"?><a/>", true, "", "xml_invalid_declaration_position"},
      {"<a/><?xml version=\"1.0\"?>", true, "", "xml_invalid_declaration_position"},
      {"<?xml version=\"1.1\"?><a/>", true, "", "xml_invalid_or_unsupported_syntax"},
      {"<?xml-stylesheet href=\"a\"?><a><?pi x?><!-- c --></a>", true, "complete_validation", ""},
      {"<a>&nbsp;</a>", true, "", "xml_invalid_or_unsupported_syntax"},
      {"<a>\xC3</a>", true, "", "xml_invalid_or_incomplete_utf8"},
      {many, true, "", "xml_token_limit"},
  };
  // The message shows only the first 60 bytes, since the row for the token limit is over 130,000
  // bytes long.
  for (const Case& c : cases) {
    const SyntaxCheck got = InspectXML(c.bytes, c.complete);
    EXPECT_EQ(got.basis, c.basis) << c.bytes.substr(0, 60);
    EXPECT_EQ(got.diagnostic, c.diagnostic) << c.bytes.substr(0, 60);
  }
}

// Tests the limit from both sides. Commas are not tokens, so the count is the numbers plus the two
// brackets.
TEST(InspectTest, JSONTokenLimit) {
  std::string many = "[";
  for (int i = 0; i < 65535; ++i) many += i == 0 ? "0" : ",0";
  many += "]";  // 65,537 tokens
  EXPECT_EQ(InspectJSON(many, true).diagnostic, "json_token_limit");
  // Dropping "[0" leaves text that starts with a comma. The syntax error comes at once, so the
  // limit is never reached.
  EXPECT_EQ(InspectJSON(many.substr(2), true).diagnostic, "json_invalid_or_incomplete_syntax");
  std::string fits = "[";
  for (int i = 0; i < 65534; ++i) fits += i == 0 ? "0" : ",0";
  fits += "]";  // 65,536 tokens
  // The end of the input is not counted, so a document of exactly the limit still passes as
  // complete.
  EXPECT_EQ(InspectJSON(fits, true).basis, "complete_validation");
}

TEST(InspectTest, DeclarationShapes) {
  struct Case {
    std::string content;
    bool valid;
  };
  // The first five rows vary what is free: the kind of quotes, white space around the equals sign
  // and at the end, and the case of the encoding name. The others break one rule each, such as the
  // order of the parts, the white space between them or matching quotes.
  const std::vector<Case> cases = {
      {"version=\"1.0\"", true},
      {"version = '1.0' ", true},
      {"version=\"1.0\" encoding=\"UTF-8\"", true},
      {"version=\"1.0\"\r\n\tencoding='utf-8' standalone=\"no\"", true},
      {"version=\"1.0\" standalone='yes'", true},
      {"version=\"1.0\"encoding=\"UTF-8\"", false},
      {"encoding=\"UTF-8\" version=\"1.0\"", false},
      {"version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"", false},
      {"version=\"1.0' ", false},
      {"version=\"1.1\"", false},
      {"version=\"1.0\" encoding=\"latin1\"", false},
      {"version=\"1.0\" standalone=\"maybe\"", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidXMLDeclaration(c.content), c.valid) << c.content;
}

TEST(InspectTest, CompleteUTF8Prefix) {
  struct Case {
    std::string in;
    std::string want;
  };
  // A cut character is dropped whether one, two or three of its bytes are there. Bytes that begin
  // no character are returned untouched: E0 80 stays because the byte after E0 must be at least
  // A0, and a lone 80 has no lead byte.
  const std::vector<Case> cases = {
      {"", ""},
      {"abc", "abc"},
      {"ab\xC3", "ab"},
      {"ab\xC3\xA9", "ab\xC3\xA9"},
      {"ab\xE2\x82", "ab"},
      {"ab\xE2", "ab"},
      {"ab\xF0\x9F\x98", "ab"},
      {"ab\xE0\x80", "ab\xE0\x80"},  // not the start of any character
      {"ab\xFF", "ab\xFF"},
      {"ab\x80", "ab\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteUTF8Prefix(c.in), c.want) << c.in;
}

TEST(InspectTest, ExtensionHints) {
  // Case is ignored, only the last extension counts, and a dot in a directory name is no
  // extension.
  EXPECT_EQ(ExtensionHint("a/B.CSPROJ"), "xml");
  EXPECT_EQ(ExtensionHint("nb.ipynb"), "json");
  EXPECT_EQ(ExtensionHint("x.tar.gz"), "gzip");
  EXPECT_EQ(ExtensionHint("dir.json/file"), "");
  EXPECT_EQ(ExtensionHint("README"), "");
}

// The text and JSON checks as they were written before they were made cheaper: one byte at a time, and the
// Unicode check of JSON before its syntax. The current ones must agree with them on every input.
namespace reference {

// Validates the UTF-8 first and then looks at one byte after another. Keep it this plain: it is of
// use only as long as it shares none of the block handling it is compared with.
bool TextWithoutControls(std::string_view s) {
  if (s.empty() || !base::utf8::Valid(s)) return false;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 127) return false;
    if (c < 32 && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
  }
  return true;
}

SyntaxCheck InspectJSON(std::string_view bytes, bool complete) {
  // Here the Unicode check comes before everything else. InspectJSON reads tokens first and must
  // still give this diagnostic whenever this line would.
  if (!jsontext::ValidUnicode(bytes)) return {"", "json_invalid_or_incomplete_unicode"};
  // These options and the limits below must match those of the tested code. Otherwise a difference
  // would show the settings and not the order of the checks.
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.trailing = json::Trailing::kStream;
  o.max_depth = static_cast<size_t>(kParserDepth) * 2;
  if (base::Trim(bytes, " \t\r\n").empty()) return {"", "json_invalid_syntax"};
  json::Tokenizer tok(bytes, o);
  int64_t tokens = 0;
  int64_t top_values = 0;
  for (;;) {
    const size_t depth_before = tok.depth();
    auto t = tok.Next();
    if (!t.ok()) {
      if (!complete && tokens > 0 && base::Is(t.error(), json::kErrUnexpectedEnd)) {
        return {"parsed_prefix", "json_prefix_only"};
      }
      return {"", "json_invalid_or_incomplete_syntax"};
    }
    if (t->kind == json::TokenKind::kEnd) break;
    if (++tokens > kParserTokens) return {"", "json_token_limit"};
    if (depth_before == 0 && ++top_values > 1) return {"", "json_multiple_values"};
    if ((t->kind == json::TokenKind::kBeginArray || t->kind == json::TokenKind::kBeginObject) &&
        tok.depth() > static_cast<size_t>(kParserDepth)) {
      return {"", "json_depth_limit"};
    }
  }
  if (complete) {
    if (top_values == 1) return {"complete_validation", ""};
    return {"", "json_invalid_syntax"};
  }
  if (tokens == 0) return {"", "json_invalid_syntax"};
  return {"parsed_prefix", "json_prefix_only"};
}

}  // namespace reference

// Whether the inspection found the bytes to be text (not only hinted so by the extension).
bool FoundText(const Inspection& in) {
  for (const Evidence& e : in.evidence) {
    // The hint is skipped because a .txt path brings a text claim whatever the bytes are.
    if (e.format == "text" && e.basis != "extension_hint") return true;
  }
  return false;
}

// Inspect against the reference checks on `bytes` and on each of its cuts (every one of a short input; for a
// long one those around the window's end and a spread of others), whole and as a prefix.
void ExpectSameAsReference(const std::string& path, const std::string& bytes) {
  // The lengths at which the input is cut. One may come up twice, which costs a repeated check and
  // nothing else.
  std::vector<size_t> cuts;
  // Every length is affordable up to 600 bytes, at most 601 cuts, and it puts a cut inside each
  // escape, character and token.
  if (bytes.size() <= 600) {
    for (size_t k = 0; k <= bytes.size(); ++k) cuts.push_back(k);
  } else {
    for (size_t k = 0; k <= bytes.size(); k += 33333) cuts.push_back(k);
    // Cannot go below zero, as the input is longer than 600 bytes here.
    for (size_t k = 0; k <= 8; ++k) cuts.push_back(bytes.size() - k);
    // Cuts on both sides of 65,536 bytes, from 8 before to 2 after. The size test ends the loop
    // early for inputs that are shorter.
    for (size_t k = 65536 - 8; k <= 65536 + 2 && k <= bytes.size(); ++k) cuts.push_back(k);
  }
  for (size_t cut : cuts) {
    const std::string_view b = std::string_view(bytes).substr(0, cut);
    for (bool complete : {true, false}) {
      // The text check is not visible outside its own file, so its verdict is read from the claims
      // Inspect makes.
      const Inspection got = Inspect(path, b, complete);
      // The reference gets the same trimming as Inspect applies: a prefix loses a cut character, a
      // whole file does not.
      EXPECT_EQ(FoundText(got), reference::TextWithoutControls(complete ? b : CompleteUTF8Prefix(b)))
          << path << " cut " << cut << " complete " << complete;
      const SyntaxCheck want = reference::InspectJSON(b, complete);
      // Called directly, since Inspect runs the JSON check only for a JSON hint or a leading
      // bracket and many of these inputs have neither.
      const SyntaxCheck json = InspectJSON(b, complete);
      EXPECT_EQ(json.basis, want.basis) << path << " cut " << cut << " complete " << complete;
      EXPECT_EQ(json.diagnostic, want.diagnostic) << path << " cut " << cut << " complete " << complete;
    }
  }
}

// A JSON document of about `bytes` bytes with escapes, surrogate pairs and multi-byte characters throughout.
std::string LargeJSON(size_t bytes) {
  std::string doc = "{\r\n  \"items\": [";
  // Stops at the first item that reaches the size and then closes the document, so the result is
  // somewhat longer than asked for.
  for (int i = 0; doc.size() < bytes; ++i) {
    doc += i == 0 ? "\r\n" : ",\r\n";
    // Doubled backslashes put escapes into the document, such as a surrogate pair, while the \x
    // forms put in the raw UTF-8 bytes. Both ways of writing a character are thus tested.
    doc += "    {\"id\": " + std::to_string(i) + ", \"name\": \"caf\xC3\xA9 \\\"" + std::to_string(i) +
           "\\\" \\u00e9\\uD83D\\uDE00\", \"emoji\": \"\xF0\x9F\x98\x80\", \"ok\": true, \"n\": null, "
           "\"x\": -1.5e3, \"tab\": \"a\\tb\\\\c\\/\"}";
  }
  return doc + "\r\n  ]\r\n}\r\n";
}

// Text of about `bytes` bytes in lines of varied length, with tabs, two- to four-byte characters and CRLF ends.
std::string LargeText(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    // Up to 6 tabs and up to 40 letters change the length from line to line, so the longer
    // characters fall at shifting positions within the blocks of 16 and 64 bytes.
    text += std::string(static_cast<size_t>(i % 7), '\t') + "line " + std::to_string(i) +
            " \xC3\xA9t\xC3\xA9 \xE2\x82\xAC" + std::string(static_cast<size_t>(i % 41), 'x') + " \xF0\x9F\x98\x80" +
            (i % 3 == 0 ? "\r\n" : "\n");
  }
  return text;
}

TEST(InspectTest, SameAsReferenceOnRealFormats) {
  // The opening bracket and 65,536 numbers already pass the token limit. The row "many.json" adds
  // a bad byte after that point, where the Unicode diagnostic must still win over the limit.
  std::string many = "[";
  for (int i = 0; i < 65536; ++i) many += i == 0 ? "0" : ",0";
  // Inputs holding zero bytes are built with an explicit length, as a plain literal would end at
  // the first zero. The groups cover good and broken escapes, surrogates alone and in pairs,
  // invalid UTF-8 inside and outside strings, and other formats that merely look like JSON at the
  // start.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"package.json", "{\n  \"name\": \"demo\",\n  \"version\": \"1.0.0\",\n  \"scripts\": {\"test\": \"jest\"}\n}\n"},
      {"crlf.json", "{\r\n\t\"a\": [1, 2.5, -3e2, true, false, null],\r\n\t\"b\": {\"c\": \"d\"}\r\n}\r\n"},
      {"bom.json", "\xEF\xBB\xBF{\"a\": 1}"},
      {"escapes.json", R"({"q": "\"\\\/\b\f\n\r\t", "u": "\u00e9\u20AC", "pair": "\uD83D\uDE00"})"},
      {"lone-high.json", R"(["\uD800"])"},
      {"lone-low.json", R"(["\uDC00x"])"},
      {"high-high.json", R"(["\uD800\uD800"])"},
      {"high-then-text.json", R"(["\uD83Dabcdef"])"},
      {"bad-hex.json", R"(["\u12G4"])"},
      {"bad-escape.json", R"(["\x41"])"},
      {"utf8-in-string.json", "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"]"},
      {"bad-utf8.json", "[\"\xC3(\"]"},
      {"overlong.json", "[\"\xC0\x80\"]"},
      {"utf8-surrogate.json", "[\"\xED\xA0\x80\"]"},
      {"past-max.json", "[\"\xF4\x90\x80\x80\"]"},
      {"outside.json", "[1]\xC3\xA9"},
      {"outside-bad.json", "[1] \xFF"},
      {"control.json", "[\"a\x01z\"]"},
      {"nul.json", std::string("[\"a\0z\"]", 7)},
      {"stream.json", "{\"a\":1}\r\n{\"b\":2}\n"},
      {"quote-outside.json", "[1] \"x"},
      {"backslash-outside.json", "[1, \\\"x\"]"},
      {"blank.json", " \t\r\n"},
      {"deep.json", Nested(70)},
      {"many.json", many + ",\"\xFF\"]"},
      {"notebook.ipynb", "{\"cells\": [{\"cell_type\": \"code\", \"source\": [\"print(1)\\n\"]}], \"nbformat\": 4}"},
      {"config.yaml", "# settings\nname: demo\nlist:\n  - a\n  - \"b: c\"\nmap: {x: 1, y: [2, 3]}\n"},
      {"flow.yaml", "[a, b, {c: d}]\n"},
      {"Cargo.toml",
       "[package]\nname = \"demo\"\nversion = \"0.1.0\"\n\n[dependencies]\nserde = { version = \"1\" }\n"},
      {"array.toml", "[[bin]]\nname = \"x\"\n"},
      {"setup.ini", "; comment\r\n[section]\r\nkey=value\r\n[other]\r\nk2 = v2\r\n"},
      {"pom.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><modelVersion>4.0.0</modelVersion>"
       "<name>caf\xC3\xA9</name></project>\n"},
      {"bom.xml", "\xEF\xBB\xBF<a>\r\n  <b x=\"1\"/>\r\n</a>\r\n"},
      {"utf16le.json", std::string("\xFF\xFE{\0}\0", 6)},
      {"utf16be.xml", std::string("\xFE\xFF\0<\0a\0/\0>", 10)},
      {"utf32.txt", std::string("\xFF\xFE\0\0a\0\0\0", 8)},
      {"bin",
       "\x7F"
       "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3E\0"},
      {"i.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"},
      {"a.zip", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10)},
      {"del.txt",
       "abc\x7F"
       "def"},
      {"ff.txt", "page one\f\r\npage two\v"},
      {"large.json", LargeJSON(100000)},
      {"large.txt", LargeText(100000)},
  };
  // The path matters only to Inspect; the reference checks see nothing but the bytes.
  for (const auto& [path, bytes] : inputs) ExpectSameAsReference(path, bytes);
}

// Every byte value at every position of a text of two blocks of 64 bytes, one of 16 and a tail of 7: the text
// check looks at sixteen bytes at a time and judges every 64, so a control must be found in each lane. Then the
// controls and bytes of longer characters at the last positions of a whole window.
TEST(InspectTest, TextCheckFindsEveryControl) {
  // Puts one byte into a copy of the text, so that each call starts from the same unchanged input.
  // The position must lie within the text.
  auto expect_same = [](const std::string& text, size_t at, int c) {
    std::string b = text;
    b[at] = static_cast<char>(c);
    for (bool complete : {true, false}) {
      // For a prefix this is a view into the changed copy, which lives until the call returns.
      const std::string_view v = complete ? std::string_view(b) : CompleteUTF8Prefix(b);
      ASSERT_EQ(FoundText(Inspect("x", b, complete)), reference::TextWithoutControls(v))
          << "byte " << c << " at " << at << " of " << b.size();
    }
  };
  // Text with longer characters, and plain ASCII, where one byte past ASCII anywhere must bring the UTF-8 check.
  const std::string text = LargeText(400).substr(0, 64 * 2 + 16 + 7);
  // The line feeds, returns and tabs are controls that must be allowed, so the plain text also
  // shows that they are not refused in any lane.
  std::string ascii;
  for (int i = 0; ascii.size() < text.size(); ++i) ascii += "\tword " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  // Brought to the same length as the other text, so that one loop over positions serves both.
  ascii.resize(text.size());
  // All 256 values at 151 positions in two texts make 77,312 inputs, each judged whole and as a
  // prefix.
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < text.size(); ++at) {
      expect_same(text, at, c);
      expect_same(ascii, at, c);
    }
  }
  // Cutting at 65,536 may split a character, which the prefix and whole verdicts treat
  // differently. The length is a multiple of 64, so there is no tail and the last block alone
  // decides.
  std::string window = LargeText(70000).substr(0, 65536);
  // The values sit at the edges of the rules: the allowed 9, 10, 12 and 13 with their refused
  // neighbours, 31 against 32, DEL, a lone continuation byte, lead bytes of two, three and four
  // byte characters, and FF, which is never valid.
  for (int c : {0, 8, 9, 10, 11, 12, 13, 31, 32, 127, 0x80, 0xC3, 0xE2, 0xF0, 0xFF}) {
    // The last 20 positions reach over the final lane of 16 bytes into the one before it.
    for (size_t k = 1; k <= 20; ++k) expect_same(window, window.size() - k, c);
  }
}

TEST(InspectTest, ExtensionHintsIgnoreCase) {
  // The last five have no hint, so they check that changing the case does not create one. ".jsonl"
  // is there because it begins like ".json".
  const std::vector<std::string> exts = {".gz",      ".tgz",  ".md",       ".tsv",     ".txt",   ".log",   ".csv",
                                         ".7z",      ".db",   ".sqlite",   ".sqlite3", ".xml",   ".svg",   ".csproj",
                                         ".targets", ".war",  ".nupkg",    ".tar",     ".jpeg",  ".exe",   ".pdf",
                                         ".png",     ".json", ".ipynb",    ".wasm",    ".class", ".dylib", ".js",
                                         ".jsonl",   ".x",    ".\xC3\xA9", "."};
  for (const std::string& ext : exts) {
    // The lower-case result is the yardstick, so the loop tests that case makes no difference and
    // not which format is named.
    const std::string_view lower = ExtensionHint("dir/file" + ext);
    EXPECT_EQ(ExtensionHint("dir/FILE" + base::ToUpperASCII(ext)), lower) << ext;
    std::string mixed = ext;
    // Index 0 is the dot, which has no upper case, so the change falls on every second letter:
    // ".json" becomes ".jSoN".
    for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = base::ToUpperASCII(mixed[i]);
    EXPECT_EQ(ExtensionHint("file" + mixed), lower) << ext;
  }
  EXPECT_EQ(ExtensionHint("a.SQLite3"), "sqlite");
  // One character more than a known extension must not match.
  EXPECT_EQ(ExtensionHint("a.sqlite33"), "");
  EXPECT_EQ(ExtensionHint("a.Js"), "");
}

}  // namespace
}  // namespace tovrik::formats
