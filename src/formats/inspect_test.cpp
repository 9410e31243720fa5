#include "formats/inspect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::formats {
namespace {

using namespace std::string_literals;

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

std::string Nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

std::string PE() {
  std::string b(128, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  b[60] = 64;  // offset of the PE header
  b.replace(64, 4, "PE\0\0"s);
  return b;
}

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
  const std::string j = "/utf8_json_syntax_duplicate_keys_allowed; ";
  const std::string x = "/utf8_single_root_token_syntax_no_dtd; ";
  const std::string text = "text/complete_validation/utf8_without_disallowed_controls; ";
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
  for (const Case& c : cases) {
    EXPECT_EQ(Render(Inspect(c.path, c.bytes, c.complete)), c.want) << c.path;
  }
}

TEST(InspectTest, XMLDiagnostics) {
  struct Case {
    std::string bytes;
    bool complete;
    std::string basis;
    std::string diagnostic;
  };
  std::string many = "<r>";
  for (int i = 0; i < 32768; ++i) many += "<b/>";
  many += "</r>";
  std::string deep;
  for (int i = 0; i < 65; ++i) deep += "<d>";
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
  for (const Case& c : cases) {
    const SyntaxCheck got = InspectXML(c.bytes, c.complete);
    EXPECT_EQ(got.basis, c.basis) << c.bytes.substr(0, 60);
    EXPECT_EQ(got.diagnostic, c.diagnostic) << c.bytes.substr(0, 60);
  }
}

TEST(InspectTest, JSONTokenLimit) {
  std::string many = "[";
  for (int i = 0; i < 65535; ++i) many += i == 0 ? "0" : ",0";
  many += "]";  // 65,537 tokens
  EXPECT_EQ(InspectJSON(many, true).diagnostic, "json_token_limit");
  EXPECT_EQ(InspectJSON(many.substr(2), true).diagnostic, "json_invalid_or_incomplete_syntax");
  std::string fits = "[";
  for (int i = 0; i < 65534; ++i) fits += i == 0 ? "0" : ",0";
  fits += "]";  // 65,536 tokens
  EXPECT_EQ(InspectJSON(fits, true).basis, "complete_validation");
}

TEST(InspectTest, DeclarationShapes) {
  struct Case {
    std::string content;
    bool valid;
  };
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
  EXPECT_EQ(ExtensionHint("a/B.CSPROJ"), "xml");
  EXPECT_EQ(ExtensionHint("nb.ipynb"), "json");
  EXPECT_EQ(ExtensionHint("x.tar.gz"), "gzip");
  EXPECT_EQ(ExtensionHint("dir.json/file"), "");
  EXPECT_EQ(ExtensionHint("README"), "");
}

}  // namespace
}  // namespace tovrik::formats
