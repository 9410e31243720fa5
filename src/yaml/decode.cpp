#include "yaml/decode.h"

#include <yaml.h>

#include <fmt/format.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "yaml/scalar.h"

namespace tovrik::yaml {

const base::Error kErrDocumentLimit = base::NewSentinel("document limit reached");

namespace {

constexpr const char* kTagPrefix = "tag:yaml.org,2002:";

// One node of the document being composed. The events of a document are first gathered into this tree (aliases
// stay references to their anchored node) with every bound checked on the way; only then is the Value built, so a
// document that passes its bounds is built without further checks, and one that does not is refused before any
// copying.
struct Node {
  enum class Type : uint8_t { kScalar, kList, kMap, kAlias };
  Type type = Type::kScalar;
  bool open = false;       // a list or map whose end has not been seen
  bool merge_key = false;  // a plain, untagged "<<"
  bool aliased = false;    // the target of some alias: built once, then copied
  bool built = false;      // an alias target whose Value is in `value`
  uint32_t height = 0;     // nested lists and maps of the built value: aliases expanded, merged maps flattened
  uint32_t first = 0, last = 0, next = 0;  // children (first, last) and the next sibling; 0 is none
  uint32_t count = 0;                      // children
  uint32_t target = 0;                     // the anchored node of an alias
  uint64_t nodes = 1;                      // nodes at and below this node, aliases expanded
  uint64_t bytes = 0;                      // scalar bytes at and below this node, aliases expanded
  Value scalar;                            // a scalar's value, or an alias target's built value
};

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

base::Error At(const yaml_mark_t& mark, std::string_view text) {
  return base::NewError(fmt::format("line {} column {}: {}", mark.line + 1, mark.column + 1, text));
}

const char* KindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull: return "null";
    case Value::Kind::kBool: return "a boolean";
    case Value::Kind::kInt: return "an integer";
    case Value::Kind::kDouble: return "a number";
    case Value::Kind::kString: return "a string";
    case Value::Kind::kList: return "a list";
    case Value::Kind::kMap: return "a map";
  }
  return "a value";
}

// Hash of a scalar key, consistent with Value::SameKey.
uint64_t KeyHash(const Value& k) {
  uint64_t h = static_cast<uint64_t>(k.kind()) * 0x9e3779b97f4a7c15ULL;
  switch (k.kind()) {
    case Value::Kind::kBool: return h ^ (k.bool_value() ? 1 : 2);
    case Value::Kind::kInt: return (h ^ static_cast<uint64_t>(k.int_value())) * 0xff51afd7ed558ccdULL;
    case Value::Kind::kDouble: {
      double d = k.double_value();
      if (d != d) return h ^ 3;  // every NaN alike
      if (d == 0) d = 0;         // -0 as 0
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return (h ^ bits) * 0xff51afd7ed558ccdULL;
    }
    case Value::Kind::kString: return h ^ std::hash<std::string>()(k.string_value());
    default: return h;
  }
}

// The entries of a map under construction, with a hash index once the map is large enough for linear search to
// hurt: a repeated key is found in constant time however many entries the map has.
class MapBuilder {
 public:
  explicit MapBuilder(std::vector<Value::Entry>* entries) : es_(entries) {}

  // Adds key: value. When the key is present, `overwrite` replaces its value (keeping its position); otherwise the
  // present value stays.
  void Put(Value key, Value value, bool overwrite) {
    if (std::optional<size_t> at = Find(key)) {
      if (overwrite) (*es_)[*at].value = std::move(value);
      return;
    }
    es_->push_back(Value::Entry{std::move(key), std::move(value)});
    if (!slots_.empty()) {
      if (es_->size() * 2 > slots_.size()) {
        Rebuild();
      } else {
        Insert(es_->size() - 1);
      }
    } else if (es_->size() >= kIndexFrom) {
      Rebuild();
    }
  }

 private:
  static constexpr size_t kIndexFrom = 16;

