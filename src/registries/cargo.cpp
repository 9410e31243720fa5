// The Cargo configuration reader (.cargo/config and .cargo/config.toml): the registries, source and registry
// tables. Tokens and credential providers are counted as unsupported fields and never captured.
//
// TOML is read in two bounded stages: a lexical pre-scan of the raw text refuses deep nesting and excessive size
// before the decoder allocates anything, then the decoded tree is budgeted again before any table is read.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "base/strings.h"
#include "registries/registries.h"
#include "tomlscan/tomlscan.h"

namespace tovrik::registries {
namespace {

// Both stages take the same two limits, so the lexical pre-scan and the walk over the decoded tree
// refuse at the same depth and the same token figure.
constexpr int kDepthLimit = 32;
constexpr int64_t kTokenLimit = 32768;

// A decoded table iterates its keys in ascending byte order (an ordered map of std::string keys), which is the
// order every walk below takes.
std::string_view tomlTreeBudget(const toml::node& value, int depth, int64_t& counter) {
  // The caller starts the root at depth 1, so a value at depth 32 passes and one at depth 33 is
  // refused. The check comes before the descent, which bounds the recursion too.
  if (depth > kDepthLimit) return "toml_depth_limit";
  ++counter;
  if (const toml::table* t = value.as_table()) {
    for (const auto& [k, v] : *t) {
      // A key costs one and its value one more: a file holding only "a = 1" counts the root, the
      // key and the value, 3 in total.
      if (++counter > kTokenLimit) return "toml_token_limit";
      const std::string_view reason = tomlTreeBudget(v, depth + 1, counter);
      if (!reason.empty()) return reason;
    }
  } else if (const toml::array* a = value.as_array()) {
    for (const toml::node& e : *a) {
      const std::string_view reason = tomlTreeBudget(e, depth + 1, counter);
      if (!reason.empty()) return reason;
    }
  }
  // Values raise the counter above without a test, so a long array of scalars is caught here, in
  // the call for the element that passes the limit.
  if (counter > kTokenLimit) return "toml_token_limit";
  return "";
}

// Null stands for both an absent node and one that is not a string; callers that count the two
// differently test the node first. The pointer refers into the decoded tree and lives only as long
// as it does.
const std::string* Text(const toml::node* n) {
  if (n == nullptr) return nullptr;
  const toml::value<std::string>* s = n->as_string();
  return s == nullptr ? nullptr : &s->get();
}

// Counts one omission per key outside the list. Neither the key nor its value is passed on, so a
// token leaves only its count.
void omitUnknownCargoKeys(Configuration& c, const toml::table& t, std::initializer_list<std::string_view> allowed) {
  for (const auto& [k, v] : t) {
    if (std::find(allowed.begin(), allowed.end(), k.str()) == allowed.end()) c.omit("unsupported_cargo_field");
  }
}

Declaration Cargo(const Configuration& c, std::string_view section, std::string_view operation, std::string_view name) {
  Declaration d;
  d.section = section;
  d.operation = operation;
  d.semantics = "declared";
  d.applicability = "unresolved";
  d.name = c.label(name, "name");
  return d;
}

Endpoint cargoEndpoint(const Configuration& c, std::string_view text) {
  if (base::HasPrefix(text, "sparse+https://") || base::HasPrefix(text, "sparse+http://")) text.remove_prefix(7);
  Endpoint e = c.endpoint(text);
  // Callers pass fields that should hold a URL. A local path would count as an accepted endpoint
  // in record(), so it is turned into an invalid one, which record() counts as "endpoint_invalid".
  if (e.status == kEndpointLocalPath) return Endpoint{kEndpointInvalid, ""};
  return e;
}

// Only the status is reported; the second member stays empty, so the path text does not reach the
// declaration.
Endpoint cargoLocalPath(std::string_view text) {
  return Endpoint{hasEnvironmentReference(text) ? kEndpointUnresolved : kEndpointLocalPath, ""};
}

void parseCargoRegistries(Configuration& c, const toml::table& root) {
  const toml::node* node = root.get("registries");
  if (node == nullptr) return;
  const toml::table* registries = node->as_table();
  if (registries == nullptr) {
    c.omit("unsupported_cargo_registries_table");
    return;
  }
  for (const auto& [key, value] : *registries) {
    const std::string_view name = key.str();
    const toml::table* entry = value.as_table();
    if (entry == nullptr) {
      c.omit("unsupported_cargo_registry_entry");
      continue;
    }
    const toml::node* index = entry->get("index");
    // A non-string index costs the entry this one omission; the skip also passes over the count of
    // its other keys.
    if (index != nullptr && Text(index) == nullptr) {
      c.omit("unsupported_cargo_registry_index");
      continue;
    }
    // An entry without an index yields no declaration but still has its other keys counted, so one
    // with only a token adds one unsupported field.
    if (index != nullptr) {
      Declaration d = Cargo(c, "cargoRegistry", "add", name);
      d.endpoint = cargoEndpoint(c, *Text(index));
      c.record(std::move(d));
    }
    omitUnknownCargoKeys(c, *entry, {"index"});
  }
}

void parseCargoSources(Configuration& c, const toml::table& root) {
  const toml::node* node = root.get("source");
  if (node == nullptr) return;
  const toml::table* sources = node->as_table();
  if (sources == nullptr) {
    c.omit("unsupported_cargo_source_table");
    return;
  }
  for (const auto& [key, value] : *sources) {
    const std::string_view name = key.str();
    const toml::table* entry = value.as_table();
    if (entry == nullptr) {
      c.omit("unsupported_cargo_source_entry");
      continue;
    }
    // The source is declared before its keys are read, so one that holds only "replace-with" still
    // gives an "add" and then a "replace".
    c.record(Cargo(c, "cargoSource", "add", name));
    // The keys are taken in this fixed order, whatever their order in the file, and each one
    // present gives its own declaration. The scope carries which key it was.
    for (std::string_view key : {"directory", "git", "local-registry", "registry"}) {
      const toml::node* v = entry->get(key);
      if (v == nullptr) continue;
      const std::string* text = Text(v);
      if (text == nullptr) {
        c.omit("unsupported_cargo_source_value");
        continue;
      }
      Declaration d = Cargo(c, "cargoSource", "source", name);
      d.scope = c.label(key, "name");
      const bool local = key == "directory" || key == "local-registry";
      d.endpoint = local ? cargoLocalPath(*text) : cargoEndpoint(c, *text);
      c.record(std::move(d));
    }
    if (const toml::node* v = entry->get("replace-with")) {
      if (const std::string* text = Text(v)) {
        Declaration d = Cargo(c, "cargoSource", "replace", name);
        // The scope of a "replace" names the source that takes over. Whether that source is
        // declared is not checked.
        d.scope = c.label(*text, "name");
        c.record(std::move(d));
      } else {
        c.omit("unsupported_cargo_replacement");
      }
    }
    omitUnknownCargoKeys(c, *entry, {"directory", "git", "local-registry", "registry", "replace-with"});
  }
}

void parseCargoDefault(Configuration& c, const toml::table& root) {
  const toml::node* node = root.get("registry");
  if (node == nullptr) return;
  const toml::table* registry = node->as_table();
  if (registry == nullptr) {
    c.omit("unsupported_cargo_registry_settings");
    return;
  }
  if (const toml::node* v = registry->get("default")) {
    if (const std::string* text = Text(v)) {
      // Here the name is the value of "default", not a key: default = "corp" gives a declaration
      // named "corp".
      Declaration d = Cargo(c, "cargoRegistry", "default", *text);
      c.record(std::move(d));
    } else {
      c.omit("unsupported_cargo_default");
    }
  }
  omitUnknownCargoKeys(c, *registry, {"default"});
}

}  // namespace

std::string_view cargoTOMLLimit(std::string_view data) {
  switch (tomlscan::Scan(data, {.depth = kDepthLimit, .tokens = kTokenLimit})) {
    case tomlscan::Refusal::kDepth: return "toml_depth_limit";
    case tomlscan::Refusal::kTokens: return "toml_token_limit";
    case tomlscan::Refusal::kNone: break;
  }
  return "";
}

void parseCargoConfig(Configuration& c, std::string_view data) {
  // This must precede toml::parse, because the tree budget further down can only run once the
  // decoder has built its tree.
  const std::string_view limit = cargoTOMLLimit(data);
  if (!limit.empty()) {
    c.fail("incomplete", limit);
    return;
  }
  // The decoder reports syntax errors and repeated keys by exception; none leaves this function.
  toml::table root;
  try {
    root = toml::parse(data);
  } catch (const toml::parse_error&) {
    c.fail("invalid", "invalid_toml");
    return;
  } catch (const std::exception&) {
    c.fail("invalid", "invalid_toml");
    return;
  }
  int64_t counter = 0;
  // The decoded tree can be deeper than the brackets suggest: "a.b.c = 1" alone makes two nested
  // tables under the root.
  const std::string_view budget = tomlTreeBudget(root, 1, counter);
  if (!budget.empty()) {
    c.fail("incomplete", budget);
    return;
  }
  // An empty include list asks for nothing and passes silently. Another value of any type counts
  // as one omission, however many files it lists.
  if (const toml::node* include = root.get("include")) {
    const toml::array* list = include->as_array();
    if (list == nullptr || !list->empty()) c.omit("unsupported_cargo_include");
  }
  // The order of these three calls sets the declaration index, and when the per-file limit is
  // reached it is the later tables that lose entries.
  parseCargoRegistries(c, root);
  parseCargoSources(c, root);
  parseCargoDefault(c, root);
}

}  // namespace tovrik::registries
