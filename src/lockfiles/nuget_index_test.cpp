/*
 * Pins the edge cases of the text helpers, the path index, the MSBuild parser and the global.json
 * reader with literal inputs, then those of the walker's file reading. The parser and text tests
 * call the functions directly, mostly through tables of input and expected result. The index and
 * reading tests fill in a Snapshot first and then ask it for its index or walker. Its counters of
 * reads per path and of counted bytes show whether a result came from the cache or from another
 * read.
 */
#include <gtest/gtest.h>

#include "base/context.h"
#include "lockfiles/nuget.h"
#include "lockfiles/nuget_test_util.h"

namespace tovrik::lockfiles::internal {
namespace {

using test::Snapshot;

TEST(NuGetText, DetailIsNormalisedAndCut) {
  EXPECT_EQ(nugetDetail("  a \t b\n\nc  "), "a b c");
  EXPECT_EQ(nugetDetail(std::string(300, 'x')), std::string(200, 'x') + "...");
  // Byte 200 falls inside a two-byte character: the cut moves before it.
  const std::string t = std::string(199, 'x') + "\xC3\xA9" + "yyy";
  EXPECT_EQ(nugetDetail(t), std::string(199, 'x') + "...");
  EXPECT_LE(nugetDetail(std::string(5000, 'a')).size(), 203u);
  // The explicit length 3 keeps the NUL and the "b" after it in the string. The expected literal
  // is split in two because "\xBDb" would take the "b" as another hex digit.
  EXPECT_EQ(nugetDetail(std::string("a\0b", 3)),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(NuGetText, StarMatch) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"a*b*b", "abb", true}, {"a*ba", "aba", true},
      {"a*a", "a", false},    {"ab*ba", "aba", false},
      {"*", "x/y", true},     {"abc", "abc", true},
      {"abc", "abd", false},  {"src/*/p.json", "src/a/b/p.json", true},
      {"a*", "b", false},     {"*.json", "x.json", true},
  };
  for (const auto& [pattern, text, want] : cases)
    EXPECT_EQ(nugetGlobMatch(pattern, text), want) << pattern << " " << text;
}

TEST(NuGetText, SafePackageIDs) {
  EXPECT_TRUE(safeNuGetPackageID(std::string(256, 'a')));
  EXPECT_FALSE(safeNuGetPackageID(std::string(257, 'a')));
  EXPECT_FALSE(safeNuGetPackageID(""));
  EXPECT_FALSE(safeNuGetPackageID("a+b"));
  // Both bytes of the accented letter lie outside ASCII, so the ID is refused even though it is a
  // letter in Unicode.
  EXPECT_FALSE(safeNuGetPackageID("caf\xC3\xA9"));
  EXPECT_TRUE(safeNuGetPackageID("Microsoft.Extensions_Logging-1"));
}

TEST(NuGetText, DefaultNames) {
  EXPECT_EQ(nugetDefaultName("src/My App.csproj"), "packages.My_App.lock.json");
  EXPECT_EQ(nugetDefaultName("src/App.Api.csproj"), "packages.App.Api.lock.json");
  EXPECT_EQ(nugetDefaultName("App.csproj"), "packages.App.lock.json");
}

TEST(NuGetFileIndex, Lookups) {
  Snapshot s;
  s.files = {{"src/App.csproj", ""},          {"src/app.csproj", ""},    {"props/a.props", ""},
             {"props/B.PROPS", ""},           {"props/sub/c.props", ""}, {"\xC3\x89t\xC3\xA9/x.json", ""},
             {"\xC3\xA9t\xC3\xA9/x.json", ""}};
  // These two entries are in the index without being regular files: has and inDir show them, while
  // regular, caseVariants and matching do not.
  s.nonRegular = {"src/APP.CSPROJ", "props/d.props"};
  const NuGetFileIndex& idx = s.index();
  EXPECT_EQ(idx.caseVariants("src/App.csproj"), std::vector<std::string>{"src/app.csproj"});
  // The spelling asked for is not in the inventory, so both regular spellings come back, in byte
  // order with "App" before "app".
  EXPECT_EQ(idx.caseVariants("src/APP.csproj"), (std::vector<std::string>{"src/App.csproj", "src/app.csproj"}));
  EXPECT_TRUE(idx.caseVariants("src/Other.csproj").empty());
  // Letter case beyond ASCII is folded too.
  EXPECT_EQ(idx.caseVariants("\xC3\xA9t\xC3\xA9/x.json"), std::vector<std::string>{"\xC3\x89t\xC3\xA9/x.json"});
  EXPECT_TRUE(idx.regular("src/App.csproj"));
  EXPECT_FALSE(idx.regular("src/APP.CSPROJ"));
  EXPECT_TRUE(idx.has("src/APP.CSPROJ"));
  // Order follows the lowered paths, so a.props precedes B.PROPS. The star also reaches into
  // props/sub.
  EXPECT_EQ(idx.matching("props/*.props"),
            (std::vector<std::string>{"props/a.props", "props/B.PROPS", "props/sub/c.props"}));
  EXPECT_EQ(idx.matching("PROPS/A.props"), std::vector<std::string>{"props/a.props"});
  // Here the order is that of the raw bytes, so the upper-case B comes first. Files of the
  // subdirectory are not listed, and the non-regular d.props is.
  EXPECT_EQ(idx.inDir("props"), (std::vector<std::string>{"props/B.PROPS", "props/a.props", "props/d.props"}));
  EXPECT_TRUE(idx.inDir("none").empty());
}

std::optional<MSNode> Parse(const std::string& text) {
  const base::Context ctx;
  return parseNuGetMSBuildFile(ctx, text, kMaxFileBytes);
}

// The depth counts the Project element, so the loop adds depth - 1 inner elements: Nested(3) gives
// Project with two nested "a" elements.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 1; i < depth; ++i) {
    open += "<a>";
    close = "</a>" + close;
  }
  return "<Project>" + open + close + "</Project>";
}

