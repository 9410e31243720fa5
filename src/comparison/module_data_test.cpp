/*
 * Checks the composite keys, the table made from a JSON object, the rules for adding entities and
 * the sorting of string lists. Identities are tried on both sides of the length bound, so a shift
 * by one byte shows up.
 */
#include "comparison/module_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/value.h"

namespace tovrik::comparison {
namespace {

// Bad JSON fails the test and yields null, so a mistyped literal never dereferences a failed
// result.
json::Value J(const std::string& text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

TEST(ModuleRecords, KeyObjectAndAdd) {
  EXPECT_EQ(key({"npm", "package.json"}), "3:npm12:package.json");
  EXPECT_EQ(key({"ecosystem", "npm", ".", "manifests"}), "9:ecosystem3:npm1:.9:manifests");
  EXPECT_EQ(key({}), "");
  EXPECT_EQ(key({"caf\xc3\xa9"}), "5:caf\xc3\xa9");  // bytes, not characters
  EXPECT_TRUE(object(J("[1,2]")).empty());
  EXPECT_TRUE(object(J("3")).empty());
  // The number must keep its spelling; passing through a numeric type could turn "1.0" into "1".
  EXPECT_EQ(object(J(R"({"b":1.0,"a":[2]})")).at("b").number_text(), "1.0");

  struct Case {
    std::string name;
    std::string identity;
    bool duplicate;
  };
  const std::vector<Case> cases = {
      {"ordinary", "x", false},
      {"empty", "", true},
      {"at the bound", std::string(kMaxIdentityBytes, 'i'), false},
      {"past the bound", std::string(kMaxIdentityBytes + 1, 'i'), true},
  };
  for (const Case& c : cases) {
    ModuleData d;
    d.Add(c.identity, J("{}"), {});
    EXPECT_EQ(d.duplicate, c.duplicate) << c.name;
    EXPECT_EQ(d.entities.size(), c.duplicate ? 0u : 1u) << c.name;
  }
  ModuleData d;
  d.Add("x", J(R"({"v":1})"), {"b", "a", "b"});
  d.Add("x", J(R"({"v":2})"), {});
  EXPECT_TRUE(d.duplicate);
  EXPECT_EQ(d.entities.at("x").fields.at("v").number_text(), "1");  // the first stays
  EXPECT_EQ(d.entities.at("x").evidence, (std::vector<std::string>{"a", "b"}));
}

TEST(ModuleRecords, SortedStringsKeepRepeats) {
  // The empty string sorts first and "b" stays twice, unlike the evidence in Add, where repeats
  // are dropped.
  EXPECT_EQ(sortedStrings({"b", "a", "b", ""}), (std::vector<std::string>{"", "a", "b", "b"}));
}

}  // namespace
}  // namespace tovrik::comparison
