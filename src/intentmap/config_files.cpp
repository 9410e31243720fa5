/*
 * Turns configuration files and Prisma schemas into observations by matching keys, value prefixes
 * and provider names against fixed tables. ConfigObserver picks the line, YAML or JSON reader by
 * file extension, while PrismaObserver calls ParsePrismaSchema. The config readers classify keys
 * with GroupOf and ConfigEntryKey and values by URI scheme, then hand results to a Gather that
 * charges them to the file's text budget. The YAML and JSON readers keep a CappedPath of open keys
 * and pass the smallest group number down, so a nested key inherits from those above it.
 * Gather::Result comes last, since it moves the observations out.
 */
#include "intentmap/config_files.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "intentmap/config_files_text.h"
#include "json/value.h"

namespace tovrik::intentmap {
namespace {

using base::unicode::TrimSpace;

struct CapabilityGroup {
  std::string_view name;
  std::vector<std::string_view> parts;
};

// The key groups in their order of precedence; the first group with a part anywhere in the key names it.
const std::array<CapabilityGroup, 12>& Groups() {
  // Row order decides ambiguous keys: KAFKA_REDIS holds parts of groups 3 and 0 and becomes
  // cache:redis because index 0 is tried first. Moving a row changes what such keys are called.
  static const std::array<CapabilityGroup, 12> groups = {{
      {"cache:redis", {"REDIS"}},
      {"messaging:amqp", {"RABBITMQ", "AMQP"}},
      {"messaging:event-bus", {"EVENTBUS", "EVENT_BUS", "MESSAGEBROKER"}},
      {"messaging:kafka", {"KAFKA"}},
      {"messaging:nats", {"NATS_URL", "NATS_URI", "NATS_HOST", "NATS_SERVER"}},
      {"messaging:smtp",
       {"SMTP_SERVER", "SMTP_HOST", "SMTP_PORT", "SMTP_LOGIN", "MAIL_SERVER", "MAIL_HOST", "MAILGUN", "SENDGRID",
        "POSTMARK", "MAILCHIMP"}},
      {"datastore:relational",
       {"CONNECTIONSTRINGS", "DATABASE_URL", "DATASOURCE", "SPRING.DATASOURCE", "DB_HOST", "DB_NAME", "DB_USER",
        "DB_PASS", "DB_PORT", "DB_DATABASE", "PGHOST", "PGDATABASE", "POSTGRES_DB", "POSTGRES_HOST", "POSTGRES_URL",
        "MYSQL_HOST", "MYSQL_DATABASE", "MARIADB_HOST"}},
      {"datastore:mongodb",
       {"MONGODB_URI", "MONGODB_URL", "MONGODB_HOST", "MONGO_URI", "MONGO_URL", "MONGO_HOST", "MONGO_DATABASE"}},
      {"storage:object",
       {"S3_ENABLED", "S3_BUCKET", "S3_HOSTNAME", "S3_HOST", "S3_ENDPOINT", "AWS_S3_BUCKET", "MINIO_BUCKET",
        "MINIO_ENDPOINT", "OBJECT_STORAGE_BUCKET", "CLOUDFRONT_DISTRIBUTION"}},
      {"search:elasticsearch",
       {"ES_HOST", "ES_URL", "ELASTICSEARCH_HOST", "ELASTICSEARCH_URL", "OPENSEARCH_HOST", "OPENSEARCH_URL",
        "ELASTIC_HOST", "ELASTIC_URL"}},
      {"auth:oidc", {"OIDC", "OPENID"}},
      {"auth:jwt", {"JWT"}},
  }};
  return groups;
}

// One past the last index of Groups(), so it is neutral under std::min: min(12, 6) is 6 and
// min(12, 12) stays 12. It must change together with the array size when a group is added or
// removed.
constexpr int kNoGroup = 12;

// The first group with a part in `text`. No part holds ":" and the one holding "." (SPRING.DATASOURCE) holds a
// part of its own group (DATASOURCE), so the group of a joined key path is the smallest group of its keys.
int GroupOf(std::string_view text) {
  const auto& groups = Groups();
  for (int g = 0; g < kNoGroup; ++g) {
    for (std::string_view part : groups[static_cast<std::size_t>(g)].parts) {
      if (text.size() >= part.size() && base::IndexFoldASCII(text, part) != std::string_view::npos) return g;
    }
  }
  return kNoGroup;
}

std::string_view GroupName(int g) {
  return g == kNoGroup ? std::string_view() : Groups()[static_cast<std::size_t>(g)].name;
}

// Allows 1 to 256 bytes of ASCII letters, digits and a few marks, so a line such as `export
// PORT=8080` is dropped for the space in its key.
bool UsableKey(std::string_view key) {
  if (key.empty() || key.size() > kConfigKeyBytes) return false;
  for (char c : key) {
    if (!base::IsAlnumASCII(c) && c != '_' && c != '-' && c != '.' && c != ':') return false;
  }
  return true;
}

std::string_view CutComment(std::string_view value) {
  if (auto at = value.find(" #"); at != std::string_view::npos) value = TrimSpace(value.substr(0, at));
  return value;
}

Observation Declared(std::string_view path, std::string kind, std::string name, int64_t line) {
  Observation o;
  o.Kind = std::move(kind);
  o.Name = std::move(name);
  o.State = "declared";
  o.Basis = "declared_config";
  o.Path = std::string(path);
  o.StartLine = line;
  o.EndLine = line;
  return o;
}

// A key path joined by a separator, of which only the first 8,192 bytes (and one more, to know it was cut) are
// held: classification works on the keys themselves, so the path never needs to be whole.
class CappedPath {
 public:
  // The state before a push: the bytes stored and the bytes the uncut path would have. The two
  // differ once the path is cut, so both have to be restored.
  struct Mark {
    std::size_t held, full;
  };
  // No separator is written while the path is empty. Pushing "spring" returns {0, 0} and makes the
  // full length 6; pushing "datasource" then returns {6, 6} and makes it 6 + 1 + 10 = 17.
  Mark Push(std::string_view sep, std::string_view key) {
    Mark m{buf_.size(), full_};
    if (full_ > 0) Append(sep);
    Append(key);
    full_ += (m.full > 0 ? sep.size() : 0) + key.size();
    return m;
  }
  // Marks must be popped innermost first: resize restores the earlier path only by cutting off
  // what was added after the mark.
  void Pop(Mark m) {
    buf_.resize(m.held);
    full_ = m.full;
  }
  // The copy of the path whose last key `key` was pushed at `m`: at most 8,192 bytes, the keys before it cut
  // first, so that paths that differ in their last key stay apart.
  std::string Text(TextCopies& copies, Mark m, std::string_view sep, std::string_view key) const {
    return copies.CopyJoined(std::string_view(buf_).substr(0, m.held), m.full > 0 ? sep : std::string_view(), key);
  }
  // The whole path when it is held entirely.
  bool whole() const { return full_ == buf_.size(); }
  std::string_view held() const { return buf_; }
  std::size_t full() const { return full_; }

