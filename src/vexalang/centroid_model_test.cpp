/*
 * Exercises the model decoder and its token index with small handmade models and with the built-in
 * one. A handmade model is edited, serialized in the decoder's field order and paired with
 * metadata derived from the same edits, so that a chosen check is the first to fail. Random byte
 * edits then confirm that each failure carries a known message. The index is compared with a
 * standard hash map built from the same bytes, and its growth and duplicate handling are tested on
 * generated tokens.
 */
#include "vexalang/centroid_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>

#include "base/hash.h"

namespace tovrik::vexalang {
namespace {

// A model written field by field, so that a test can damage any one field.
struct CraftedModel {
  // One language record as it will be written; the decoder requires names in strictly increasing
  // order and indices strictly increasing within a record, and nothing here enforces either.
  struct Record {
    std::string name;
    std::vector<std::pair<std::uint32_t, double>> entries;
    std::optional<std::uint32_t> n;  // the written entry count, when it must differ from entries.size()
  };
  std::string magic = "YRMACENT";
  std::uint32_t version = 1;
  // Stands in the header as raw bytes, so it must stay 32 bytes long or every later field shifts.
  std::string source = std::string(32, '\x5a');
  std::optional<std::uint32_t> v, l, e;  // written counts, when they must differ from the contents
  std::vector<std::string> vocabulary = {"def", "return", "COMMENT#"};
  std::vector<double> icf = {2.0, 1.5, 1.0};
  // Already in the order the decoder demands, with indices below the three vocabulary tokens and
  // three entries in total. Unedited, the model serializes to 171 bytes: 56 of header, 29 of
  // tokens, 24 of ICF values and 62 of records.
  std::vector<Record> records = {{"Perl", {{1, 0.6}, {2, 0.8}}, {}}, {"Python", {{0, 1.0}}, {}}};
  std::string trailing;
  std::optional<std::string> raw;  // the whole byte array, replacing everything above

  // Counts the entries actually held and ignores a record's `n` override, so that override damages
  // one record without changing the header total.
  std::uint32_t Entries() const {
    std::uint32_t n = 0;
    for (const Record& r : records) n += static_cast<std::uint32_t>(r.entries.size());
    return n;
  }

  // Writes the fields in the order the decoder reads them. Overrides change only the written
  // counts, never the contents that follow, which is how a header can promise more or less than
  // the bytes hold.
  std::string Bytes() const {
    if (raw) return *raw;
    std::string out = magic;
    U32(&out, version);
    out += source;
    U32(&out, v.value_or(static_cast<std::uint32_t>(vocabulary.size())));
    U32(&out, l.value_or(static_cast<std::uint32_t>(records.size())));
    U32(&out, e.value_or(Entries()));
    for (const std::string& t : vocabulary) Str(&out, t);
    for (double x : icf) Real(&out, x);
    for (const Record& r : records) {
      Str(&out, r.name);
      U32(&out, r.n.value_or(static_cast<std::uint32_t>(r.entries.size())));
      for (const auto& [i, x] : r.entries) {
        U32(&out, i);
        Real(&out, x);
      }
    }
    return out + trailing;
  }

  static void U32(std::string* out, std::uint32_t x) {
    // Lowest byte first, the reverse of how the decoder assembles it; the cast keeps just the low
    // eight bits of each shift.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(x >> (8 * i)));
  }
  static void Real(std::string* out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(bits >> (8 * i)));
  }
  static void Str(std::string* out, std::string_view s) {
    U32(out, static_cast<std::uint32_t>(s.size()));
    out->append(s);
  }
};

// Metadata that agrees with the crafted model's header.
struct Metadata {
  // These strings own the text that the views in `meta` refer to, so the object must stay in place
  // and alive while `meta` is used; a copy's `meta` would still view the strings of the source
  // object.
  std::string source_hex;
  std::string model_hex;
  CentroidModelMetadata meta;

