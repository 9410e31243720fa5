/*
 * Exercises the flag parser and the duration text functions through their public interface. Most
 * parser tests build a Fixture, whose flags are bound to its own fields, call Parse, and compare
 * what reached those fields and the positional arguments with an expected value. Table tests build
 * a new Fixture for each row, because flags set by one parse stay set for the next. Refused input
 * is checked through the ParseError detail, and in one test through the message text as well.
 */
#include "command/flag.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tovrik::command {
namespace {

using namespace std::chrono_literals;

// A flag set with one flag of every type, the shorthand letters j, b, r, t and w.
struct Fixture {
  // The flags are bound to the addresses of these fields, so a Fixture has to stay where it was
  // built; moving it would leave the flags pointing at the old object.
  bool json = false, breakdown = false;
  int workers = 0;
  int64_t bytes = 0;
  // The values here do not last: the definitions in the constructor store each flag's default in
  // its target, so rev starts as "HEAD" and timeout as 10s.
  std::string rev, tree;
  std::chrono::nanoseconds timeout{};
  std::vector<std::string> related;
  FlagSet set;
  Fixture() {
    set.Bool(&json, "json", "j", false, "Emit JSON");
    set.Bool(&breakdown, "breakdown", "b", false, "paths");
    set.Int(&workers, "workers", "w", 0, "workers");
    set.Int64(&bytes, "max-file-bytes", "", 0, "bytes");
    set.String(&rev, "rev", "r", "HEAD", "revision");
    set.String(&tree, "tree", "t", "", "tree");
    set.Duration(&timeout, "timeout", "", 10s, "timeout");
    set.StringArray(&related, "related-project", "", {}, "related");
  }
  // The state as one comparable text.
  std::string State() const {
    // Bools print as 0 or 1 through std::to_string. The expected texts below repeat this layout
    // exactly, so a change of wording or field order here has to be made in them too.
    std::string s = "json=" + std::to_string(json) + " breakdown=" + std::to_string(breakdown) +
                    " workers=" + std::to_string(workers) + " bytes=" + std::to_string(bytes) + " rev=" + rev +
                    " tree=" + tree + " timeout=" + FormatDuration(timeout) + " related=[";
    // Items are joined with "|" rather than a comma so that a comma kept inside one value stays
    // visible: "a,b" followed by "c" gives "a,b|c".
    for (size_t i = 0; i < related.size(); ++i) s += (i ? "|" : "") + related[i];
    s += "] args=[";
    for (size_t i = 0; i < set.Args().size(); ++i) s += (i ? "|" : "") + set.Args()[i];
    return s + "] dash=" + std::to_string(set.ArgsLenAtDash());
  }
};

struct GoodCase {
  std::vector<std::string> args;
  std::string state;
};

TEST(FlagSetParse, AcceptedSyntax) {
  // The state of an untouched Fixture up to the positional arguments, for rows that change no
  // field. A new field in State or a new default has to be added here and in the rows written out
  // in full.
  const std::string d = "json=0 breakdown=0 workers=0 bytes=0 rev=HEAD tree= timeout=10s related=[] ";
  // Rows of note: in "-jrx" the letter j takes no value, so parsing moves on to r, which takes the
  // rest, "x". In "--rev --json" the second word is consumed as the value, so json stays 0. For "x
  // -- --json -j" the dash count is 1, as only "x" came before "--".
  const GoodCase cases[] = {
      {{}, d + "args=[] dash=-1"},
      {{"--json"}, "json=1 breakdown=0 workers=0 bytes=0 rev=HEAD tree= timeout=10s related=[] args=[] dash=-1"},
      {{"--json=false"}, d + "args=[] dash=-1"},
      // A bool flag never takes the next argument as its value.
      {{"--json", "false"},
       "json=1 breakdown=0 workers=0 bytes=0 rev=HEAD tree= timeout=10s related=[] args=[false] dash=-1"},
      {{"-jb"}, "json=1 breakdown=1 workers=0 bytes=0 rev=HEAD tree= timeout=10s related=[] args=[] dash=-1"},
      {{"-rv1.0"}, "json=0 breakdown=0 workers=0 bytes=0 rev=v1.0 tree= timeout=10s related=[] args=[] dash=-1"},
      {{"-r", "main"}, "json=0 breakdown=0 workers=0 bytes=0 rev=main tree= timeout=10s related=[] args=[] dash=-1"},
      {{"-r=x"}, "json=0 breakdown=0 workers=0 bytes=0 rev=x tree= timeout=10s related=[] args=[] dash=-1"},
      {{"-jr", "x"}, "json=1 breakdown=0 workers=0 bytes=0 rev=x tree= timeout=10s related=[] args=[] dash=-1"},
      {{"-jrx"}, "json=1 breakdown=0 workers=0 bytes=0 rev=x tree= timeout=10s related=[] args=[] dash=-1"},
      {{"--rev", "--json"},
       "json=0 breakdown=0 workers=0 bytes=0 rev=--json tree= timeout=10s related=[] args=[] dash=-1"},
      {{"--rev="}, "json=0 breakdown=0 workers=0 bytes=0 rev= tree= timeout=10s related=[] args=[] dash=-1"},
      {{"a", "--workers", "7", "b", "--max-file-bytes=-9223372036854775808"},
       "json=0 breakdown=0 workers=7 bytes=-9223372036854775808 rev=HEAD tree= timeout=10s related=[] args=[a|b] "
       "dash=-1"},
      {{"--workers=+12", "-"},
       "json=0 breakdown=0 workers=12 bytes=0 rev=HEAD tree= timeout=10s related=[] args=[-] dash=-1"},
      {{"x", "--", "--json", "-j"}, d + "args=[x|--json|-j] dash=1"},
      {{"--", "y"}, d + "args=[y] dash=0"},
      {{"--timeout", "1m30s"},
       "json=0 breakdown=0 workers=0 bytes=0 rev=HEAD tree= timeout=1m30s related=[] args=[] dash=-1"},
      {{"--related-project", "a,b", "--related-project=c"},
       "json=0 breakdown=0 workers=0 bytes=0 rev=HEAD tree= timeout=10s related=[a,b|c] args=[] dash=-1"},
  };
  for (const auto& c : cases) {
    Fixture f;
    base::Error err = f.set.Parse(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // A true error means failure, hence ASSERT_FALSE. The assertion ends the whole test at the
    // first refused row, while the EXPECT below reports a wrong state and goes on.
    ASSERT_FALSE(err) << joined << ": " << err.message();
    EXPECT_EQ(f.State(), c.state) << joined;
  }
}

TEST(FlagSetParse, ChangedMarksOnlyGivenFlags) {
  Fixture f;
  ASSERT_FALSE(f.set.Parse({"--rev=HEAD", "-j"}));
  EXPECT_TRUE(f.set.Changed("rev"));  // given, even with the default value
  EXPECT_TRUE(f.set.Changed("json"));
  EXPECT_FALSE(f.set.Changed("tree"));
  // Asking about a name that was never defined answers false instead of failing.
  EXPECT_FALSE(f.set.Changed("no-such-flag"));
}

// Fields that a given kind does not fill are expected to be empty, so a row also checks that
// nothing extra is reported.
struct BadCase {
  std::vector<std::string> args;
  ParseErrorKind kind;
  std::string name, type, value;
};

TEST(FlagSetParse, ClassifiedErrors) {
  // The numeric rows sit just outside the rules: 3000000000 exceeds the 32-bit maximum of
  // 2147483647, and 9223372036854775808 is one above the int64_t maximum. "-j=" shows that an
  // equals sign with nothing after it is an explicit empty value, which bool refuses, and not a
  // bare flag.
  const BadCase cases[] = {
      {{"--jsno"}, ParseErrorKind::kUnknownFlag, "jsno", "", ""},
      {{"--jsno=1"}, ParseErrorKind::kUnknownFlag, "jsno", "", ""},
      {{"-x"}, ParseErrorKind::kUnknownShorthand, "x", "", ""},
      {{"-jx"}, ParseErrorKind::kUnknownShorthand, "x", "", ""},
      {{"--workers=x"}, ParseErrorKind::kInvalidValue, "workers", "int", "x"},
      {{"--workers", "3000000000"}, ParseErrorKind::kInvalidValue, "workers", "int", "3000000000"},
      {{"-w0x10"}, ParseErrorKind::kInvalidValue, "workers", "int", "0x10"},
      {{"--max-file-bytes=9223372036854775808"},
       ParseErrorKind::kInvalidValue,
       "max-file-bytes",
       "int64",
       "9223372036854775808"},
      {{"--json=yes"}, ParseErrorKind::kInvalidValue, "json", "bool", "yes"},
      {{"-j="}, ParseErrorKind::kInvalidValue, "json", "bool", ""},
      {{"--timeout=10"}, ParseErrorKind::kInvalidValue, "timeout", "duration", "10"},
      {{"--rev"}, ParseErrorKind::kMissingValue, "rev", "string", ""},
      {{"-jr"}, ParseErrorKind::kMissingValue, "rev", "string", ""},
      {{"---json"}, ParseErrorKind::kSyntax, "", "", "---json"},
      {{"--=x"}, ParseErrorKind::kSyntax, "", "", "--=x"},
  };
  for (const auto& c : cases) {
    Fixture f;
    base::Error err = f.set.Parse(c.args);
    ASSERT_TRUE(err) << c.args[0];
    const ParseError* pe = AsParseError(err);
    // Has to be an ASSERT, since the checks that follow dereference the pointer.
    ASSERT_NE(pe, nullptr) << err.message();
    EXPECT_EQ(pe->kind, c.kind) << c.args[0];
    EXPECT_EQ(pe->name, c.name) << c.args[0];
    EXPECT_EQ(pe->type, c.type) << c.args[0];
    EXPECT_EQ(pe->value, c.value) << c.args[0];
  }
}

TEST(FlagSetParse, InvalidValueTextNamesTheFlag) {
  Fixture f;
  base::Error err = f.set.Parse({"--json=maybe"});
  // The message names the flag by shorthand and long name together, although only the long form
  // was given.
  EXPECT_EQ(err.message(), "invalid argument \"maybe\" for \"-j, --json\" flag: invalid syntax");
  EXPECT_FALSE(f.json);  // a refused value leaves the old one
}

TEST(FlagSetParse, SkipUnknownFlags) {
  struct Case {
    std::vector<std::string> args;
    std::string state;
  };
  // "value" after "--unknown" is swallowed as its supposed value, but "--json" is not, because it
  // starts with a dash. In "-xj" the unknown letter is not last, so j is still set and "a" stays
  // positional. In "-x=v" the attached text is skipped with the letter, so "-j" is parsed as
  // usual.
  const Case cases[] = {
      {{"--unknown", "value", "--json", "a"}, "json=1 args=[a]"},
      {{"--unknown", "--json", "a"}, "json=1 args=[a]"},
      {{"--unknown=v", "a"}, "json=0 args=[a]"},
      {{"-xj", "a"}, "json=1 args=[a]"},
      {{"-x", "v", "a"}, "json=0 args=[a]"},
      {{"-x=v", "-j"}, "json=1 args=[]"},
  };
  for (const auto& c : cases) {
    Fixture f;
    ParseOptions options;
    options.skip_unknown = true;
    ASSERT_FALSE(f.set.Parse(c.args, options)) << c.args[0];
    std::string state = "json=" + std::to_string(f.json) + " args=[";
    for (size_t i = 0; i < f.set.Args().size(); ++i) state += (i ? "|" : "") + f.set.Args()[i];
    EXPECT_EQ(state + "]", c.state) << c.args[0];
  }
}

TEST(FlagSetParse, NotInterspersedStopsAtFirstPositional) {
  Fixture f;
  ParseOptions options;
  options.interspersed = false;
  ASSERT_FALSE(f.set.Parse({"-j", "a", "-b"}, options));
  EXPECT_TRUE(f.json);
  EXPECT_FALSE(f.breakdown);
  // "-b" follows the first positional, so it is kept as plain text and breakdown stays false.
  EXPECT_EQ(f.set.Args(), (std::vector<std::string>{"a", "-b"}));
}

TEST(FlagDefaults, DefaultTextsAndZeroValues) {
  Fixture f;
  struct Case {
    const char* name;
    const char* type;
    const char* text;
    bool zero;
  };
  // Zero depends on the type's text form: the empty string counts for tree and "[]" for the array,
  // while "HEAD" and "10s" are real defaults that help has to show.
  const Case cases[] = {
      {"json", "bool", "false", true},
      {"workers", "int", "0", true},
      {"max-file-bytes", "int64", "0", true},
      {"rev", "string", "HEAD", false},
      {"tree", "string", "", true},
      {"timeout", "duration", "10s", false},
      {"related-project", "stringArray", "[]", true},
  };
  for (const auto& c : cases) {
    const Flag* flag = f.set.Lookup(c.name);
    ASSERT_NE(flag, nullptr) << c.name;
    EXPECT_EQ(flag->value->Type(), c.type);
    EXPECT_EQ(flag->default_text, c.text) << c.name;
    EXPECT_EQ(IsZeroDefault(*flag), c.zero) << c.name;
  }
  // This text is what lets a bare "--json" work; the empty one makes rev demand a value.
  EXPECT_EQ(f.set.Lookup("json")->no_opt_default, "true");
  EXPECT_EQ(f.set.Lookup("rev")->no_opt_default, "");
}

TEST(FlagSetParse, FirstStringArrayOccurrenceReplacesDefault) {
  std::vector<std::string> values;
  FlagSet set;
  set.StringArray(&values, "item", "", {"preset"}, "items");
  EXPECT_EQ(set.Lookup("item")->default_text, "[preset]");
  // The first occurrence drops "preset" and stores "a"; the second appends, giving a and b.
  ASSERT_FALSE(set.Parse({"--item", "a", "--item", "b"}));
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
}

TEST(FlagSetParse, NoValueDefaultOnValueFlag) {
  std::string mode;
  FlagSet set;
  // The definition helper returns the new flag, so the no-value default can be set on it before
  // parsing.
  set.String(&mode, "mode", "m", "off", "mode").no_opt_default = "on";
  // With a no-value default the flag no longer takes the next argument, so "next" becomes
  // positional; a value then has to be attached, as "-m=slow" does below.
  ASSERT_FALSE(set.Parse({"--mode", "next"}));
  EXPECT_EQ(mode, "on");
  EXPECT_EQ(set.Args(), (std::vector<std::string>{"next"}));
  ASSERT_FALSE(set.Parse({"-m=slow"}));
  EXPECT_EQ(mode, "slow");
}

TEST(Duration, ParseAndFormat) {
  struct Case {
    const char* text;
    int64_t ns;
    const char* formatted;
  };
  // Formatting normalises, so the output may differ from the input: "90s" becomes "1m30s", and
  // "us" prints with the micro sign, written here as its two UTF-8 bytes. 2h45m30.5s is 7200 +
  // 2700 + 30.5 = 9930.5 seconds. The last row is the largest int64_t count of nanoseconds.
  const Case cases[] = {
      {"0", 0, "0s"},
      {"10s", 10'000'000'000, "10s"},
      {"1.5s", 1'500'000'000, "1.5s"},
      {"90s", 90'000'000'000, "1m30s"},
      {"1h", 3'600'000'000'000, "1h0m0s"},
      {"2h45m30.5s", 9'930'500'000'000, "2h45m30.5s"},
      {"250ms", 250'000'000, "250ms"},
      {"1.25ms", 1'250'000, "1.25ms"},
      {"7us", 7'000, "7\xC2\xB5s"},
      {"7\xC2\xB5s", 7'000, "7\xC2\xB5s"},
      {"3ns", 3, "3ns"},
      {"-1.5h", -5'400'000'000'000, "-1h30m0s"},
      {"+5m", 300'000'000'000, "5m0s"},
      {".5s", 500'000'000, "500ms"},
      {"1.s", 1'000'000'000, "1s"},
      {"2562047h47m16.854775807s", INT64_MAX, "2562047h47m16.854775807s"},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().message();
    EXPECT_EQ(d->count(), c.ns) << c.text;
    EXPECT_EQ(FormatDuration(*d), c.formatted) << c.text;
  }
  // Covers missing digits or units, stray signs and spaces, and overflow: the long hour value is
  // one nanosecond above the largest accepted above, and the last number does not fit in 64 bits
  // at all.
  for (const char* bad :
       {"", "10", "s", "1x", ".s", "1.2.3s", "--1s", "2562047h47m16.854775808s", "1 s", "99999999999999999999ns"}) {
    EXPECT_FALSE(ParseDuration(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace tovrik::command