 private:
  void Append(std::string_view s) {
    // With 8,000 bytes stored, 193 bytes of a 300-byte key still fit. After that the room is 0 and
    // only full_ grows, which is how whole() tells that the path was cut.
    const std::size_t room = kCopiedTextBytes + 1 - std::min(buf_.size(), kCopiedTextBytes + 1);
    buf_.append(s.substr(0, std::min(room, s.size())));
  }
  std::string buf_;
  std::size_t full_ = 0;
};

// Gathers one file's observations, dropping those past the file's text budget.
struct Gather {
  std::string_view path;
  TextCopies copies;
  std::vector<Observation> out;

  // Charges the name and the property values, not the path or kind. A cache:redis observation with
  // the key REDIS_URL costs 11 + 9 = 20 bytes; if the budget refuses them, the whole observation
  // is dropped.
  void Add(Observation o) {
    std::size_t bytes = o.Name.size();
    for (const auto& [k, v] : o.Properties) bytes += v.size();
    if (!copies.Spend(bytes)) return;
    out.push_back(std::move(o));
  }
  void Capability(std::string_view name, const std::string& key, int64_t line) {
    Observation o = Declared(path, kCapability, std::string(name), line);
    o.Properties["key"] = key;
    Add(std::move(o));
  }
  void EntryPoint(const std::string& key, int64_t line) { Add(Declared(path, kConfigEntryPoint, key, line)); }
  // The reader's own omission, when there is one, takes the main slot and a text limit goes to
  // MoreOmissions; otherwise the text limit takes the main slot. Call it once, as it empties
  // `out`.
  ReadResult Result(const char* first = nullptr) {
    ReadResult r;
    r.Observations = std::move(out);
    if (first != nullptr) {
      r.Omission = first;
      if (copies.limited()) r.MoreOmissions.push_back(kOmitTextLimit);
    } else if (copies.limited()) {
      r.Omission = kOmitTextLimit;
    }
    return r;
  }
};

// ConfigEntryKey over a JSON key path whose first bytes are held and whose last key is `key`.
bool JsonEntryPoint(const CappedPath& path, std::string_view key) {
  if (path.whole()) return ConfigEntryKey(path.held());
  // Too long for any fixed name: only the Kestrel form remains.
  if (!base::HasPrefixFoldASCII(path.held(), "KESTREL:")) return false;
  // A JSON key may itself hold a colon, so a key of 4 bytes or more has to supply the whole
  // suffix. The 3-byte key URL borrows the colon from the separator before it. With a shorter key
  // the separator falls where the suffix needs a letter, so it can't match.
  if (key.size() >= 4) return base::HasSuffixFoldASCII(key, ":URL");
  return key.size() == 3 && base::EqualFoldASCII(key, "URL");
}

// A depth-first walk over nested objects. depth_limit is set and never cleared, so one branch that
// is too deep flags the file while its siblings are still read.
struct JsonWalk {
  Gather& g;
  CappedPath path;
  bool depth_limit = false;

