/*
 * Runs go.mod and go.work texts through ParseGo and ResolveGo and compares the whole outcome as
 * text. Describe flattens a document to one line per record, so a test fails on a missing, extra
 * or reordered record and not only on a wrong field. The parser tests cover names, accepted
 * content, refusals and the budget; the resolver tests build several documents by hand with a
 * matching inventory. The last two tests check that the reader and resolver are registered and
 * that the collector runs them in the right order.
 */
#include "declarations/go_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "base/context.h"
#include "declarations/collector.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

// One line per record, in the order added: "req KIND VALUE", "ref STATUS|KIND|VALUE|TARGET|STATE|CONDITION",
// "tool NAME", "diag CODE: MESSAGE". Every record's evidence must be the manifest path.
std::string Describe(const Document& doc) {
  std::string out;
  // The rest reads the project through a reference, so a document without one must leave here.
  if (!doc.Project) return "no project\n";
  const Project& p = *doc.Project;
  for (const Requirement& r : p.Requirements) {
    // These expectations run on each Describe call, so every test that uses it also checks
    // evidence and state, which the printed line leaves out.
    EXPECT_EQ(r.Evidence, p.ID);
    EXPECT_EQ(r.State, "declared");
    EXPECT_EQ(r.Condition, "");
    out += "req " + r.Kind + " " + r.Value + "\n";
  }
  // Status comes first and condition last; an empty field shows as nothing between two bars, as in
  // "ref |go-local-replacement|../a|a/go.mod|declared|".
  for (const Reference& r : p.References) {
    EXPECT_EQ(r.Evidence, p.ID);
    out += "ref " + r.TargetStatus + "|" + r.Kind + "|" + r.Value + "|" + r.Target + "|" + r.State + "|" + r.Condition +
           "\n";
  }
  for (const Interface& i : p.Interfaces) out += i.Kind + " " + i.Name + " " + i.State + " " + i.Evidence + "\n";
  for (const Diagnostic& d : doc.Diagnostics) {
    EXPECT_EQ(d.Path, p.ID);
    out += "diag " + d.Code + ": " + d.Message + "\n";
  }
  return out;
}

// EXPECT records a failure but does not stop the test, so a missing document is replaced by an
// empty one of kind "none". Callers can then go on dereferencing Project.
Document MustParse(std::string_view path, std::string_view text) {
  std::optional<Document> doc = ParseGo(path, text);
  EXPECT_TRUE(doc.has_value()) << path;
  return doc ? std::move(*doc) : NewDocument(path, "none");
}

// False both when the record is missing or of another type and when the manifest was refused.
bool Valid(const Document& doc) {
  const auto* d = dynamic_cast<const goDeclarationData*>(doc.Data.get());
  return d != nullptr && d->valid;
}

// A parse error, a missing module directive, a bad module path and a backslash replacement in
// go.mod share this one text, so the table below can reuse it.
constexpr const char* kModIdentity =
    "diag invalid-go-manifest: Cannot parse a module identity with tovrik-gomod v1.0.0; no declarations were "
    "retained.\n";

TEST(ParseGoTest, NamesKindsAndIdentity) {
  EXPECT_FALSE(ParseGo("a/go.sum", "module x\n").has_value());
  EXPECT_FALSE(ParseGo("a/xgo.mod", "module x\n").has_value());
  // The last path element decides: here it is "x", so a directory called go.mod does not count.
  EXPECT_FALSE(ParseGo("go.mod/x", "module x\n").has_value());
  // A trailing slash is dropped before the name is compared, so this path is still read as a
  // go.mod.
  Document mod = MustParse("svc/go.mod/", "module example.com/svc\n");
  EXPECT_EQ(mod.Project->Kind, "go");
  EXPECT_EQ(mod.Project->Name, "example.com/svc");
  EXPECT_EQ(mod.Project->Version, "");
  Document work = MustParse("go.work", "go 1.22\n");
  EXPECT_EQ(work.Project->Kind, "go-workspace");
  EXPECT_EQ(work.Project->Root, ".");
  EXPECT_EQ(work.Project->Name, "");
  EXPECT_TRUE(work.Parsed);
  EXPECT_TRUE(Valid(work));
  // A go.work has no module requirement; the declaration format comes first and the go directive
  // follows.
  EXPECT_EQ(Describe(work), "req declaration-format go-work-tovrik-gomod-v1.0.0\nreq go-language-minimum 1.22\n");
}

