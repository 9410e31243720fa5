// A document from its decoded JSON, strictly: each member of the declared type, nothing undeclared.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "json/value.h"

namespace tovrik::explain {

namespace {

using Field = std::function<bool(const json::Value&)>;

base::Error Invalid(const std::string& where) { return base::NewError("invalid explanation document: " + where); }

// Leaves `out` untouched when the value is not a string. The caller turns false into a "wrong
// type" error.
bool Text(const json::Value& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.string_value();
  return true;
}

// A number is not enough: when AsInt64 yields nothing the member is refused, so no rounded or cut
// value gets into the report.
bool Int(const json::Value& v, int64_t& out) {
  if (!v.is_number()) return false;
  auto n = v.AsInt64();
  if (!n) return false;
  out = *n;
  return true;
}

using Members = std::vector<std::pair<const char*, Field>>;
using Names = std::vector<const char*>;

// Binds the members of an object to its fields; `where` names the object in errors. The `required` members are
// the vocabulary members, which have no empty value that would read as their absence.
base::Error Object(const json::Value& v, const std::string& where, const Members& fields, const Names& required = {}) {
  // Only the top-level call passes an empty `where`, hence the substitute name.
  if (!v.is_object()) return Invalid((where.empty() ? std::string("the document") : where) + " must be an object");
  // Builds the path shown in errors: "mode" inside "source" becomes "source.mode", while a
  // top-level member keeps its bare name.
  auto at = [&where](std::string_view name) {
    return where.empty() ? std::string(name) : where + "." + std::string(name);
  };
  // Driven by the members present in the input, so an undeclared name is an error while an absent
  // one leaves its field as it was.
  for (const json::Value::Member& m : v.members()) {
    const Field* bind = nullptr;
    for (const auto& [name, f] : fields) {
      if (m.name == name) bind = &f;
    }
    if (bind == nullptr) return Invalid("unknown member " + at(m.name));
    // Binding writes straight into the target, so a failure here can leave earlier fields already
    // filled. Callers drop the object on error.
    if (!(*bind)(m.value)) return Invalid("member " + at(m.name) + " has the wrong type");
  }
  // Runs after binding, so an unknown or ill-typed member is reported ahead of a missing one.
  for (const char* name : required) {
    if (v.Find(name) == nullptr) return Invalid("member " + at(name) + " is missing");
  }
  return base::Error();
}

// The returned function keeps a reference to `out`, which must outlive it. The same holds for the
// other field makers.
Field TextField(std::string& out) {
  return [&out](const json::Value& v) { return Text(v, out); };
}
Field IntField(int64_t& out) {
  return [&out](const json::Value& v) { return Int(v, out); };
}
// A word of E's vocabulary; any other value is of the wrong type.
template <base::Vocabulary E>
Field WordField(E& out) {
  // An unknown word and a value that is not a string fail alike, and `out` changes only on
  // success.
  return [&out](const json::Value& v) {
    const std::optional<E> e = v.is_string() ? base::ParseWord<E>(v.string_value()) : std::nullopt;
    if (e) out = *e;
    return e.has_value();
  };
}

// A list member: each element an object of `T`'s fields. A null list is read as absent.
template <typename T>
Field ListField(std::vector<T>& out, bool& present, base::Error& failure, const std::string& where,
                std::function<Members(T&)> fields, Names required = {}) {
  // The list, the flag and the error slot are held by reference; the path and the member table
  // maker are copied. `fields` is a function because each element is a new object and needs
  // bindings to its own members.
  return [&out, &present, &failure, where, fields, required](const json::Value& v) {
    if (v.is_null()) {
      // Null is accepted but clears the flag shared by all lists, so it ends up the same as
      // leaving the member out.
      present = false;
      return true;
    }
    if (!v.is_array()) return false;
    for (size_t i = 0; i < v.items().size(); ++i) {
      T item;
      // The detailed error, such as one about "steps[2].rule", goes into `failure`, and true is
      // returned so that the enclosing Object does not report a vaguer "wrong type" for the whole
      // list. The first failure is kept.
      if (base::Error err = Object(v.items()[i], where + "[" + std::to_string(i) + "]", fields(item), required)) {
        if (!failure) failure = err;
        return true;
      }
      // Moved only after binding is done, since the member table refers to `item` itself.
      out.push_back(std::move(item));
    }
    return true;
  };
}

}  // namespace

// Fills a report through a table that ties each member name to a field, then checks two error
// channels: the one Object returns for the top level, and `inner` for nested objects and lists. A
// report is returned only when both are empty.
base::Result<Report> Decode(const json::Value& v) {
  Report r;
  // Drops the values a new Report starts with, so that a member missing from the input reads as
  // empty or zero and not as the current default.
  r.schema_version.clear();
  r.provider.clear();
  r.provider_version.clear();
  r.limits = Limits{0, 0, 0, 0, 0};
  // Holds the first error from inside a nested object or list, whose binders return true even when
  // they fail.
  base::Error inner;
  bool overrides = false, facts = false, steps = false, omissions = false;
  // Records that a list member was present at all; a null value sets the flag too and is dealt
  // with by ListField.
  auto seen = [](bool& flag, Field f) {
    return [&flag, f](const json::Value& x) {
      flag = true;
      return f(x);
    };
  };
  // Binds a nested object and keeps its error in `inner`. A number for the mode is then reported
  // as "member source.mode has the wrong type", not as a fault of "source".
  auto nested = [&inner](const std::string& where, Members fields, Names required = {}) -> Field {
    return [&inner, where, fields, required](const json::Value& x) {
      if (base::Error err = Object(x, where, fields, required); err && !inner) inner = err;
      return true;
    };
  };
  Source& s = r.source;
  Extent& e = r.extent;
  Limits& l = r.limits;
  Decision& d = r.decision;
  // The bindings refer to `r` and to `inner`, so the table is usable only while both are alive,
  // and `r` must not be moved or replaced before Object has run.
  const Members top = {
      {"schema_version", TextField(r.schema_version)},
      {"provider", TextField(r.provider)},
      {"provider_version", TextField(r.provider_version)},
      {"observation_id", TextField(r.observation_id)},
      {"status", WordField(r.status)},
      {"source", nested("source", {{"mode", TextField(s.mode)},
                                   {"tree", TextField(s.tree)},
                                   {"consistency", TextField(s.consistency)},
                                   {"report_sha256", TextField(s.report_sha256)}})},
      {"query", nested("query", {{"kind", WordField(r.query.kind)}, {"path", TextField(r.query.path)}}, {"kind"})},
      {"scope", nested("scope",
                       {{"module", WordField(r.scope.module)},
                        {"engine", TextField(r.scope.engine)},
                        {"evidence", WordField(r.scope.evidence)},
                        {"inventory", TextField(r.scope.inventory)},
                        {"content", TextField(r.scope.content)}},
                       {"module", "evidence"})},
      {"extent", nested("extent", {{"file_bytes", IntField(e.file_bytes)},
                                   {"read_bytes", IntField(e.read_bytes)},
                                   {"classified_bytes", IntField(e.classified_bytes)},
                                   {"content_complete",
                                    [&e](const json::Value& x) {
                                      // No other member is a boolean, so the check is written in
                                      // place. A number or a string is refused, not converted.
                                      if (!x.is_bool()) return false;
                                      e.content_complete = x.bool_value();
                                      return true;
                                    }}})},
      {"limits", nested("limits", {{"classification_bytes", IntField(l.classification_bytes)},
                                   {"steps", IntField(l.steps)},
                                   {"overrides", IntField(l.overrides)},
                                   {"facts", IntField(l.facts)},
                                   {"string_bytes", IntField(l.string_bytes)}})},
      {"overrides", seen(overrides, ListField<Override>(r.overrides, r.lists_present, inner, "overrides",
                                                        [](Override& o) -> Members {
                                                          // Called once for each element, with the table bound
                                                          // to that element; its line is an integer and its
                                                          // provenance a required word.
                                                          return {{"attribute", TextField(o.attribute)},
                                                                  {"value", TextField(o.value)},
                                                                  {"source", TextField(o.source)},
                                                                  {"line", IntField(o.line)},
                                                                  {"provenance", WordField(o.provenance)}};
                                                        },
                                                        {"provenance"}))},
      {"facts",
       seen(facts, ListField<Fact>(r.facts, r.lists_present, inner, "facts",
                                   [](Fact& f) -> Members {
                                     return {{"kind", TextField(f.kind)},         {"state", TextField(f.state)},
                                             {"project", TextField(f.project)},   {"target", TextField(f.target)},
                                             {"evidence", TextField(f.evidence)}, {"condition", TextField(f.condition)},
                                             {"detail", TextField(f.detail)}};
                                   }))},
      {"steps", seen(steps, ListField<Step>(r.steps, r.lists_present, inner, "steps",
                                            [](Step& x) -> Members {
                                              return {{"rule", TextField(x.rule)},
                                                      {"provider", TextField(x.provider)},
                                                      {"outcome", TextField(x.outcome)},
                                                      {"evidence", TextField(x.evidence)}};
                                            }))},
      {"decision", nested("decision",
                          {{"status", WordField(d.status)},
                           {"reason", TextField(d.reason)},
                           {"detected_language", TextField(d.detected_language)},
                           {"reported_language", TextField(d.reported_language)},
                           {"strategy", TextField(d.strategy)}},
                          {"status"})},
      {"omissions",
       seen(omissions, ListField<Omission>(r.omissions, r.lists_present, inner, "omissions",
                                           [](Omission& o) -> Members {
                                             return {{"reason", TextField(o.reason)}, {"count", IntField(o.count)}};
                                           }))},
  };
  // A top-level error is returned ahead of a nested one, even when the nested one was met first.
  if (base::Error err = Object(v, "", top, {"status"})) return err;
  if (inner) return inner;
  // One flag speaks for all four lists. It is only ever cleared here: a document with three lists,
  // or with one of them null, counts as not having them all, while empty arrays leave it alone.
  if (!overrides || !facts || !steps || !omissions) r.lists_present = false;
  return r;
}

}  // namespace tovrik::explain
