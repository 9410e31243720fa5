/*
 * Checks how global.json text becomes an SDK selection, diagnostics and boundaries, first through
 * ParseGlobal as a whole and then through the helpers declared beside it. The parse helper gives
 * each whole-file test a fresh selection and scratch, so cases share no state. Tables pair an
 * input with its expected result, and the remaining tests pin the edges: comment and comma
 * blanking, nesting and value limits, the version pattern. The last test compares the
 * duplicate-name check with Python's json module as an independent judge.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environments/internal.h"
#include "environments/test_util.h"

namespace tovrik::environments::internal {
namespace {

// Everything one ParseGlobal call leaves behind, with the diagnostic codes copied out in reporting
// order so that a test can compare the whole list at once.
struct Outcome {
  Selection sel;
  Scratch scratch;
  std::vector<std::string> codes;
};

// Presets the identifiers and the state before calling ParseGlobal. The preset matters for texts
// that declare nothing about the SDK: `{}` is expected to end as "unconstrained", the value set
// here.
Outcome parse(const std::string& text) {
  Outcome o;
  o.sel.global_json = "global.json";
  o.sel.project_id = "app/app.csproj";
  o.sel.context_id = "app/app.csproj@app";
  o.sel.state = "unconstrained";
  ParseGlobal(o.scratch, o.sel, text);
  for (const Diagnostic& d : o.scratch.diagnostics) o.codes.push_back(d.Code);
  return o;
}

TEST(GlobalJSON, SelectionFieldsAndDiagnostics) {
  struct Case {
    std::string text;
    std::string state, version, roll_forward;
    // Optional so that a declared false differs from no declaration: `"allowPrerelease": false`
    // expects false, while the refused value "yes" expects nullopt.
    std::optional<bool> allow;
    std::vector<std::string> codes;
    // Defaults to zero, so only the row with a non-empty paths list has to state a count.
    size_t boundaries = 0;
  };
  // A version alone brings the policy "patch", while a policy alone leaves the version empty.
  // "latestPatch" without a version is unresolved yet still kept in the selection. Comments, a
  // trailing comma or a leading byte order mark do not stop a version from being declared, but add
  // "global-json-lenient-syntax"; the lenient row without an sdk member expects no diagnostic.
  const std::vector<Case> cases = {
      {R"({"sdk": {"version": "8.0.100"}})", "declared", "8.0.100", "patch", std::nullopt, {}},
      {R"({"sdk": {"rollForward": "latestMajor"}})", "declared", "", "latestMajor", std::nullopt, {}},
      {R"({"sdk": {"rollForward": "latestPatch"}})",
       "unresolved",
       "",
       "latestPatch",
       std::nullopt,
       {"roll-forward-requires-version"}},
      {R"({"sdk": {"version": "8.0.*"}})", "unresolved", "", "", std::nullopt, {"unsupported-sdk-version"}},
      {R"({"sdk": {"version": "8.0.100-rc.1.23455.8", "rollForward": "latestFeature"}})",
       "declared",
       "8.0.100-rc.1.23455.8",
       "latestFeature",
       std::nullopt,
       {}},
      {R"({"sdk": {"allowPrerelease": false}})", "declared", "", "", false, {}},
      {R"({"sdk": {"paths": ["./sdk"]}})", "unconstrained", "", "", std::nullopt, {}, 1},
      {R"({"sdk": {"paths": []}, "msbuild-sdks": {}})", "unconstrained", "", "", std::nullopt, {}},
      {"// pinned\n{\"sdk\": {\"version\": \"8.0.100\",},}\n",
       "declared",
       "8.0.100",
       "patch",
       std::nullopt,
       {"global-json-lenient-syntax"}},
      {"// no sdk\n{\"tools\": 1,}\n", "unconstrained", "", "", std::nullopt, {}},
      {"\xEF\xBB\xBF{\"sdk\": {\"version\": \"6.0.100\"}}",
       "declared",
       "6.0.100",
       "patch",
       std::nullopt,
       {"global-json-lenient-syntax"}},
      {R"({"SDK": {"version": "8.0.100"}})", "unresolved", "", "", std::nullopt, {"unsupported-sdk-casing"}},
      {R"({"sdk": {"Version": "8.0.100"}})", "unresolved", "", "", std::nullopt, {"unsupported-sdk-field"}},
      {R"({"sdk": {"version": "8.0.100", "version": "9.0.100"}})",
       "unresolved",
       "",
       "",
       std::nullopt,
       {"invalid-global-json"}},
      {"", "unresolved", "", "", std::nullopt, {"invalid-global-json"}},
      {"[]", "unresolved", "", "", std::nullopt, {"invalid-global-json"}},
      {" null ", "unresolved", "", "", std::nullopt, {"invalid-global-json"}},
      {R"({"sdk": null})", "unresolved", "", "", std::nullopt, {"invalid-global-json-sdk"}},
      {R"({"sdk": {"version": null}})", "unresolved", "", "", std::nullopt, {"unsupported-sdk-version"}},
      {R"({"sdk": {"allowPrerelease": "yes"}})", "unresolved", "", "", std::nullopt, {"invalid-allow-prerelease"}},
      {R"({"sdk": {"paths": [1]}})", "unresolved", "", "", std::nullopt, {"unsupported-sdk-paths"}},
      {"{\"sdk\": {\"version\": \"8.0.100\"} /* open", "unresolved", "", "", std::nullopt, {"invalid-global-json"}},
      {"{\"sdk\": {\"version\": \"8.0.\\ud800\"}}", "unresolved", "", "", std::nullopt, {"unsupported-json-text"}},
      {"{\"a\": \"\xff\"}", "unresolved", "", "", std::nullopt, {"unsupported-json-text"}},
      // The checks of the version, roll-forward, prerelease and paths fields all run: one file, several
      // diagnostics, in order.
      {R"({"sdk": {"version": "x", "rollForward": "sideways", "allowPrerelease": 1, "paths": "p"}})",
       "unresolved",
       "",
       "",
       std::nullopt,
       {"unsupported-sdk-version", "unsupported-roll-forward", "roll-forward-requires-version",
        "invalid-allow-prerelease", "unsupported-sdk-paths"}},
      // Texts inside strings are not comments, and a comma in a string is not a trailing comma.
      {R"({"sdk": {"version": "8.0.100", "errorMessage": "see // and /* here,}"}})",
       "declared",
       "8.0.100",
       "patch",
       std::nullopt,
       {}},
  };
  // The EXPECT checks do not end the test, so one run reports every failing row, and the streamed
  // text tells which row it was.
  for (const Case& c : cases) {
    Outcome o = parse(c.text);
    EXPECT_EQ(o.sel.state, c.state) << c.text;
    EXPECT_EQ(o.sel.sdk_version, c.version) << c.text;
    EXPECT_EQ(o.sel.roll_forward, c.roll_forward) << c.text;
    EXPECT_EQ(o.sel.allow_prerelease, c.allow) << c.text;
    // Compares whole vectors, so a missing, extra or reordered diagnostic fails.
    EXPECT_EQ(o.codes, c.codes) << c.text;
    EXPECT_EQ(o.scratch.boundaries.size(), c.boundaries) << c.text;
    // Only an unresolved selection makes the status partial. The paths row records a boundary and
    // the lenient rows a diagnostic, yet both stay "complete".
    EXPECT_EQ(o.scratch.status, c.state == "unresolved" ? "partial" : "complete") << c.text;
  }
}

// These refusals can share one code, as "[]" and "null" both give "invalid-global-json", so the
// message is what shows which check refused the text.
TEST(GlobalJSON, InvalidTextMessages) {
  EXPECT_EQ(parse("").scratch.diagnostics[0].Message, "global.json is malformed or contains duplicate object members.");
  EXPECT_EQ(parse("[]").scratch.diagnostics[0].Message, "global.json is malformed or uses unsupported JSON syntax.");
  EXPECT_EQ(parse("null").scratch.diagnostics[0].Message, "global.json must contain an object.");
  EXPECT_EQ(parse("/*").scratch.diagnostics[0].Message, "global.json contains an unterminated block comment.");
  EXPECT_EQ(parse("{}").scratch.diagnostics.size(), 0u);
  EXPECT_EQ(parse("{}").sel.state, "unconstrained");
}

// An unknown policy text is never copied into the report, whatever its length; the selection stays unresolved
// with its diagnostic, and a version beside it does not turn it into "patch".
TEST(GlobalJSON, UnknownPolicyIsNotCopied) {
  const std::string huge(9000, 'x');
  // Covers a short unknown word, one longer than the 8192-byte text bound, and an empty string.
  // The empty policy is the odd one: it is diagnosed as unsupported, but the version beside it
  // still yields "patch".
  for (const std::string& policy : {std::string("sideways"), huge, std::string("")}) {
    Outcome o = parse(R"({"sdk": {"version": "8.0.100", "rollForward": ")" + policy + R"("}})");
    // Prints the size instead of the policy, which keeps a failure from writing out 9000
    // characters.
    EXPECT_EQ(o.sel.roll_forward, policy.empty() ? "patch" : "") << policy.size();
    EXPECT_EQ(o.sel.state, "unresolved");
    EXPECT_EQ(o.codes, std::vector<std::string>{"unsupported-roll-forward"});
  }
  // Without a version the same policy gives a second diagnostic, after the first.
  Outcome alone = parse(R"({"sdk": {"rollForward": ")" + huge + R"("}})");
  EXPECT_EQ(alone.sel.roll_forward, "");
  EXPECT_EQ(alone.codes, (std::vector<std::string>{"unsupported-roll-forward", "roll-forward-requires-version"}));
}

// Both passes overwrite what they remove with spaces instead of deleting it, so the text keeps its
// length and later offsets still point at the same places.
TEST(GlobalJSON, LenientPasses) {
  auto comments = StripJSONComments("{\"a\": \"//x\", // c\r\n /* b\nc */ \"b\": 1}");
  // Must be an ASSERT, because the next lines dereference the result.
  ASSERT_TRUE(comments.ok());
  EXPECT_EQ(comments->text, "{\"a\": \"//x\",     \r\n     \n     \"b\": 1}");
  EXPECT_TRUE(comments->removed);
  EXPECT_FALSE(StripJSONComments("{\"a\": \"/*\"}")->removed);
  EXPECT_EQ(StripJSONComments("{} /*/").error().message(), "unterminated block comment");
  struct Case {
    std::string in, out;
    bool removed;
  };
  // A comma is blanked only when a value stands before it and a closing bracket after it. In
  // "[,]", "[1,,]" and "{\"a\":,}" no comma meets both conditions, so the text stays malformed for
  // the strict reading that follows. In "[[1,],]" the inner array is itself the value before the
  // outer comma.
  const Case commas[] = {
      {"[1,]", "[1 ]", true},
      {"{\"a\":1 ,\n}", "{\"a\":1  \n}", true},
      {"[,]", "[,]", false},
      {"[1,,]", "[1,,]", false},
      {"{\"a\":,}", "{\"a\":,}", false},
      {"[\"x,]\"]", "[\"x,]\"]", false},
      {"[[1,],]", "[[1 ] ]", true},
      {",]", ",]", false},
  };
  for (const Case& c : commas) {
    Stripped s = StripTrailingCommas(c.in);
    EXPECT_EQ(s.text, c.out) << c.in;
    EXPECT_EQ(s.removed, c.removed) << c.in;
  }
}

