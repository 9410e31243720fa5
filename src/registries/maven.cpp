// The Maven settings.xml reader: mirrors, profiles with their repositories and plugin repositories, and active
// profiles. Servers and proxies, where Maven keeps credentials, are counted as unsupported sections and never
// captured.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "registries/registries.h"
#include "registries/xml_walk.h"
#include "xml/tokenizer.h"

namespace tovrik::registries {
namespace {

using internal::kXMLDepthLimit;
using internal::kXMLTokenLimit;

// Applies to the text before trimming, so surrounding white space counts towards it.
constexpr size_t kTextLimit = 8192;
constexpr std::string_view kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

enum class EntryKind { kMirror, kProfile, kRepository, kPluginRepository };

// One captured field of an entry: its occurrences and the text of the first.
struct mavenField {
  // Goes on counting after the first occurrence, while the text stays that of the first.
  int count = 0;
  std::string text;
};

struct mavenEntry;

struct mavenRepositoryEntry {
  std::string_view section;  // "repositories" or "pluginRepositories"
  std::unique_ptr<mavenEntry> entry;
};

// The captured fields of a mirror, profile, repository or plugin repository. The capture paths give entries
// only these three fields: id (every kind), url (mirrors and repositories) and mirrorOf (mirrors).
struct mavenEntry {
  EntryKind kind = EntryKind::kMirror;
  mavenField id, url, mirror_of;
  bool duplicate = false;
  std::vector<mavenRepositoryEntry> repositories;  // profiles only, in closing order

  mavenField* slot(std::string_view name) {
    if (name == "id") return &id;
    if (name == "url") return &url;
    if (name == "mirrorOf") return &mirror_of;
    return nullptr;
  }
};

// The two offsets differ by the joining slash: for "mirrors" under "settings", parent_size is 8
// and name_begin is 9. For the root both are 0.
struct mavenFrame {
  size_t parent_size;  // the element path's length without this element
  size_t name_begin;   // this element's local name in the element path
  std::unique_ptr<mavenEntry> entry;
};

// An empty namespace is accepted as well. The other elements are then held to exactly the one the
// root used, so the versions cannot be mixed in one file.
bool supportedMavenNamespace(std::string_view ns) {
  return ns.empty() || ns == "http://maven.apache.org/SETTINGS/1.0.0" ||
         ns == "http://maven.apache.org/SETTINGS/1.1.0" || ns == "http://maven.apache.org/SETTINGS/1.2.0";
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (s == n) return true;
  }
  return false;
}

// Compares the full path from the root, so an "id" in another place, such as under a server, is
// not captured.
bool isMavenCapturePath(std::string_view p) {
  return OneOf(p, {"settings/mirrors/mirror/id", "settings/mirrors/mirror/url", "settings/mirrors/mirror/mirrorOf",
                   "settings/profiles/profile/id", "settings/activeProfiles/activeProfile",
                   "settings/profiles/profile/repositories/repository/id",
                   "settings/profiles/profile/repositories/repository/url",
                   "settings/profiles/profile/pluginRepositories/pluginRepository/id",
                   "settings/profiles/profile/pluginRepositories/pluginRepository/url"});
}

std::optional<EntryKind> EntryPath(std::string_view p) {
  if (p == "settings/mirrors/mirror") return EntryKind::kMirror;
  if (p == "settings/profiles/profile") return EntryKind::kProfile;
  if (p == "settings/profiles/profile/repositories/repository") return EntryKind::kRepository;
  if (p == "settings/profiles/profile/pluginRepositories/pluginRepository") return EntryKind::kPluginRepository;
  return std::nullopt;
}

Declaration Declared(std::string_view section) {
  Declaration d;
  d.section = section;
  d.operation = "add";
  d.semantics = "declared";
  d.applicability = "unresolved";
  return d;
}

void emitMavenMirror(Configuration& c, const mavenEntry& e) {
  // A repeated field leaves open which value counts, so the whole mirror is dropped for one
  // omission instead of taking the first.
  if (e.duplicate) {
    c.omit("duplicate_maven_field");
    return;
  }
  Declaration d = Declared("mirrors");
  d.name = c.label(e.id.text, "name");
  d.pattern = c.label(e.mirror_of.text, "pattern");
  d.endpoint = c.endpoint(e.url.text);
  c.record(std::move(d));
}

void emitMavenRepository(Configuration& c, const mavenEntry& e, std::string_view section, std::string_view profile) {
  if (e.duplicate) {
    c.omit("duplicate_maven_field");
    return;
  }
  Declaration d = Declared(section);
  d.name = c.label(e.id.text, "name");
  // The profile is empty when it has no id or was dropped as a duplicate; the repository is then
  // declared without a scope.
  if (!profile.empty()) d.scope = c.label(profile, "name");
  d.endpoint = c.endpoint(e.url.text);
  c.record(std::move(d));
}

// The field's count on its entry; the text is kept on its first occurrence only.
void recordMavenField(mavenEntry& e, std::string_view name, std::string_view text) {
  mavenField* f = e.slot(name);
  if (f == nullptr) return;  // no capture path gives an entry another field
  // For two id elements "a" and "b" the text stays "a" and the second marks the entry as
  // duplicate, which makes the emit step drop it.
  if (++f->count == 1) {
    f->text.assign(text);
  } else {
    e.duplicate = true;
  }
}

// The state of one pass over the tokens. Path and stack change together, in Start and End only: an
// element adds its name and one frame, and its end removes both.
struct Walk {
  Walk(Configuration& conf, std::string_view d) : c(conf), data(d) {}
  Configuration& c;
  std::string_view data;
  // The local names of the open elements joined with "/", and one frame per open element.
  std::string path;
  std::vector<mavenFrame> stack;
  // Entries of closed elements, kept for reuse so that a file of many mirrors allocates few.
  std::vector<std::unique_ptr<mavenEntry>> spare;
  size_t tokens = 0;
  bool root_seen = false;
  bool root_closed = false;
  std::string root_ns;
  // The capture of one element's text.
  bool capturing = false;
  // The size of the stack while the captured element is the innermost open one; it tells the end
  // of that element from the end of a child inside it.
  size_t capture_depth = 0;
  std::string capture_name;
  std::string text;
  bool overflow = false;
  bool nested = false;

