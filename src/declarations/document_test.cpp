/*
 * Pins down the rules a declarations document must keep and the pure path and pattern helpers
 * beside it. The budget tests each start from a fresh document, push observations through the
 * adders up to or past one bound, then look at the return value, the limited flag and the
 * diagnostics together, since a refusal shows in all three. The helper tests are tables of input
 * and wanted result, walked by one loop. The last test fixes the order sortJSON gives, which
 * differs from plain field order.
 */
#include "declarations/document.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/records.h"

namespace tovrik::declarations {
namespace {

// Fills the six fields in declaration order: kind, value, state, evidence, condition, scope. The
// value and condition are open so that a test can make either one as long as it needs; the rest
// stay short and valid, so a refusal can only come from the varied text or from the state of the
// document.
Requirement req(std::string value, std::string condition = "") {
  return Requirement{"kind", std::move(value), "declared", "a/Cargo.toml", std::move(condition), ""};
}

TEST(NewDocument, EmptyProjectAndRoot) {
  Document top = NewDocument("Cargo.toml", "cargo");
  EXPECT_TRUE(top.Parsed);
  EXPECT_FALSE(top.limited);
  EXPECT_EQ(top.Project->Root, ".");
  EXPECT_EQ(CompactJSON(*top.Project),
            R"({"id":"Cargo.toml","root":".","kind":"cargo","requirements":[],"references":[],"interfaces":[]})");
  EXPECT_EQ(NewDocument("a/b/package.json", "npm").Project->Root, "a/b");
}

TEST(Budget, OverlongTextLimitsTheDocument) {
  Document doc = NewDocument("a/Cargo.toml", "cargo");
  // 8193 bytes is one over the per-text bound. The long text sits in the condition while the value
  // is short, which shows that the bound applies to each measured text and not to the value alone.
  EXPECT_FALSE(AddRequirement(doc, req("x", std::string(8193, 'c'))));
  EXPECT_TRUE(doc.limited);
  ASSERT_EQ(doc.Diagnostics.size(), 1u);
  EXPECT_EQ(doc.Diagnostics[0].Path, "a/Cargo.toml");
  EXPECT_EQ(doc.Diagnostics[0].Code, "declaration-limit");
  EXPECT_EQ(doc.Diagnostics[0].Message, "A declaration exceeds the supported text limit.");
  // Even a tiny requirement is refused now, because the limited flag is final.
  EXPECT_FALSE(AddRequirement(doc, req("small")));
  EXPECT_TRUE(doc.Project->Requirements.empty());
}

TEST(Budget, TextAtTheLimitAndInvalidUTF8) {
  Document doc = NewDocument("p/package.json", "npm");
  // Exactly 8192 bytes still passes, so the bound is inclusive.
  EXPECT_TRUE(AddRequirement(doc, req(std::string(8192, 'v'))));
  Document bad = NewDocument("p/package.json", "npm");
  // The byte 0xff cannot occur in valid UTF-8, so this one-byte name is refused for its encoding
  // and not for its length.
  EXPECT_FALSE(AddInterface(bad, Interface{"bin", "\xff", "", "declared", "p/package.json", "", 0, 0}));
  EXPECT_TRUE(bad.limited);
  // The unserialised scope is neither measured nor checked.
  Document scoped = NewDocument("p/package.json", "npm");
  Requirement r = req("v");
  // The scope breaks both rules at once, 9000 bytes and invalid UTF-8, so acceptance shows that
  // neither check looks at it.
  r.Scope = std::string(9000, '\xff');
  EXPECT_TRUE(AddRequirement(scoped, r));
}

TEST(Budget, ObservationCountBound) {
  Document doc = NewDocument("go.mod", "go");
  // 2047 requirements leave room for exactly one more observation. The next one is a reference,
  // which proves that the three kinds draw on one shared count.
  for (int i = 0; i < 2047; ++i) ASSERT_TRUE(AddRequirement(doc, req(std::to_string(i))));
  Reference ref;
  ref.Kind = "k";
  ref.Value = "v";
  ref.State = "declared";
  EXPECT_TRUE(AddReference(doc, ref));  // the 2048th
  EXPECT_FALSE(AddReference(doc, ref));
  EXPECT_FALSE(AddInterface(doc, Interface{"k", "n", "", "declared", "go.mod", "", 0, 0}));
  // The two refused calls appended nothing, so the total stays at the bound.
  EXPECT_EQ(doc.Project->Observations(), 2048);
  ASSERT_EQ(doc.Diagnostics.size(), 1u);
  EXPECT_EQ(doc.Diagnostics[0].Message, "The manifest observation or retained-text limit was reached.");
}

TEST(Budget, RetainedTextBound) {
  Document doc = NewDocument("go.mod", "go");
  // Each requirement measures 8000 + 4 + 8 + 6 bytes; 1 MiB holds 130 of them.
  Requirement r{"kind", std::string(8000, 'v'), "declared", "go.mod", "", ""};
  int accepted = 0;
  while (AddRequirement(doc, r)) ++accepted;
  // 1048576 / 8018 is 130 in integer division: 130 requirements take 1042340 bytes, and a 131st
  // would bring the sum to 1050358, over the bound. The count bound of 2048 is far away, so the
  // bytes decide here.
  EXPECT_EQ(accepted, 1048576 / 8018);
  EXPECT_LE(doc.retainedBytes, 1048576);
  EXPECT_TRUE(doc.limited);
}

TEST(Diagnostics, DedupAndBound) {
  Document doc = NewDocument("a/go.mod", "go");
  AddDiagnostic(doc, "c", "m");
  AddDiagnostic(doc, "c", "m");
  EXPECT_EQ(doc.Diagnostics.size(), 1u);
  // The messages m0 to m39 are distinct. With "m" already held, only 31 of them fit, so m0 to m30
  // are kept and the rest are dropped.
  for (int i = 0; i < 40; ++i) AddDiagnostic(doc, "c", "m" + std::to_string(i));
  EXPECT_EQ(doc.Diagnostics.size(), 32u);
  // A full document still becomes limited, without a further diagnostic.
  EXPECT_FALSE(AddRequirement(doc, req(std::string(9000, 'x'))));
  EXPECT_TRUE(doc.limited);
  EXPECT_EQ(doc.Diagnostics.size(), 32u);

  // A default-constructed document has no project, so a diagnostic has no id to use as its path
  // and takes "." instead.
  Document bare;
  AddDiagnostic(bare, "c", "m");
  EXPECT_EQ(bare.Diagnostics[0].Path, ".");
  EXPECT_FALSE(AddRequirement(bare, req("x")));  // no project: refused without effect
  EXPECT_FALSE(bare.limited);
}

TEST(LocalTarget, Cases) {
  struct Case {
    const char* manifest;
    const char* value;
    const char* file;
    const char* want;  // nullptr: refused
  };
  // Each row joins the manifest's directory with the value and then the file name: "a" with "../b"
  // and "Cargo.toml" gives "b/Cargo.toml", while "../b" from a top-level manifest climbs out of
  // the tree and is refused. The bytes c2 85 are U+0085, a control character outside ASCII, so the
  // check must look at characters and not only at low bytes.
  const Case cases[] = {
      {"a/Cargo.toml", "../b", "Cargo.toml", "b/Cargo.toml"},
      {"Cargo.toml", "../b", "", nullptr},
      {"a/Cargo.toml", "..", "", "."},
      {"a/Cargo.toml", "C:/x", "", nullptr},
      {"a/Cargo.toml", "https://x", "", nullptr},
      {"a/Cargo.toml", "\\x", "", nullptr},
      {"a/Cargo.toml", "/x", "", nullptr},
      {"a/Cargo.toml", "x\ty", "", nullptr},
      {"a/Cargo.toml", "x\xc2\x85y", "", nullptr},
      {"a/Cargo.toml", "sub\\dir", "", "a/sub/dir"},
      {"a/Cargo.toml", "", "", nullptr},
      {"a/b/package.json", "./c//d/", "package.json", "a/b/c/d/package.json"},
  };
  for (const Case& c : cases) {
    const auto got = LocalTarget(c.manifest, c.value, c.file);
    if (c.want == nullptr) {
      // The message after << is evaluated only when the expectation fails, which is when a value
      // is present, so *got never reads an empty optional.
      EXPECT_FALSE(got.has_value()) << c.value << " -> " << *got;
    } else {
      ASSERT_TRUE(got.has_value()) << c.value;
      EXPECT_EQ(*got, c.want);
    }
  }
  EXPECT_FALSE(LocalTarget("a/Cargo.toml", std::string(8193, 'x'), "").has_value());
}

TEST(MatchPattern, Matches) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {"packages/*", "packages/a", true},
      {"packages/*", "packages/a/b", false},
      {"packages/*", "packages", false},
      {"**", "a/b", true},
      {"a/**", "a", true},
      {"a/**/c", "a/x/y/c", true},
      {"a/**/c", "a/c", true},
      {"./packages/*/", "packages/a", true},
      {"p?", "pa", true},
      {"p?", "p", false},
      {"p[a-c]", "pb", true},
      {"p[^a-c]", "pb", false},
      {"p[^a-c]", "pz", true},
      {"caf?", "caf\xc3\xa9", true},  // "?" takes one whole character
      {"*a*b*c*", "xaybzc", true},
      {"*a*b*c*", "xaybz", false},
      {"lib-*-core", "lib-x-core", true},
  };
  for (const Case& c : cases) {
    auto got = MatchPattern(c.pattern, c.path);
    // Must be an ASSERT: the next line dereferences the result, which holds no value on an error.
    ASSERT_TRUE(got.ok()) << c.pattern << ": " << got.error().message();
    EXPECT_EQ(*got, c.match) << c.pattern << " vs " << c.path;
  }
}

