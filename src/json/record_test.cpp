/*
 * Exercises record descriptions in both directions with a sample record that uses each kind of
 * member. One Fields function drives the writer, whose exact text is compared, and the strict
 * reader, which is given the written text back and then a table of shapes to accept or refuse.
 * Reading is tried with an output and with a null one, and both must give the same verdict. Text
 * views in a decoded record point into a deque supplied by the caller, which has to outlive the
 * record.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "json/writer.h"

namespace tovrik::json {
namespace {

struct Counts {
  int64_t files = 0;
  int64_t bytes = 0;
};

// Has no description of its own: its member is reached through a pair of member pointers from the
// record that holds it.
struct Limits {
  int64_t max_bytes = 0;
};

// Every word of the vocabulary: required and optional members, a flat embedded record, constants, an object
// filled from this record's members, views, maps, lists and nullable values.
struct Entry {
  std::string path;
  // A view, so a decoded entry is valid only as long as the storage its reading context was given.
  std::string_view status;
  std::optional<int> score;
  Counts counts;
  Limits limits;
  std::vector<std::string> tags;
  std::map<std::string, int64_t> omissions;
  bool truncated = false;
};

// The constraint on the walker's record type is what selects among the Fields overloads, so the
// same body serves writer and reader.
void Fields(RecordOf<Counts> auto& r) { r.Req("files", &Counts::files).Req("bytes", &Counts::bytes); }

// An optional record held by a shared pointer: left out when null.
struct Holder {
  std::shared_ptr<Counts> counts;
};

void Fields(RecordOf<Holder> auto& r) { r.Opt("counts", &Holder::counts); }

void Fields(RecordOf<Entry> auto& r) {
  using T = Entry;
  // The score is required although it is optional in type: it is always written, as null when
  // unset, and a text without it is refused.
  r.Req("path", &T::path).Const("engine", "walker").Req("status", &T::status).Req("score", &T::score);
  r.Embed(&T::counts);
  // The inner walker still covers the whole Entry, which is why max_bytes needs two member
  // pointers. The constant 2 is read back as an integer, whereas "walker" above is compared as a
  // string.
  r.Object("limits", [](auto& l) { l.Const("version", 2).Req("max_bytes", &T::limits, &Limits::max_bytes); });
  r.Opt("tags", &T::tags).Opt("omissions", &T::omissions).Opt("truncated", &T::truncated);
}

std::string Write(const Entry& e) {
  Writer w;
  w.Write(e);
  return w.Text().value();
}

bool ReadText(std::string_view text, Entry* out, std::deque<std::string>* texts) {
  // The parsed value dies when this function returns, so strings are copied into the output and
  // views have to refer to the caller's deque.
  Value v = Decode(text).value();
  ReadIn in{texts};
  return Read(in, v, out);
}

TEST(RecordTest, WritesMembersInDescribedOrderLeavingEmptyOptionalsOut) {
  Entry e;
  e.path = "a/b";
  e.status = "complete";
  e.counts = {3, 40};
  e.limits.max_bytes = 1024;
  EXPECT_EQ(Write(e), R"({"path":"a/b","engine":"walker","status":"complete","score":null,"files":3,"bytes":40,)"
                      R"("limits":{"version":2,"max_bytes":1024}})");

  e.score = 7;
  e.tags = {"x"};
  // Given with z first but written with a first, since the map iterates in key order.
  e.omissions = {{"z", 1}, {"a", 2}};
  e.truncated = true;
  EXPECT_EQ(Write(e),
            R"({"path":"a/b","engine":"walker","status":"complete","score":7,"files":3,"bytes":40,)"
            R"("limits":{"version":2,"max_bytes":1024},"tags":["x"],"omissions":{"a":2,"z":1},"truncated":true})");

  // A described record nested in a list is written by the same description.
  Writer w;
  w.Write(std::vector<Counts>{{1, 2}});
  EXPECT_EQ(w.Text().value(), R"([{"files":1,"bytes":2}])");
}

TEST(RecordTest, ReadsBackWhatItWrites) {
  Entry e;
  e.path = "src";
  e.status = "partial";
  e.score = 9;
  e.counts = {1, 2};
  e.limits.max_bytes = 5;
  e.tags = {"a", "b"};
  e.omissions = {{"k", 4}};
  e.truncated = true;
  std::deque<std::string> texts;
  Entry got;
  ASSERT_TRUE(ReadText(Write(e), &got, &texts));
  // Entry has no equality operator, so the two records are compared through their written texts.
  EXPECT_EQ(Write(got), Write(e));
  // The view points into the context's storage, not into the decoded value.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(got.status.data(), texts.front().data());

  // The shape alone is checked with a null output.
  EXPECT_TRUE(ReadText(Write(e), nullptr, &texts));
}

TEST(RecordTest, RefusesAnyOtherShape) {
  const std::string limits = R"("limits":{"version":2,"max_bytes":1})";
  // Ends with a comma so that the limits object can follow directly; the row without that object
  // cuts the comma off again.
  const std::string base = R"("path":"p","engine":"walker","status":"s","score":null,"files":1,"bytes":2,)";
  struct Case {
    std::string name;
    std::string text;
    bool ok;
  };
  // Members are found by name, so their order is free, and the reader counts those it used. The
  // minimal text has 7: four plain ones, two embedded and the limits object. An extra one makes 8
  // against 7 used, which is refused; the inner object keeps its own count, 2 used against 3
  // there.
  const Case cases[] = {
      {"minimal", "{" + base + limits + "}", true},
      {"members in another order",
       R"({"files":1,"bytes":2,"path":"p","score":null,"status":"s","engine":"walker",)" + limits + "}", true},
      {"optional present as empty", "{" + base + limits + R"(,"tags":[],"truncated":false})", true},
      {"unknown member", "{" + base + limits + R"(,"extra":1})", false},
      {"unknown member inside the object", "{" + base + R"("limits":{"version":2,"max_bytes":1,"x":0}})", false},
      {"required member missing",
       R"({"path":"p","engine":"walker","status":"s","score":null,"files":1,)" + limits + "}", false},
      {"embedded member missing",
       R"({"path":"p","engine":"walker","status":"s","score":null,"bytes":2,)" + limits + "}", false},
      {"object missing", "{" + base.substr(0, base.size() - 1) + "}", false},
      {"constant differs",
       R"({"path":"p","engine":"other","status":"s","score":null,"files":1,"bytes":2,)" + limits + "}", false},
      {"number constant differs", "{" + base + R"("limits":{"version":3,"max_bytes":1}})", false},
      {"null for a required text",
       R"({"path":null,"engine":"walker","status":"s","score":null,"files":1,)"
       R"("bytes":2,)" +
           limits + "}",
       false},
      {"negative count",
       R"({"path":"p","engine":"walker","status":"s","score":null,"files":-1,"bytes":2,)" + limits + "}", false},
      {"fraction for a count",
       R"({"path":"p","engine":"walker","status":"s","score":null,"files":1.5,)"
       R"("bytes":2,)" +
           limits + "}",
       false},
      {"wrong element type", "{" + base + limits + R"(,"tags":[1]})", false},
      {"not an object", "[]", false},
  };
  for (const Case& c : cases) {
    std::deque<std::string> texts;
    // Members are stored as they are read, so a refused text can leave a record partly filled;
    // each row therefore starts with a new one.
    Entry got;
    EXPECT_EQ(ReadText(c.text, &got, &texts), c.ok) << c.name;
    EXPECT_EQ(ReadText(c.text, nullptr, &texts), c.ok) << c.name << " (shape only)";
  }
}

TEST(RecordTest, SharedPointerMemberIsLeftOutWhenNull) {
  struct Case {
    std::shared_ptr<Counts> counts;
    std::string text;
  };
  const Case cases[] = {
      {nullptr, "{}"},
      {std::make_shared<Counts>(Counts{2, 9}), R"({"counts":{"files":2,"bytes":9}})"},
  };
  for (const Case& c : cases) {
    Writer w;
    w.Write(Holder{c.counts});
    EXPECT_EQ(w.Text().value(), c.text);
    Holder got;
    // No text storage is set: Counts holds only integers, so no view is ever stored.
    ReadIn in;
    ASSERT_TRUE(Read(in, Decode(c.text).value(), &got)) << c.text;
    EXPECT_EQ(got.counts == nullptr, c.counts == nullptr) << c.text;
    // Only the second row gets here; an absent member leaves the pointer null.
    if (got.counts) {
      EXPECT_EQ(got.counts->bytes, 9);
    }
  }
  ReadIn in;
  Holder got;
  // The writer leaves a null pointer out, yet the reader also takes an explicit null for it. An
  // array is no record and is refused.
  EXPECT_TRUE(Read(in, Decode(R"({"counts":null})").value(), &got));
  EXPECT_FALSE(Read(in, Decode(R"({"counts":[]})").value(), &got));
}

}  // namespace
}  // namespace tovrik::json
