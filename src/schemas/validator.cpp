// The validator of the schema keyword subset: a schema is compiled once into a flat table of nodes (children by
// index, references resolved to indices), then applied to values by a depth-bounded walk.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "base/regex.h"
#include "base/strings.h"
#include "json/canonical.h"
#include "json/value.h"
#include "json/writer.h"
#include "schemas/decimal.h"
#include "schemas/schemas.h"
#include "schemas/uri.h"

namespace tovrik::schemas {

using internal::Decimal;

namespace {

// How deep a schema may nest, and how deep the constants of "const" and "enum" may be.
constexpr size_t kMaxSchemaDepth = 256;

// Flags, so that one byte holds a whole "type" list: ["string", "null"] becomes 32 | 1 = 33.
// kIntegerBit is separate from kNumberBit because it asks for an integral value, not for another
// kind of JSON value.
enum TypeBit : uint8_t {
  kNullBit = 1,
  kBooleanBit = 2,
  kObjectBit = 4,
  kArrayBit = 8,
  kNumberBit = 16,
  kStringBit = 32,
  kIntegerBit = 64,
};

// One compiled schema. The int members and the elements of the int lists are indices into the node
// table, with -1 for a keyword the schema does not have. The Value pointers lead into the schema
// document kept in Validator::Compiled, so a node must not outlive it. For kTrue and kFalse the
// form alone decides and the other members are not read.
struct Node {
  enum class Form : uint8_t { kTrue, kFalse, kSchema };
  Form form = Form::kSchema;
  uint8_t types = 0;  // 0: any type
  const json::Value* constant = nullptr;
  // Kept apart from the list because "enum": [] has no values and still applies: it refuses every
  // value.
  bool has_enum = false;
  std::vector<const json::Value*> enumeration;
  std::vector<std::pair<std::string, int>> properties;  // sorted by name
  std::vector<std::string> required;
  int additional = -1;
  int property_names = -1;
  int items = -1;
  int contains = -1;
  int negation = -1;
  int condition = -1;
  int then_branch = -1;
  int else_branch = -1;
  int ref = -1;
  std::string ref_target;  // the resolved reference until the table is complete
  // No value means no bound, which differs from a bound of 0: "maxItems": 0 refuses every array
  // that has an item.
  std::optional<uint64_t> min_items, max_items, min_length, max_length, min_properties, max_properties;
  bool unique_items = false;
  std::optional<base::Regex> pattern;
  std::optional<Decimal> minimum, maximum;
  std::vector<int> all_of, any_of, one_of;
  // No member can fail: every listed property's schema is true and nothing applies to the other members (the
  // form of most conditions of a gate, which only ask whether a member is there).
  bool members_pass = false;
};

// One pass over the name, so the "~" of an escape just written is not escaped again: "a/b~c"
// becomes "a~1b~0c".
std::string EscapePointer(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// A fragment as a JSON pointer: percent-escapes decoded (the URI parser has checked them).
std::string DecodeFragment(std::string_view f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    // For "%25" the digits give 2 * 16 + 5 = 37, the "%" itself. The index then skips both digits,
    // so the decoded character is not read as the start of another escape. The pointer escapes
    // "~0" and "~1" stay as they are, since the location keys hold them too.
    if (f[i] == '%' && i + 2 < f.size() && base::HexDigitValue(f[i + 1]) >= 0 && base::HexDigitValue(f[i + 2]) >= 0) {
      out += static_cast<char>(base::HexDigitValue(f[i + 1]) * 16 + base::HexDigitValue(f[i + 2]));
      i += 2;
    } else {
      out += f[i];
    }
  }
  return out;
}

// The depth of a value, without recursion.
size_t ValueDepth(const json::Value& root) {
  size_t deepest = 0;
  std::vector<std::pair<const json::Value*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    // The entry is copied before it is popped, because the pushes below may reuse or move its
    // storage. A scalar has depth 1 and [[1]] has depth 3.
    auto [v, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    if (v->is_array()) {
      for (const json::Value& item : v->items()) stack.push_back({&item, depth + 1});
    } else if (v->is_object()) {
      for (const json::Value::Member& m : v->members()) stack.push_back({&m.value, depth + 1});
    }
  }
  return deepest;
}

// JSON equality of an instance with a schema constant: numbers by value, objects regardless of member order.
// The recursion follows the constant, whose depth the compiler has bounded.
bool Equal(const json::Value& a, const json::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (b.kind()) {
    case json::Value::Kind::kNull: return true;
    case json::Value::Kind::kBool: return a.bool_value() == b.bool_value();
    case json::Value::Kind::kNumber:
      // Both literals are parsed, so their spelling does not matter: 10 and 1e1 are equal.
      return internal::Compare(internal::ParseDecimal(a.number_text()), internal::ParseDecimal(b.number_text())) == 0;
    case json::Value::Kind::kString: return a.string_value() == b.string_value();
    case json::Value::Kind::kArray:
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < b.size(); ++i) {
        if (!Equal(a.items()[i], b.items()[i])) return false;
      }
      return true;
    case json::Value::Kind::kObject:
      // With the sizes equal, it is enough to find each member of the constant in the instance; an
      // extra member has already shown up as a difference in size.
      if (a.size() != b.size()) return false;
      for (const json::Value::Member& m : b.members()) {
        const json::Value* other = a.Find(m.name);
        if (other == nullptr || !Equal(*other, m.value)) return false;
      }
      return true;
  }
  return false;
}

std::string DecimalText(std::string_view literal) { return internal::CanonicalText(internal::ParseDecimal(literal)); }

// One text per JSON value up to JSON equality: members sorted, elements in order, numbers in canonical decimal
// form.
std::string CanonicalForm(const json::Value& v) { return json::Canonical(v, {.number = DecimalText}); }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9 of "é"
// count once. The length keywords are measured this way and not in bytes.
size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Turns a schema document into the node table in two steps that must run in this order. Compile
// walks the document, gives each schema a node, records its location and keeps each "$ref" as
// text. ResolveReferences then looks those texts up, which needs the full map, since a reference
// may name a schema that comes later or one that contains it. After an error the table is
// incomplete and must not be used.
class Compiler {
 public:
  std::vector<Node> nodes;
  std::map<std::string, int> locations;  // resource URI "#" JSON pointer -> node