  // Applies the same count overrides as Bytes(), so an oversized count passes the
  // header-against-metadata comparison and reaches the bounds check. The digest is taken over the
  // damaged bytes for the same reason: verification then succeeds and decoding is what fails.
  explicit Metadata(const CraftedModel& m) {
    source_hex = base::Hex(m.source);
    model_hex = base::Hex(base::Sha256Sum(m.Bytes()));
    // The version is fixed at 1 and not copied from the model, but the model's own version is
    // tested in the same condition, so either one being wrong gives the same message.
    meta = {1,
            source_hex,
            model_hex,
            m.v.value_or(static_cast<std::uint32_t>(m.vocabulary.size())),
            m.l.value_or(static_cast<std::uint32_t>(m.records.size())),
            m.e.value_or(m.Entries())};
  }
};

TEST(CentroidModel, DecodesAWellFormedModel) {
  CraftedModel m;
  // "Ruby" sorts after "Python", so appending it keeps the names increasing.
  m.records.push_back({"Ruby", {}, {}});   // an empty centroid is valid
  m.records[0].entries[0].second = -0.25;  // so are negative values
  m.icf[2] = -1.0;                         // and negative ICF values
  // Kept in a named variable because the decoded tokens and names are views into it and are read
  // until the end of the test.
  const std::string bytes = m.Bytes();
  Metadata md(m);
  base::Result<CentroidModel> r = LoadCentroidModel(bytes, md.meta);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->vocabulary.size(), 3u);
  EXPECT_EQ(r->vocabulary.Find("return"), 1u);
  // A prefix of a stored token must not match it.
  EXPECT_EQ(r->vocabulary.Find("retur"), std::nullopt);
  EXPECT_EQ(r->icf, (std::vector<double>{2.0, 1.5, -1.0}));
  ASSERT_EQ(r->centroids.size(), 3u);
  EXPECT_EQ(r->centroids.at("Perl"), (Centroid{{1, -0.25}, {2, 0.8}}));
  EXPECT_TRUE(r->centroids.at("Ruby").empty());
}

// One way to break a model. `damage_model` runs before the metadata is derived, so the metadata
// follows the change; `damage_metadata` runs afterwards and makes the two disagree. A nullptr
// gives an empty function, which the test skips.
struct DamageCase {
  const char* name;
  std::function<void(CraftedModel&)> damage_model;
  std::function<void(CentroidModelMetadata&)> damage_metadata;
  const char* message;
};

// Each decoding check, provoked by a model or metadata damaged in exactly one way.
const DamageCase kDamageCases[] = {
    {"magic", [](CraftedModel& m) { m.magic = "YRMACENX"; }, nullptr, "invalid centroid model magic"},
    {"short_magic", [](CraftedModel& m) { m.raw = "YRMAC"; }, nullptr, "invalid centroid model magic"},
    {"version_unreadable", [](CraftedModel& m) { m.raw = "YRMACENT\x01"; }, nullptr,
     "invalid centroid model format version"},
    {"source_truncated", [](CraftedModel& m) { m.raw = std::string("YRMACENT\x01\0\0\0", 12) + "abc"; }, nullptr,
     "truncated centroid model"},
    {"version", [](CraftedModel& m) { m.version = 2; }, nullptr, "invalid centroid model format version"},
    {"metadata_version", nullptr, [](CentroidModelMetadata& md) { md.format_version = 2; },
     "invalid centroid model format version"},
    {"source_hex", nullptr, [](CentroidModelMetadata& md) { md.source_sha256 = "5a5a"; },
     "invalid generated centroid source SHA-256"},
    {"source_mismatch", [](CraftedModel& m) { m.source[31] = 'x'; },
     [](CentroidModelMetadata& md) {
       // The metadata would otherwise be derived from the altered source digest and agree with it;
       // this puts back the digest of 32 bytes of 0x5a, so the last byte differs.
       md.source_sha256 = "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a";
     },
     "centroid source SHA-256 mismatch"},
    {"counts", nullptr, [](CentroidModelMetadata& md) { ++md.entry_count; },
     "centroid model counts do not match generated metadata"},
    {"vocabulary_count", [](CraftedModel& m) { m.v = 0x7fffffff; }, nullptr, "invalid centroid vocabulary count"},
    {"language_count", [](CraftedModel& m) { m.l = 0x7fffffff; }, nullptr, "invalid centroid language count"},
    {"entry_count", [](CraftedModel& m) { m.e = 0x7fffffff; }, nullptr, "invalid centroid entry count"},
    {"record_entry_count", [](CraftedModel& m) { m.records[1].n = 1000; }, nullptr,
     "invalid centroid language entry count"},
    {"truncated",
     [](CraftedModel& m) {
       // Leaves only the Perl record while the header still announces two languages and three
       // entries. Perl's two entries stay within that total, so decoding goes on to the second
       // name and runs out of bytes at its length field.
       m.records.pop_back();
       m.l = 2;
       m.e = 3;
     },
     nullptr, "truncated centroid model"},
    {"utf8", [](CraftedModel& m) { m.vocabulary[1] = "re\xfftrn"; }, nullptr, "invalid UTF-8 in centroid model"},
    {"duplicate_token", [](CraftedModel& m) { m.vocabulary[2] = "def"; }, nullptr,
     "duplicate centroid vocabulary token"},
    {"icf_infinite", [](CraftedModel& m) { m.icf[1] = std::numeric_limits<double>::infinity(); }, nullptr,
     "non-finite centroid ICF value"},
    {"icf_nan", [](CraftedModel& m) { m.icf[0] = std::nan(""); }, nullptr, "non-finite centroid ICF value"},
    {"names_equal", [](CraftedModel& m) { m.records[1].name = "Perl"; }, nullptr,
     "centroid languages are not strictly increasing"},
    {"names_decreasing", [](CraftedModel& m) { std::swap(m.records[0], m.records[1]); }, nullptr,
     "centroid languages are not strictly increasing"},
    {"entries_exceed", [](CraftedModel& m) { m.e = 2; }, nullptr, "centroid entry count exceeds header"},
    {"index_equals_v", [](CraftedModel& m) { m.records[1].entries[0].first = 3; }, nullptr,
     "invalid centroid vocabulary index order"},
    {"index_not_increasing", [](CraftedModel& m) { m.records[0].entries[1].first = 1; }, nullptr,
     "invalid centroid vocabulary index order"},
    {"value_nan", [](CraftedModel& m) { m.records[0].entries[1].second = std::nan(""); }, nullptr,
     "non-finite centroid value"},
    {"entries_short", [](CraftedModel& m) { m.e = 4; }, nullptr, "centroid entry count does not match header"},
    {"trailing", [](CraftedModel& m) { m.trailing = "x"; }, nullptr, "trailing centroid model bytes"},
};

