/*
 * Runs the go.mod and go.work parsers and the version and path helpers over tables of inputs with
 * their expected outcome. Accepted texts are parsed and flattened by Describe into one string, so
 * a single comparison covers the fields of the result; refused texts are matched against a piece
 * of the error message. The helper tables set valid forms beside near misses that differ by a
 * character or two. The tests share no state and read no files, so they can run in any order.
 */
#include "gomod/modfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::gomod {
namespace {

// A compact text of a parsed file, one line per entry, so tables of cases can state whole results.
std::string Describe(const ModFile& m) {
  // Entries are grouped by directive in the fixed order below, not in file order, so expected
  // texts have to follow this order. Within one directive the file order is kept.
  std::string out;
  if (m.module) out += "module " + *m.module + "\n";
  if (m.go) out += "go " + *m.go + "\n";
  if (m.toolchain) out += "toolchain " + *m.toolchain + "\n";
  for (const auto& g : m.godebug) out += "godebug " + g.key + "=" + g.value + "\n";
  for (const auto& r : m.require) out += "require " + r.path + " " + r.version + (r.indirect ? " indirect" : "") + "\n";
  for (const auto& e : m.exclude) out += "exclude " + e.path + " " + e.version + "\n";
  for (const auto& r : m.replace) {
    // The "@" is printed only with a version, so a missing version shows as a bare path and cannot
    // be mistaken for an empty one.
    out += "replace " + r.old_path + (r.old_version.empty() ? "" : "@" + r.old_version) + " => " + r.new_path +
           (r.new_version.empty() ? "" : "@" + r.new_version) + "\n";
  }
  // Both bounds are printed even for a single version, which shows that `high` was filled:
  // "retract v1.0" becomes "v1.0..v1.0", still in its short form.
  for (const auto& r : m.retract) out += "retract " + r.low + ".." + r.high + "\n";
  for (const auto& t : m.tool) out += "tool " + t + "\n";
  for (const auto& i : m.ignore) out += "ignore " + i + "\n";
  return out;
}

// Copies the fields both kinds share into a ModFile to reuse the function above. The `use` entries
// are added last, so they follow the replacements even where the file has them first.
std::string Describe(const WorkFile& w) {
  ModFile m;
  m.go = w.go;
  m.toolchain = w.toolchain;
  m.godebug = w.godebug;
  m.replace = w.replace;
  std::string out = Describe(m);
  for (const auto& u : w.use) out += "use " + u + "\n";
  return out;
}

// `want` is the output of Describe for the parsed `text`, not a go.mod text to be parsed again.
struct Accepted {
  const char* text;
  const char* want;
};

TEST(ParseModTest, AcceptedForms) {
  const Accepted cases[] = {
      {"module example.com/m\n", "module example.com/m\n"},
      {"module \"example.com/m\" // the module\n", "module example.com/m\n"},
      {"module `example.com/m`\n", "module example.com/m\n"},
      {"module (\n\texample.com/m\n)\n", "module example.com/m\n"},
      {"module x//no space before the comment\r\ngo 1.21\r\n", "module x\ngo 1.21\n"},
      {"module x\ngo 1.21.3\ntoolchain go1.22rc1\n", "module x\ngo 1.21.3\ntoolchain go1.22rc1\n"},
      {"module x\ntoolchain go1.21.0-corp\n", "module x\ntoolchain go1.21.0-corp\n"},
      {"module x\ngodebug default=go1.21\ngodebug (\n\tpanicnil=1\n\tasynctimerchan=0 // why\n)\n",
       "module x\ngodebug default=go1.21\ngodebug panicnil=1\ngodebug asynctimerchan=0\n"},
      // The indirect mark: exactly "indirect", or a first word "indirect;" before further notes.
      {"module x\nrequire (\n\ta v1.0.0 // indirect\n\tb v1.2 //indirect; pinned\n\tc v1.0.0 // indirect;x\n"
       "\td v1.0.0 // indirect // more\n\t// indirect\n\te v1.0.0\n)\nrequire f v0.1.0 //   indirect  \n",
       "module x\nrequire a v1.0.0 indirect\nrequire b v1.2.0 indirect\nrequire c v1.0.0\nrequire d v1.0.0\n"
       "require e v1.0.0\nrequire f v0.1.0 indirect\n"},
      // Canonical versions; build metadata is dropped except +incompatible.
      {"module x\nrequire (\n\ta v1 \n\tb v1.0.0-rc.1+build.5\n\tc v2.0.0+incompatible\n\td/v2 v2.3.4\n"
       "\tgopkg.in/yaml.v3 v3.0.1\n\te v0.0.0-20200101000000-abcdefabcdef\n)\n",
       "module x\nrequire a v1.0.0\nrequire b v1.0.0-rc.1\nrequire c v2.0.0+incompatible\nrequire d/v2 v2.3.4\n"
       "require gopkg.in/yaml.v3 v3.0.1\nrequire e v0.0.0-20200101000000-abcdefabcdef\n"},
      {"module x\nrequire \"a b\" \"v1.0.0\"\nrequire \"\\x61\\u00e9\\101\" v1.0.0\n",
       "module x\nrequire a b v1.0.0\nrequire aéA v1.0.0\n"},
      {"module x\nrequire (\n)\nrequire ( )\nexclude (\n\ta v1.0.0\n)\nexclude b v1.1.0\n",
       "module x\nexclude a v1.0.0\nexclude b v1.1.0\n"},
      {"module x\nreplace (\n\ta => ./a\n\tb v1.0.0 => ../b\n\tc => c2 v1.1\n\td v1.0.0 => /abs/d\n"
       "\te => .\\e\n\tf => C:\\f\n\tg => \"./g h\"\n)\n",
       "module x\nreplace a => ./a\nreplace b@v1.0.0 => ../b\nreplace c => c2@v1.1.0\nreplace d@v1.0.0 => /abs/d\n"
       "replace e => .\\e\nreplace f => C:\\f\nreplace g => ./g h\n"},
      {"module x\nretract v1.0\nretract [v1.1.0, v1.2.0]\nretract (\n\t[ v2.0.0 , v2.1.0 ] // broken\n\tv3.0.0\n)\n",
       "module x\nretract v1.0..v1.0\nretract v1.1.0..v1.2.0\nretract v2.0.0..v2.1.0\nretract v3.0.0..v3.0.0\n"},
      {"module x\ntool golang.org/x/tools/cmd/stringer\ntool (\n\texample.com/gen\n)\nignore ./node_modules\n"
       "ignore (\n\tdocs\n)\n",
       "module x\ntool golang.org/x/tools/cmd/stringer\ntool example.com/gen\nignore ./node_modules\nignore docs\n"},
      // Words run up to white space, punctuation or a comment: "=>" inside a word is part of it.
      {"module x\nrequire a=>b v1.0.0\n", "module x\nrequire a=>b v1.0.0\n"},
      {"go 1.22\n", "go 1.22\n"},
      {"", ""},
  };
  for (const Accepted& c : cases) {
    base::Result<ModFile> got = ParseMod("go.mod", c.text);
    // Stops the test on a failed parse, because the next line reads the value, which exists only
    // on success. A wrong value is merely recorded, and the remaining rows still run.
    ASSERT_TRUE(got.ok()) << c.text << "\n" << got.error().message();
    EXPECT_EQ(Describe(*got), c.want) << c.text;
  }
}

// `error` may be any part of the message. Rows that begin with "go.mod:2:" also pin the line
// number, while shorter ones check the wording alone.
struct Refused {
  const char* text;
  const char* error;
};

TEST(ParseModTest, RefusedForms) {
  const Refused cases[] = {
      {"module x\nfoo bar\n", "go.mod:2: unknown directive: foo"},
      {"module x\nuse ./a\n", "go.mod:2: unknown directive: use"},
      {"module x\n)\n", "go.mod:2: unknown directive: )"},
      {"module x\nmodule y\n", "go.mod:2: repeated module statement"},
      {"module x y\n", "go.mod:1: usage: module module/path"},
      {"module\n", "go.mod:1: usage: module module/path"},
      {"module x\ngo 1.21\ngo 1.22\n", "go.mod:3: repeated go statement"},
      {"module x\ngo 1\n", "invalid go version '1'"},
      {"module x\ngo \"1.21\"\n", "invalid go version"},
      {"module x\ngo 1.021\n", "invalid go version"},
      {"module x\ntoolchain 1.21\n", "invalid toolchain name"},
      {"module x\ntoolchain go1.21\ntoolchain go1.22\n", "repeated toolchain statement"},
      {"module x\ngodebug panicnil\n", "usage: godebug key=value"},
      {"module x\ngodebug =1\n", "usage: godebug key=value"},
      {"module x\ngodebug a=1,b=2\n", "usage: godebug key=value"},
      {"module x\nrequire a\n", "usage: require module/path v1.2.3"},
      {"module x\nrequire a v1.0.0 extra\n", "usage: require"},
      {"module x\nrequire (a v1.0.0)\n", "usage: require"},
      {"module x\nrequire a(b v1.0.0\n", "usage: require"},
      {"module x\nrequire a v01.0.0\n", "version \"v01.0.0\" invalid"},
      {"module x\nrequire a 1.0.0\n", "must be of the form v1.2.3"},
      {"module x\nrequire a v1.0-rc1\n", "must be of the form v1.2.3"},
      {"module x\nrequire a v1.0.0-01\n", "must be of the form v1.2.3"},
      {"module x\nrequire a latest\n", "must be of the form v1.2.3"},
      {"module x\nrequire a v2.0.0\n", "does not match the module path's major version"},
      {"module x\nrequire a/v2 v1.0.0\n", "does not match"},
      {"module x\nrequire a/v1 v1.0.0\n", "go.mod:2: invalid module path"},
      {"module x\nrequire gopkg.in/yaml v1.0.0\n", "invalid module path"},
      {"module x\nexclude a\n", "usage: exclude module/path v1.2.3"},
      {"module x\nrequire a`b v1.0.0\n", "unquoted string cannot contain quote"},
      {"module x\nrequire a'b v1.0.0\n", "unquoted string cannot contain quote"},
      {"module x\nrequire \"a v1.0.0\n", "go.mod:2: unterminated quoted string"},
      {"module x\nrequire `a\nb` v1.0.0\n", "unterminated quoted string"},
      {"module x\nrequire \"a\\q\" v1.0.0\n", "malformed escape sequence"},
      {"module x\nrequire \"a\\xff\" v1.0.0\n", "invalid UTF-8"},
      {"module x\n/* old */\n", "go.mod:2: mod files must use // comments"},
      {"module x\nrequire a/*b v1.0.0\n", "must use // comments"},
      {"module x\nrequire a v1.0.0\x01\n", "unexpected input character U+0001"},
      {"module x\n\xef\xbb\xbfrequire a v1.0.0\n", "unexpected input character U+FEFF"},
      {"module x\nrequire a\xc2\xa0 v1.0.0\n", "unexpected input character U+00A0"},
      {"module x\nrequire (\n\ta v1.0.0\n", "unterminated block started at line 2"},
      {"module x\nrequire (\n\ta v1.0.0 )\n", "go.mod:3: usage: require"},
      {"module x\nreplace a => b\n", "must be directory path"},
      {"module x\nreplace a => .\n", "must be directory path"},
      {"module x\nreplace a=>./b\n", "usage: replace"},
      {"module x\nreplace a => ./b v1.0.0\n", "cannot have version"},
      {"module x\nreplace a/v2 v1.0.0 => ./b\n", "does not match"},
      {"module x\nreplace a/v1 => ./b\n", "go.mod:2: invalid module path"},
      {"module x\nretract v1.0.0 v1.1.0\n", "usage: retract"},
      {"module x\nretract [v1.0.0, v1.1.0\n", "usage: retract"},
      {"module x\nretract [v1.0.0]\n", "usage: retract"},
      {"module x\n\xff\n", "go.mod: invalid UTF-8"},
  };
  for (const Refused& c : cases) {
    base::Result<ModFile> got = ParseMod("go.mod", c.text);
    // The parsed value is described only if the assertion fails, that is when the parse succeeded,
    // so reading it in the message is valid.
    ASSERT_FALSE(got.ok()) << c.text << "\n" << Describe(*got);
    EXPECT_NE(got.error().message().find(c.error), std::string::npos) << c.text << "\n" << got.error().message();
  }
}

TEST(ParseModTest, SizeLimit) {
  std::string text = "module x\n";
  // Pads to exactly the limit: "module x" and its newline take 9 bytes, so 1048576 - 9 = 1048567
  // newlines follow. Blank lines add nothing to the result, which leaves the size as the one thing
  // tested.
  text += std::string(kMaxFileBytes - text.size(), '\n');
  EXPECT_TRUE(ParseMod("go.mod", text).ok());
  // One byte more crosses the limit, which proves that the limit itself is still allowed.
  text += "\n";
  base::Result<ModFile> over = ParseMod("go.mod", text);
  ASSERT_FALSE(over.ok());
  // Compares the whole message, so it also shows that no line number is given and that the limit
  // is printed in bytes.
  EXPECT_EQ(over.error().message(), "go.mod: file exceeds 1048576 bytes");
}

TEST(ParseWorkTest, AcceptedAndRefused) {
  // The `use` rows mix one-line and block forms, a trailing comment and a quoted directory with a
  // space. A lone "." is accepted here because `use` values are not checked as directory paths,
  // while the same text is refused as a replacement target.
  base::Result<WorkFile> w = ParseWork(
      "go.work",
      "go 1.22\ntoolchain go1.22.1\ngodebug http2client=0\nuse ./a\nuse (\n\t../b\n\tc // bare\n\t\"d e\"\n\t.\n)\n"
      "replace x v1.0.0 => ./x\n");
  ASSERT_TRUE(w.ok()) << w.error().message();
  EXPECT_EQ(Describe(*w),
            "go 1.22\ntoolchain go1.22.1\ngodebug http2client=0\nreplace x@v1.0.0 => ./x\nuse ./a\nuse ../b\nuse c\n"
            "use d e\nuse .\n");
  // The first three rows are directives that go.mod knows and go.work does not; the others show
  // that the shared handlers apply the same checks to both files.
  const Refused refused[] = {
      {"module x\n", "go.work:1: unknown directive: module"}, {"require a v1.0.0\n", "unknown directive: require"},
      {"retract v1.0.0\n", "unknown directive: retract"},     {"use a b\n", "usage: use local/dir"},
      {"go 1.21\ngo 1.22\n", "repeated go statement"},        {"replace a => b\n", "must be directory path"},
  };
  for (const Refused& c : refused) {
    base::Result<WorkFile> got = ParseWork("go.work", c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_NE(got.error().message().find(c.error), std::string::npos) << c.text << "\n" << got.error().message();
  }
}

TEST(VersionTest, SemverAndCanonicalForms) {
  struct Case {
    const char* v;
    const char* canonical;  // "" when invalid
  };
  // The shorthands fill in zeros, but a pre-release needs all three numbers, so "v1.2-pre" is
  // invalid while "v1.2.3-pre" is not. Numbers may not have leading zeros, even as a pre-release
  // part ("v1.2.3-01"). Build metadata is dropped, yet it still has to be well formed: "v1.2.3+"
  // and "v1.2.3+a_b" are refused.
  const Case cases[] = {
      {"v1", "v1.0.0"},
      {"v1.2", "v1.2.0"},
      {"v1.2.3", "v1.2.3"},
      {"v0.0.0", "v0.0.0"},
      {"v1.2.3-pre", "v1.2.3-pre"},
      {"v1.2.3-a.1.b-c", "v1.2.3-a.1.b-c"},
      {"v1.2.3+meta", "v1.2.3"},
      {"v1.2.3-rc.1+meta.2", "v1.2.3-rc.1"},
      {"v2.0.0+incompatible", "v2.0.0+incompatible"},
      {"1.2.3", ""},
      {"v", ""},
      {"v01", ""},
      {"v1.02.3", ""},
      {"v1.2.03", ""},
      {"v1.2-pre", ""},
      {"v1-pre", ""},
      {"v1.2.3-", ""},
      {"v1.2.3-01", ""},
      {"v1.2.3-a..b", ""},
      {"v1.2.3+", ""},
      {"v1.2.3+a_b", ""},
      {"v1.2.3.4", ""},
      {"V1.2.3", ""},
      {"v1.2.3 ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalVersion(c.v), c.canonical) << c.v;
    // Ties the two functions together: a version is valid exactly when its canonical form is not
    // empty.
    EXPECT_EQ(IsSemver(c.v), *c.canonical != '\0') << c.v;
  }
}

TEST(VersionTest, GoVersionsAndToolchains) {
  // A pre-release follows the number directly, with no dash, and may come after a minor version
  // ("1.22rc1") or a patch version ("1.21.0beta2").
  for (const char* ok : {"1.0", "1.21", "1.21.0", "1.21.13", "1.22rc1", "1.21.0beta2", "2.0"}) {
    EXPECT_TRUE(IsGoVersion(ok)) << ok;
  }
  // A major number alone is too short, a fourth number is too long, and "1.2rc" lacks the number
  // its pre-release needs.
  for (const char* bad : {"", "1", "1.", "01.2", "1.02", "1.2.", "1.2rc", "1.2RC1", "1.2-rc1", "go1.21", "1.2.3.4"}) {
    EXPECT_FALSE(IsGoVersion(bad)) << bad;
  }
  for (const char* ok : {"default", "go1.21", "go1.21.0", "go1.22rc1", "go1.21.0-bigcorp"}) {
    EXPECT_TRUE(IsToolchainName(ok)) << ok;
  }
  // The suffix is optional, but a dash with nothing after it is refused, and the "go" prefix must
  // stand first and in lower case.
  for (const char* bad : {"", "go", "go1", "1.21.0", "go1.21.0-", "gccgo1.21", "Go1.21"}) {
    EXPECT_FALSE(IsToolchainName(bad)) << bad;
  }
}

// Checks the result and the malformed-path flag separately, since a false result has two causes: a
// version of another major, or a path whose suffix is wrong for every version.
TEST(VersionTest, MajorVersionSuffix) {
  struct Case {
    const char* path;
    const char* version;
    bool fits;
    bool bad_path;
  };
  // "a/v2/" ends in a slash, so it is not flagged as malformed, yet v2.0.0 does not fit it. The
  // gopkg.in rows differ from the plain ones: ".v0" is allowed there while "/v0" is not, and a
  // path without ".vN" is malformed. A v0.0.0 version with a date and hash is expected to fit
  // "check.v1" although its major is 0.
  const Case cases[] = {
      {"a", "v0.1.0", true, false},
      {"a", "v1.5.0", true, false},
      {"a", "v2.0.0", false, false},
      {"a", "v2.0.0+incompatible", true, false},
      {"a/v2", "v2.1.0", true, false},
      {"a/v2", "v3.0.0", false, false},
      {"a/v2", "v2.0.0+incompatible", true, false},
      {"a/v1", "v1.0.0", false, true},
      {"a/v0", "v0.1.0", false, true},
      {"a/v02", "v2.0.0", false, true},
      {"a/v2.1", "v2.0.0", false, true},
      {"a/v2/", "v2.0.0", false, false},
      {"gopkg.in/yaml.v2", "v2.4.0", true, false},
      {"gopkg.in/yaml.v2", "v1.0.0", false, false},
      {"gopkg.in/yaml.v0", "v0.1.0", true, false},
      {"gopkg.in/yaml.v01", "v1.0.0", false, true},
      {"gopkg.in/yaml", "v1.0.0", false, true},
      {"gopkg.in/check.v1", "v0.0.0-20161208181325-20d25e280405", true, false},
      {"gopkg.in/x.v2-unstable", "v5.0.0", true, false},
      {"", "v1.0.0", true, false},
  };
  for (const Case& c : cases) {
    // Reset for each row, so a flag set by one malformed path cannot carry over into the next row.
    bool bad = false;
    EXPECT_EQ(VersionFitsPath(c.path, c.version, &bad), c.fits) << c.path << " " << c.version;
    EXPECT_EQ(bad, c.bad_path) << c.path << " " << c.version;
  }
}

TEST(CheckImportPathTest, Table) {
  // Several names sit just outside a ban: ".b" starts with a dot but is not made of dots alone,
  // "cons" merely begins like a device name, and "b~c" has no digit after the tilde.
  for (const char* ok : {"example.com/m", "golang.org/x/tools/cmd/stringer", "a", "a/b-c_d~e+f.g", "a/.b",
                         "gopkg.in/yaml.v3", "github.com/A/B", "cons.d/x", "a/b~c"}) {
    EXPECT_TRUE(CheckImportPath(ok)) << ok;
  }
  // Device names are matched without regard to case and up to the first dot, so "x/nul.txt" and
  // "x/Com1" are refused. The short-name form is also looked for before the first dot, which
  // catches "abc~12.d".
  for (const char* bad :
       {"",    "-a",   "a/",  "/a",  "a//b",      "a/./b",  "a/../b",   "a/b.",       "a b",        "a/é",
        "a%b", "a\\b", "a:b", "CON", "x/nul.txt", "x/Com1", "x/LPT9.d", "x/PROGRA~1", "x/abc~12.d", "..."}) {
    EXPECT_FALSE(CheckImportPath(bad)) << bad;
  }
}

}  // namespace
}  // namespace tovrik::gomod