  void Object(const json::Value& obj, int depth, int group) {
    if (depth > kConfigWalkDepth) {
      depth_limit = true;
      return;
    }
    std::vector<const json::Value::Member*> members;
    members.reserve(obj.members().size());
    for (const auto& m : obj.members()) members.push_back(&m);
    // Sorting by name makes the output independent of the order in the file. The comparison is by
    // bytes, so PORT comes before a.
    std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const json::Value::Member* m : members) {
      CappedPath::Mark mark = path.Push(":", m->name);
      std::string text;
      // Joins the key path on first use and reuses it, so a key that yields nothing needs no copy.
      auto key = [&]() -> const std::string& {
        if (text.empty()) text = path.Text(g.copies, mark, ":", m->name);
        return text;
      };
      const int key_group = std::min(group, GroupOf(m->name));
      // Children are read before the key itself is classified, so ConnectionStrings:Default is
      // listed before ConnectionStrings. The recursion pops whatever it pushes, so the path ends
      // in this key again when the checks below use it. Arrays are not entered.
      if (m->value.is_object()) Object(m->value, depth + 1, key_group);
      if (m->value.is_string()) {
        const std::string& v = m->value.string_value();
        // ConnectionStringCapability answers messaging:amqp for these schemes too; the else keeps
        // the value to one observation.
        if (AmqpURI(v)) {
          g.Capability("messaging:amqp", key(), 0);
        } else if (std::string_view c = ConnectionStringCapability(v); !c.empty()) {
          g.Capability(c, key(), 0);
        }
      }
      if (key_group != kNoGroup) g.Capability(GroupName(key_group), key(), 0);
      if (JsonEntryPoint(path, m->name)) g.EntryPoint(key(), 0);
      path.Pop(mark);
    }
  }
};

bool HasPrefixTrimmedFold(std::string_view value, std::initializer_list<std::string_view> prefixes) {
  std::string_view t = TrimSpace(value);
  for (std::string_view p : prefixes) {
    if (base::HasPrefixFoldASCII(t, p)) return true;
  }
  return false;
}

// Only whitespace may stand before the keyword on its line, so a datasource behind // does not
// match.
const base::LazyRegex kPrismaDatasource(R"re((?m)^\s*datasource\s+\w+\s*\{)re");
// Needs a quoted literal right after the equals sign, so `provider = env("DB")` does not match.
const base::LazyRegex kPrismaProvider(R"re((?m)^\s*provider\s*=\s*"(\w+)")re");

}  // namespace