TEST(ParseGoTest, WholeModule) {
  Document doc =
      MustParse("svc/go.mod",
                "module example.com/svc\n"
                "go 1.22.1\ntoolchain go1.23.0\n"
                "godebug (\n\tpanicnil=1\n\thttp2client=0\n)\n"
                "require (\n\texample.com/a v1.2.3\n\texample.com/b v0.1.0 // indirect\n\tbad%path v1.0.0\n)\n"
                "exclude example.com/a v1.2.2\n"
                "replace (\n\texample.com/a v1.2.3 => ../a\n\texample.com/c => example.com/d v1.0.0\n"
                "\texample.com/e v1.0.0 => bad%new v1.0.0\n)\n"
                "retract v1.0.0\nretract [v1.1.0, v1.2.0]\n"
                "tool example.com/cmd/gen\ntool bad%tool\n"
                "ignore ./testdata\nignore ../../outside\nignore .\\win\n");
  // The bad paths and ignores cost only their own declarations; the manifest as a whole still
  // counts as parsed and valid.
  EXPECT_TRUE(doc.Parsed);
  EXPECT_TRUE(Valid(doc));
  EXPECT_EQ(doc.Project->Name, "example.com/svc");
  // Describe prints by record type, so the requirements for exclude, retract and ignore stand
  // before all references even though some were added later. The paths bad%path, bad%new and
  // bad%tool fail separately but leave one diagnostic, because code and message are the same. The
  // two refused ignores share one as well: "../../outside" climbs out of the tree from svc, and
  // ".\win" has a backslash.
  EXPECT_EQ(Describe(doc),
            "req go-module example.com/svc\n"
            "req declaration-format go-mod-tovrik-gomod-v1.0.0\n"
            "req go-language-minimum 1.22.1\n"
            "req go-toolchain-suggestion go1.23.0\n"
            "req go-debug-default panicnil=1\n"
            "req go-debug-default http2client=0\n"
            "req go-exclude example.com/a@v1.2.2\n"
            "req go-retract v1.0.0\n"
            "req go-retract v1.1.0..v1.2.0\n"
            "req go-ignore-directory svc/testdata\n"
            "ref external|go-require|example.com/a@v1.2.3||declared|\n"
            "ref external|go-require|example.com/b@v0.1.0||declared|indirect declaration\n"
            "ref |go-local-replacement|../a|a/go.mod|declared|example.com/a@v1.2.3\n"
            "ref external|go-remote-replacement|example.com/c => example.com/d@v1.0.0||declared|\n"
            "tool example.com/cmd/gen declared svc/go.mod\n"
            "diag unsupported-go-module-path: A module or tool import path has unsupported syntax; its raw value "
            "was omitted.\n"
            "diag external-go-ignore: An ignore declaration is outside the supported selected-root path syntax.\n");
}

