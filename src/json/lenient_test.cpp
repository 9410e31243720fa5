/*
 * Fills a sample record through Bind and checks both the accepted inputs and the exact error
 * messages. Bind shows the intended use: one callback switches on the field index and hands each
 * member to the reader for its type.
 */
#include "json/lenient.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovrik::json {
namespace {

// A small record with every kind of target the binder fills.
struct Record {
  std::string name;
  // Starting at -1 tells a count that was never written from one decoded as 0.
  int64_t count = -1;
  std::optional<bool> flag;
  std::vector<std::string> tags;
  std::string raw;
};

base::Error Bind(Lenient& in, Record& r) {
  // "name" and "Name" are both declared and share a target through cases 0 and 5. Given
  // {"name":"lower","Name":"exact"}, each binds exactly and the second overwrites the first;
  // "NAME" matches neither exactly and folds to index 0.
  static constexpr std::string_view kFields[] = {"name", "count", "flag", "tags", "raw", "Name"};
  return in.Object(kFields, [&](size_t f) -> base::Error {
    switch (f) {
      case 0:
      case 5: return in.Text(r.name);
      case 1: return in.Int(r.count);
      case 2: return in.Bool(r.flag);
      case 3:
        return in.Array([&] {
          // The slot is added before reading, so a null element would stay in the list as an empty
          // string.
          r.tags.emplace_back();
          return in.Text(r.tags.back());
        });
      default: {
        TOVRIK_ASSIGN_OR_RETURN(std::string_view raw, in.Raw());
        // Raw returns a view, so the record takes its own copy.
        r.raw = std::string(raw);
        return base::Error();
      }
    }
  });
}

// Null acts differently by target: after "n" the name stays "n", while a flag that was true goes
// back to nullopt.
TEST(Lenient, BindsDeclaredMembersTheForgivingWay) {
  struct Case {
    std::string text;
    std::string name;
    int64_t count;
    std::optional<bool> flag;
    std::vector<std::string> tags;
    std::string raw;
  } cases[] = {
      {R"({"name":"a","count":3,"flag":true,"tags":["x","y"],"raw":{"k": [1]}})",
       "a",
       3,
       true,
       {"x", "y"},
       R"({"k": [1]})"},
      // Undeclared members are skipped whatever they hold; names bind exactly first, else folding case.
      {R"({"skip":{"a":[{"b":[[[]]]}]},"NAME":"folded","COUNT":7})", "folded", 7, std::nullopt, {}, ""},
      {R"({"name":"lower","Name":"exact"})", "exact", -1, std::nullopt, {}, ""},
      // The later member wins; null leaves a target as it was (a flag null again).
      {R"({"count":1,"count":2,"name":"n","name":null,"flag":true,"flag":null})", "n", 2, std::nullopt, {}, ""},
      // Invalid text becomes U+FFFD.
      {"{\"name\":\"a\xff\\ud800\"}", "a\xef\xbf\xbd\xef\xbf\xbd", -1, std::nullopt, {}, ""},
      {"null", "", -1, std::nullopt, {}, ""},
      {R"({"tags":null})", "", -1, std::nullopt, {}, ""},
  };
  // Each row gets a fresh binder and record, since untouched members are expected to show their
  // initial values.
  for (const Case& c : cases) {
    Lenient in(c.text);
    Record r;
    const base::Error err = Bind(in, r);
    ASSERT_FALSE(err) << c.text << ": " << err.message();
    EXPECT_FALSE(in.Finish()) << c.text;
    EXPECT_EQ(r.name, c.name) << c.text;
    EXPECT_EQ(r.count, c.count) << c.text;
    EXPECT_EQ(r.flag, c.flag) << c.text;
    EXPECT_EQ(r.tags, c.tags) << c.text;
    EXPECT_EQ(r.raw, c.raw) << c.text;
  }
}

// Offsets in the messages point at the value's first byte: in {"count":"3"} the nine bytes before
// the string put it at 9.
TEST(Lenient, WrongTypesSyntaxAndTrailingText) {
  struct Case {
    std::string text;
    std::string error;  // of the binding, else of Finish
  } cases[] = {
      {R"({"name":1})", "cannot decode number as text at offset 8"},
      {R"({"count":"3"})", "cannot decode string as integer at offset 9"},
      {R"({"count":1.5})", "cannot decode number 1.5 as integer at offset 9"},
      {R"({"flag":[]})", "cannot decode array as boolean at offset 8"},
      {R"({"tags":{}})", "cannot decode object as array at offset 8"},
      {"[]", "cannot decode array as object at offset 0"},
      {R"({"name":"a")", "unexpected end of JSON input"},
      {R"({"name":"a"} {})", "trailing JSON value"},
      {"{} x", "trailing JSON value"},
  };
  for (const Case& c : cases) {
    Lenient in(c.text);
    Record r;
    base::Error err = Bind(in, r);
    // Finish is asked only when binding succeeded, so a binding error is not hidden by a later
    // one.
    if (!err) err = in.Finish();
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err.message(), c.error) << c.text;
  }
  Lenient trailing("{}  \n x");
  Record r;
  ASSERT_FALSE(Bind(trailing, r));
  const base::Error err = trailing.Finish();
  EXPECT_TRUE(base::Is(err, kErrTrailingValue));
  // Two braces, two spaces, a newline and a space take offsets 0 to 5, so the x is at 6.
  EXPECT_EQ(base::As<ErrorAt>(err)->offset, 6u);
}

}  // namespace
}  // namespace tovrik::json