class DecodeDamageTest : public ::testing::TestWithParam<DamageCase> {};

// The order of steps matters: damage the model, derive the metadata, then damage the metadata. A
// vocabulary count of 0x7fffffff, for example, appears in both places, passes the comparison and
// is refused by the bound, since 171 bytes can hold at most 14 items of 12 bytes.
TEST_P(DecodeDamageTest, FailsWithItsMessage) {
  const DamageCase& c = GetParam();
  CraftedModel m;
  if (c.damage_model) c.damage_model(m);
  Metadata md(m);
  if (c.damage_metadata) c.damage_metadata(md.meta);
  const std::string bytes = m.Bytes();
  base::Result<CentroidModel> r = DecodeCentroidModel(bytes, md.meta);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), c.message);
  // Verification passes (the digest is the damaged model's own), so loading reports the decoding failure too.
  base::Result<CentroidModel> loaded = LoadCentroidModel(bytes, md.meta);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message(), c.message);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Checks, DecodeDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CentroidModel, VerificationComesBeforeDecoding) {
  CraftedModel m;
  m.magic = "garbage!";  // decoding would fail; verification must speak first
  const std::string bytes = m.Bytes();
  Metadata md(m);
  // The first digest has the right length but two characters that are not hexadecimal, the second
  // has only 62 digits, and the last two are well formed but belong to other bytes. All four
  // models start with the bad magic, so a magic message would reveal that decoding ran first.
  struct Case {
    std::string model;
    std::string digest;
    const char* message;
  } cases[] = {
      {bytes, "zz" + md.model_hex.substr(2), "invalid generated centroid binary SHA-256"},
      {bytes, md.model_hex.substr(2), "invalid generated centroid binary SHA-256"},
      {bytes.substr(0, bytes.size() - 1), md.model_hex, "centroid binary SHA-256 mismatch"},
      {bytes + "x", md.model_hex, "centroid binary SHA-256 mismatch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyCentroidModelSHA256(c.model, c.digest).message(), c.message);
    CentroidModelMetadata meta = md.meta;
    // A view of the case's own string, which lives in `cases` for the whole loop.
    meta.model_sha256 = c.digest;
    base::Result<CentroidModel> r = LoadCentroidModel(c.model, meta);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_TRUE(VerifyCentroidModelSHA256(bytes, md.model_hex).ok());
  // Digests are compared as decoded bytes, so upper-case digits must be accepted as well.
  std::string upper = md.model_hex;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(VerifyCentroidModelSHA256(bytes, upper).ok());
}

// Calls the decoder directly, because the digest check would stop nearly every edit before it
// reached a field. The list omits the message about a malformed source digest in the metadata,
// since the metadata is left intact here.
TEST(CentroidModel, DamagedBytesGiveAKnownMessageOrAModel) {
  static const std::set<std::string> kMessages = {"truncated centroid model",
                                                  "invalid UTF-8 in centroid model",
                                                  "invalid centroid model magic",
                                                  "invalid centroid model format version",
                                                  "centroid source SHA-256 mismatch",
                                                  "centroid model counts do not match generated metadata",
                                                  "invalid centroid vocabulary count",
                                                  "invalid centroid language count",
                                                  "invalid centroid entry count",
                                                  "invalid centroid language entry count",
                                                  "duplicate centroid vocabulary token",
                                                  "non-finite centroid ICF value",
                                                  "centroid languages are not strictly increasing",
                                                  "centroid entry count exceeds header",
                                                  "invalid centroid vocabulary index order",
                                                  "non-finite centroid value",
                                                  "centroid entry count does not match header",
                                                  "trailing centroid model bytes"};
  CraftedModel m;
  const std::string good = m.Bytes();
  Metadata md(m);
  // A fixed seed makes the generator yield the same numbers in each run, so a failing round can be
  // reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = good;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      // `at` is below the size, so the erase and insert positions are valid; an erase that reaches
      // past the end just stops there.
      const std::size_t at = rng() % bytes.size();
      switch (rng() % 3) {
        case 0: bytes[at] = static_cast<char>(rng()); break;
        case 1: bytes.erase(at, 1 + rng() % 8); break;
        default: bytes.insert(at, 1 + rng() % 8, static_cast<char>(rng())); break;
      }
      // An empty string would make the next modulus divide by zero.
      if (bytes.empty()) bytes = "Y";
    }
    base::Result<CentroidModel> r = DecodeCentroidModel(bytes, md.meta);
    // Success is allowed: an edit inside a real can yield another finite number, which the decoder
    // has no reason to refuse.
    if (!r.ok()) {
      EXPECT_EQ(kMessages.count(r.error().message()), 1u) << r.error().message();
    }
  }
}