TEST(MSBuildParse, DocumentRules) {
  const std::string ns = std::string(kMSBuildNamespace);
  // Element names are matched with case at the XML level, hence the refusal of "<a></A>", although
  // nodes also carry a lowered name for later lookups. The last two rows fix the depth limit: 128
  // levels pass and 129 do not, with Project as the first.
  const std::pair<std::string, bool> cases[] = {
      {"<Project/>", true},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project xmlns=\"" + ns + "\"><PropertyGroup/></Project>", true},
      {"<Project xmlns=\"" + ns + "\"><PropertyGroup xmlns=\"\"/></Project>", false},  // mixed namespaces
      {"<Project xmlns=\"urn:other\"/>", false},
      {"<project/>", false},
      {"<Project/><Project/>", false},
      {"<Project/>x", false},
      {"<Project/>\n  <!-- after -->\n", true},
      // Latin-1 is converted (and its declaration rewritten) before the tokenizer sees it.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Project Label=\"\xE9\"/>", true},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><Project/>", false},
      {"<?xml version=\"1.1\"?><Project/>", false},
      {"<Project><a></A></Project>", false},
      {"<Project", false},
      {Nested(128), true},
      {Nested(129), false},
  };
  // Only the first 120 characters are printed on failure, since the nested documents are long.
  for (const auto& [text, usable] : cases) EXPECT_EQ(Parse(text).has_value(), usable) << text.substr(0, 120);
}

TEST(MSBuildParse, TokenLimit) {
  // <Project> + n*(<a/> gives two tokens) + </Project>
  auto doc = [](size_t tokens) {
    std::string body;
    // The division rounds down and an odd count is made up by one text token. For 5 tokens, one
    // "<a/>" gives two, "x" gives one and the Project tags give two.
    for (size_t i = 0; i < (tokens - 2) / 2; ++i) body += "<a/>";
    if (tokens % 2 == 1) body += "x";
    return "<Project>" + body + "</Project>";
  };
  // The limit is inclusive: exactly kMSBuildMaxTokens pass and one more fails.
  EXPECT_TRUE(Parse(doc(kMSBuildMaxTokens)).has_value());
  EXPECT_FALSE(Parse(doc(kMSBuildMaxTokens + 1)).has_value());
}