TEST(ParseGoTest, RefusedManifests) {
  struct Case {
    const char* path;
    std::string text;
    std::string want;
  };
  const char* diag_size = "diag invalid-go-manifest: Go manifest exceeds the byte limit or is not valid UTF-8.\n";
  // The two size and encoding rows would otherwise be good modules. The 0xff byte sits inside a
  // comment and still refuses the file, since the check covers the whole content before parsing.
  // In the last row the 21-byte module line plus 1048576 newlines makes 1048597 bytes.
  const Case cases[] = {
      {"go.mod", "go 1.22\nrequire example.com/a v1.0.0\n", kModIdentity},  // no module directive
      {"go.mod", "module bad%path\n", kModIdentity},                        // module path refused
      {"go.mod", "module example.com/m\nfrobnicate\n", kModIdentity},       // parse error
      {"svc/go.mod", "module example.com/m\nreplace example.com/a v1.0.0 => ..\\a\n", kModIdentity},
      {"go.work", "use ./a\nrequire example.com/a v1.0.0\n",
       "diag invalid-go-manifest: Cannot parse go.work with tovrik-gomod v1.0.0; no declarations were retained.\n"},
      {"go.work", "replace example.com/a => .\\a\n",
       "diag invalid-go-manifest: Cannot parse go.work with tovrik-gomod v1.0.0; no declarations were retained.\n"},
      {"go.mod", "module example.com/m\n// \xff\n", diag_size},
      {"go.mod", "module example.com/m\n" + std::string(1048576, '\n'), diag_size},
  };
  for (const Case& c : cases) {
    Document doc = MustParse(c.path, c.text);
    EXPECT_FALSE(doc.Parsed) << c.text.substr(0, 80);
    // The document does carry the reader's record here, but its flag was never set.
    EXPECT_FALSE(Valid(doc));
    EXPECT_EQ(Describe(doc), c.want) << c.text.substr(0, 80);
    // The module path is not kept even where it was readable, as in the row with the backslash
    // replacement.
    EXPECT_EQ(doc.Project->Name, "");
  }
  // The same replacement written with forward slashes is accepted.
  Document ok = MustParse("svc/go.mod", "module example.com/m\nreplace example.com/a v1.0.0 => ../a\n");
  EXPECT_TRUE(ok.Parsed);
  EXPECT_TRUE(Valid(ok));
}

TEST(ParseGoTest, WorkspaceMembers) {
  // Members are taken relative to svc: "api" needs no leading "./", "." means the module beside
  // the go.work itself, and "./tools/../lib" is cleaned to svc/lib in the target while the value
  // keeps its written form.
  Document svc = MustParse("svc/go.work", "use (\n\tapi\n\t.\n\t./tools/../lib\n)\nreplace example.com/x => ../x\n");
  EXPECT_EQ(Describe(svc),
            "req declaration-format go-work-tovrik-gomod-v1.0.0\n"
            "ref |go-workspace-member|api|svc/api/go.mod|declared|\n"
            "ref |go-workspace-member|.|svc/go.mod|declared|\n"
            "ref |go-workspace-member|./tools/../lib|svc/lib/go.mod|declared|\n"
            "ref |go-local-replacement|../x|x/go.mod|declared|example.com/x\n");
  const char* kOutside =
      "ref external|go-workspace-member|[outside-selected-inventory]||unresolved|\n"
      "diag external-go-reference: A local Go declaration is external or uses unsupported platform-dependent path "
      "syntax.\n";
  // Four reasons for one outcome: leaving the tree from the top, an absolute path, a backslash,
  // and a drive letter with its colon. The last is quoted in the manifest text.
  for (const char* use : {"../elsewhere", "/abs/dir", ".\\api", "\"c:/x\""}) {
    std::string root_work = std::string("use ") + use + "\n";
    // The view makes this a comparison of text; two const char pointers would be compared by
    // address. The backslash case is placed in svc so that it mirrors the accepted "./api" below.
    Document doc = MustParse(std::string_view(use) == ".\\api" ? "svc/go.work" : "go.work", root_work);
    EXPECT_EQ(Describe(doc), std::string("req declaration-format go-work-tovrik-gomod-v1.0.0\n") + kOutside) << use;
  }
  // The forward-slash form of the refused backslash path is accepted.
  EXPECT_EQ(MustParse("svc/go.work", "use ./api\n").Project->References.at(0).Target, "svc/api/go.mod");
}

TEST(ParseGoTest, BudgetRefusesTheModuleName) {
  // 9000 bytes is over the 8192-byte bound for one text, yet the manifest itself is well formed.
  // So it is the budget that refuses the name and not the parser, and Parsed stays true.
  std::string long_path(9000, 'a');
  Document doc = MustParse("go.mod", "module " + long_path + "\nrequire example.com/a v1.0.0\n");
  EXPECT_TRUE(doc.Parsed);
  EXPECT_TRUE(doc.limited);
  EXPECT_EQ(doc.Project->Name, "");
  // The first refusal limits the document, so the format requirement and the require line are
  // refused too and only the diagnostic remains.
  EXPECT_EQ(Describe(doc), "diag declaration-limit: A declaration exceeds the supported text limit.\n");
}

