#include "mapdoc/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"

namespace tovrik::mapdoc {
namespace {

using testing::GenerateMap;
using testing::MapShape;

struct Streamed {
  std::string text;
  size_t pieces = 0;
  size_t largest = 0;
};

Streamed Stream(const Document& doc, int workers = 0) {
  Streamed s;
  base::Error err = StreamNormalized(
      doc,
      [&](std::string_view piece) {
        s.text += piece;
        ++s.pieces;
        s.largest = std::max(s.largest, piece.size());
        return base::Error();
      },
      workers);
  EXPECT_FALSE(err) << err.message();
  return s;
}

// The streamed text is the text MarshalNormalized makes, whatever the size of the map (small maps go whole,
// large ones in pieces), with empty or full record lists, and whatever the run's workers (a long record list is
// encoded on that many threads at most).
TEST(StreamNormalized, EqualsTheWholeText) {
  struct Case {
    const char* name;
    size_t nodes;
    double edges_per_node;
    bool bare = false;  // records with one piece of evidence and no facts, properties or spans
  };
  const Case cases[] = {
      {"small", 20, 1},
      {"large", 6000, 1.5},
      {"large without edges", 3000, 0},
      {"large, bare records", 3000, 2, true},
      {"just past a small map", 1024, 0},
      {"one node", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapShape shape;
    shape.nodes = c.nodes;
    shape.edges_per_node = c.edges_per_node;
    if (c.bare) {
      shape.evidence_per_node = 1;
      shape.facts_per_node = shape.properties_per_node = 0;
      shape.spans = shape.second_paths = false;
    }
    base::Result<Document> doc = Normalize(GenerateMap(7, shape));
    ASSERT_TRUE(doc.ok()) << doc.error().message();
    base::Result<std::string> whole = MarshalNormalized(*doc);
    ASSERT_TRUE(whole.ok());
    for (int workers : {0, 1, 3}) {
      Streamed s = Stream(*doc, workers);
      EXPECT_EQ(s.text, *whole) << workers;
      // Never held whole: pieces of at most the writer's piece each.
      EXPECT_GE(s.pieces, whole->size() / json::Writer::kStreamPiece + 1);
      EXPECT_LE(s.largest, json::Writer::kStreamPiece);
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