  // An element's name ends where its child's frame says the parent path ended. In
  // "settings/mirrors/mirror", Name(1) starts at 9 and ends at 16, giving "mirrors". The view
  // points into path and must not be kept across a change to it.
  std::string_view Name(size_t i) const {
    const size_t end = i + 1 < stack.size() ? stack[i + 1].parent_size : path.size();
    return std::string_view(path).substr(stack[i].name_begin, end - stack[i].name_begin);
  }

  // A reused entry still holds the values of its last element, so its counts, texts and duplicate
  // mark are reset here. Its repository list was already emptied by Release.
  std::unique_ptr<mavenEntry> NewEntry(EntryKind kind) {
    std::unique_ptr<mavenEntry> e;
    if (spare.empty()) {
      e = std::make_unique<mavenEntry>();
    } else {
      e = std::move(spare.back());
      spare.pop_back();
    }
    e->kind = kind;
    e->id.count = e->url.count = e->mirror_of.count = 0;
    e->id.text.clear();
    e->url.text.clear();
    e->mirror_of.text.clear();
    e->duplicate = false;
    return e;
  }

  void Release(std::unique_ptr<mavenEntry> e) {
    // The repositories go back to the spare list before the profile that owns them, so their
    // entries are reused too.
    for (mavenRepositoryEntry& r : e->repositories) Release(std::move(r.entry));
    e->repositories.clear();
    spare.push_back(std::move(e));
  }

  // Holds a repository until its profile closes, because the profile's id may stand after its
  // repositories and is needed as their scope. The search runs from the innermost open element
  // outwards.
  void queueMavenRepository(std::unique_ptr<mavenEntry> repo, std::string_view section) {
    for (size_t i = stack.size(); i-- > 0;) {
      if (stack[i].entry && stack[i].entry->kind == EntryKind::kProfile) {
        stack[i].entry->repositories.push_back({section, std::move(repo)});
        return;
      }
    }
    Release(std::move(repo));
  }

