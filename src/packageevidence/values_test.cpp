/*
 * Tests the value rules one function at a time, mostly through tables that pair an input with
 * whether it is kept. Functions that drop data are checked for what they return in its place: an
 * empty text, unknown, or a digest alone. The cases sit at the borders of the rules, such as the
 * longest accepted length and one byte more.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/writer.h"
#include "packageevidence/internal.h"

namespace tovrik::packageevidence {
namespace {

using namespace internal;

TEST(Limits, DefaultsAndRanges) {
  auto all_zero = EffectiveLimits({});
  ASSERT_TRUE(all_zero.ok());
  EXPECT_EQ(*all_zero, DefaultLimits());
  EXPECT_EQ(all_zero->bytes, 16777216);
  // Each field at its maximum, which is still inside the range.
  EXPECT_TRUE(EffectiveLimits({134217728, 100000, 250000, 100000, 250000}).ok());
  // Each row breaks one field. The others are zero and take their defaults, so that field alone
  // can cause the refusal.
  for (Limits bad : {Limits{134217729}, Limits{0, -1}, Limits{0, 100001}, Limits{0, 0, 250001}, Limits{0, 0, 0, 100001},
                     Limits{0, 0, 0, 0, 250001}, Limits{-5}}) {
    auto r = EffectiveLimits(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(base::Is(r.error(), ErrLimitsExceeded));
  }
}

TEST(SafeText, Table) {
  // The longest text accepted; the table also tries it with one more byte.
  const std::string at4096(4096, 'a');
  const std::pair<std::string, bool> cases[] = {
      {"lodash", true},
      {"1.2.3", true},
      {"1:2.3-4", true},                 // a colon alone is an epoch, not a credential
      {"user:secret@host", false},       // colon and at sign
      {"https://example.com/x", false},  // "://"
      {"/usr/lib/x", false},             // begins with "/"
      {"a\\b", false},                   // backslash
      {"a?b", false},
      {std::string("a\0b", 3), false},
      {"a\tb", false},  // control character
      {"a\xC2\x85"
       "b",
       false},  // U+0085 is a control character too
      {"caf\xC3\xA9", true},
      {"%41", true},             // decodes to a text without "%"
      {"%2541", true},           // two decodings reach "A"
      {"%252525252541", false},  // still holds "%" after four decodings
      {"%25252541", true},       // four decodings: %252541 -> %2541 -> %41 -> A
      {"%zz", false},            // not followed by two hexadecimal digits
      {"100%", false},
      {"x%3A%2F%2Fhost", false},  // decodes to "x://host"
      {"u%3Ap%40h", false},       // decodes to a colon and an at sign
      {"%2Fetc", false},          // decodes to a leading slash
      {"a+b", true},
      {at4096, true},
      {at4096 + "a", false},
      {"", false},
  };
  for (const auto& [text, kept] : cases) {
    // A kept text must come back as written: %2541 stays %2541 although the check decodes it to A.
    EXPECT_EQ(SafeText(text), kept ? text : "") << text;
  }
}

// The first row has both a colon and an at sign, yet is kept because the scheme is left out of the
// credential check; the last row has a second colon and is refused.
TEST(SafePURL, Table) {
  const std::pair<std::string, bool> cases[] = {
      {"pkg:npm/lodash@4.17.21", true},
      {"pkg:npm/%40scope/name@1.0.0", true},               // escapes decode to a clean text; kept as written
      {"pkg:npm/lodash@4.17.21?repository_url=x", false},  // qualifiers
      {"pkg:npm/lodash@4.17.21#sub/path", false},          // subpath
      {"pkg:generic/https://user:pw@host/x", false},
      {"pkg:npm/a%2F%2Fb", false},  // "//" once decoded
      {"pkg:npm", false},           // no "/"
      {"a-purl-1", false},          // no "pkg:" scheme
      {"pkg:deb/debian/package-2@2.0.1", true},
      {"pkg:npm/user:token@registry/x", false},
  };
  for (const auto& [text, kept] : cases) {
    EXPECT_EQ(SafePURL(text), kept ? text : "") << text;
  }
}

TEST(Identifier, Pattern) {
  EXPECT_TRUE(IsIdentifier("f04d218ff5ff50db"));
  EXPECT_TRUE(IsIdentifier("v0.42.0-bogus"));
  EXPECT_TRUE(IsIdentifier("a:b+c_d.e-f"));
  EXPECT_TRUE(IsIdentifier(std::string(256, 'a')));
  EXPECT_FALSE(IsIdentifier(std::string(257, 'a')));
  // Covers the empty text, a bad first character, separators inside the text and a letter outside
  // ASCII.
  for (const char* bad : {"", "-a", ".a", "a b", "a/b", "a@b", "\xC3\xA9"}) EXPECT_FALSE(IsIdentifier(bad)) << bad;
  EXPECT_TRUE(IsHex("00aAfF"));
  EXPECT_FALSE(IsHex(""));
  EXPECT_FALSE(IsHex("0g"));
}

TEST(Location, DigestAndEvidence) {
  // sha256 of the seven bytes ["",""], computed with python3 hashlib.
  EXPECT_EQ(LocationDigest("", ""), "439083f38956ba51ece90631552c6ea23c5c29570d3d5710e408e77e01ba7375");
  EXPECT_EQ(LocationDigest("/a/b", "/a/b"), "20124d30993d9ec6be95caa20828bbdbd50869d5d900d15264757c1bad52e224");
  // The escaping of the program's JSON writer: "<" as \u003c, a tab as \t.
  std::string expected = "[";
  // Builds the expected array by hand with the same quoting, so the test fixes both the escaping
  // and the bytes that are hashed.
  json::AppendQuoted(&expected, "a<b\t");
  expected += ",\"\"]";
  EXPECT_EQ(expected, "[\"a\\u003cb\\t\",\"\"]");
  EXPECT_EQ(LocationDigest("a<b\t", ""), DigestHex(expected));

  EXPECT_EQ(NewLocation("p", "p", {{"evidence", "primary"}}).evidence, "primary");
  EXPECT_EQ(NewLocation("p", "p", {{"evidence", "supporting"}}).evidence, "supporting");
  // Evidence values are compared with their letter case.
  EXPECT_EQ(NewLocation("p", "p", {{"evidence", "PRIMARY"}}).evidence, "unknown");
  // Without annotations the defaults remain, and the given path is found in rawPath, not in path.
  Location l = NewLocation("/x", "", {});
  EXPECT_EQ(l.evidence, "unknown");
  EXPECT_EQ(l.state, "unmapped");
  EXPECT_EQ(l.association, "unmapped");
  EXPECT_EQ(l.rawPath, "/x");
  EXPECT_TRUE(l.path.empty());
}

TEST(Basis, Table) {
  EXPECT_EQ(Basis("dpkg-db-entry", "x"), "installed-package");
  EXPECT_EQ(Basis("python-package", "python-installed-package-cataloger"), "installed-package");
  // The same type as the line before with another cataloger, so the cataloger makes the
  // difference.
  EXPECT_EQ(Basis("python-package", "the-cataloger-1"), "unknown");
  EXPECT_EQ(Basis("java-archive", ""), "built-artifact");
  EXPECT_EQ(Basis("dotnet-deps-entry", ""), "built-artifact-manifest");
  EXPECT_EQ(Basis("javascript-npm-package", ""), "manifest-declaration");
  EXPECT_EQ(Basis("rust-cargo-lock-entry", ""), "lockfile-resolution");
  EXPECT_EQ(Basis("", ""), "unknown");
  // A capital letter is enough to miss the table.
  EXPECT_EQ(Basis("Dpkg-db-entry", ""), "unknown");
}

TEST(Metadata, Subsets) {
  const std::string sha1_upper(40, 'A');
  // Four entries, of which two survive: the sha1 with 40 digits and the last sha256 with 64. The
  // md5 entry has an algorithm that is not kept, and the first sha256 is one digit short. The
  // varied letter case of the names must not matter, nor must the extra member.
  const std::string raw = R"({"digest":[{"algorithm":"sha1","value":")" + sha1_upper +
                          R"("},{"algorithm":"md5","value":"00112233445566778899aabbccddeeff"},)"
                          R"({"ALGORITHM":"sha256","Value":")" +
                          std::string(63, 'a') +
                          R"("},)"
                          R"({"Algorithm":"sha256","VALUE":")" +
                          std::string(64, 'b') + R"(","extra":1}]})";
  Metadata java = RetainedMetadata("java-archive", raw);
  EXPECT_EQ(java.type, "java-archive");
  EXPECT_EQ(java.sha256, DigestHex(raw));
  ASSERT_EQ(java.digests.size(), 2u);
  // The value keeps its upper-case letters.
  EXPECT_EQ(java.digests[0].value, sha1_upper);
  EXPECT_EQ(java.digests[1].algorithm, "sha256");
  // A digest list that does not decode gives none.
  EXPECT_TRUE(RetainedMetadata("java-archive", R"({"digest":[{"algorithm":1}]})").digests.empty());

  EXPECT_EQ(RetainedMetadata("dotnet-deps-entry", R"({"type":"project"})").dependency_type, "project");
  EXPECT_EQ(RetainedMetadata("dotnet-packages-lock-entry", R"({"type":"Direct"})").dependency_type, "Direct");
  EXPECT_EQ(RetainedMetadata("dotnet-deps-entry", R"({"type":"reference"})").dependency_type, "");
  // Unlike the names in a digest list, this member name must match in letter case.
  EXPECT_EQ(RetainedMetadata("dotnet-deps-entry", R"({"Type":"project"})").dependency_type, "");
  // The value is allowed, but this metadata type does not use the field.
  EXPECT_EQ(RetainedMetadata("python-package", R"({"type":"project"})").dependency_type, "");

  // A type that is not an identifier is dropped, and absent metadata has no digest.
  Metadata absent = RetainedMetadata("not an identifier", std::nullopt);
  EXPECT_TRUE(absent.type.empty());
  EXPECT_TRUE(absent.sha256.empty());
  // Metadata that is present but null is hashed as its four bytes, unlike absent metadata.
  EXPECT_EQ(RetainedMetadata("x", "null").sha256, DigestHex("null"));
}

TEST(Configuration, Subset) {
  std::string same = "[";
  std::string distinct = "[";
  // Builds two lists of 300 names, longer than the 256 that are kept: one repeats a single name,
  // the other counts down from c299 to c000 so that document order and sorted order differ.
  for (int i = 0; i < 300; ++i) {
    same += std::string(i ? "," : "") + "\"dup-cataloger\"";
    char name[16];
    std::snprintf(name, sizeof name, "c%03d", 299 - i);
    distinct += std::string(i ? "," : "") + "\"" + name + "\"";
  }
  same += "]";
  distinct += "]";
  // Mixes values to keep with ones to drop: the registry block is on no listed path, and one
  // listed setting holds a text instead of a boolean.
  const std::string raw =
      R"({"catalogers":{"used":)" + same + R"(,"requested":{"default":)" + distinct +
      R"(}},"search":{"scope":"all-layers"},"registry":{"auth":[{"password":"hunter2"}]},)"
      R"("packages":{"java-archive":{"use-network":true,"include-indexed-archives":"yes"},)"
      R"("python":{"search-remote-licenses":false}},"relationships":{"package-file-ownership":true}})";
  Configuration c = RetainedConfiguration(raw);
  EXPECT_EQ(c.sha256, DigestHex(raw));
  // The repeated name fills the limit and then collapses to one entry.
  EXPECT_EQ(c.catalogers, std::vector<std::string>{"dup-cataloger"});
  ASSERT_EQ(c.requested_catalogers.size(), 256u);
  EXPECT_EQ(c.requested_catalogers.front(), "c044");  // the first 256 in document order are c299 .. c044
  EXPECT_EQ(c.requested_catalogers.back(), "c299");
  EXPECT_EQ(c.scope, "all-layers");
  // The setting given as "yes" is missing here, while the one given as false is present.
  const std::map<std::string, bool> settings = {{"packages.java-archive.use-network", true},
                                                {"packages.python.search-remote-licenses", false},
                                                {"relationships.package-file-ownership", true}};
  EXPECT_EQ(c.settings, settings);

  EXPECT_EQ(RetainedConfiguration(R"({"search":{"scope":"everything"}})").scope, "");
  Configuration none = RetainedConfiguration(std::nullopt);
  EXPECT_TRUE(none.sha256.empty());
  EXPECT_EQ(none.detail, "allowlisted-subset; other configuration retained by digest only");
  // An array is not a usable configuration, but its digest is still recorded.
  EXPECT_EQ(RetainedConfiguration("[1]").sha256, DigestHex("[1]"));
}

// The repeated code is not next to its first use, so the count shows that warn searches the whole
// list. The entry for b stays first.
TEST(Report, WarnCountsOncePerCode) {
  Report r;
  r.warn("b");
  r.warn("a");
  r.warn("b");
  EXPECT_EQ(r.status, "partial");
  EXPECT_EQ(r.coverage.import, "partial");
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0], (Diagnostic{"b", 2}));
}

}  // namespace
}  // namespace tovrik::packageevidence