TEST(MatchPattern, Errors) {
  struct Case {
    std::string pattern;
    std::string path;
    const base::Error* err;
  };
  std::string deep_pattern, deep_path;
  // Builds "a/a/.../a" with 65 elements, 129 bytes in all. That is well below the 1025 bytes
  // refused in the table, so the element count is what fails.
  for (int i = 0; i < 65; ++i) deep_pattern += (i ? "/" : "") + std::string("a");
  for (int i = 0; i < 129; ++i) deep_path += (i ? "/" : "") + std::string("a");
  // An unsuitable path can fail as well as an unsuitable pattern: a path of 8193 bytes gives the
  // unsupported error, and one of 129 elements the depth error even for the plain pattern "*".
  const Case cases[] = {
      {"{a,b}", "", &kErrUnsupportedPattern},
      {"!a", "", &kErrUnsupportedPattern},
      {"a**b", "", &kErrUnsupportedPattern},
      {"a//b", "", &kErrUnsupportedPattern},
      {"a/../b", "", &kErrUnsupportedPattern},
      {"/a", "", &kErrUnsupportedPattern},
      {"@(a)", "", &kErrUnsupportedPattern},
      {"a\\b", "", &kErrUnsupportedPattern},
      {std::string(1025, 'a'), "", &kErrUnsupportedPattern},
      {"a", std::string(8193, 'a'), &kErrUnsupportedPattern},
      {"a[b", "", &kErrInvalidPattern},
      {"a[]", "", &kErrInvalidPattern},
      {"a[-b]", "", &kErrInvalidPattern},
      {"a[b-]", "", &kErrInvalidPattern},
      {"[x/..", "", &kErrInvalidPattern},  // the first failing element decides
      {deep_pattern, "", &kErrPatternDepth},
      {"*", deep_path, &kErrPatternDepth},
  };
  for (const Case& c : cases) {
    auto got = MatchPattern(c.pattern, c.path);
    ASSERT_FALSE(got.ok()) << c.pattern.substr(0, 40);
    EXPECT_TRUE(base::Is(got.error(), *c.err)) << c.pattern.substr(0, 40) << ": " << got.error().message();
    // PatternError gives the same error without matching.
    const base::Error checked = PatternError(c.pattern, c.path);
    // An error value converts to false when there is no error, so it is tested first and then
    // compared.
    EXPECT_TRUE(checked && base::Is(checked, *c.err)) << c.pattern.substr(0, 40);
  }
  // Dropping the first two characters, "a/", leaves 64 elements, the deepest pattern accepted
  // here.
  EXPECT_TRUE(MatchPattern(deep_pattern.substr(2), "").ok());  // 64 elements
  EXPECT_FALSE(PatternError(deep_pattern.substr(2), ""));
  EXPECT_FALSE(PatternError("packages/*", "packages/a/b"));  // no match is no error
}