  // False after a failure.
  bool Start(const xml::Token& t) {
    // A second element at the top level is not well-formed XML.
    if (root_closed) return Fail("invalid", "invalid_xml");
    // Only marks the capture; the child is still walked, and the field is given up when its own
    // end arrives.
    if (capturing) nested = true;
    const std::string_view local = t.name.local;
    if (stack.empty()) {
      if (local != "settings" || !supportedMavenNamespace(t.name.space)) {
        return Fail("unsupported", "unsupported_xml_root");
      }
      root_ns = std::string(t.name.space);
    } else if (t.name.space != root_ns) {
      return Fail("unsupported", "unsupported_xml_namespace");
    }
    // Tested before this element is pushed, so exactly kXMLDepthLimit elements may be open at
    // once.
    if (stack.size() >= kXMLDepthLimit) return Fail("incomplete", "xml_depth_limit");
    // Namespace declarations and schemaLocation pass. The loop stops at the first other attribute,
    // so an element counts once however many it has.
    for (const xml::Attr& a : t.attrs) {
      const bool declaration = a.name.space == "xmlns" || (a.name.space.empty() && a.name.local == "xmlns");
      const bool location = a.name.space == kSchemaInstance && a.name.local == "schemaLocation";
      if (!declaration && !location) {
        c.omit("unsupported_xml_attribute");
        break;
      }
    }
    // Structure checks against the parent's path, before this element joins it.
    const std::string_view parent = path;
    // A stack of one means a direct child of the root. Here "interactiveMode" and "offline" are
    // accepted without being captured, while a section such as "servers" counts once and its
    // content matches no capture path.
    if (stack.size() == 1 && !OneOf(local, {"mirrors", "profiles", "activeProfiles", "interactiveMode", "offline"})) {
      c.omit("unsupported_maven_section");
    } else if (parent == "settings/profiles" && local != "profile") {
      c.omit("unsupported_maven_profile_entry");
    } else if (parent == "settings/profiles/profile" && !OneOf(local, {"id", "repositories", "pluginRepositories"})) {
      c.omit("unsupported_maven_profile_entry");
    } else if (parent == "settings/mirrors/mirror" && !OneOf(local, {"id", "mirrorOf", "url"})) {
      c.omit("unsupported_maven_registry_field");
    } else if (stack.size() == 5 && Name(1) == "profiles" &&
               (Name(4) == "repository" || Name(4) == "pluginRepository") && !OneOf(local, {"id", "url"})) {
      // With five open elements, positions 0 to 4 are settings, profiles, profile, the list and
      // the repository, so one test covers both kinds of repository list.
      c.omit("unsupported_maven_registry_field");
    }
    // The length is taken before the slash is added, so that cutting back to it in End removes the
    // slash as well as the name.
    mavenFrame frame{path.size(), 0, nullptr};
    if (!path.empty()) path += '/';
    frame.name_begin = path.size();
    path += local;
    if (auto kind = EntryPath(path)) frame.entry = NewEntry(*kind);
    if (isMavenCapturePath(path)) {
      capturing = true;
      // The element is pushed further down, hence the added one: this equals the stack size when
      // its own end tag arrives.
      capture_depth = stack.size() + 1;
      capture_name.assign(local);
      text.clear();
      overflow = nested = false;
    }
    stack.push_back(std::move(frame));
    return true;
  }

