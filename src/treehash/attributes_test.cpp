// Attribute rules: parsing, macros, precedence and the line-ending action, held to `git check-attr` where git
// and this engine follow the same rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "treehash/attributes.h"
#include "treehash/test_util.h"
#include "treehash/text_stats.h"

namespace tovrik::treehash {
namespace {

using testing::Sh;
using testing::TempDir;
using testing::WriteFile;

// Kept in name order: Describe walks a sorted map, while the git side is joined in the order the
// names are passed to "git check-attr", and both are compared with the same string.
const std::vector<std::string> kRelevantNames = {"crlf", "eol", "filter", "ident", "text", "working-tree-encoding"};

// Uses the words that "git check-attr" prints. The flags are tested before the value, since set
// and unset carry an empty value and would otherwise read as unspecified.
std::string StateText(const attrState& s) {
  if (s.set) return "set";
  if (s.unset) return "unset";
  if (s.value.empty()) return "unspecified";
  return s.value;
}

// "name:state" for every relevant attribute that is not unspecified, in name order.
std::string Describe(const attrTable& t) {
  std::string out;
  for (const auto& [name, state] : t) {
    std::string v = StateText(state);
    if (v == "unspecified") continue;
    if (!out.empty()) out += " ";
    out += name + ":" + v;
  }
  return out;
}

// The expectation is written in the form Describe returns and holds for both engines; an empty
// string means that no relevant attribute has a state other than unspecified.
struct AttrCase {
  std::map<std::string, std::string> files;  // root-relative path -> content (.git/info/attributes too)
  std::string path;
  std::string want;
};

// Builds the attribute stack that the digest would use for `path` from the case's files.
attrTable Ours(const AttrCase& c) {
  std::vector<std::shared_ptr<const attrFile>> files;
  std::string dir;
  // A directory without an attributes file adds nothing to the stack. Only the empty directory is
  // parsed as root, so an "[attr]" line in "sub/.gitattributes" is dropped.
  auto add = [&](const std::string& d) {
    std::string key = d.empty() ? ".gitattributes" : d + "/.gitattributes";
    auto it = c.files.find(key);
    if (it != c.files.end()) files.push_back(std::make_shared<attrFile>(parseAttributes(it->second, d, d.empty())));
  };
  // Root first, then each parent directory from the top: for "sub/x/a.c" the order is the root,
  // "sub", "sub/x". The stack is read from its end, so a deeper file beats a higher one.
  add("");
  for (size_t slash = c.path.find('/'); slash != std::string::npos; slash = c.path.find('/', slash + 1)) {
    add(c.path.substr(0, slash));
  }
  auto repo = c.files.find(".git/info/attributes");
  // Added last, which gives it the highest precedence, and parsed as root, so its macros count:
  // one case defines m only here and uses it in the root's file.
  if (repo != c.files.end()) files.push_back(std::make_shared<attrFile>(parseAttributes(repo->second, "", true)));
  return attrStack(std::move(files)).resolve(c.path);
}

TEST(Attributes, TableAgreesWithGitCheckAttr) {
  const std::vector<AttrCase> cases = {
      {{{".gitattributes", "*.txt text\n"}}, "a.txt", "text:set"},
      {{{".gitattributes", "*.txt text\n*.txt -text\n"}}, "a.txt", "text:unset"},
      {{{".gitattributes", "*.txt text -text\n"}}, "a.txt", "text:unset"},
      {{{".gitattributes", "*.txt -text text\n"}}, "a.txt", "text:set"},
      {{{".gitattributes", "*.dat binary\n"}}, "x/y.dat", "text:unset"},
      {{{".gitattributes", "*.dat binary text\n"}}, "y.dat", "text:set"},
      {{{".gitattributes", "*.dat text binary\n"}}, "y.dat", "text:unset"},
      {{{".gitattributes", "*.dat -binary\n"}}, "y.dat", ""},
      {{{".gitattributes", "*.dat !binary\n"}}, "y.dat", ""},
      {{{".gitattributes", "[attr]m1 m2\n[attr]m2 text eol=lf\n*.q m1\n"}}, "x.q", "eol:lf text:set"},
      {{{".gitattributes", "[attr]self self text\n*.q self\n"}}, "x.q", "text:set"},
      {{{".gitattributes", "*.q m\n"}, {"sub/.gitattributes", "[attr]m text\n*.q m\n"}}, "sub/x.q", ""},
      {{{".gitattributes", "*.q m\n"}, {".git/info/attributes", "[attr]m -text\n"}}, "x.q", "text:unset"},
      {{{".gitattributes", "*.c text\n"}, {"sub/.gitattributes", "*.c -text\n"}}, "sub/a.c", "text:unset"},
      {{{".gitattributes", "*.c text\n"}, {"sub/.gitattributes", "*.c -text\n"}}, "a.c", "text:set"},
      {{{".gitattributes", "*.c -text\n"}, {".git/info/attributes", "*.c text\n"}}, "a.c", "text:set"},
      {{{"sub/.gitattributes", "/a.c eol=crlf\n"}}, "sub/a.c", "eol:crlf"},
      {{{"sub/.gitattributes", "/a.c eol=crlf\n"}}, "sub/x/a.c", ""},
      {{{".gitattributes", "sub/ text\n"}}, "sub/a", ""},
      {{{".gitattributes", "sub/** text\n"}}, "sub/x/a", "text:set"},
      {{{".gitattributes", "!*.c text\n*.h text\n"}}, "a.c", ""},
      {{{".gitattributes", "\"my file.txt\" -text\n"}}, "my file.txt", "text:unset"},
      {{{".gitattributes", "\"a\\tb\" text\n"}}, "a\tb", "text:set"},
      {{{".gitattributes", "\"a\\101\" text\n"}}, "aA", "text:set"},
      {{{".gitattributes", "  \t*.c\ttext   \r\r\n"}}, "a.c", "text:set"},
      {{{".gitattributes", "# *.c text\n*.c\n"}}, "a.c", ""},
      {{{".gitattributes", "*.c text=auto eol=crlf crlf=input\n"}}, "a.c", "crlf:input eol:crlf text:auto"},
      {{{".gitattributes", "*.c text filter=lfs ident working-tree-encoding=UTF-16\n"}},
       "a.c",
       "filter:lfs ident:set text:set working-tree-encoding:UTF-16"},
      {{{".gitattributes", "*.c eol\n"}}, "a.c", "eol:set"},
      {{{".gitattributes", "*.c diff merge=x\n"}}, "a.c", ""},
  };
  TempDir top;
  std::string script;
  // Every case gets its own directory and repository, so that the attribute files of one case
  // cannot reach another. The commands are gathered into one script and run in a single shell.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string dir = top / ("c" + std::to_string(i));
    std::filesystem::create_directories(dir);
    for (const auto& [path, content] : cases[i].files) WriteFile(dir + "/" + path, content);
    std::string names;
    for (const auto& n : kRelevantNames) names += " " + n;
    // The marker is ended by NUL like the fields of "-z", so the output can be cut in one way and
    // the markers told apart by their "case " prefix; a case path must therefore not begin with
    // that prefix.
    script += "(cd c" + std::to_string(i) + " && git init -q --template= . && printf 'case " + std::to_string(i) +
              "\\0' && git check-attr -z" + names + " -- " + testing::ShellQuote(cases[i].path) + " 2>/dev/null) && ";
  }
  std::string out = Sh(top.path(), script + "true");
  std::map<size_t, std::string> git;
  size_t current = 0;
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t z = out.find('\0', pos);
    fields.push_back(out.substr(pos, z - pos));
    pos = z + 1;
  }
  for (size_t i = 0; i < fields.size();) {
    if (fields[i].rfind("case ", 0) == 0) {
      current = std::stoul(fields[i].substr(5));
      git[current];
      ++i;
      continue;
    }
    // After a marker the fields come in threes: path, attribute, state. The path at i is not
    // needed, as the marker has named the case already.
    const std::string& attr = fields[i + 1];
    const std::string& info = fields[i + 2];
    if (info != "unspecified") {
      std::string& s = git[current];
      if (!s.empty()) s += " ";
      s += attr + ":" + info;
    }
    i += 3;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Describe(Ours(cases[i])), cases[i].want) << "case " << i << " path " << cases[i].path;
    EXPECT_EQ(git[i], cases[i].want) << "git, case " << i << " path " << cases[i].path;
  }
}