  // Compiles one schema and, through `child`, the schemas below it, and returns its index. `base`
  // is what "$id" and "$ref" are resolved against; `resource` and `pointer` name the place in the
  // location map and in error texts. `depth` starts at 0 for the root and grows by one per nested
  // schema, which bounds the recursion.
  base::Result<int> Compile(const json::Value& s, std::string base, std::string resource, std::string pointer,
                            size_t depth) {
    if (depth > kMaxSchemaDepth) return base::NewError("schema nests too deeply at " + Where(resource, pointer));
    // The slot is taken before the children compile, so a parent has a lower index than its
    // children and the root gets 0. The children append to `nodes` and may move its storage, so
    // the slot is reached by index and not through a reference held across them.
    const int index = static_cast<int>(nodes.size());
    nodes.emplace_back();
    if (s.is_bool()) {
      nodes[index].form = s.bool_value() ? Node::Form::kTrue : Node::Form::kFalse;
      // Boolean schemas are recorded too, so that a reference can point at one.
      locations.emplace(resource + "#" + pointer, index);
      return index;
    }
    if (!s.is_object()) return base::NewError("schema at " + Where(resource, pointer) + " is not an object");
    // Handled ahead of the other keywords, wherever it stands among the members, because `child`
    // uses the base and pointer it changes. Locations start afresh here: under the base "x:/a/s",
    // an "$id" of "b" makes the resource "x:/a/b", and its property p is recorded as
    // "x:/a/b#/properties/p".
    if (const json::Value* id = s.Find("$id")) {
      if (!id->is_string()) return base::NewError("\"$id\" at " + Where(resource, pointer) + " is not a string");
      auto resolved = internal::ResolveText(base, id->string_value(), true);
      if (!resolved.ok()) return base::Wrap(resolved.error(), "invalid resource identity");
      base = *resolved;
      resource = base;
      pointer.clear();
    }
    locations.emplace(resource + "#" + pointer, index);
    // Filled on the side while the children grow the table, and moved into its slot at the end.
    Node node;
    // `key` may hold several pointer segments, such as "allOf/0". A name taken from the document
    // has to pass through EscapePointer first, or a "/" in it would read as a further segment.
    auto child = [&](const json::Value& v, const std::string& key) {
      return Compile(v, base, resource, pointer + "/" + key, depth + 1);
    };
    // An empty list is refused, so an empty any_of or one_of in a node means that the keyword is
    // absent, and Check relies on this.
    auto list = [&](const json::Value& v, const std::string& key, std::vector<int>* out) -> base::Error {
      if (!v.is_array() || v.size() == 0) return Invalid(key, resource, pointer, "a non-empty array of schemas");
      for (size_t i = 0; i < v.size(); ++i) {
        TOVRIK_ASSIGN_OR_RETURN(int c, child(v.items()[i], key + "/" + std::to_string(i)));
        out->push_back(c);
      }
      return base::Error();
    };
    // Reads a bound as a decimal, so any spelling of a whole number will do. A bound too large for
    // 64 bits becomes the largest uint64_t: as a maximum it then refuses nothing, and as a minimum
    // it is out of reach.
    auto count = [&](const json::Value& v, const std::string& key, std::optional<uint64_t>* out) -> base::Error {
      if (!v.is_number()) return Invalid(key, resource, pointer, "a non-negative integer");
      const Decimal d = internal::ParseDecimal(v.number_text());
      if (d.negative || !d.integral()) return Invalid(key, resource, pointer, "a non-negative integer");
      // A number of more than 20 digits cannot fit in 64 bits, so it is capped without writing out
      // its zeros, a million of them for 1e1000000. One of exactly 20 digits may or may not fit,
      // which is left to ParseUint64.
      if (d.zero()) {
        *out = 0;
      } else if (static_cast<int64_t>(d.digits.size()) + d.exponent > 20) {
        *out = std::numeric_limits<uint64_t>::max();
      } else {
        // The value is known to be integral here, so the exponent is the number of zeros to
        // append: digits "12" with exponent 2 give "1200".
        const std::string text = d.digits + std::string(static_cast<size_t>(d.exponent), '0');
        *out = json::ParseUint64(text).value_or(std::numeric_limits<uint64_t>::max());
      }
      return base::Error();
    };
    for (const json::Value::Member& m : s.members()) {
      const std::string& key = m.name;
      const json::Value& v = m.value;
      // "$id" was applied above, and the other three put no condition on a value. Any further
      // keyword needs a branch below, because an unlisted one is an error and is not ignored.
      if (key == "$schema" || key == "$id" || key == "title" || key == "description") continue;
      if (key == "$defs") {
        if (!v.is_object()) return Invalid(key, resource, pointer, "an object");
        // These nodes are linked to no parent, so their indices are dropped; a value meets them
        // through a reference to their location.
        for (const json::Value::Member& d : v.members()) {
          TOVRIK_RETURN_IF_ERROR(child(d.value, "$defs/" + EscapePointer(d.name)).error());
        }
      } else if (key == "$ref") {
        if (!v.is_string()) return Invalid(key, resource, pointer, "a string");
        // Brings the target to the form of the location keys: absolute URI, "#", decoded pointer.
        // With the base "x:/s", "#/$defs/a%25" becomes "x:/s#/$defs/a%". A reference without a
        // fragment ends in a bare "#", which is the key of the resource's root.
        auto parsed = internal::ParseUri(v.string_value());
        if (!parsed.ok()) return base::Wrap(parsed.error(), "invalid schema reference");
        auto b = internal::ParseUri(base);
        if (!b.ok()) return base::Wrap(b.error(), "invalid resource identity");
        internal::Uri target = internal::ResolveUri(*b, *parsed);
        const std::string fragment = DecodeFragment(target.fragment.value_or(""));
        target.fragment.reset();
        node.ref_target = target.Text() + "#" + fragment;
      } else if (key == "type") {
        std::vector<const json::Value*> names;
        if (v.is_string()) {
          names.push_back(&v);
        } else if (v.is_array() && v.size() > 0) {
          for (const json::Value& n : v.items()) names.push_back(&n);
        } else {
          return Invalid(key, resource, pointer, "a type name or a list of them");
        }
        for (const json::Value* n : names) {
          const uint8_t bit = TypeBitOf(*n);
          if (bit == 0) return Invalid(key, resource, pointer, "a type name or a list of them");
          node.types |= bit;
        }
      } else if (key == "enum" || key == "const") {
        // Equal recurses as deep as the constant goes, so its depth is bounded here, before a
        // pointer to it is stored. The array of an "enum" counts as one level itself.
        if (ValueDepth(v) > kMaxSchemaDepth) return Invalid(key, resource, pointer, "a shallower value");
        if (key == "const") {
          node.constant = &v;
        } else {
          if (!v.is_array()) return Invalid(key, resource, pointer, "an array");
          node.has_enum = true;
          for (const json::Value& e : v.items()) node.enumeration.push_back(&e);
        }
      } else if (key == "properties") {
        if (!v.is_object()) return Invalid(key, resource, pointer, "an object");
        for (const json::Value::Member& p : v.members()) {
          TOVRIK_ASSIGN_OR_RETURN(int c, child(p.value, "properties/" + EscapePointer(p.name)));
          node.properties.emplace_back(p.name, c);
        }
        // CheckObject finds a member by binary search, which needs this order.
        std::sort(node.properties.begin(), node.properties.end());
      } else if (key == "required") {
        if (!v.is_array()) return Invalid(key, resource, pointer, "an array of strings");
        for (const json::Value& r : v.items()) {
          if (!r.is_string()) return Invalid(key, resource, pointer, "an array of strings");
          node.required.push_back(r.string_value());
        }
      } else if (key == "additionalProperties") {
        TOVRIK_ASSIGN_OR_RETURN(node.additional, child(v, key));
      } else if (key == "propertyNames") {
        TOVRIK_ASSIGN_OR_RETURN(node.property_names, child(v, key));
      } else if (key == "items") {
        TOVRIK_ASSIGN_OR_RETURN(node.items, child(v, key));
      } else if (key == "contains") {
        TOVRIK_ASSIGN_OR_RETURN(node.contains, child(v, key));
      } else if (key == "not") {
        TOVRIK_ASSIGN_OR_RETURN(node.negation, child(v, key));
      } else if (key == "if") {
        TOVRIK_ASSIGN_OR_RETURN(node.condition, child(v, key));
      } else if (key == "then") {
        TOVRIK_ASSIGN_OR_RETURN(node.then_branch, child(v, key));
      } else if (key == "else") {
        TOVRIK_ASSIGN_OR_RETURN(node.else_branch, child(v, key));
      } else if (key == "allOf") {
        TOVRIK_RETURN_IF_ERROR(list(v, key, &node.all_of));
      } else if (key == "anyOf") {
        TOVRIK_RETURN_IF_ERROR(list(v, key, &node.any_of));
      } else if (key == "oneOf") {
        TOVRIK_RETURN_IF_ERROR(list(v, key, &node.one_of));
      } else if (key == "minItems") {
        TOVRIK_RETURN_IF_ERROR(count(v, key, &node.min_items));
      } else if (key == "maxItems") {
        TOVRIK_RETURN_IF_ERROR(count(v, key, &node.max_items));
      } else if (key == "minLength") {
        TOVRIK_RETURN_IF_ERROR(count(v, key, &node.min_length));
      } else if (key == "maxLength") {
        TOVRIK_RETURN_IF_ERROR(count(v, key, &node.max_length));
      } else if (key == "minProperties") {
        TOVRIK_RETURN_IF_ERROR(count(v, key, &node.min_properties));
      } else if (key == "maxProperties") {
        TOVRIK_RETURN_IF_ERROR(count(v, key, &node.max_properties));
      } else if (key == "uniqueItems") {
        if (!v.is_bool()) return Invalid(key, resource, pointer, "a boolean");
        node.unique_items = v.bool_value();
      } else if (key == "pattern") {
        if (!v.is_string()) return Invalid(key, resource, pointer, "a string");
        // Compiled once with the schema, so a bad pattern fails the schema and not some later
        // value.
        auto re = base::Regex::Compile(v.string_value());
        if (!re.ok()) return base::Wrap(re.error(), "invalid pattern at " + Where(resource, pointer));
        node.pattern = std::move(*re);
      } else if (key == "minimum" || key == "maximum") {
        if (!v.is_number()) return Invalid(key, resource, pointer, "a number");
        (key == "minimum" ? node.minimum : node.maximum) = internal::ParseDecimal(v.number_text());
      } else {
        return base::NewError("unsupported schema keyword " + base::Quote(key) + " at " + Where(resource, pointer));
      }
    }
    // The `then` and `else` of a schema without `if` have no effect.
    if (node.condition < 0) node.then_branch = node.else_branch = -1;
    nodes[index] = std::move(node);
    return index;
  }