  bool End(const xml::Token& t) {
    if (stack.empty() || t.name.local != Name(stack.size() - 1) || t.name.space != root_ns) {
      return Fail("invalid", "invalid_xml");
    }
    if (capturing && capture_depth == stack.size()) {
      capturing = false;
      if (isMavenCapturePath(path)) {
        // The parent's entry receives the field. For an activeProfile the parent is the plain list
        // element, which has no entry, so the pointer is null and the name is declared directly
        // below.
        mavenEntry* parent = stack.size() >= 2 ? stack[stack.size() - 2].entry.get() : nullptr;
        if (overflow || nested) {
          c.omit(overflow ? "maven_text_limit" : "unsupported_maven_nested_field");
          // The empty text still counts as an occurrence, so a second element of the same name
          // marks the entry as duplicate.
          if (parent != nullptr) recordMavenField(*parent, capture_name, "");
        } else if (parent != nullptr) {
          recordMavenField(*parent, capture_name, base::unicode::TrimSpace(text));
        } else if (capture_name == "activeProfile") {
          Declaration d = Declared("activeProfiles");
          d.name = c.label(base::unicode::TrimSpace(text), "name");
          c.record(std::move(d));
        }
      }
    }
    // Taken out before the pop, which destroys the frame and would destroy the entry with it.
    std::unique_ptr<mavenEntry> entry = std::move(stack.back().entry);
    path.resize(stack.back().parent_size);
    stack.pop_back();
    if (stack.empty()) root_closed = true;
    if (!entry) return true;
    switch (entry->kind) {
      case EntryKind::kMirror: emitMavenMirror(c, *entry); break;
      case EntryKind::kProfile: {
        std::string_view profile;
        if (entry->duplicate) {
          c.omit("duplicate_maven_field");
        } else {
          Declaration d = Declared("profiles");
          d.name = c.label(entry->id.text, "name");
          c.record(std::move(d));
          // A view into the entry's own text; it stays valid through the loop below because the
          // entry is released only after the switch.
          profile = entry->id.text;
        }
        // The repositories follow their profile's declaration and are emitted even when the
        // profile itself was dropped.
        for (const mavenRepositoryEntry& r : entry->repositories) emitMavenRepository(c, *r.entry, r.section, profile);
        break;
      }
      case EntryKind::kRepository:
      case EntryKind::kPluginRepository: {
        const std::string_view section = entry->kind == EntryKind::kRepository ? "repositories" : "pluginRepositories";
        queueMavenRepository(std::move(entry), section);
        // Returns early because the entry now belongs to its profile; the release below would
        // receive a null pointer.
        return true;
      }
    }
    Release(std::move(entry));
    return true;
  }

  // Because fail() clears the configuration, an error late in the file also discards the mirrors
  // and profiles recorded before it.
  bool Fail(std::string_view syntax, std::string_view reason) {
    c.fail(syntax, reason);
    return false;
  }
};

}  // namespace

void parseMavenSettings(Configuration& c, std::string_view data) {
  xml::Tokenizer tok(data, internal::XMLOptions());
  Walk w(c, data);
  w.stack.reserve(8);
  for (;;) {
    auto next = tok.Next();
    if (!next.ok()) {
      c.fail("invalid", "invalid_xml");
      return;
    }
    const xml::Token& t = *next;
    if (t.kind == xml::TokenKind::kEnd) {
      // Input that ends with the root still open is refused here, and so is input without a root
      // element, such as an empty file.
      if (!(w.root_seen && w.root_closed && w.stack.empty())) c.fail("invalid", "invalid_xml");
      return;
    }
    // Comments and text count as tokens too, so a file cannot grow without bound by means of
    // content that is not captured.
    if (++w.tokens > kXMLTokenLimit) {
      c.fail("incomplete", "xml_token_limit");
      return;
    }
    switch (t.kind) {
      case xml::TokenKind::kCharData:
      case xml::TokenKind::kCData:
        // Outside the root only white space may stand.
        if (w.stack.empty()) {
          if (!internal::XMLSpaceOnly(t.text)) {
            c.fail("invalid", "invalid_xml");
            return;
          }
        } else if (w.capturing && !w.overflow) {
          // One field can arrive in several pieces, as when a comment splits it: "a", a comment
          // and "b" give "ab". The limit therefore applies to the sum. Exactly 8192 bytes pass,
          // and after an overflow the remaining pieces are skipped.
          if (w.text.size() + t.text.size() > kTextLimit) {
            w.overflow = true;
          } else {
            w.text += t.text;
          }
        }
        break;
      case xml::TokenKind::kStartElement:
        if (!w.Start(t)) return;
        // Set after the first start element has been accepted, so a processing instruction before
        // the root is judged with the flag still false.
        w.root_seen = true;
        break;
      case xml::TokenKind::kEndElement:
        if (!w.End(t)) return;
        break;
      case xml::TokenKind::kDirective: c.fail("unsupported", "unsupported_xml_directive"); return;
      case xml::TokenKind::kProcInst: {
        const std::string_view reason = internal::ProcessingInstruction(t, data, w.tokens, w.root_seen);
        if (!reason.empty()) {
          c.fail("unsupported", reason);
          return;
        }
        break;
      }
      case xml::TokenKind::kComment:
      case xml::TokenKind::kEnd: break;
    }
  }
}

}  // namespace tovrik::registries