  std::optional<size_t> Find(const Value& key) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < es_->size(); ++i) {
        if (Value::SameKey((*es_)[i].key, key)) return i;
      }
      return std::nullopt;
    }
    size_t mask = slots_.size() - 1;
    for (size_t s = KeyHash(key) & mask;; s = (s + 1) & mask) {
      uint32_t at = slots_[s];
      if (at == 0) return std::nullopt;
      if (Value::SameKey((*es_)[at - 1].key, key)) return at - 1;
    }
  }

  void Insert(size_t i) {
    size_t mask = slots_.size() - 1;
    size_t s = KeyHash((*es_)[i].key) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(i + 1);
  }

  void Rebuild() {
    size_t n = 64;
    while (n < es_->size() * 4) n *= 2;
    slots_.assign(n, 0);
    for (size_t i = 0; i < es_->size(); ++i) Insert(i);
  }

  std::vector<Value::Entry>* es_;
  std::vector<uint32_t> slots_;
};

// The parser and composer of one stream.
struct Reader {
  Reader(std::string_view text, const Options& o) : options(o) {
    parser_ready = yaml_parser_initialize(&parser) != 0;
    if (parser_ready) {
      // An empty view may have no bytes behind it at all (an empty file's content), and libyaml refuses a null
      // input outright, ending the process.
      static constexpr unsigned char kNoBytes = 0;
      const auto* input = text.empty() ? &kNoBytes : reinterpret_cast<const unsigned char*>(text.data());
      yaml_parser_set_input_string(&parser, input, text.size());
    }
  }
  ~Reader() {
    if (parser_ready) yaml_parser_delete(&parser);
  }

  // One libyaml event, released when it goes out of scope.
  struct Event {
    yaml_event_t e;
    bool live = false;
    ~Event() {
      if (live) yaml_event_delete(&e);
    }
  };

  base::Error ParserError() const {
    const char* problem = parser.problem != nullptr ? parser.problem : "unknown problem";
    switch (parser.error) {
      case YAML_MEMORY_ERROR: return base::NewError("out of memory");
      case YAML_READER_ERROR:
        if (parser.problem_value != -1) {
          return base::NewError(
              fmt::format("byte {}: {} (#{:X})", parser.problem_offset, problem, parser.problem_value));
        }
        return base::NewError(fmt::format("byte {}: {}", parser.problem_offset, problem));
      default:
        if (parser.context != nullptr) return At(parser.problem_mark, fmt::format("{} {}", problem, parser.context));
        return At(parser.problem_mark, problem);
    }
  }

  base::Error Pull(Event* ev) {
    if (!parser_ready) return base::NewError("out of memory");
    if (yaml_parser_parse(&parser, &ev->e) == 0) return ParserError();
    ev->live = true;
    return base::Error();
  }

  // Reads the stream's start; every reading begins here.
  base::Error Start() {
    started = true;
    Event ev;
    return Pull(&ev);  // libyaml's first event is always the stream's start
  }