TEST(Attributes, ParsingRules) {
  // A byte-order mark is not removed from an attributes file: it becomes part of the first pattern.
  attrFile bom = parseAttributes("\xEF\xBB\xBF*.txt text\n", "", true);
  ASSERT_EQ(bom.rules.size(), 1u);
  EXPECT_EQ(bom.rules[0].pattern->pattern, "\xEF\xBB\xBF*.txt");

  // An unterminated quote falls back to the blank-delimited split, quote included.
  attrFile q = parseAttributes("\"open x -text\n", "", true);
  ASSERT_EQ(q.rules.size(), 1u);
  EXPECT_EQ(q.rules[0].pattern->pattern, "\"open");
  // The split leaves "x -text" after the pattern, so x is read as an attribute of its own.
  ASSERT_EQ(q.rules[0].assignments.size(), 2u);

  // Macro definitions count only in root files; "[attr]" alone defines nothing; tokens without a name drop.
  EXPECT_TRUE(parseAttributes("[attr]m text\n", "sub", false).rules.empty());
  EXPECT_TRUE(parseAttributes("[attr] text\n", "", true).rules.empty());
  // Of the seven tokens, "-", "!" and "=v" have no name; "text", "-x", "!y" and "z=1=2" remain, in
  // the order written.
  attrFile m = parseAttributes("[attr]m text - ! =v -x !y z=1=2\n*.c\n", "", true);
  ASSERT_EQ(m.rules.size(), 2u);
  EXPECT_EQ(m.rules[0].macro, "m");
  ASSERT_EQ(m.rules[0].assignments.size(), 4u);
  EXPECT_TRUE(m.rules[0].assignments[1].state.unset);
  EXPECT_EQ(m.rules[0].assignments[2].name, "y");
  EXPECT_EQ(m.rules[0].assignments[3].name, "z");
  EXPECT_EQ(m.rules[0].assignments[3].state.value, "1=2");
  EXPECT_TRUE(m.rules[1].assignments.empty());  // kept without assignments

  // "name=" reads as unspecified: decided, neither flag, no value.
  auto empty = parseAssignment("text=");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->state.decided && !empty->state.set && !empty->state.unset && empty->state.value.empty());
}