// UniqueJSONKeys returns an error, so EXPECT_FALSE means the text was accepted and EXPECT_TRUE
// that it was refused.
TEST(GlobalJSON, TokenWalkBounds) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_FALSE(UniqueJSONKeys(nested(129)));  // the innermost array sits at depth 128
  EXPECT_TRUE(UniqueJSONKeys(nested(130)));
  // Builds a text of n values in total, counting the array itself: values(3) is "[0,0]".
  auto values = [](size_t n) {
    std::string s = "[";
    for (size_t i = 0; i + 1 < n; ++i) s += i == 0 ? "0" : ",0";
    return s + "]";
  };
  EXPECT_FALSE(UniqueJSONKeys(values(100001)));  // the array and 100,000 numbers
  EXPECT_TRUE(UniqueJSONKeys(values(100002)));
  // A second value after the first is refused, even though each is valid alone.
  EXPECT_TRUE(UniqueJSONKeys("{} {}"));
  EXPECT_TRUE(UniqueJSONKeys(R"({"a": 1, "\u0061": 2})"));
  EXPECT_FALSE(UniqueJSONKeys(R"({"a": {"a": 1}, "b": {"a": 2}})"));
  // A deep file is refused, not decoded: the selection is unresolved, nothing crashes.
  EXPECT_EQ(parse("{\"sdk\": " + nested(200000) + "}").codes, std::vector<std::string>{"invalid-global-json"});
}

