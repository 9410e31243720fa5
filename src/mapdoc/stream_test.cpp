#include "mapdoc/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"

namespace tovrik::mapdoc {
namespace {

using testing::GenerateMap;
using testing::MapShape;

struct Streamed {
  std::string text;
  size_t pieces = 0;
};

Streamed Stream(const Document& doc) {
  Streamed s;
  base::Error err = StreamNormalized(doc, [&](std::string_view piece) {
    s.text += piece;
    ++s.pieces;
    return base::Error();
  });
  EXPECT_FALSE(err) << err.message();
  return s;
}

// The streamed text is the text MarshalNormalized makes, whatever the size of the map (small maps go whole,
// large ones in pieces), with empty or full record lists.
TEST(StreamNormalized, EqualsTheWholeText) {
  struct Case {
    const char* name;
    size_t nodes;
    double edges_per_node;
  };
  const Case cases[] = {
      {"small", 20, 1},
      {"large", 6000, 1.5},
      {"large without edges", 3000, 0},
      {"one node", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapShape shape;
    shape.nodes = c.nodes;
    shape.edges_per_node = c.edges_per_node;
    base::Result<Document> doc = Normalize(GenerateMap(7, shape));
    ASSERT_TRUE(doc.ok()) << doc.error().message();
    base::Result<std::string> whole = MarshalNormalized(*doc);
    ASSERT_TRUE(whole.ok());
    Streamed s = Stream(*doc);
    EXPECT_EQ(s.text, *whole);
    if (c.nodes > 1000) {
      EXPECT_GT(s.pieces, 3u);  // never held whole
    }
  }

  Document empty = New();
  empty.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kUnknown, {"no digest"}}});
  base::Result<Document> doc = Normalize(empty);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(Stream(*doc).text, *MarshalNormalized(*doc));
}

TEST(StreamNormalized, TheSinksFailureEndsTheWriting) {
  MapShape shape;
  shape.nodes = 4000;
  base::Result<Document> doc = Normalize(GenerateMap(3, shape));
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  size_t calls = 0;
  base::Error err = StreamNormalized(*doc, [&](std::string_view) {
    return ++calls == 2 ? base::NewError("disk full") : base::Error();
  });
  EXPECT_EQ(err.message(), "disk full");
  EXPECT_EQ(calls, 2u);
}

}  // namespace
}  // namespace tovrik::mapdoc