bool ConfigCandidate(std::string_view path) {
  const std::string lower = base::ToLowerASCII(path);
  std::string_view b = base::path::Base(lower);  // the last element of the path as written
  // A separate copy, because `b` is a view into `lower` and must keep its backslashes.
  // `config\cable.yaml` is accepted through `p`, while `svc\.env` is refused because its base name
  // is not split at the backslash.
  std::string p = lower;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (b == ".env" || base::HasPrefix(b, ".env.")) return true;
  if (b == "application.properties" || (base::HasPrefix(b, "application-") && base::HasSuffix(b, ".properties"))) {
    return true;
  }
  if (b == "application.yml" || b == "application.yaml" ||
      (base::HasPrefix(b, "application-") && (base::HasSuffix(b, ".yml") || base::HasSuffix(b, ".yaml")))) {
    return true;
  }
  if (base::HasPrefix(b, "appsettings") && base::HasSuffix(b, ".json")) return true;
  for (std::string_view s : {"config/database.yml", "config/database.yaml", "config/cable.yml", "config/cable.yaml",
                             "config/storage.yml", "config/storage.yaml"}) {
    if (base::HasSuffix(p, s)) return true;
  }
  return false;
}

// The returned view points into the static table, so it stays valid after `key` is gone.
std::string_view ConfigCapability(std::string_view key) { return GroupName(GroupOf(key)); }

// The fixed names must match the whole key in any case: Server.Port does, PORTS does not.
// SERVER.PORT carries the dot that ParseYAMLConfig joins with, and the Kestrel form the colon of
// the JSON walker.
bool ConfigEntryKey(std::string_view key) {
  static constexpr std::string_view kNames[] = {"PORT",
                                                "HTTP_PORT",
                                                "HTTPS_PORT",
                                                "LISTEN_ADDR",
                                                "LISTEN_PORT",
                                                "SERVER.PORT",
                                                "ASPNETCORE_URLS",
                                                "ASPNETCORE_HTTP_PORTS",
                                                "ASPNETCORE_HTTPS_PORTS"};
  for (std::string_view n : kNames) {
    if (base::EqualFoldASCII(key, n)) return true;
  }
  return base::HasPrefixFoldASCII(key, "KESTREL:") && base::HasSuffixFoldASCII(key, ":URL");
}

std::string_view ConnectionStringCapability(std::string_view value) {
  if (HasPrefixTrimmedFold(value, {"postgres://", "postgresql://", "mysql://", "mariadb://"})) {
    return "datastore:relational";
  }
  if (HasPrefixTrimmedFold(value, {"mongodb://", "mongodb+srv://"})) return "datastore:mongodb";
  if (HasPrefixTrimmedFold(value, {"redis://", "rediss://"})) return "cache:redis";
  if (HasPrefixTrimmedFold(value, {"amqp://", "amqps://"})) return "messaging:amqp";
  if (HasPrefixTrimmedFold(value, {"kafka://"})) return "messaging:kafka";
  if (HasPrefixTrimmedFold(value, {"nats://"})) return "messaging:nats";
  if (HasPrefixTrimmedFold(value, {"s3://"})) return "storage:object";
  if (HasPrefixTrimmedFold(value, {"smtp://", "smtps://", "submission://"})) return "messaging:smtp";
  return {};
}

bool AmqpURI(std::string_view value) { return HasPrefixTrimmedFold(value, {"amqp://", "amqps://"}); }

std::string_view RailsAdapterCapability(std::string_view value) {
  std::string v = base::ToLowerASCII(TrimSpace(value));
  for (std::string_view a : {"pg", "mysql", "mysql2", "oracle", "sqlite", "postgis", "sqlite3", "trilogy", "sqlserver",
                             "postgresql", "oracle_enhanced"}) {
    if (v == a) return "datastore:relational";
  }
  return {};
}

// Refuses empty values, quotes, spaces and template marks such as `<%=`, so that none of these
// reach the recorded adapter property.
bool SafeConfigValue(std::string_view value) {
  if (value.empty() || value.size() > kSafeConfigValueBytes) return false;
  for (char c : value) {
    if (!base::IsAlnumASCII(c) && c != '-' && c != '.' && c != '_' && c != ':') return false;
  }
  return true;
}