TEST(MSBuildParse, UTF16) {
  // Builds little-endian UTF-16: the byte order mark FF FE, then each ASCII character followed by
  // a zero byte.
  auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
      out.push_back(c);
      out.push_back('\0');
    }
    return out;
  };
  EXPECT_TRUE(Parse(utf16("<Project Sdk=\"Microsoft.NET.Sdk\"/>")).has_value());
  // The byte order mark alone is enough to be decoded, but the same encoding with an XML
  // declaration naming utf-16 is refused.
  EXPECT_FALSE(Parse(utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?><Project/>")).has_value());
}

TEST(MSBuildParse, Nodes) {
  auto root = Parse(
      "<Project xmlns:x=\"urn:x\" Sdk=\"A\"><Import PROJECT=\"a\" project=\"b\" x:extra=\"1\"/>"
      "<PropertyGroup>t1<![CDATA[c]]><P>v</P>t2</PropertyGroup></Project>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->attr("sdk"), "A");
  // Prefixed attributes are dropped when the node is built, so the lookup finds nothing and
  // returns an empty view.
  EXPECT_EQ(root->attr("xmlns:x"), "");
  ASSERT_EQ(root->children.size(), 2u);
  const MSNode& imp = root->children[0];
  EXPECT_EQ(imp.attr("project"), "b");
  // Three attributes were written: the two spellings of "project" merge into one entry holding the
  // last value, and "x:extra" is dropped for its prefix.
  EXPECT_EQ(imp.attrs.size(), 1u);
  const MSNode& group = root->children[1];
  // Text on both sides of the child element is joined, CDATA included, while the child's own text
  // stays with the child.
  EXPECT_EQ(group.text, "t1ct2");
  EXPECT_EQ(group.children[0].lower, "p");
  EXPECT_EQ(group.children[0].text, "v");
}

TEST(MSBuildParse, NamesAndSDKs) {
  EXPECT_TRUE(nugetMSBuildStructuralCaseMismatch("propertygroup"));
  EXPECT_TRUE(nugetMSBuildStructuralCaseMismatch("ITEMGROUP"));
  EXPECT_FALSE(nugetMSBuildStructuralCaseMismatch("PropertyGroup"));
  EXPECT_FALSE(nugetMSBuildStructuralCaseMismatch("Foo"));
  EXPECT_TRUE(isNuGetModeledSDK("  Microsoft.NET.Sdk.Web "));
  EXPECT_TRUE(isNuGetModeledSDK("microsoft.net.sdk.blazorwebassembly"));
  EXPECT_FALSE(isNuGetModeledSDK("Microsoft.NET.Sdk/8.0.100"));
  EXPECT_FALSE(isNuGetModeledSDK("Microsoft.Build.NoTargets"));
}

TEST(GlobalJSON, Overrides) {
  using Map = std::map<std::string, std::string>;
  // Map{} expects an understood file without overrides, and nullopt a refused one. A missing
  // "msbuild-sdks" gives the first, an explicit null the second. Repeating the whole
  // "msbuild-sdks" key is accepted and only the last object counts, unlike "A" and "a" within one
  // object.
  const std::pair<std::string, std::optional<Map>> cases[] = {
      {R"({"msbuild-sdks":{"A":"1","a":"2"}})", std::nullopt},
      {R"({"msbuild-sdks":{"A":1}})", std::nullopt},
      {R"({"msbuild-sdks":{" ":"1"}})", std::nullopt},
      {R"({"msbuild-sdks":{"A":" "}})", std::nullopt},
      {R"({"msbuild-sdks":null})", std::nullopt},
      {R"({"sdk":{"version":"8.0.100"}})", Map{}},
      {"{\"msbuild-sdks\":{\"Microsoft.NET.Sdk\":\" 8.0.1\"}} // trailing\n", Map{{"microsoft.net.sdk", " 8.0.1"}}},
      {"/* lead */{\"sdk\":{}}", Map{}},
      {"{\"sdk\":{}} /* open", std::nullopt},
      {R"({"a":"//not a comment","msbuild-sdks":{"X":"1"}})", Map{{"x", "1"}}},
      {R"({"msbuild-sdks":{"X":"1"},"msbuild-sdks":{"Y":"2"}})", Map{{"y", "2"}}},
      {R"({"sdk":{}} {})", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parseNuGetMSBuildSDKOverrides(text), want) << text;
}

TEST(GlobalJSON, CommentsKeepLength) {
  // The escaped quote does not end the string, so the "//" after it is data and must survive.
  // Outside the string, comment characters become spaces and line breaks stay, which keeps every
  // position unchanged.
  const std::string text = "{\"a\":\"x\\\"//y\"} // c\r\n/* b\nc */";
  auto out = stripNuGetJSONComments(text);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), text.size());
  EXPECT_EQ(*out, "{\"a\":\"x\\\"//y\"}     \r\n    \n    ");
}

// A global.json nested deeper than any SDK configuration is not understood (and nothing recurses on it).
TEST(GlobalJSON, DepthIsCapped) {
  // The outer object is the first level and the arrays add depth - 1 more, so nested(3) holds
  // "[[]]". The overrides themselves are valid, which leaves depth as the only reason for a
  // refusal.
  auto nested = [](size_t depth) {
    return R"({"msbuild-sdks":{"A":"1"},"x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(parseNuGetMSBuildSDKOverrides(nested(kGlobalJSONMaxDepth)));
  EXPECT_FALSE(parseNuGetMSBuildSDKOverrides(nested(kGlobalJSONMaxDepth + 1)));
  EXPECT_FALSE(parseNuGetMSBuildSDKOverrides("{\"x\":" + std::string(500000, '[') + std::string(500000, ']') + "}"));
}

TEST(NuGetRead, BoundsAndCache) {
  Snapshot s;
  s.files = {{"a.props", std::string(10, 'a')}, {"b.props", std::string(11, 'b')}, {"c.props", "ccc"}};
  // a.props has exactly 10 bytes and is accepted; b.props has 11 and is refused without being read
  // at all.
  s.fileBytes = 10;
  // With this policy a failing read becomes a reason on the result. ShortReadsAndFailures leaves
  // the policy unset and gets an error instead.
  s.policy = "continue";
  s.failing = {"c.props"};
  NuGetWalker& w = s.walker();
  auto a = w.readSelected("a.props");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ((*a)->reason, "");
  EXPECT_EQ(s.counted, 10);
  EXPECT_EQ((*w.readSelected("a.props"))->data, std::string(10, 'a'));
  // The second call for a.props is answered from the cache: neither the read count nor the counted
  // bytes go up.
  EXPECT_EQ(s.reads["a.props"], 1);
  EXPECT_EQ(s.counted, 10);
  EXPECT_EQ((*w.readSelected("b.props"))->reason, "nuget-selected-input-unavailable");
  EXPECT_EQ(s.reads["b.props"], 0);
  EXPECT_EQ((*w.readSelected("none.props"))->reason, "nuget-selected-input-unavailable");
  EXPECT_EQ((*w.readSelected("c.props"))->reason, "file-read-error");
  EXPECT_EQ((*w.readSelected("c.props"))->reason, "file-read-error");
  // Failures are cached as well, so asking twice for c.props reads it once.
  EXPECT_EQ(s.reads["c.props"], 1);
}

TEST(NuGetRead, ShortReadsAndFailures) {
  Snapshot s;
  s.files = {{"a.props", "abc"}, {"b.props", "x"}};
  s.failing = {"b.props"};
  NuGetWalker& w = s.walker();
  // The walker already exists and knows a.props with three bytes, so the two bytes now delivered
  // are a short read.
  s.files["a.props"] = "ab";  // changed after indexing
  EXPECT_EQ((*w.readSelected("a.props"))->reason, "incomplete-selected-input-read");
  EXPECT_EQ((*w.readSelected("a.props"))->reason, "incomplete-selected-input-read");
  EXPECT_EQ(s.reads["a.props"], 1);
  // An incomplete read adds nothing to the counted bytes.
  EXPECT_EQ(s.counted, 0);
  auto b = w.readSelected("b.props");
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().message(), "read selected NuGet input \"b.props\": disk on fire");
}

}  // namespace
}  // namespace tovrik::lockfiles::internal
