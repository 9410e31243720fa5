/*
 * Reads JVM build manifests into a Document of projects, requirements, references and diagnostics
 * without running a build tool. ParseJVM checks the path and size and picks a parser by file name.
 * For a POM, jvmXML builds the tree, the properties are gathered into a dictionary, and
 * MavenSection walks first the project body and then the profiles, expanding values through
 * jvmResolve. The records of a POM pass through a single jvmObservationBudget, which writes into a
 * local project that joins the document at the very end. Once that budget is exhausted, the walk
 * stops and what was admitted so far is kept.
 */
#include "projects/jvm.h"

#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "projects/internal.h"
#include "projects/kinds.h"
#include "projects/projects.h"
#include "xml/tokenizer.h"
#include "xmlencoding/decode.h"

namespace tovrik::projects {
namespace {

using internal::Trim;

constexpr std::string_view kBudgetMessage =
    "JVM declarations exceed the 1 MiB text, 4096 observation, or 100000 Maven property-copy budget; remaining "
    "declarations were omitted.";
constexpr std::string_view kInvalidManifest =
    "XML is malformed, declares an unsupported encoding, uses a DTD, or exceeds the parser limits.";

int64_t Len(std::string_view s) { return static_cast<int64_t>(s.size()); }

// A POM written without xmlns has an empty namespace and is accepted like the two named ones.
bool POMNamespace(std::string_view s) { return s.empty() || s == kPOM400Namespace || s == kPOM410Namespace; }

bool AllSpace(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// A path that a reference cannot stand on.
bool Unusable(std::string_view s) {
  // Line breaks are not in this set because jvmResolve already reports text containing them as not
  // ok, and callers test that first. The length 7 takes in the NUL.
  return s.empty() || s.find_first_of(std::string_view("\\:*?[]\0", 7)) != std::string_view::npos ||
         base::HasPrefix(s, "/");
}

std::string JoinClean(std::string_view evidence, std::string_view rel) {
  return base::path::Clean(internal::DirOf(evidence) + "/" + std::string(rel));
}

}  // namespace

// Encoding, syntax, structure and limit failures all give nullptr, so the caller has one answer
// for them. `open` is the stack of unclosed elements; its raw pointers point into the tree that
// `root` owns.
std::unique_ptr<jvmNode> jvmXML(std::string_view content) {
  auto decoded = xmlencoding::Decode(content);
  if (!decoded.ok()) return nullptr;
  xml::Options opts;
  opts.charset = xmlencoding::DecodedCharset;
  opts.max_depth = kJVMMaxDepth + 1;
  xml::Tokenizer tok(decoded->view(), opts);
  std::vector<jvmNode*> open;
  std::unique_ptr<jvmNode> root;
  size_t elements = 0;
  for (;;) {
    auto next = tok.Next();
    if (!next.ok()) return nullptr;
    const xml::Token& t = *next;
    switch (t.kind) {
      case xml::TokenKind::kEnd:
        if (!open.empty() || !root) return nullptr;
        return root;
      case xml::TokenKind::kStartElement: {
        // Tested before the push, so nesting exactly kJVMMaxDepth deep is accepted and one level
        // more is refused.
        if (open.size() >= kJVMMaxDepth || ++elements > kJVMMaxElements) return nullptr;
        auto node = std::make_unique<jvmNode>();
        node->space = std::string(t.name.space);
        node->local = std::string(t.name.local);
        // Taken before the move empties `node`; the element itself does not move, so the pointer
        // holds for as long as the tree does.
        jvmNode* raw = node.get();
        if (!open.empty()) {
          open.back()->children.push_back(std::move(node));
        } else if (root) {
          return nullptr;
        } else {
          root = std::move(node);
        }
        open.push_back(raw);
        break;
      }
      case xml::TokenKind::kEndElement:
        if (open.empty()) return nullptr;
        open.pop_back();
        break;
      case xml::TokenKind::kCharData:
      case xml::TokenKind::kCData:
        if (!open.empty()) {
          // The limit applies to the text of a single element. Pieces on both sides of a child are
          // joined: `<a>x<b/>y</a>` gives "xy" for `a`.
          if (open.back()->text.size() + t.text.size() > kJVMMaxText) return nullptr;
          open.back()->text.append(t.text);
        } else if (!AllSpace(t.text)) {
          return nullptr;
        }
        break;
      // A DOCTYPE arrives as a directive, so a document that has one is refused as a whole, while
      // comments and processing instructions are skipped.
      case xml::TokenKind::kDirective: return nullptr;
      case xml::TokenKind::kComment:
      case xml::TokenKind::kProcInst: break;
    }
  }
}

// A null node gives null, which lets lookups be chained without a test at each step. The child
// must share its parent's namespace, so a foreign element with the same local name is passed over.
// The first match wins.
const jvmNode* jvmChild(const jvmNode* node, std::string_view local) {
  if (!node) return nullptr;
  for (const auto& c : node->children) {
    if (c->local == local && POMNamespace(c->space) && c->space == node->space) return c.get();
  }
  return nullptr;
}

std::vector<const jvmNode*> jvmChildren(const jvmNode* node, std::string_view local) {
  std::vector<const jvmNode*> out;
  if (!node) return out;
  for (const auto& c : node->children) {
    if (c->local == local && POMNamespace(c->space) && c->space == node->space) out.push_back(c.get());
  }
  return out;
}

// A missing element and one holding just white space both give an empty string.
std::string value(const jvmNode* node, std::string_view local) {
  const jvmNode* c = jvmChild(node, local);
  return c ? std::string(Trim(c->text)) : std::string();
}

// Expands `${key}` in passes, and a further pass runs only if the last one changed something. With
// a = "${b}-x" and b = "1", "v${a}" becomes "v${b}-x", then "v1-x", and a third pass finds nothing
// to do. Properties that refer to each other in a circle go on until the passes run out and still
// contain "${", so the result is not ok.
jvmResolved jvmResolve(std::string_view input, const jvmProperties* props) {
  if (input.size() > kJVMMaxResolve) return {};
  std::string current(input);
  std::string out;
  for (int pass = 0; pass < kJVMResolvePasses; ++pass) {
    out.clear();
    bool changed = false;
    size_t pos = 0;
    size_t search = 0;
    auto append = [&](std::string_view s) {
      // Checked before the append, so properties that multiply each other's text cannot grow the
      // result past the limit.
      if (out.size() + s.size() > kJVMMaxResolve) return false;
      out.append(s);
      return true;
    };
    for (;;) {
      const size_t j = current.find("${", search);
      if (j == std::string::npos) break;
      size_t k = j + 2;
      while (k < current.size() && current[k] != '{' && current[k] != '}') ++k;
      // Not a complete placeholder: unclosed, empty or holding another one. The search moves on by
      // one character while `pos` stays, so the skipped text is still copied. In "${a${b}}" with b
      // = "1" the inner part is replaced first, giving "${a1}" for the next pass.
      if (k >= current.size() || current[k] != '}' || k == j + 2) {
        search = j + 1;
        continue;
      }
      // Both views point into `current`, which must stay unchanged until the swap after the scan.
      const std::string_view key = std::string_view(current).substr(j + 2, k - j - 2);
      const std::string_view ref = std::string_view(current).substr(j, k + 1 - j);
      if (!append(std::string_view(current).substr(pos, j - pos))) return {};
      const auto it = props ? props->find(key) : jvmProperties::const_iterator();
      if (props && it != props->end()) {
        if (!append(it->second)) return {};
        // A property whose value is its own placeholder does not count as a change, so it causes
        // no further passes.
        if (it->second != ref) changed = true;
      } else if (!append(ref)) {
        return {};
      }
      pos = search = k + 1;
    }
    if (!append(std::string_view(current).substr(pos))) return {};
    current.swap(out);
    if (!changed) break;
  }
  // The partly expanded text is returned with the failure; jvmRequirement drops it and records the
  // value as declared.
  if (base::Contains(current, "${")) return {current, false};
  const bool bad = current.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
  return {current, !bad};
}

Requirement jvmRequirement(std::string_view kind, std::string_view val, std::string_view evidence,
                           std::string_view condition, const jvmProperties* props) {
  Requirement r;
  r.Kind = std::string(kind);
  r.Evidence = std::string(evidence);
  r.Condition = std::string(condition);
  jvmResolved res = jvmResolve(val, props);
  if (!res.ok) {
    r.Value = std::string(val);
    r.State = "unresolved";
  } else {
    r.Value = std::move(res.text);
    r.State = condition.empty() ? "declared" : "conditional";
  }
  return r;
}

Reference jvmReference(std::string_view evidence, std::string_view kind, std::string_view val,
                       std::string_view condition, const jvmProperties* props) {
  Reference r;
  r.Kind = std::string(kind);
  // The declared text is kept here even when it resolves; the expanded form shows up only in
  // Target.
  r.Value = std::string(val);
  r.Evidence = std::string(evidence);
  r.Condition = std::string(condition);
  r.State = condition.empty() ? "declared" : "conditional";
  const jvmResolved res = jvmResolve(val, props);
  if (!res.ok || Unusable(res.text)) {
    r.State = "unresolved";
    return r;
  }
  std::string target = JoinClean(evidence, res.text);
  if (base::path::ClimbsOut(target)) {
    r.State = "unresolved";
    return r;
  }
  // A module may name a directory or a POM file: from a root "pom.xml", "core" leads to
  // "core/pom.xml" while "core/alt.xml" stays as it is.
  if (base::path::Ext(target) != ".xml") target += "/pom.xml";
  r.Target = std::move(target);
  return r;
}

Reference jvmArtifactReference(std::string_view evidence, std::string_view system_path, std::string_view condition,
                               const jvmProperties* props) {
  Reference r;
  // The empty Kind tells the caller that there is nothing to record.
  if (system_path.empty()) return r;
  r.Kind = kinds::kLocalArtifact;
  r.Value = std::string(system_path);
  r.Evidence = std::string(evidence);
  r.Condition = std::string(condition);
  r.State = condition.empty() ? "declared" : "conditional";
  std::string text(system_path);
  // `${basedir}` is ten characters long and stands for the directory of the POM, where JoinClean
  // starts anyway, so "${basedir}/lib/a.jar" becomes "./lib/a.jar". This comes before jvmResolve,
  // so a property of that name has no effect here.
  for (size_t at = text.find("${basedir}"); at != std::string::npos; at = text.find("${basedir}", at + 1)) {
    text.replace(at, 10, ".");
  }
  const jvmResolved res = jvmResolve(text, props);
  if (!res.ok || Unusable(res.text) || !base::EqualFoldASCII(base::path::Ext(res.text), ".jar")) {
    r.State = "unresolved";
    return r;
  }
  std::string target = JoinClean(evidence, res.text);
  if (base::path::ClimbsOut(target)) {
    r.State = "unresolved";
    return r;
  }
  r.Target = std::move(target);
  return r;
}

void jvmObservationBudget::Exceeded() {
  // The flag is tested before it is set, so the document gets this diagnostic once however often
  // the limit is hit.
  if (!exhausted) document->Diagnostics.push_back({path, "declaration-budget-exceeded", std::string(kBudgetMessage)});
  exhausted = true;
}

bool jvmObservationBudget::Admit(int64_t cost) {
  if (exhausted) return false;
  // The record that would cross a limit is dropped without being counted, and from then on smaller
  // ones are refused as well.
  if (textBytes + cost > kJVMMaxRecordText || observations >= kJVMMaxRecords) {
    Exceeded();
    return false;
  }
  textBytes += cost;
  ++observations;
  return true;
}

void jvmObservationBudget::requirement(Requirement r) {
  // Without a project set, records are filed on the document itself.
  if (!Admit(Len(r.Kind) + Len(r.Value) + Len(r.State) + Len(r.Evidence) + Len(r.Condition))) return;
  (project ? project->Requirements : document->Requirements).push_back(std::move(r));
}

void jvmObservationBudget::reference(Reference r) {
  if (!Admit(Len(r.Kind) + Len(r.Value) + Len(r.State) + Len(r.Evidence) + Len(r.Condition) + Len(r.Target))) {
    return;
  }
  (project ? project->References : document->References).push_back(std::move(r));
}

namespace {

constexpr std::string_view kCodeGenerators[] = {
    "protobuf-maven-plugin",        "jaxb2-maven-plugin",  "maven-jaxb2-plugin", "openapi-generator-maven-plugin",
    "swagger-codegen-maven-plugin", "antlr4-maven-plugin", "avro-maven-plugin"};

void SetProperties(const jvmNode* props, jvmProperties& dict) {
  if (!props) return;
  for (const auto& c : props->children) {
    // A later entry replaces an earlier one of the same name, which is also how a profile
    // overrides the project's properties.
    if (POMNamespace(c->space) && c->space == props->space) dict[c->local] = std::string(Trim(c->text));
  }
}

std::string Coordinate(std::string_view group, std::string_view artifact, std::string_view version) {
  std::string v = std::string(group) + ":" + std::string(artifact);
  if (!version.empty()) v += ":" + std::string(version);
  return v;
}

bool SystemScope(const jvmNode* dep) { return base::EqualFoldASCII(value(dep, "scope"), "system"); }

// Runs once for the project body with an empty `cond` and once for a profile with its own; a
// non-empty `cond` turns "declared" into "conditional". The order of the blocks decides which
// records survive when the budget runs out.
void MavenSection(const std::string& path, const jvmNode* section, const std::string& cond, const jvmProperties& dict,
                  Document& doc, jvmObservationBudget& budget) {
  // Resolution may cost up to 16 passes over 64 KiB, so nothing is resolved once the budget has run out.
  auto req = [&](std::string_view kind, std::string_view v) {
    if (!budget.exhausted) budget.requirement(jvmRequirement(kind, v, path, cond, &dict));
  };
  auto artifact = [&](const jvmNode* dep) {
    if (budget.exhausted) return;
    Reference ref = jvmArtifactReference(path, value(dep, "systemPath"), cond, &dict);
    if (!ref.Kind.empty()) budget.reference(std::move(ref));
  };
  for (std::string_view field : {"groupId", "artifactId", "version", "packaging"}) {
    const std::string v = value(section, field);
    if (!v.empty()) req("maven-" + std::string(field), v);
  }
  std::vector<const jvmNode*> modules = jvmChildren(jvmChild(section, "modules"), "module");
  for (const jvmNode* m : jvmChildren(jvmChild(section, "subprojects"), "subproject")) modules.push_back(m);
  for (const jvmNode* m : modules) {
    // Leaves the whole section, not just the loop, since nothing further could be admitted.
    if (budget.exhausted) return;
    const std::string_view text = Trim(m->text);
    if (text.empty()) {
      doc.Diagnostics.push_back({path, "invalid-module", "Maven module declaration is empty."});
    } else {
      budget.reference(jvmReference(path, kinds::kModule, text, cond, &dict));
    }
  }
  // Read from the section's own properties rather than `dict`, so a profile reports the compiler
  // levels it sets itself and not those it inherits. Placeholders in them are still resolved
  // against `dict`.
  if (const jvmNode* props = jvmChild(section, "properties")) {
    for (std::string_view word : {"release", "source", "target"}) {
      const std::string v = value(props, "maven.compiler." + std::string(word));
      if (!v.empty()) req("java-" + std::string(word), v);
    }
  }
  for (const jvmNode* dep : jvmChildren(jvmChild(section, "dependencies"), "dependency")) {
    if (budget.exhausted) return;
    Requirement r = jvmRequirement(kinds::kMavenDependency,
                                   Coordinate(value(dep, "groupId"), value(dep, "artifactId"), value(dep, "version")),
                                   path, cond, &dict);
    r.Scope = value(dep, "scope");
    budget.requirement(std::move(r));
    // A system-scoped dependency yields two records, the requirement above and a reference to its
    // local file.
    if (SystemScope(dep)) artifact(dep);
  }
  for (const jvmNode* plugin : jvmChildren(jvmChild(jvmChild(section, "build"), "plugins"), "plugin")) {
    if (budget.exhausted) return;
    for (const jvmNode* dep : jvmChildren(jvmChild(plugin, "dependencies"), "dependency")) {
      if (SystemScope(dep)) artifact(dep);
    }
    std::string group = value(plugin, "groupId");
    // Maven assumes this group for a plugin that names none.
    if (group.empty()) group = "org.apache.maven.plugins";
    // From here to the end of the loop body this string hides the `artifact` lambda, so calls to
    // the lambda have to stay above it.
    const std::string artifact = value(plugin, "artifactId");
    const std::string coordinate = Coordinate(group, artifact, value(plugin, "version"));
    req("maven-plugin", coordinate);
    if (artifact == "maven-compiler-plugin") {
      // `config` may be null; the lookups below then give empty strings and nothing is recorded.
      const jvmNode* config = jvmChild(plugin, "configuration");
      for (std::string_view word : {"release", "source", "target"}) {
        const std::string v = value(config, word);
        if (!v.empty()) req("java-" + std::string(word), v);
      }
      const std::string toolchain = value(jvmChild(config, "jdkToolchain"), "version");
      if (!toolchain.empty()) req("java-toolchain", toolchain);
    }
    if (artifact == "maven-toolchains-plugin") req("java-toolchain", "Maven toolchains plugin declared");
    // Matched by artifact id alone, whatever the group.
    if (std::find(std::begin(kCodeGenerators), std::end(kCodeGenerators), artifact) != std::end(kCodeGenerators)) {
      req(kinds::kCodeGeneration, coordinate);
    }
  }
}

}  // namespace

void jvmParseMaven(std::string_view path_view, std::string_view content, Document& doc) {
  const std::string path(path_view);
  std::unique_ptr<jvmNode> root = jvmXML(content);
  if (!root) {
    doc.Diagnostics.push_back({path, "invalid_manifest", std::string(kInvalidManifest)});
    return;
  }
  if (root->local != "project" || !POMNamespace(root->space)) {
    doc.Diagnostics.push_back(
        {path, "unsupported_manifest", "Expected a Maven project element in the Maven namespace."});
    return;
  }
  Project project;
  project.ID = path;
  project.Root = internal::DirOf(path);
  project.Kind = "maven";
  project.Evidence = {path};
  // The mere presence of either element sets this, even if it lists nothing.
  if (jvmChild(root.get(), "modules") || jvmChild(root.get(), "subprojects")) doc.WorkspaceDeclared = true;
  jvmObservationBudget budget;
  // The budget points at the local `project`, so it must not be used after the project is moved
  // into the document.
  budget.project = &project;
  budget.document = &doc;
  budget.path = path;

  jvmProperties dict;
  SetProperties(jvmChild(root.get(), "properties"), dict);
  // Runs after SetProperties, so the project's own coordinates win over properties of the same
  // name. A version of "${revision}" is stored as written and expanded by a later pass of
  // jvmResolve. An absent field adds no entry.
  for (std::string_view field : {"groupId", "artifactId", "version"}) {
    const std::string v = value(root.get(), field);
    if (v.empty()) continue;
    dict["project." + std::string(field)] = v;
    dict["pom." + std::string(field)] = v;
  }
  MavenSection(path, root.get(), "", dict, doc, budget);

  if (const jvmNode* parent = jvmChild(root.get(), "parent"); parent && !budget.exhausted) {
    budget.requirement(
        jvmRequirement("maven-parent",
                       value(parent, "groupId") + ":" + value(parent, "artifactId") + ":" + value(parent, "version"),
                       path, "", &dict));
    const jvmNode* relative = jvmChild(parent, "relativePath");
    // Three cases: a path is followed, an empty element means lookup in repositories only, and a
    // missing element means Maven's default "../pom.xml". For a POM at the root that default
    // climbs out and is recorded as unresolved.
    if (relative) {
      const std::string_view text = Trim(relative->text);
      if (!text.empty()) {
        if (!budget.exhausted) budget.reference(jvmReference(path, kinds::kParent, text, "", &dict));
      } else {
        budget.requirement({"maven-parent-lookup", "repository_only", "declared", path, "", ""});
      }
    } else {
      // The text passed for this model version serves as a condition, which makes the reference
      // conditional instead of declared.
      const bool v410 = root->space == kPOM410Namespace || value(root.get(), "modelVersion") == "4.1.0";
      if (!budget.exhausted)
        budget.reference(
            jvmReference(path, kinds::kParent, "../pom.xml",
                         v410 ? "Maven default parent lookup; reactor and repository resolution not evaluated" : "",
                         &dict));
    }
  }

  int64_t copies = 0;
  for (const jvmNode* profile : jvmChildren(jvmChild(root.get(), "profiles"), "profile")) {
    if (budget.exhausted) break;
    // Charged before the copy is made. With 1000 properties and the 100000 named in the budget
    // message, 100 profiles pass and the next one ends the loop.
    copies += static_cast<int64_t>(dict.size());
    if (copies > kJVMMaxPropertyCopies) {
      budget.Exceeded();
      break;
    }
    const std::string cond = "Maven profile " + value(profile, "id");
    // A fresh copy for the profile keeps its properties from reaching the next one.
    jvmProperties copy = dict;
    SetProperties(jvmChild(profile, "properties"), copy);
    MavenSection(path, profile, cond, copy, doc, budget);
  }
  // Also reached after the budget has run out, so the project is kept with the records admitted so
  // far.
  doc.Projects.push_back(std::move(project));
}

Document ParseJVM(std::string_view path_view, std::string_view content) {
  Document doc;
  if (!IsJVM(path_view)) return doc;
  const std::string path = base::path::Clean(path_view);
  // Tested before parsing, so an oversized manifest costs one diagnostic and no further work.
  if (content.size() > kJVMMaxContent) {
    doc.Diagnostics.push_back({path, "manifest-too-large", "JVM manifest exceeds the 1 MiB declaration parser limit."});
    return doc;
  }
  const std::string_view base = internal::BaseName(path);
  if (base == "pom.xml") {
    jvmParseMaven(path, content, doc);
  } else if (base == "toolchains.xml") {
    jvmParseToolchains(path, content, doc);
  } else if (base == "gradle.properties" || base == "gradle-wrapper.properties") {
    jvmParseProperties(path, content, doc);
  } else {
    // Takes whatever else IsJVM accepts, so a new kind of manifest admitted there needs its own
    // branch above.
    jvmParseGradle(path, content, doc);
  }
  return doc;
}

}  // namespace tovrik::projects