  // The first pass replaces reference texts by indices and fails on the first target without a
  // location. The second works out members_pass, which looks at the forms of other nodes and so
  // needs them all filled in.
  base::Error ResolveReferences() {
    for (Node& n : nodes) {
      if (n.ref_target.empty()) continue;
      auto it = locations.find(n.ref_target);
      if (it == locations.end()) return base::NewError("unresolvable schema reference " + base::Quote(n.ref_target));
      n.ref = it->second;
    }
    for (Node& n : nodes) {
      // An "additionalProperties" of true has a node as well and turns the shortcut off; the
      // members are then walked one by one.
      n.members_pass = n.additional < 0 && n.property_names < 0 &&
                       std::all_of(n.properties.begin(), n.properties.end(), [&](const auto& p) {
                         return nodes[static_cast<size_t>(p.second)].form == Node::Form::kTrue;
                       });
    }
    return base::Error();
  }

 private:
  static std::string Where(const std::string& resource, const std::string& pointer) { return resource + "#" + pointer; }
  static base::Error Invalid(const std::string& key, const std::string& resource, const std::string& pointer,
                             std::string_view what) {
    return base::NewError(base::Quote(key) + " at " + Where(resource, pointer) + " must be " + std::string(what));
  }
  // Returns 0 for anything but a known type name. The caller must treat that as an error, since 0
  // in Node::types means that any type is allowed.
  static uint8_t TypeBitOf(const json::Value& v) {
    if (!v.is_string()) return 0;
    const std::string& t = v.string_value();
    if (t == "null") return kNullBit;
    if (t == "boolean") return kBooleanBit;
    if (t == "object") return kObjectBit;
    if (t == "array") return kArrayBit;
    if (t == "number") return kNumberBit;
    if (t == "string") return kStringBit;
    if (t == "integer") return kIntegerBit;
    return 0;
  }
};

}  // namespace