namespace internal {

// The keys and values returned are views into `content`, which must outlive them.
std::vector<ConfigLine> ConfigLines(std::string_view content) {
  std::vector<ConfigLine> out;
  int64_t n = 0;
  for (std::string_view raw : base::Split(content, "\n")) {
    // Counted before any line is skipped, so blank lines and comments still advance the line
    // number.
    ++n;
    std::string_view t = TrimSpace(raw);
    if (t.empty() || t.front() == '#' || t.front() == ';') continue;
    const auto sep = t.find_first_of("=:");
    if (sep == std::string_view::npos || sep == 0) continue;
    std::string_view key = TrimSpace(t.substr(0, sep));
    if (!UsableKey(key)) continue;
    std::string_view value = CutComment(TrimSpace(t.substr(sep + 1)));
    // Has to follow the comment cut, which leaves the closing quote as the last byte: `'x' #c`
    // becomes `'x'` and then `x`. The size check keeps a lone quote from pairing with itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    out.push_back({n, key, value});
  }
  return out;
}

}  // namespace internal

ReadResult ParseConfig(std::string_view path, std::string_view content) {
  Gather g{path, {}, {}};
  for (const internal::ConfigLine& l : internal::ConfigLines(content)) {
    const std::string k(l.key);  // at most 256 bytes
    if (std::string_view c = ConfigCapability(l.key); !c.empty()) g.Capability(c, k, l.line);
    if (ConfigEntryKey(l.key)) g.EntryPoint(k, l.line);
    if (!l.value.empty()) {
      if (std::string_view c = ConnectionStringCapability(l.value); !c.empty()) g.Capability(c, k, l.line);
    }
  }
  return g.Result();
}

ReadResult ParseYAMLConfig(std::string_view path, std::string_view content) {
  struct StackEntry {
    std::size_t indent;
    CappedPath::Mark mark;  // the path before this key was pushed
    int group;              // the smallest key group of the path through this key
  };
  // The open keys, outermost first, in step with `keys`. Indents strictly increase, because
  // entries at or beyond a new line's indent are popped before its key is pushed.
  std::vector<StackEntry> stack;
  CappedPath keys;
  Gather g{path, {}, {}};
  int64_t n = 0;
  for (std::string_view raw : base::Split(content, "\n")) {
    ++n;
    std::string_view t = TrimSpace(raw);
    if (t.empty() || t.front() == '#') continue;
    // Only spaces count, so a line that starts with a tab has indent 0 and closes all open keys.
    std::size_t indent = 0;
    while (indent < raw.size() && raw[indent] == ' ') ++indent;
    // Must run before the line is tested for a usable key. `- name: web` at indent 0 is skipped,
    // yet it still closes the keys above, so a `port: 1` below it is not joined to them.
    while (!stack.empty() && stack.back().indent >= indent) {
      keys.Pop(stack.back().mark);
      stack.pop_back();
    }
    const auto colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string_view key = TrimSpace(t.substr(0, colon));
    if (!UsableKey(key)) continue;
    std::string_view value = CutComment(TrimSpace(t.substr(colon + 1)));
    const int parent_group = stack.empty() ? kNoGroup : stack.back().group;
    // For `url` under spring.datasource the parent is group 6 and `url` itself has none, so min(6,
    // 12) = 6 reports it as datastore:relational too.
    const int group = std::min(parent_group, GroupOf(key));
    const CappedPath::Mark mark = keys.Push(".", key);
    stack.push_back(StackEntry{indent, mark, group});
    const std::string key_text = keys.Text(g.copies, mark, ".", key);
    if (group != kNoGroup) g.Capability(GroupName(group), key_text, n);
    // YAML keys hold no ":", so only the fixed names can match, and they are short.
    if (keys.whole() && keys.full() <= 64 && ConfigEntryKey(keys.held())) g.EntryPoint(key_text, n);
    if (!value.empty() && value != "|" && value != ">") {
      if (std::string_view c = ConnectionStringCapability(value); !c.empty()) g.Capability(c, key_text, n);
      if (AmqpURI(value)) g.Capability("messaging:amqp", key_text, n);
    }
    // The key must be exactly "adapter" in lower case; the value matches in any case and is
    // recorded as written. Quotes are not stripped in this reader, so `"pg"` is refused here.
    if (key == "adapter" && SafeConfigValue(value)) {
      if (std::string_view c = RailsAdapterCapability(value); !c.empty()) {
        Observation o = Declared(path, kCapability, std::string(c), n);
        o.Properties["key"] = key_text;
        o.Properties["adapter"] = std::string(value);
        g.Add(std::move(o));
      }
    }
  }
  return g.Result();
}