  // A scalar event's value under its tag and style.
  base::Result<Value> ScalarValue(const yaml_event_t& e) {
    std::string_view text(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
    const char* tag = reinterpret_cast<const char*>(e.data.scalar.tag);
    if (tag == nullptr) {
      if (e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE) return internal::ResolvePlain(text);
      return Value::String(std::string(text));
    }
    std::string_view t(tag);
    if (t.substr(0, std::strlen(kTagPrefix)) == kTagPrefix) {
      std::string_view name = t.substr(std::strlen(kTagPrefix));
      std::optional<Value> v;
      if (name == "int") {
        v = internal::AsInt(text);
      } else if (name == "float") {
        v = internal::AsDouble(text);
        if (!v) {
          if (std::optional<Value> i = internal::AsInt(text)) {
            v = i->is_int() ? Value::Double(static_cast<double>(i->int_value())) : *i;
          }
        }
      } else if (name == "bool") {
        v = internal::AsBool(text);
      } else if (name == "null") {
        v = internal::AsNull(text);
      } else {
        return Value::String(std::string(text));
      }
      if (!v) return At(e.start_mark, fmt::format("the value of a !!{} scalar does not have that form", name));
      return std::move(*v);
    }
    return Value::String(std::string(text));
  }

  uint32_t NewNode(Node::Type type) {
    if (nodes.size() >= std::numeric_limits<uint32_t>::max()) return 0;
    nodes.emplace_back();
    nodes.back().type = type;
    return static_cast<uint32_t>(nodes.size() - 1);
  }

  const Node& Deref(uint32_t i) const {
    return nodes[i].type == Node::Type::kAlias ? nodes[nodes[i].target] : nodes[i];
  }

  void Anchor(const unsigned char* anchor, uint32_t idx) {
    if (anchor != nullptr) anchors[reinterpret_cast<const char*>(anchor)] = idx;
  }

  // A node is complete: it becomes the document's root or its parent's next child, and the checks that depend on
  // its place are made.
  base::Error Complete(uint32_t idx, const yaml_mark_t& mark) {
    if (frames.empty()) {
      root = idx;
      return base::Error();
    }
    Frame& f = frames.back();
    Node& p = nodes[f.node];
    const Node& d = Deref(idx);
    bool merged = false;
    if (p.type == Node::Type::kMap) {
      if (p.count % 2 == 0) {
        if (d.type == Node::Type::kList || d.type == Node::Type::kMap) {
          return At(mark, fmt::format("{} as a mapping key: complex keys are not supported",
                                      d.type == Node::Type::kList ? "a list" : "a map"));
        }
        f.merge_pending = d.merge_key;
      } else if (f.merge_pending) {
        bool ok = d.type == Node::Type::kMap;
        if (d.type == Node::Type::kList) {
          ok = true;
          for (uint32_t c = d.first; c != 0; c = nodes[c].next) ok = ok && Deref(c).type == Node::Type::kMap;
        }
        if (!ok) return At(mark, "the value of a merge key << is not a map or a list of maps");
        f.merge_pending = false;
        merged = true;
      }
    }
    if (p.first == 0) {
      p.first = idx;
    } else {
      nodes[p.last].next = idx;
    }
    p.last = idx;
    ++p.count;
    p.nodes = SaturatingAdd(p.nodes, d.nodes);
    p.bytes = SaturatingAdd(p.bytes, d.bytes);
    // The entries of merged maps become the map's own: a merged map adds no level, a list of them one less.
    const uint32_t height = !merged ? d.height + 1 : d.type == Node::Type::kMap ? d.height : d.height - 1;
    p.height = std::max(p.height, height);
    return base::Error();
  }

  base::Error TopCheck(const Value* scalar, Node::Type type, const yaml_mark_t& mark) const {
    if (options.top != Options::Top::kMap || !frames.empty()) return base::Error();
    if (type == Node::Type::kMap) return base::Error();
    if (scalar != nullptr && scalar->is_null()) return base::Error();
    const char* what = type == Node::Type::kList ? "a list" : KindName(*scalar);
    return At(mark, fmt::format("the document is {}, not a map", what));
  }

  // Gathers one document's events (after its start) into the node tree, up to and with its end.
  base::Error Gather() {
    nodes.clear();
    nodes.emplace_back();  // index 0: none
    anchors.clear();
    frames.clear();
    root = 0;
    for (;;) {
      Event ev;
      TOVRIK_RETURN_IF_ERROR(Pull(&ev));
      const yaml_event_t& e = ev.e;
      switch (e.type) {
        case YAML_SCALAR_EVENT: {
          TOVRIK_ASSIGN_OR_RETURN(Value v, ScalarValue(e));
          TOVRIK_RETURN_IF_ERROR(TopCheck(&v, Node::Type::kScalar, e.start_mark));
          uint32_t idx = NewNode(Node::Type::kScalar);
          if (idx == 0) return At(e.start_mark, "too many nodes");
          Node& n = nodes[idx];
          n.bytes = e.data.scalar.length;
          n.merge_key = e.data.scalar.tag == nullptr && e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
                        e.data.scalar.length == 2 && std::memcmp(e.data.scalar.value, "<<", 2) == 0;
          if (e.data.scalar.tag != nullptr &&
              std::strcmp(reinterpret_cast<const char*>(e.data.scalar.tag), "tag:yaml.org,2002:merge") == 0) {
            n.merge_key = true;
          }
          n.scalar = std::move(v);
          Anchor(e.data.scalar.anchor, idx);
          TOVRIK_RETURN_IF_ERROR(Complete(idx, e.start_mark));
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          Node::Type type = e.type == YAML_SEQUENCE_START_EVENT ? Node::Type::kList : Node::Type::kMap;
          TOVRIK_RETURN_IF_ERROR(TopCheck(nullptr, type, e.start_mark));
          if (frames.size() + 1 > static_cast<size_t>(options.max_depth)) {
            return At(e.start_mark, fmt::format("nesting deeper than {} levels", options.max_depth));
          }
          uint32_t idx = NewNode(type);
          if (idx == 0) return At(e.start_mark, "too many nodes");
          nodes[idx].open = true;
          nodes[idx].height = 1;
          Anchor(type == Node::Type::kList ? e.data.sequence_start.anchor : e.data.mapping_start.anchor, idx);
          frames.push_back(Frame{idx, false, e.start_mark});
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          uint32_t idx = frames.back().node;
          yaml_mark_t start = frames.back().start;
          frames.pop_back();
          nodes[idx].open = false;
          TOVRIK_RETURN_IF_ERROR(Complete(idx, start));
          break;
        }
        case YAML_ALIAS_EVENT: {
          const char* name = reinterpret_cast<const char*>(e.data.alias.anchor);
          auto it = anchors.find(name);
          if (it == anchors.end()) return At(e.start_mark, fmt::format("alias *{} names no anchor", name));
          uint32_t target = it->second;
          Node& t = nodes[target];
          if (t.open) return At(e.start_mark, fmt::format("alias *{} stands inside the node it names", name));
          // A merged map's entries join the map that merges it: they nest one level less than an alias value.
          const bool merged = !frames.empty() && frames.back().merge_pending && t.type == Node::Type::kMap;
          if (frames.size() + t.height - (merged ? 1 : 0) > static_cast<size_t>(options.max_depth)) {
            return At(e.start_mark, fmt::format("nesting deeper than {} levels", options.max_depth));
          }
          alias_nodes = SaturatingAdd(alias_nodes, t.nodes);
          alias_bytes = SaturatingAdd(alias_bytes, t.bytes);
          if (alias_nodes > static_cast<uint64_t>(std::max<int64_t>(options.max_alias_nodes, 0))) {
            return At(e.start_mark, fmt::format("aliases expand to more than {} nodes", options.max_alias_nodes));
          }
          if (alias_bytes > static_cast<uint64_t>(std::max<int64_t>(options.max_alias_bytes, 0))) {
            return At(e.start_mark,
                      fmt::format("aliases expand to more than {} bytes of scalars", options.max_alias_bytes));
          }
          if (frames.empty() && options.top == Options::Top::kMap && t.type != Node::Type::kMap) {
            return At(e.start_mark, "the document is not a map");
          }
          if (!t.aliased) targets.push_back(target);
          t.aliased = true;
          uint32_t idx = NewNode(Node::Type::kAlias);
          if (idx == 0) return At(e.start_mark, "too many nodes");
          Node& n = nodes[idx];
          n.target = target;
          TOVRIK_RETURN_IF_ERROR(Complete(idx, e.start_mark));
          break;
        }
        case YAML_DOCUMENT_END_EVENT: return base::Error();
        default: return At(e.start_mark, "unexpected event");  // libyaml never sends others inside a document
      }
    }
  }

  // ---- building the Value from the gathered tree ----

  // Every alias target is built before the root (BuildTargets), so an alias is a copy of a built value and the
  // recursion here follows the document's own nesting only, however long a chain of aliases and merges is.
  Value Build(uint32_t idx, bool can_move) {
    Node& n = nodes[idx];
    if (n.type == Node::Type::kAlias) return nodes[n.target].scalar;
    if (n.built) return n.scalar;
    can_move = can_move && !n.aliased;
    switch (n.type) {
      case Node::Type::kScalar: return can_move ? std::move(n.scalar) : n.scalar;
      case Node::Type::kList: {
        std::vector<Value> items;
        items.reserve(n.count);
        for (uint32_t c = n.first; c != 0; c = nodes[c].next) items.push_back(Build(c, can_move));
        return Value::List(std::move(items));
      }
      default: break;
    }
    Value out = Value::Map();
    out.entries().reserve(n.count / 2);
    MapBuilder map(&out.entries());
    for (uint32_t k = n.first; k != 0; k = nodes[nodes[k].next].next) {
      uint32_t v = nodes[k].next;
      if (Deref(k).merge_key) {
        const Node& source = Deref(v);
        bool move_source = can_move && nodes[v].type != Node::Type::kAlias;
        if (source.type == Node::Type::kMap) {
          MergeInto(&map, Build(v, move_source));
        } else {
          for (uint32_t c = source.first; c != 0; c = nodes[c].next) MergeInto(&map, Build(c, move_source));
        }
        continue;
      }
      Value key = Build(k, can_move);
      map.Put(std::move(key), Build(v, can_move), true);
    }
    return out;
  }

  static void MergeInto(MapBuilder* map, Value source) {
    for (Value::Entry& e : source.entries()) map->Put(std::move(e.key), std::move(e.value), false);
  }

  // Reads one document after its start event.
  base::Result<Value> Document() {
    TOVRIK_RETURN_IF_ERROR(Gather());
    if (root == 0) return Value::Null();
    // A target is first aliased after it is complete, and any alias inside it names a target aliased before it:
    // building in that order finds every alias's value built.
    for (uint32_t t : targets) {
      Value v = Build(t, false);
      nodes[t].scalar = std::move(v);
      nodes[t].built = true;
    }
    Value v = Build(root, true);
    nodes.clear();
    anchors.clear();
    targets.clear();
    return v;
  }

  struct Frame {
    uint32_t node;
    bool merge_pending;  // the map's last key was a merge key
    yaml_mark_t start;   // where the list or map begins, for errors about it
  };

  Options options;
  yaml_parser_t parser;
  bool parser_ready = false;
  bool started = false;
  bool done = false;
  base::Error err;
  int documents = 0;
  uint64_t alias_nodes = 0;
  uint64_t alias_bytes = 0;
  std::vector<Node> nodes;
  std::vector<Frame> frames;
  std::unordered_map<std::string, uint32_t> anchors;
  std::vector<uint32_t> targets;  // alias targets in the order they were first aliased
  uint32_t root = 0;
};

}  // namespace