// Holds the document and the table together because the nodes point at constants inside `schema`;
// changing or replacing `schema` after compilation would leave those pointers dangling.
struct Validator::Compiled {
  json::Value schema;
  std::vector<Node> nodes;
  int root = 0;
};

namespace {

// One validation: the first failure's text and where it is (segments gathered while unwinding). Inside
// applicators whose failures do not count (anyOf, oneOf, not, if, contains) `quiet` is above zero; a value
// that nests too deeply ends the whole run however it is reached.
class Run {
 public:
  explicit Run(const Validator::Compiled& c) : c_(c) {}

  // Applies one node to one value: the reference and the node's own keywords, then items or
  // members, then the combining keywords, up to the first failure. `depth` counts schema
  // applications and not levels of the value, so a reference or an allOf branch costs one as well.
  // A schema that refers to itself for the same value therefore stops at the bound.
  bool Check(int index, const json::Value& v, size_t depth) {
    // Once the bound is hit, every further check fails at once. Callers of Quiet must test
    // `aborted_` before they use its result, because false would otherwise read as "does not
    // match", which under `not` would let the value pass.
    if (aborted_) return false;
    if (depth > Validator::kMaxDepth) {
      // Written directly and not through Fail, so the message is kept even inside a quiet
      // applicator. With the path cleared, and Below adding nothing from here on, Result names the
      // place as "/".
      aborted_ = true;
      message_ = "value nests more than " + std::to_string(Validator::kMaxDepth) + " schema applications deep";
      path_.clear();
      return false;
    }
    const Node& n = c_.nodes[static_cast<size_t>(index)];
    if (n.form == Node::Form::kTrue) return true;
    if (n.form == Node::Form::kFalse) return Fail("no value is allowed here");
    // A reference does not replace the keywords beside it; both have to hold.
    if (n.ref >= 0 && !Check(n.ref, v, depth + 1)) return false;
    if (n.types != 0 && !TypeMatches(n.types, v)) return Fail("wrong type");
    if (n.constant != nullptr && !Equal(v, *n.constant)) return Fail("value differs from the constant");
    if (n.has_enum &&
        std::none_of(n.enumeration.begin(), n.enumeration.end(), [&](const json::Value* e) { return Equal(v, *e); })) {
      return Fail("value is not one of the listed values");
    }
    // Keywords for another kind of value are passed over: a minimum says nothing about a string.
    switch (v.kind()) {
      case json::Value::Kind::kNumber:
        if (n.minimum || n.maximum) {
          const Decimal d = internal::ParseDecimal(v.number_text());
          if (n.minimum && internal::Compare(d, *n.minimum) < 0) return Fail("number below the minimum");
          if (n.maximum && internal::Compare(d, *n.maximum) > 0) return Fail("number above the maximum");
        }
        break;
      case json::Value::Kind::kString:
        if (n.min_length || n.max_length) {
          const size_t length = CodePoints(v.string_value());
          if (n.min_length && length < *n.min_length) return Fail("string shorter than the minimum length");
          if (n.max_length && length > *n.max_length) return Fail("string longer than the maximum length");
        }
        if (n.pattern && !n.pattern->Match(v.string_value())) return Fail("string does not match the pattern");
        break;
      case json::Value::Kind::kArray:
        if (!CheckArray(n, v, depth)) return false;
        break;
      case json::Value::Kind::kObject:
        if (!CheckObject(n, v, depth)) return false;
        break;
      default: break;
    }
    for (int s : n.all_of) {
      if (!Check(s, v, depth + 1)) return false;
    }
    if (!n.any_of.empty()) {
      bool any = false;
      for (int s : n.any_of) {
        if (Quiet(s, v, depth)) {
          any = true;
          break;
        }
        if (aborted_) return false;
      }
      if (!any) return Fail("value matches none of the anyOf schemas");
    }
    if (!n.one_of.empty()) {
      size_t matched = 0;
      for (int s : n.one_of) {
        // The second match ends the loop, since later ones cannot change the answer: if schemas 0,
        // 2 and 5 match, 5 is not tried.
        if (Quiet(s, v, depth) && ++matched > 1) break;
        if (aborted_) return false;
      }
      if (matched != 1) {
        // Reporting() is asked first so that the text is built only when it will be kept; the
        // outcome is false either way.
        return Reporting() &&
               Fail("value matches " + std::string(matched == 0 ? "none" : "more than one") + " of the oneOf schemas");
      }
    }
    if (n.negation >= 0) {
      const bool matched = Quiet(n.negation, v, depth);
      if (aborted_) return false;
      if (matched) return Fail("value matches the schema of not");
    }
    if (n.condition >= 0) {
      // The condition is tried quietly, but the chosen branch goes through Check, so a failure
      // there is the schema's own and is reported. A missing branch is -1 and lets the value pass.
      const bool holds = Quiet(n.condition, v, depth);
      if (aborted_) return false;
      const int branch = holds ? n.then_branch : n.else_branch;
      if (branch >= 0 && !Check(branch, v, depth + 1)) return false;
    }
    return true;
  }