TEST(CentroidModel, BoundedCount) {
  // 120 bytes hold exactly ten records of 12, so 10 is the largest count accepted and 11 the first
  // refused. A record size of zero is refused even for a count of zero.
  EXPECT_EQ(*BoundedCentroidCount(10, 120, 12, "vocabulary"), 10u);
  EXPECT_EQ(BoundedCentroidCount(11, 120, 12, "vocabulary").error().message(), "invalid centroid vocabulary count");
  EXPECT_EQ(BoundedCentroidCount(0, 0, 0, "entry").error().message(), "invalid centroid entry count");
}

TEST(CentroidModel, BuiltinModelVerifiesAndDecodes) {
  const CentroidModelMetadata& meta = BuiltinCentroidModelMetadata();
  EXPECT_EQ(meta.format_version, 1u);
  EXPECT_TRUE(VerifyCentroidModelSHA256(BuiltinCentroidModel(), meta.model_sha256).ok());
  const CentroidModel& model = ProcessCentroidModel();
  EXPECT_TRUE(ProcessCentroidModelLoaded());
  EXPECT_EQ(model.vocabulary.size(), meta.vocabulary_count);
  EXPECT_EQ(model.centroids.size(), meta.language_count);
  std::size_t entries = 0;
  for (const auto& [name, centroid] : model.centroids) {
    entries += centroid.size();
    // The squares of each centroid's values must add up to 1, meaning the built-in centroids are
    // unit vectors; the tolerance absorbs rounding in the sum.
    double squares = 0;
    for (const auto& [index, value] : centroid) {
      EXPECT_GT(value, 0) << name;
      squares += value * value;
    }
    EXPECT_NEAR(squares, 1.0, 1e-9) << name;
  }
  EXPECT_EQ(entries, meta.entry_count);
  // A model one byte shorter or longer than the shipped one fails verification.
  std::string model_bytes(BuiltinCentroidModel());
  EXPECT_EQ(VerifyCentroidModelSHA256(model_bytes.substr(1), meta.model_sha256).message(),
            "centroid binary SHA-256 mismatch");
  EXPECT_EQ(VerifyCentroidModelSHA256(model_bytes + '\0', meta.model_sha256).message(),
            "centroid binary SHA-256 mismatch");
}

// The vocabulary as the decoder kept it before its flat index: a node map over the same views, read here
// straight from the built-in model's bytes (after the 56-byte header, V length-prefixed tokens).
std::unordered_map<std::string_view, std::uint32_t> NodeMapVocabulary(std::string_view bytes, std::uint32_t v) {
  std::unordered_map<std::string_view, std::uint32_t> out;
  // 8 bytes of magic, 4 of version, 32 of source digest and three 4-byte counts. The walk follows
  // the stored lengths without checking them, so `bytes` must hold at least `v` whole tokens.
  std::size_t pos = 56;
  for (std::uint32_t i = 0; i < v; ++i) {
    std::uint32_t length = 0;
    for (int k = 3; k >= 0; --k)
      length = (length << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(k)]);
    out.emplace(bytes.substr(pos + 4, length), i);
    pos += 4 + length;
  }
  return out;
}