TEST(Attributes, UnquoteC) {
  struct Row {
    std::string in, text, rest;
    bool ok;
  };
  // The refused rows fail for different reasons: "\400" starts above 3, "\08" has a digit that is
  // not octal, "\q" is no known escape, and the last two end before a closing quote.
  const std::vector<Row> rows = {
      {"\"a b\" rest", "a b", " rest", true},
      {"\"\\\"\\\\\\a\\b\\f\\n\\r\\t\\v\"", "\"\\\a\b\f\n\r\t\v", "", true},
      {"\"\\001\\377x\"", std::string("\x01\xff", 2) + "x", "", true},
      {"\"\\400\"", "", "", false},
      {"\"\\08\"", "", "", false},
      {"\"\\q\"", "", "", false},
      {"\"abc\\", "", "", false},
      {"\"abc", "", "", false},
  };
  for (const auto& r : rows) {
    unquoted u = unquoteC(r.in);
    EXPECT_EQ(u.ok, r.ok) << r.in;
    if (r.ok) {
      EXPECT_EQ(u.text, r.text) << r.in;
      EXPECT_EQ(u.rest, r.rest) << r.in;
    }
  }
}

TEST(Attributes, MacroExpansionStopsBeyondLevel32) {
  // m0 sets m1, ..., m39 sets text: the rule's own assignment is level 0, m_k's body is level k+1.
  auto chain = [](int length) {
    std::string file;
    for (int k = 0; k < length; ++k) file += "[attr]m" + std::to_string(k) + " m" + std::to_string(k + 1) + "\n";
    // With length 1 the file reads "[attr]m0 m1", "[attr]m1 text" and "*.c m0". The macro names
    // themselves do not show in the result, as resolve returns only the relevant attributes.
    file += "[attr]m" + std::to_string(length) + " text\n*.c m0\n";
    attrStack s({std::make_shared<attrFile>(parseAttributes(file, "", true))});
    return s.resolve("a.c").count("text") == 1;
  };
  EXPECT_TRUE(chain(31));   // text is applied at level 32
  EXPECT_FALSE(chain(32));  // it would be level 33
}