  // Meant for use after Check has returned false. The path was gathered from the inside out, so it
  // is read backwards: if item 2 of member "a" fails, `path_` holds "2", "a" and the text says
  // "/a/2". A failure of the whole value has no segments and is shown as "/".
  base::Error Result() const {
    std::string where;
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) where += "/" + *it;
    return base::NewError("value does not match the schema at " + (where.empty() ? std::string("/") : where) + ": " +
                          message_);
  }

 private:
  // Whether a failure now is the one reported: outside the quiet applicators and the first. Quiet failures are
  // most of a run's failures (every if that does not hold), so their texts are not even made.
  bool Reporting() const { return quiet_ == 0 && message_.empty(); }
  // Returns false in every case, so a caller can record a failure and leave in one statement.
  bool Fail(std::string_view message) {
    if (Reporting()) message_ = message;
    return false;
  }
  // A counter and not a flag, because these applicators nest: a `not` inside an `anyOf` raises it
  // to 2, and leaving the inner one must not end the quiet of the outer one.
  bool Quiet(int index, const json::Value& v, size_t depth) {
    ++quiet_;
    const bool ok = Check(index, v, depth + 1);
    --quiet_;
    return ok;
  }
  // A child value failed: on the reported road, note where.
  template <typename Segment>
  bool Below(Segment&& segment) {
    // The segment comes as a function, so its text is made only when it is stored.
    if (quiet_ == 0 && !aborted_) path_.push_back(segment());
    return false;
  }

