// Large-file pointer inspection: the published v1 format by hand, and the pointers git-lfs itself writes.
#include <gtest/gtest.h>

#include <string>

#include "availability/readers.h"
#include "availability/test_util.h"
#include "scanner/git_test_fixture.h"

namespace tovrik::availability {
namespace {

using namespace std::string_literals;

// A valid pointer must report exactly this digest. kOther goes on extension lines only, so a
// reader that took an extension's digest for the object's own would fail the OIDDigest check.
const std::string kDigest = "4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393";
const std::string kOther = "0000000000000000000000000000000000000000000000000000000000000001";

// The version line already ends in a line feed, so `body` starts at the second line and brings its
// own line feeds. Rows that test another version line spell out the whole text instead.
std::string Pointer(const std::string& body) { return "version https://git-lfs.github.com/spec/v1\n" + body; }

// Passes the length of the data as the file size, which makes the read look complete. Truncated
// and changed reads need the two to differ, so those checks call InspectLFSPointer directly.
PointerInspection Inspect(const std::string& data) {
  return InspectLFSPointer(data, static_cast<int64_t>(data.size()));
}

// One row of the grammar table. An empty kind expects no observation at all, which differs from
// "pointer_like", where a reason is expected too.
struct Case {
  std::string name;
  std::string data;
  std::string kind;
  std::string reason;
  // Rows for refused or ignored input leave this out and so expect false; a valid pointer can also
  // be non-canonical, as with an extra line feed.
  bool canonical = false;
};

TEST(AvailabilityLFSPointer, Grammar) {
  // The base text for the rows that add or cut a few bytes; each of them stays valid but loses the
  // canonical flag.
  const std::string canonical = Pointer("oid sha256:" + kDigest + "\nsize 12345\n");
  // Some rows break more than one rule and so pin which reason wins: the one with an extension
  // after the oid line also lacks a size, yet expects "keys_out_of_order". The huge size is one
  // above the largest int64_t, 9223372036854775807. Priorities 1 and 01 are the same number, hence
  // a duplicate. The `s` suffix on the NUL row keeps the zero byte, which a plain literal would
  // lose when converted to a string.
  const Case cases[] = {
      {"canonical", canonical, "valid_pointer", "", true},
      {"extra line feed", canonical + "\n", "valid_pointer", "", false},
      {"carriage return before the last line feed", canonical.substr(0, canonical.size() - 1) + "\r\n", "valid_pointer",
       "", false},
      {"crlf lines", "version https://git-lfs.github.com/spec/v1\r\noid sha256:" + kDigest + "\r\nsize 1\r\n",
       "pointer_like", "invalid_line"},
      {"leading blank line", "\n" + canonical, "valid_pointer", "", false},
      {"size zero", Pointer("oid sha256:" + kDigest + "\nsize 0\n"), "valid_pointer", "", false},
      {"legacy hawser", "version https://hawser.github.com/spec/v1\noid sha256:" + kDigest + "\nsize 5\n",
       "valid_pointer", "", false},
      {"legacy git-media", "version http://git-media.io/v/2\noid sha256:" + kDigest + "\nsize 5\n", "valid_pointer", "",
       false},
      {"extension", Pointer("ext-0-foo sha256:" + kOther + "\noid sha256:" + kDigest + "\nsize 5\n"), "valid_pointer",
       "", true},
      {"leading zero size", Pointer("oid sha256:" + kDigest + "\nsize 012\n"), "pointer_like", "invalid_size"},
      {"plus size", Pointer("oid sha256:" + kDigest + "\nsize +12\n"), "pointer_like", "invalid_size"},
      {"minus size", Pointer("oid sha256:" + kDigest + "\nsize -12\n"), "pointer_like", "invalid_size"},
      {"huge size", Pointer("oid sha256:" + kDigest + "\nsize 9223372036854775808\n"), "pointer_like", "invalid_size"},
      {"upper-case digest", Pointer("oid sha256:" + std::string(64, 'A') + "\nsize 1\n"), "pointer_like",
       "invalid_oid"},
      {"sha1 oid", Pointer("oid sha1:" + kDigest + "\nsize 1\n"), "pointer_like", "invalid_oid"},
      {"size before oid", Pointer("size 1\noid sha256:" + kDigest + "\n"), "pointer_like", "keys_out_of_order"},
      {"two oid lines", Pointer("oid sha256:" + kDigest + "\noid sha256:" + kDigest + "\nsize 1\n"), "pointer_like",
       "duplicate_key"},
      {"second version", Pointer("oid sha256:" + kDigest + "\nsize 1\nversion x\n"), "pointer_like", "duplicate_key"},
      {"priorities 1 and 01",
       Pointer("ext-01-b sha256:" + kOther + "\next-1-a sha256:" + kOther + "\noid sha256:" + kDigest + "\nsize 1\n"),
       "pointer_like", "duplicate_extension_priority"},
      {"extension oid", Pointer("ext-0-foo md5:x\noid sha256:" + kDigest + "\nsize 5\n"), "pointer_like",
       "invalid_extension_oid"},
      {"upper-case extension", Pointer("ext-0-Foo sha256:" + kOther + "\noid sha256:" + kDigest + "\nsize 5\n"),
       "pointer_like", "invalid_line"},
      {"dotted extension", Pointer("ext-0-a.b sha256:" + kOther + "\noid sha256:" + kDigest + "\nsize 5\n"),
       "pointer_like", "unsupported_key"},
      {"unknown key", Pointer("oid sha256:" + kDigest + "\nsize 5\nzzz 1\n"), "pointer_like", "unsupported_key"},
      {"no size", Pointer("oid sha256:" + kDigest + "\next-0-a sha256:" + kOther + "\n"), "pointer_like",
       "keys_out_of_order"},
      {"missing size", Pointer("ext-0-a sha256:" + kOther + "\noid sha256:" + kDigest + "\n"), "pointer_like",
       "missing_required_key"},
      {"two lines", Pointer("oid sha256:" + kDigest + "\n"), "pointer_like", "invalid_header"},
      {"unknown version with oid", "version 7\noid sha256:" + kDigest + "\nsize 1\n", "pointer_like",
       "unsupported_version"},
      {"unknown version", "version 7\nfoo bar\nsize 1\n", "", ""},
      {"ordinary text", "hello world\n", "", ""},
      // White space before the header is trimmed; any other first byte rules a pointer out.
      {"leading spaces and tab", " \t " + canonical, "valid_pointer", "", false},
      {"leading no-break space", "\xc2\xa0" + canonical, "valid_pointer", "", false},
      {"capital version", "Version https://git-lfs.github.com/spec/v1\noid sha256:" + kDigest + "\nsize 1\n", "", ""},
      {"version without its space", "version\thttps://git-lfs.github.com/spec/v1\noid sha256:" + kDigest + "\nsize 1\n",
       "", ""},
      {"empty", "", "", ""},
      {"nul byte", Pointer("oid sha256:" + kDigest + "\nsize 1\n\0"s), "pointer_like", "invalid_text"},
      {"invalid utf-8", Pointer("oid sha256:" + kDigest + "\nsize 1\n\xff"), "pointer_like", "invalid_text"},
      {"key without value", Pointer("oid\nsize 1\n"), "pointer_like", "invalid_line"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message. The checks below are EXPECT, so one failing row does not
    // stop the rest.
    SCOPED_TRACE(c.name);
    const PointerInspection in = Inspect(c.data);
    EXPECT_EQ(in.Kind, c.kind);
    EXPECT_EQ(in.Reason, c.reason);
    EXPECT_EQ(in.Canonical, c.canonical);
    if (c.kind == "valid_pointer") {
      EXPECT_EQ(in.OIDAlgorithm, "sha256");
      EXPECT_EQ(in.OIDDigest, kDigest);
    } else {
      // A refused pointer must not leak values parsed before the failure: the "unknown key" row
      // has a good oid and size line, yet digest and size must stay at their defaults.
      EXPECT_EQ(in.Version, "");
      EXPECT_EQ(in.OIDDigest, "");
      EXPECT_EQ(in.DeclaredObjectBytes, 0);
    }
  }
  // The table has no columns for the extension count and the declared size, so this input is
  // inspected again. It has one ext line and `size 5`, giving 1 and 5.
  const PointerInspection ext =
      Inspect(Pointer("ext-0-foo sha256:" + kOther + "\noid sha256:" + kDigest + "\nsize 5\n"));
  EXPECT_EQ(ext.ExtensionCount, 1);
  EXPECT_EQ(ext.DeclaredObjectBytes, 5);
  // A legacy version is reported as the file spells it, not replaced by the current one.
  EXPECT_EQ(Inspect("version http://git-media.io/v/2\noid sha256:" + kDigest + "\nsize 5\n").Version,
            "http://git-media.io/v/2");
}

TEST(AvailabilityLFSPointer, SizesAndPrefixes) {
  // This text is 126 bytes long: 43 for the version line, 76 for the oid line and 7 for the size
  // line. The filler lengths below are computed from its size, so it can change without breaking
  // them.
  const std::string head = "version https://git-lfs.github.com/spec/v1\noid sha256:" + kDigest + "\nsize 1\n";
  // 1023 bytes are parsed (here: an unknown key), 1024 bytes are refused by size alone.
  std::string at1023 = head + "zz " + std::string(1023 - head.size() - 4, 'x') + "\n";
  // An ASSERT, because the checks on both sides of the limit mean nothing if this length is off.
  // The 4 subtracted above covers "zz " and the line feed: 126 + 3 + 893 + 1 = 1023.
  ASSERT_EQ(at1023.size(), 1023u);
  EXPECT_EQ(Inspect(at1023).Reason, "unsupported_key");
  std::string at1024 = at1023 + "y";
  EXPECT_EQ(Inspect(at1024).Reason, "size_cutoff");
  // A large file: the 1024 bytes read and its full size.
  const std::string big = head + std::string(2000, 'x');
  // The prefix begins like a pointer, so the refusal is recorded with its reason. The next check
  // has the same sizes but plain text, and expects no observation, so large ordinary files are not
  // reported.
  EXPECT_EQ(InspectLFSPointer(big.substr(0, 1024), 2000).Reason, "size_cutoff");
  EXPECT_EQ(InspectLFSPointer(std::string(1024, 'x'), 2000).Kind, "");
  // One byte more than was read, or a negative size, means that the data does not match the file,
  // even though the text itself is a well-formed pointer.
  EXPECT_EQ(InspectLFSPointer(head, static_cast<int64_t>(head.size()) + 1).Reason, "incomplete_content");
  EXPECT_EQ(InspectLFSPointer(head, -1).Reason, "incomplete_content");
  // The prefix check stops before the exact version: "v9" and "x" pass here, while deciding
  // whether the version is supported is left to the full inspection.
  EXPECT_TRUE(pointerLike("version https://git-lfs.github.com/spec/v9"));
  EXPECT_TRUE(pointerLike("version https://hawser.github.com/spec/x"));
  EXPECT_TRUE(pointerLike("version http://git-media.io/anything"));
  EXPECT_FALSE(pointerLike("version https://example.com/spec/v1\n"));
  // The prefix check takes no leading line feed, although the grammar test accepts a blank line
  // before the header. The two must not be assumed to agree on leading white space.
  EXPECT_FALSE(pointerLike("\nversion https://git-lfs.github.com/spec/v1\n"));
}

// git-lfs writes the canonical text: every pointer it makes is valid and canonical, whatever the object size.
TEST(AvailabilityLFSPointer, WrittenByGitLFS) {
  scanner::gittest::TempTree t;
  // A single byte, an object far above the 1024-byte pointer limit, and a lone line feed, whose
  // size and digest would change if it were trimmed anywhere on the way.
  for (const std::string& content : {"a"s, std::string(100000, 'z'), "\n"s}) {
    t.Write("object", content);
    // Runs the installed tool, so this test needs git-lfs on the machine. Its output goes to the
    // reader unchanged, since one added or lost byte would make it non-canonical.
    const std::string text = scanner::gittest::Sh(t.path(), "git lfs pointer --file=object");
    SCOPED_TRACE(text);
    const PointerInspection in = Inspect(text);
    EXPECT_EQ(in.Kind, "valid_pointer");
    EXPECT_TRUE(in.Canonical);
    EXPECT_EQ(in.Version, kLFSVersion);
    EXPECT_EQ(in.DeclaredObjectBytes, static_cast<int64_t>(content.size()));
    // The digest is computed here from the content, so the check does not rest on the pointer text
    // alone.
    EXPECT_EQ(in.OIDDigest, base::Hex(base::Sha256Sum(content)));
  }
}

}  // namespace
}  // namespace tovrik::availability
