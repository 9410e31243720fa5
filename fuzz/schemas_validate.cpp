// Input: a schema, a NUL byte, then a document (without the NUL: the input is the document, checked against every
// built-in schema). Checks that compiling and validating never crash, that a verdict is the same when asked twice,
// and that a failure always says where it is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "schemas/schemas.h"

namespace ts = tovrik::schemas;

namespace {

void Check(const ts::Validator& v, const tovrik::json::Value& doc) {
  const tovrik::base::Error first = v.Validate(doc);
  const tovrik::base::Error second = v.Validate(doc);
  if (first.ok() != second.ok()) std::abort();
  if (!first.ok() && first.message().rfind("value does not match the schema at /", 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  tovrik::json::Options options;
  options.duplicates = tovrik::json::Duplicates::kLastWins;
  options.max_depth = 2048;
  const std::size_t nul = in.find('\0');
  if (nul == std::string_view::npos) {
    static const std::vector<ts::Validator> builtin = [] {
      std::vector<ts::Validator> all;
      for (const std::string& name : ts::Names()) all.push_back(*ts::BuiltinValidator(name));
      return all;
    }();
    auto doc = tovrik::json::Decode(in, options);
    if (!doc.ok()) return 0;
    for (const ts::Validator& v : builtin) Check(v, *doc);
    return 0;
  }
  auto schema = tovrik::json::Decode(in.substr(0, nul), options);
  auto doc = tovrik::json::Decode(in.substr(nul + 1), options);
  if (!schema.ok() || !doc.ok()) return 0;
  auto v = ts::Validator::Compile(*schema);
  if (!v.ok()) return 0;
  Check(*v, *doc);
  Check(*v, *schema);
  return 0;
}