TEST(Attributes, CleanActionPrecedence) {
  struct Row {
    std::string line;
    crlfAction want;
  };
  // "text" is asked first, then "crlf", then "eol", and a value such as "odd" passes the question
  // on. "binary eol=lf" gives none because the macro brings in "-text", which ends the search
  // before "eol".
  const std::vector<Row> rows = {
      {"*", crlfAction::none},
      {"* text", crlfAction::normalize},
      {"* -text", crlfAction::none},
      {"* text=auto", crlfAction::automatic},
      {"* text=input", crlfAction::normalize},
      {"* text=auto eol=crlf", crlfAction::automatic},
      {"* -text eol=lf", crlfAction::none},
      {"* eol=lf", crlfAction::normalize},
      {"* eol=crlf", crlfAction::normalize},
      {"* eol=other", crlfAction::none},
      {"* eol", crlfAction::none},
      {"* text=odd crlf", crlfAction::normalize},
      {"* text=odd -crlf eol=lf", crlfAction::none},
      {"* text=odd crlf=odd eol=lf", crlfAction::normalize},
      {"* !text crlf=auto", crlfAction::automatic},
      {"* crlf=input", crlfAction::normalize},
      {"* binary eol=lf", crlfAction::none},
  };
  for (const auto& r : rows) {
    attrStack s({std::make_shared<attrFile>(parseAttributes(r.line + "\n", "", true))});
    EXPECT_EQ(cleanAction(s.resolve("f")), r.want) << r.line;
  }
}

TEST(TextStats, BinaryTestAndChunking) {
  struct Row {
    std::string content;
    bool binary;
    int64_t crlf;
  };
  // With 1280 plain characters ten control bytes still count as text and the eleventh tips the
  // result. A lone CR or a NUL makes the content binary, while a closing 0x1A does not; the row
  // "a\r\r\nb" has both a lone CR and one CR LF pair.
  const std::vector<Row> rows = {
      {std::string(1280, 'x') + std::string(10, '\x01'), false, 0},
      {std::string(1280, 'x') + std::string(11, '\x01'), true, 0},
      {"text\x1a", false, 0},
      {"a\r\r\nb", true, 1},
      {"a\r\nb\r\n", false, 2},
      {"a\rb", true, 0},
      {"end\r", true, 0},
      {std::string("a\0b", 3), true, 0},
      {"", false, 0},
  };
  for (const auto& r : rows) {
    // Short rows are fed in every chunk size from 1 to their whole length, so a CR LF pair is also
    // cut between two writes; the lower bound of 1 lets the empty row run once.
    for (size_t cut = 1; cut <= std::max<size_t>(r.content.size(), 1); cut += 1) {
      statsGatherer g;
      for (size_t i = 0; i < r.content.size(); i += cut) g.write(std::string_view(r.content).substr(i, cut));
      g.close();
      EXPECT_EQ(g.binary(), r.binary) << "cut " << cut;
      EXPECT_EQ(g.crlf, r.crlf) << "cut " << cut;
      if (r.content.size() > 20) break;  // long rows: chunk sizes 1 only
    }
  }
}

}  // namespace
}  // namespace tovrik::treehash