// The answer is false only for a text that reads as an object without such members. Null, an array
// and an unterminated comment all give true, so a caller cannot take true as proof that the member
// exists.
TEST(GlobalJSON, DeclarationOnlyMembers) {
  EXPECT_TRUE(HasDeclarationOnlyGlobalJSONFields(R"({"msbuild-sdks": {"A": "1"}})"));
  EXPECT_TRUE(HasDeclarationOnlyGlobalJSONFields(R"({"MSBuild-SDKs": {}})"));
  EXPECT_TRUE(HasDeclarationOnlyGlobalJSONFields("null"));
  EXPECT_TRUE(HasDeclarationOnlyGlobalJSONFields("{ /* open"));
  EXPECT_TRUE(HasDeclarationOnlyGlobalJSONFields("[]"));
  // Comments and trailing commas are tolerated here too; otherwise this text would count as
  // unreadable and give true.
  EXPECT_FALSE(HasDeclarationOnlyGlobalJSONFields("// c\n{\"sdk\": {\"version\": \"8.0.100\"},}"));
}

// Three numeric parts are required and leading zeros are allowed. A suffix after the hyphen may
// hold dots and hyphens but no empty piece, and "+" metadata is refused.
TEST(GlobalJSON, SDKVersionPattern) {
  for (const char* ok : {"8.0.100", "0.0.0", "10.20.30-preview", "1.2.3-a.b-c.1", "01.2.3"}) {
    EXPECT_TRUE(SDKVersion(ok)) << ok;
  }
  for (const char* bad : {"8.0", "8.0.100-", "8.0.100-a..b", "8.0.100.1", "v8.0.100", "8.0.x", "8.0.100+1", ""}) {
    EXPECT_FALSE(SDKVersion(bad)) << bad;
  }
  // The whole text may have 128 characters: the prefix "1.2.3-" takes 6, so 122 more fit and 123
  // do not.
  EXPECT_TRUE(SDKVersion("1.2.3-" + std::string(122, 'a')));
  EXPECT_FALSE(SDKVersion("1.2.3-" + std::string(123, 'a')));
}