  static bool TypeMatches(uint8_t types, const json::Value& v) {
    switch (v.kind()) {
      case json::Value::Kind::kNull: return types & kNullBit;
      case json::Value::Kind::kBool: return types & kBooleanBit;
      case json::Value::Kind::kObject: return types & kObjectBit;
      case json::Value::Kind::kArray: return types & kArrayBit;
      case json::Value::Kind::kString: return types & kStringBit;
      case json::Value::Kind::kNumber:
        if (types & kNumberBit) return true;
        // Reached when "number" is not among the types; the literal is parsed only if "integer"
        // is, and then its value decides, not its spelling.
        return (types & kIntegerBit) && internal::ParseDecimal(v.number_text()).integral();
    }
    return false;
  }

  bool CheckArray(const Node& n, const json::Value& v, size_t depth) {
    const size_t size = v.size();
    if (n.min_items && size < *n.min_items) return Fail("fewer items than the minimum");
    if (n.max_items && size > *n.max_items) return Fail("more items than the maximum");
    // Putting canonical texts in a set finds a repeated item without comparing each pair. Fewer
    // than two items cannot repeat, so the set is skipped for them.
    if (n.unique_items && size > 1) {
      std::unordered_set<std::string> seen;
      for (const json::Value& item : v.items()) {
        if (!seen.insert(CanonicalForm(item)).second) return Fail("items are not unique");
      }
    }
    if (n.items >= 0) {
      for (size_t i = 0; i < size; ++i) {
        if (!Check(n.items, v.items()[i], depth + 1)) return Below([&] { return std::to_string(i); });
      }
    }
    if (n.contains >= 0) {
      bool found = false;
      for (const json::Value& item : v.items()) {
        // One match is enough, and the items before it may fail without a report.
        if (Quiet(n.contains, item, depth)) {
          found = true;
          break;
        }
        if (aborted_) return false;
      }
      if (!found) return Fail("no item matches the schema of contains");
    }
    return true;
  }