ReadResult ParseJSONConfigBounded(std::string_view path, std::string_view content) {
  json::Options opts;
  // A repeated key keeps its last value, and broken text is replaced, not refused, so such a file
  // can still give observations.
  opts.duplicates = json::Duplicates::kLastWins;
  opts.invalid_utf8 = json::InvalidText::kReplace;
  opts.lone_surrogates = json::InvalidText::kReplace;
  opts.max_depth = kConfigDecodeDepth;
  base::Result<json::Value> doc = json::Decode(content, opts);
  Gather g{path, {}, {}};
  if (!doc.ok()) {
    // Nesting past the decoder's bound is the depth limit too; any other refusal is not JSON.
    if (base::Is(doc.error(), json::kErrDepthLimit)) return g.Result(kOmitConfigDepthLimit);
    return {};
  }
  // Only a top-level object has keys to classify; an array or a scalar gives an empty result with
  // no omission.
  if (!doc->is_object()) return {};
  JsonWalk walk{g, {}, false};
  walk.Object(*doc, 0, kNoGroup);
  return g.Result(walk.depth_limit ? kOmitConfigDepthLimit : nullptr);
}

std::vector<Observation> ParsePrismaSchema(std::string_view path, std::string_view content) {
  std::optional<base::Span> ds = kPrismaDatasource->Find(content);
  if (!ds) return {};
  const std::size_t start = static_cast<std::size_t>(ds->end);
  std::size_t close = content.find('}', start);
  if (close == std::string_view::npos) close = content.size();
  // Ending at the first closing brace keeps out a provider that stands after the datasource block.
  // An unclosed block runs to the end of the content.
  std::string_view region = content.substr(start, close - start);
  std::vector<base::Span> groups;
  if (!kPrismaProvider->FindSubmatch(region, &groups)) return {};
  std::string provider = base::ToLowerASCII(groups[1].In(region));
  std::string_view capability;
  // These names are finer than those in Groups(): a mysql provider gives datastore:mysql, while a
  // MYSQL_HOST key gives datastore:relational.
  if (provider == "mysql" || provider == "mariadb") {
    capability = "datastore:mysql";
  } else if (provider == "postgresql") {
    capability = "datastore:postgresql";
  } else if (provider == "sqlite" || provider == "sqlserver" || provider == "cockroachdb") {
    capability = "datastore:relational";
  } else if (provider == "mongodb") {
    capability = "datastore:mongodb";
  } else {
    return {};
  }
  // The offset is relative to `region`, hence the added start. The match includes the whitespace
  // before `provider`, line breaks too, so a provider directly below the brace is reported at the
  // brace's line.
  const std::size_t at = start + static_cast<std::size_t>(groups[0].begin);
  const int64_t line = 1 + static_cast<int64_t>(std::count(content.begin(), content.begin() + at, '\n'));
  Observation o = Declared(path, kCapability, std::string(capability), line);
  o.Properties["provider"] = provider;
  return {std::move(o)};
}

namespace {

class PrismaObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return IsPrismaSchemaCandidate(lower_path); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    ReadResult r;
    r.Observations = ParsePrismaSchema(path, content);
    return r;
  }
};

class ConfigObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return ConfigCandidate(lower_path); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    // The path arrives as written, so it is lowercased again here. The extension decides, not the
    // base name: `.env.json` goes to the JSON reader, while `.env` and `.properties` files fall
    // through to the line reader.
    const std::string lower = base::ToLowerASCII(path);
    if (base::HasSuffix(lower, ".json")) return ParseJSONConfigBounded(path, content);
    if (base::HasSuffix(lower, ".yml") || base::HasSuffix(lower, ".yaml")) return ParseYAMLConfig(path, content);
    return ParseConfig(path, content);
  }
};

}  // namespace

// A single instance without state, built on the first call; the reference stays valid until the
// program exits.
const Observer& PrismaSchemaReader() {
  static const PrismaObserver o;
  return o;
}
const Observer& ConfigFileReader() {
  static const ConfigObserver o;
  return o;
}

}  // namespace tovrik::intentmap