TEST(ResolveGoTest, TargetsAgainstSelectionAndParsedModules) {
  std::vector<Document> docs;
  docs.push_back(MustParse("a/go.mod", "module example.com/a\n"));
  // Without a module directive this manifest is refused, but its path is in the inventory below.
  // That makes it the case of a target that is present and unresolved.
  docs.push_back(MustParse("bad/go.mod", "go 1.22\n"));  // selected but refused
  docs.push_back(MustParse("go.work",
                           "use (\n\t./a\n\t./bad\n\t./gone\n\t./onlywork\n\t../outside\n)\n"
                           "replace example.com/b => ./bad\n"));
  // This directory has a go.work but no go.mod, so the target onlywork/go.mod is missing although
  // the directory itself is part of the scan.
  docs.push_back(MustParse("onlywork/go.work", "use .\n"));
  docs.push_back(NewDocument("c/go.mod", "go"));  // a document of kind "go" without the Go reader's record
  docs.push_back(MustParse("svc/go.mod", "module example.com/svc\nreplace example.com/c => ../c\n"));
  // Lists the manifests that exist in this imagined scan; gone/go.mod and onlywork/go.mod are left
  // out on purpose.
  Inventory files = {"a/go.mod", "bad/go.mod", "go.work", "onlywork/go.work", "c/go.mod", "svc/go.mod"};
  ResolveGo(docs, files);
  // ./bad is named twice, as a member and as a replacement. Both references become unresolved, but
  // they add the same diagnostic, so it appears once.
  EXPECT_EQ(Describe(docs[2]),
            "req declaration-format go-work-tovrik-gomod-v1.0.0\n"
            "ref present|go-workspace-member|./a|a/go.mod|resolved|\n"
            "ref present|go-workspace-member|./bad|bad/go.mod|unresolved|\n"
            "ref missing|go-workspace-member|./gone|gone/go.mod|missing|\n"
            "ref missing|go-workspace-member|./onlywork|onlywork/go.mod|missing|\n"
            "ref external|go-workspace-member|[outside-selected-inventory]||unresolved|\n"
            "ref present|go-local-replacement|./bad|bad/go.mod|unresolved|example.com/b\n"
            "diag external-go-reference: A local Go declaration is external or uses unsupported platform-dependent "
            "path syntax.\n"
            "diag unparsed-go-target: A local Go target is present but is not a successfully parsed module.\n");
  EXPECT_EQ(docs[5].Project->References.at(0).TargetStatus, "present");
  EXPECT_EQ(docs[5].Project->References.at(0).State, "unresolved");  // c/go.mod was not read by this reader
  EXPECT_EQ(docs[3].Project->References.at(0).Target, "onlywork/go.mod");
  // The member "." of onlywork/go.work points at a go.mod beside it, which the inventory does not
  // hold.
  EXPECT_EQ(docs[3].Project->References.at(0).State, "missing");
}

TEST(ResolveGoTest, IndependentOfDocumentOrder) {
  auto make = [](bool reverse) {
    std::vector<std::pair<const char*, const char*>> inputs = {{"go.work", "use (\n\t./a\n\t./b\n)\n"},
                                                               {"a/go.mod", "module example.com/a\n"},
                                                               {"b/go.mod", "go 1.2\n"}};
    // Reversing puts go.work last, so its members are read before it in one run and after it in
    // the other.
    if (reverse) std::reverse(inputs.begin(), inputs.end());
    std::vector<Document> docs;
    for (auto& [path, text] : inputs) docs.push_back(MustParse(path, text));
    ResolveGo(docs, Inventory{"go.work", "a/go.mod", "b/go.mod"});
    // The workspace is found by its id because its position differs between the two runs.
    for (Document& d : docs) {
      if (d.Project->ID == "go.work") return Describe(d);
    }
    return std::string();
  };
  EXPECT_EQ(make(false), make(true));
  // Guards the comparison above, which two empty or equally unresolved results would also satisfy.
  EXPECT_NE(make(false).find("ref present|go-workspace-member|./a|a/go.mod|resolved|"), std::string::npos);
}