struct Stream::State : Reader {
  using Reader::Reader;
};

Stream::Stream(std::string_view text, Options options) : state_(std::make_unique<State>(text, options)) {}
Stream::~Stream() = default;

base::Result<std::optional<Value>> Stream::Next() {
  State& s = *state_;
  if (s.err) return s.err;
  if (s.done) return std::optional<Value>();
  if (!s.started) {
    if (base::Error e = s.Start()) {
      s.err = e;
      return e;
    }
  }
  Reader::Event ev;
  base::Error pulled = s.Pull(&ev);
  if (!pulled && ev.e.type == YAML_STREAM_END_EVENT) {
    s.done = true;
    return std::optional<Value>();
  }
  if (s.documents >= s.options.max_documents) {
    s.err = base::WrapWithText(kErrDocumentLimit, fmt::format("more than {} documents", s.options.max_documents));
    return s.err;
  }
  if (pulled) {
    s.err = pulled;
    return s.err;
  }
  ++s.documents;
  base::Result<Value> doc = s.Document();
  if (!doc.ok()) {
    s.err = doc.error();
    return s.err;
  }
  return std::optional<Value>(std::move(doc).value());
}

base::Result<Value> DecodeFirst(std::string_view text, const Options& options) {
  Reader s(text, options);
  TOVRIK_RETURN_IF_ERROR(s.Start());
  Reader::Event ev;
  TOVRIK_RETURN_IF_ERROR(s.Pull(&ev));
  if (ev.e.type == YAML_STREAM_END_EVENT) return Value::Null();
  return s.Document();
}

}  // namespace tovrik::yaml