TEST(CentroidModel, TokenIndexAnswersAsTheNodeMapDid) {
  const std::string_view bytes = BuiltinCentroidModel();
  const std::unordered_map<std::string_view, std::uint32_t> old =
      NodeMapVocabulary(bytes, BuiltinCentroidModelMetadata().vocabulary_count);
  const TokenIndex& index = ProcessCentroidModel().vocabulary;
  // emplace keeps the first of two equal keys, so a repeated token would leave the map smaller
  // than the index.
  ASSERT_EQ(old.size(), index.size());
  auto old_find = [&](std::string_view token) -> std::optional<std::uint32_t> {
    auto it = old.find(token);
    if (it == old.end()) return std::nullopt;
    return it->second;
  };
  // Probes with unusual content: empty, a blank, a byte that is not UTF-8, a lone NUL, and a
  // string long enough for many eight-byte hash steps.
  std::vector<std::string> outside = {"", " ", "\xff", std::string(1, '\0'), std::string(300, 'a')};
  for (const auto& [token, i] : old) {
    EXPECT_EQ(index.Find(token), i) << token;
    // Near misses: a byte more or less, another last byte, the other letter case, a copy elsewhere in memory.
    outside.push_back(std::string(token) + "x");
    outside.push_back(std::string(token) + '\0');
    if (!token.empty()) {
      outside.push_back(std::string(token.substr(1)));
      outside.push_back(std::string(token.substr(0, token.size() - 1)));
      std::string last(token);
      // Flipping the lowest bit gives a string of equal length that differs from the token only in
      // its last byte.
      last.back() = static_cast<char>(last.back() ^ 1);
      outside.push_back(last);
    }
    // For a token without lower-case letters this is the same text at another address, which has
    // to be found by content.
    std::string upper(token);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    outside.push_back(upper);
  }
  std::mt19937 rng(11);
  for (int k = 0; k < 20000; ++k) {
    std::string t(1 + rng() % 12, ' ');
    for (char& c : t) c = static_cast<char>('a' + rng() % 26);
    outside.push_back(t);
  }
  std::size_t found = 0;
  for (const std::string& t : outside) {
    // Compares the index as well as presence, so a hit on the wrong token would show.
    EXPECT_EQ(index.Find(t), old_find(t)) << t;
    found += index.Find(t).has_value();
  }
  EXPECT_GT(found, 0u);                  // some near misses are tokens themselves
  EXPECT_LT(found, outside.size() / 2);  // and most are not
}

TEST(CentroidModel, TokenIndexGrowsAndRefusesDuplicates) {
  // The index stores views, so this vector is filled completely before the first insert; a later
  // push_back could move the strings and leave the views dangling.
  std::vector<std::string> tokens;
  for (int i = 0; i < 1000; ++i) tokens.push_back("t" + std::to_string(i * 7919));
  TokenIndex index;  // no reserve: grows as tokens arrive
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Indices run down from 1000 to 1, so they differ from the order of insertion and Find cannot
    // pass by returning an entry's position.
    ASSERT_TRUE(index.Insert(tokens[i], static_cast<std::uint32_t>(1000 - i)));
    // tokens[i / 2] is already present at this point. The value 0 is stored for no token, so a
    // refused insert that overwrote the old index would be exposed by the lookups below.
    EXPECT_FALSE(index.Insert(tokens[i / 2], 0));
  }
  EXPECT_EQ(index.size(), tokens.size());
  // By now the table has doubled from 16 slots to 2048, the first size at least twice 1000, and
  // tokens inserted before each rebuild must still be found.
  for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(index.Find(tokens[i]), 1000 - i);
  EXPECT_EQ(index.Find("t1"), std::nullopt);
  // A default-constructed index has no slots at all, so this takes the early return in Find.
  EXPECT_EQ(TokenIndex().Find(""), std::nullopt);
  // The empty string is an ordinary key. The views refer to string literals, which outlive the
  // index.
  const TokenIndex listed = {{"a", 5}, {"", 2}};
  EXPECT_EQ(listed.Find(""), 2u);
  EXPECT_EQ(listed.Find("a"), 5u);
  EXPECT_EQ(listed.Find("b"), std::nullopt);
}

}  // namespace
}  // namespace tovrik::vexalang