TEST(ResolveGoTest, FullDiagnosticsStillResolve) {
  Document doc = MustParse("go.work", "use ./a\n");
  // The manifest produced no diagnostics of its own, so 32 distinct messages fill the document
  // exactly and the resolver's own diagnostic finds no room.
  for (int i = 0; i < 32; i++) AddDiagnostic(doc, "filler", "filler " + std::to_string(i));
  std::vector<Document> docs;
  // A document owns its record through a unique_ptr and cannot be copied, so it is moved into the
  // vector.
  docs.push_back(std::move(doc));
  docs.push_back(MustParse("a/go.mod", "go 1.2\n"));
  ResolveGo(docs, Inventory{"go.work", "a/go.mod"});
  EXPECT_EQ(docs[0].Diagnostics.size(), 32u);
  // The state changes although the diagnostic was dropped; a full list must not stop resolution.
  EXPECT_EQ(docs[0].Project->References.at(0).State, "unresolved");
  EXPECT_EQ(docs[0].Project->References.at(0).TargetStatus, "present");
}

TEST(ParseGoTest, RegisteredForDispatchAndResolution) {
  std::optional<Document> doc = Parse("m/go.mod", "module example.com/m\n");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->Project->Kind, "go");
  EXPECT_TRUE(IsManifest("w/go.work"));
  bool found = false;
  // Compares the function pointer as well as the name, so a slot called "go" that runs something
  // else does not pass.
  for (const ResolverSlot& slot : Resolvers()) found = found || (slot.name == "go" && slot.run == &ResolveGo);
  EXPECT_TRUE(found);
}

// The whole road through the collector: dispatch by name, resolution after every manifest is read, and the
// collector's final sort.
TEST(ParseGoTest, ThroughTheCollector) {
  Collector c("directory", "", 0);
  std::vector<std::pair<std::string, std::string>> files = {
      {"go.work", "go 1.22\nuse (\n\t./api\n\t./web\n)\n"},
      {"api/go.mod", "module example.com/api\nrequire example.com/web v0.0.0\nreplace example.com/web => ../web\n"},
      {"web/go.mod", "module example.com/web\n"},
  };
  std::vector<Candidate> cands;
  for (auto& [path, content] : files) {
    Candidate cand;
    cand.Path = path;
    cand.Size = static_cast<int64_t>(content.size());
    // The lambda keeps its own copy of the content. It returns at most n bytes together with the
    // full size, so a cut read can be told from a whole one: 10 of 22 bytes would come back as ten
    // characters and the size 22.
    cand.Read = [content = content](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
      return scanner::ReadResult{content.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(content.size())};
    };
    cands.push_back(std::move(cand));
  }
  // A second loop, started only when the vector is complete: Add receives the address of an
  // element, and a later push_back could move the elements.
  for (Candidate& cand : cands) c.Add(cand.Path, &cand);
  ASSERT_TRUE(c.Finish(base::Context::Background()).ok());
  const Report& r = *c.report();
  ASSERT_EQ(r.Projects.size(), 3u);
  int resolved = 0;
  for (const Project& p : r.Projects) {
    for (const Reference& ref : p.References) {
      // The require of example.com/web is passed over, since it stays external even though that
      // module is in the scan.
      if (ref.Kind == "go-workspace-member" || ref.Kind == "go-local-replacement") {
        EXPECT_EQ(ref.TargetStatus, "present") << p.ID << " " << ref.Value;
        EXPECT_EQ(ref.State, "resolved") << p.ID << " " << ref.Value;
        resolved++;
      }
    }
  }
  // Two workspace members and one replacement. The count also catches the case where no reference
  // reached the report and the checks inside the loop never ran.
  EXPECT_EQ(resolved, 3);
  EXPECT_EQ(r.Status, "complete");
}

}  // namespace
}  // namespace tovrik::declarations