TEST(BaseName, Cases) {
  EXPECT_EQ(baseName(""), ".");
  EXPECT_EQ(baseName("a/b/"), "b");
  EXPECT_EQ(baseName("///"), "/");
  EXPECT_EQ(baseName("a/b/Cargo.toml"), "Cargo.toml");
}

TEST(SortJSON, EncodingOrder) {
  std::vector<Requirement> reqs = {{"a-b", "v", "declared", "e", "", ""},
                                   {"a", "v", "declared", "e", "", ""},
                                   {"a b", "v", "declared", "e", "", ""}};
  // The order is that of the encoded text, where a closing quote follows the value. After the
  // shared "a" the next bytes are space (0x20), quote (0x22) and hyphen (0x2d), so "a b" comes
  // before "a", which plain string order would put first.
  sortJSON(reqs);
  EXPECT_EQ(reqs[0].Kind, "a b");
  EXPECT_EQ(reqs[1].Kind, "a");
  EXPECT_EQ(reqs[2].Kind, "a-b");
  Reference with_status, without;
  with_status.TargetStatus = "missing";
  with_status.Kind = "a";
  without.Kind = "z";
  std::vector<Reference> refs = {with_status, without};
  sortJSON(refs);
  // The reference with a target status comes last although its kind "a" precedes "z", so the kind
  // does not decide between these two.
  EXPECT_EQ(refs[0].Kind, "z");
}

}  // namespace
}  // namespace tovrik::declarations