  bool CheckObject(const Node& n, const json::Value& v, size_t depth) {
    for (const std::string& name : n.required) {
      // Asks only whether the member is there: a member whose value is null counts as present.
      if (v.Find(name) == nullptr) return Reporting() && Fail("required member " + base::Quote(name) + " is missing");
    }
    if (n.min_properties && v.size() < *n.min_properties) return Fail("fewer members than the minimum");
    if (n.max_properties && v.size() > *n.max_properties) return Fail("more members than the maximum");
    // A true schema holds at once, unless applying it is one step past the depth bound.
    if (n.members_pass && (n.properties.empty() || depth + 1 <= Validator::kMaxDepth)) return true;
    for (const json::Value::Member& m : v.members()) {
      // The name is wrapped as a JSON string so that an ordinary schema, with a pattern or a
      // length, can be applied to it. A failure is placed at the member of that name.
      if (n.property_names >= 0 && !Check(n.property_names, json::Value::String(m.name), depth + 1)) {
        return Below([&] { return EscapePointer(m.name); });
      }
      // Gives the first property not less than the name, which need not be the name itself, hence
      // the comparison that follows.
      auto it =
          std::lower_bound(n.properties.begin(), n.properties.end(), m.name,
                           [](const std::pair<std::string, int>& p, const std::string& k) { return p.first < k; });
      int schema = -1;
      if (it != n.properties.end() && it->first == m.name) {
        schema = it->second;
      } else {
        // Members that "properties" does not list fall to "additionalProperties"; without that
        // keyword this is -1 and the member passes unchecked.
        schema = n.additional;
      }
      if (schema >= 0 && !Check(schema, m.value, depth + 1)) {
        return Below([&] { return EscapePointer(m.name); });
      }
    }
    return true;
  }

  // Only referred to, so the compiled schema must outlive the run.
  const Validator::Compiled& c_;
  // Segments of the failing place, innermost first.
  std::vector<std::string> path_;
  std::string message_;
  int quiet_ = 0;
  bool aborted_ = false;
};

}  // namespace

// Copies the schema first and compiles the copy, so that the constants the nodes point at belong
// to the validator and not to the caller. References are resolved before the table is moved out of
// the compiler. Moving it leaves the pointers valid, since they lead into the document and not
// into the table.
base::Result<Validator> Validator::Compile(const json::Value& schema) {
  auto compiled = std::make_shared<Compiled>();
  compiled->schema = schema;
  Compiler compiler;
  std::string base(kBaseUri);
  TOVRIK_ASSIGN_OR_RETURN(compiled->root, compiler.Compile(compiled->schema, base, base, "", 0));
  TOVRIK_RETURN_IF_ERROR(compiler.ResolveReferences());
  compiled->nodes = std::move(compiler.nodes);
  return Validator(std::move(compiled));
}

// The state of a validation lives in its own Run, so the compiled table is only read and one
// validator can serve many values.
base::Error Validator::Validate(const json::Value& value) const {
  Run run(*compiled_);
  if (run.Check(compiled_->root, value, 0)) return base::Error();
  return run.Result();
}

}  // namespace tovrik::schemas