// Python's json module, with a pairs hook that refuses a repeated member name, agrees with the token walk on
// which strict texts hold one valid value with unique member names.
TEST(GlobalJSONOracle, DuplicateMembersAgreeWithPythonJSON) {
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import json'");
  // Mixes repeated names, names equal only after unescaping (including a surrogate pair), names
  // differing in case, a second value and a trailing comma, so both kinds of refusal are compared.
  const std::vector<std::string> texts = {
      R"({"sdk": {"version": "8.0.100"}})",
      R"({"sdk": {"version": "8.0.100", "version": "8.0.200"}})",
      R"({"a": 1, "\u0061": 2})",
      R"({"a": {"b": 1}, "b": {"b": 2}})",
      R"([{"x": 1}, {"x": 1, "y": 2, "x": 3}])",
      R"({"sdk": {"paths": ["a", "a"]}})",
      R"({"A": 1, "a": 2})",
      R"({"sdk": {}} {"sdk": {}})",
      R"({"sdk": {"version": "8.0.100",}})",
      R"({"é": 1, "\u00e9": 2})",
      R"({"\ud83d\ude00": 1, "😀": 2})",
  };
  testing::TempDir dir;
  // The hook receives the raw pairs before a dict would merge repeated names. Python's decode
  // error is a ValueError as well, so malformed text and duplicates both print "refused".
  const std::string script =
      dir.Write("check.py",
                "import json, sys\n"
                "def hook(pairs):\n"
                "    names = [k for k, _ in pairs]\n"
                "    if len(names) != len(set(names)): raise ValueError('duplicate')\n"
                "    return dict(pairs)\n"
                "for name in sys.argv[1:]:\n"
                "    try:\n"
                "        json.loads(open(name, encoding='utf-8').read(), object_pairs_hook=hook)\n"
                "        print('ok')\n"
                "    except ValueError:\n"
                "        print('refused')\n");
  std::string files, expected;
  // File arguments and expected lines grow in the same order, because the script prints one line
  // per argument and the outputs are compared as a whole.
  for (size_t i = 0; i < texts.size(); ++i) {
    files += " " + dir.Write("t" + std::to_string(i) + ".json", texts[i]);
    expected += UniqueJSONKeys(texts[i]) ? "refused\n" : "ok\n";
  }
  EXPECT_EQ(testing::Run("python3 " + script + files).out, expected);
}

}  // namespace
}  // namespace tovrik::environments::internal
