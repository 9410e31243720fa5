/*
 * Checks the object decoders in two ways. Table tests feed small handwritten contents to the
 * decode functions without a storer and compare a one-line description of the record, or the error
 * text, with the expected string. The oracle tests build one shared repository with the git
 * command line, read its objects through a storer and compare the records with what git itself
 * prints. They need git, a shell and ssh-keygen to run, and the repository is created on first use
 * by whichever oracle test comes first.
 */
#include "gitvault/object/object.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/strings.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/store_test_util.h"

namespace tovrik::gitvault::object {
namespace {

using plumbing::NewHash;
using plumbing::ObjectType;
using namespace tovrik::gitvault::testing;  // NOLINT

// Wraps raw content as an in-memory object of the given type. Tests often dereference the result
// inside a call; the temporary pointer keeps the object alive until that full expression ends,
// which is enough because the decoded commit copies its text.
std::shared_ptr<plumbing::MemoryObject> Obj(ObjectType t, std::string_view content) {
  auto o = std::make_shared<plumbing::MemoryObject>();
  o->SetType(t);
  (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  return o;
}

// The two ids differ in their first four digits, 0123 and 89ab, which is all that the descriptions
// below print of an id.
const std::string kT = "0123456789abcdef0123456789abcdef01234567";
const std::string kP = "89abcdef0123456789abcdef0123456789abcdef";

std::string Describe(const Signature& s) {
  return s.Name + "|" + s.Email + "|" + std::to_string(s.When.Unix) + "|" + std::to_string(s.When.Offset);
}

// Flattens a commit into one string so that a single comparison covers every field but the id.
// Author, committer, encoding and message are printed even when unset, whereas parents, extra
// headers, merge tag and signature appear only when present, so an unexpected one also breaks the
// match.
std::string Describe(const Commit& c) {
  std::string out = "tree=" + c.TreeHash.String().substr(0, 4);
  for (const auto& p : c.ParentHashes) out += " parent=" + p.String().substr(0, 4);
  out += " author=" + Describe(c.Author) + " committer=" + Describe(c.Committer) + " encoding=" + c.Encoding;
  for (const auto& h : c.ExtraHeaders) out += " extra[" + h.Key + "]=" + h.Value;
  if (!c.MergeTag.empty()) out += " mergetag=" + c.MergeTag;
  if (!c.PGPSignature.empty()) out += " gpgsig=" + c.PGPSignature;
  return out + " message=" + c.Message;
}

TEST(CommitDecodeTest, Grammar) {
  const std::string tree = "tree " + kT + "\n";
  // What an untouched signature prints after its label: empty name, empty email, the unset time
  // and offset 0. The leading "=" lets it follow "author", "committer" or "tagger" directly.
  const std::string zero = "=||" + std::to_string(Time::kZeroUnix) + "|0";
  const std::string base = "tree=0123 author" + zero + " committer" + zero;
  struct Case {
    std::string name, content, want;  // want: Describe() or the error text
  };
  // Two rows are worth tracing. The first mergetag yields "one\ncont\n" and the second is dropped
  // together with its continuation line, while both gpgsig headers are joined into
  // "s1\ns1b\ns2\n". In the CR LF row the line "\r\n" is not the blank line "\n", so the headers
  // go on: "\r" becomes a key without a value, "not a message" splits at its first space into key
  // "not" and value "a message", and the message stays empty.
  const std::vector<Case> cases = {
      {"empty", "", "malformed commit: missing tree header"},
      {"blank first", "\n", "malformed commit: missing tree header"},
      {"tree only, LF", tree, base + " encoding=UTF-8 message="},
      {"tree only, no LF", tree.substr(0, tree.size() - 1), base + " encoding=UTF-8 message="},
      {"upper-case tree id", "tree " + base::ToUpperASCII(kT) + "\n", base + " encoding=UTF-8 message="},
      {"parent before tree", "parent " + kP + "\n" + tree, "malformed commit: tree header must be first"},
      {"39 digits", "tree " + kT.substr(1) + "\n", "malformed commit: bad tree hash"},
      {"41 digits", "tree " + kT + "0\n", "malformed commit: bad tree hash"},
      {"CR before LF", "tree " + kT + "\r\n", "malformed commit: bad tree hash"},
      {"bad parent", tree + "parent xyz\n", "malformed commit: bad parent hash"},
      {"parent after author ignored", tree + "author A <a> 1 +0000\nparent " + kP + "\n\nm",
       "tree=0123 author=A|a|1|0 committer" + zero + " encoding=UTF-8 message=m"},
      {"author after committer ignored", tree + "committer C <c> 2 +0100\nauthor A <a> 1 +0000\n",
       "tree=0123 author" + zero + " committer=C|c|2|3600 encoding=UTF-8 message="},
      {"two encodings", tree + "encoding ISO-8859-1\nencoding KOI8-R\n", base + " encoding=ISO-8859-1 message="},
      {"empty encoding", tree + "encoding\n", base + " encoding= message="},
      {"two mergetags, two gpgsigs",
       tree + "mergetag one\n cont\nmergetag two\n more\ngpgsig s1\n s1b\ngpgsig s2\n\nbody\n",
       base + " encoding=UTF-8 mergetag=one\ncont\n gpgsig=s1\ns1b\ns2\n message=body\n"},
      {"gpgsig-sha256 skipped", tree + "gpgsig-sha256 x\n y\nx-k v\n", base + " encoding=UTF-8 extra[x-k]=v message="},
      {"extra header with continuations", tree + "x-note a\n b\n c\n\nmsg",
       base + " encoding=UTF-8 extra[x-note]=a\nb\nc message=msg"},
      {"extra header ending the object", tree + "x-note a\n b\n c",
       base + " encoding=UTF-8 extra[x-note]=a\nb\nc message="},
      {"extra header without value", tree + "x-flag\n", base + " encoding=UTF-8 extra[x-flag]= message="},
      {"stray continuation", tree + " lonely\n", base + " encoding=UTF-8 extra[]=lonely message="},
      {"CR LF separator has no message", tree + "\r\nnot a message\n",
       base + " encoding=UTF-8 extra[\r]= extra[not]=a message message="},
      {"message kept byte for byte", tree + "\n\n  two\r\nlines", base + " encoding=UTF-8 message=\n  two\r\nlines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto obj = Obj(ObjectType::ObjectCommit, c.content);
    // A null storer is enough, since decoding only stores the pointer and Parent is the method
    // that uses it.
    auto commit = DecodeCommit(nullptr, *obj);
    EXPECT_EQ(commit.ok() ? Describe(*commit) : commit.error().message(), c.want);
    if (!commit.ok()) {
      // The sentinel is matched with Is rather than SameAs because the decoder wraps it with a
      // more detailed text.
      EXPECT_TRUE(base::Is(commit.error(), ErrCommitMalformed));
    }
  }
  // Another type is refused; a record decodes again from scratch.
  EXPECT_TRUE(DecodeCommit(nullptr, *Obj(ObjectType::ObjectTree, "")).error().SameAs(ErrObjectTypeUnsupported));
  Commit c;
  // An Error is true when something failed, so ASSERT_FALSE means success. The first decode leaves
  // one parent behind; the second, without parents, must not keep it.
  ASSERT_FALSE(c.Decode(*Obj(ObjectType::ObjectCommit, tree + "parent " + kP + "\n")));
  ASSERT_FALSE(c.Decode(*Obj(ObjectType::ObjectCommit, tree)));
  EXPECT_TRUE(c.ParentHashes.empty());
  // The parent list is empty and the storer is null; either is enough for this error.
  EXPECT_TRUE(c.Parent(0).error().SameAs(ErrParentMissing));
}

TEST(SignatureDecodeTest, NamesTimesAndZones) {
  struct Case {
    std::string value, want;
  };
  const std::string unset = std::to_string(Time::kZeroUnix);
  // The expected offsets are seconds: +0530 is 5 * 3600 + 30 * 60 = 19800, and -0130 is -(3600 +
  // 1800) = -5400. A bad zone such as "+053" or "+05x0" costs only the offset, while bad seconds,
  // as in "12a" or a number beyond 64 bits, leave the whole time unset even when the zone is good.
  // "J <j>x" ends before the place where a time could start, two characters past the bracket.
  const std::vector<Case> cases = {
      {"A <B> <c> 1 +0000", "A <B>|c|1|0"},
      {"  Jane Doe  <jane@example.org> 1600000000 +0530", "Jane Doe|jane@example.org|1600000000|19800"},
      {"J <j> 5 -0130", "J|j|5|-5400"},
      {"J <j> 5 -0030", "J|j|5|-1800"},
      {"J <j> 5 +053", "J|j|5|0"},
      {"J <j> 5 +05x0", "J|j|5|0"},
      {"J <j> -7 +0100", "J|j|-7|3600"},
      {"J <j> 12a +0100", "J|j|" + unset + "|0"},
      {"J <j>", "J|j|" + unset + "|0"},
      {"J <j>x", "J|j|" + unset + "|0"},
      {"J <j> 99999999999999999999 +0000", "J|j|" + unset + "|0"},
      {"no brackets 5 +0000", "||" + unset + "|0"},
      {"J >j< 5 +0000", "||" + unset + "|0"},
  };
  for (const auto& c : cases) {
    // Each row needs a fresh signature, because Decode leaves fields it cannot parse as they were.
    Signature s;
    s.Decode(c.value);
    EXPECT_EQ(Describe(s), c.want) << c.value;
  }
}

// Prints every field but the id, present or not, so an empty tagger or signature has to be spelled
// out in the expected text.
std::string Describe(const Tag& t) {
  return "target=" + t.Target.String().substr(0, 4) + " type=" + std::string(plumbing::String(t.TargetType)) +
         " name=" + t.Name + " tagger=" + Describe(t.Tagger) + " message=" + t.Message + " sig=" + t.PGPSignature;
}

TEST(TagDecodeTest, Grammar) {
  // The three required headers in their required order; rows that test what follows them start
  // from this.
  const std::string head = "object " + kT + "\ntype commit\ntag v1\n";
  const std::string pgp = "-----BEGIN PGP SIGNATURE-----\nabc\n-----END PGP SIGNATURE-----\n";
  const std::string ssh = "-----BEGIN SSH SIGNATURE-----\nxyz\n-----END SSH SIGNATURE-----\n";
  const std::string none = "=||" + std::to_string(Time::kZeroUnix) + "|0";
  struct Case {
    std::string name, content, want;
  };
  // The first rows break the fixed order object, type, tag at each position, and each gets its own
  // error text. The tagger may be missing and the name may be empty. A signature is split off only
  // where its opening line starts a line, and with two blocks in a row only the last one leaves
  // the message, so the PGP block stays in the text and the SSH block becomes the signature.
  const std::vector<Case> cases = {
      {"empty", "", "malformed tag: missing object header"},
      {"type first", "type commit\n", "malformed tag: object header must be first"},
      {"only object, LF", "object " + kT + "\n", "malformed tag: missing type header"},
      {"only object, no LF", "object " + kT, "malformed tag: missing type header"},
      {"no tag line", "object " + kT + "\ntype blob", "malformed tag: missing tag header"},
      {"tag before type", "object " + kT + "\ntag v\n", "malformed tag: type header must follow object"},
      {"tagger before tag", "object " + kT + "\ntype tree\ntagger x\n", "malformed tag: tag header must follow type"},
      {"bad object id", "object 123\n", "malformed tag: bad object hash"},
      {"capital type", "object " + kT + "\ntype Commit\ntag v\n", "invalid object type"},
      {"ofs-delta type", "object " + kT + "\ntype ofs-delta\ntag v",
       "target=0123 type=ofs-delta name=v tagger" + none + " message= sig="},
      {"empty name, no tagger", "object " + kT + "\ntype blob\ntag \n\nhello\n",
       "target=0123 type=blob name= tagger" + none + " message=hello\n sig="},
      {"tagger and headers", head + "tagger T <t> 9 +0200\ngpgsig-sha256 a\n b\nother x\n\nmsg\n",
       "target=0123 type=commit name=v1 tagger=T|t|9|7200 message=msg\n sig="},
      {"signature split", head + "\nmsg\n" + pgp,
       "target=0123 type=commit name=v1 tagger" + none + " message=msg\n sig=" + pgp},
      {"two signatures: split before the second", head + "\nmsg\n" + pgp + ssh,
       "target=0123 type=commit name=v1 tagger" + none + " message=msg\n" + pgp + " sig=" + ssh},
      {"opening line inside a line does not split", head + "\nsee -----BEGIN PGP SIGNATURE----- here\n",
       "target=0123 type=commit name=v1 tagger" + none + " message=see -----BEGIN PGP SIGNATURE----- here\n sig="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = DecodeTag(nullptr, *Obj(ObjectType::ObjectTag, c.content));
    EXPECT_EQ(tag.ok() ? Describe(*tag) : tag.error().message(), c.want);
  }
  // An unknown type name must surface as the plumbing sentinel itself, which is why its text in
  // the table lacks the "malformed tag" prefix.
  auto bad = DecodeTag(nullptr, *Obj(ObjectType::ObjectTag, "object " + kT + "\ntype Commit\ntag v\n"));
  EXPECT_TRUE(bad.error().SameAs(plumbing::ErrObjectTypeInvalid));
}

// Lays out one tree entry: mode, space, name, a NUL, then the id as raw bytes rather than hex. The
// NUL is built with a count because appending the literal "\0" would add nothing.
std::string TreeBytes(const std::string& mode, const std::string& name, const std::string& id_bytes) {
  return mode + " " + name + std::string(1, '\0') + id_bytes;
}

TEST(TreeDecodeTest, ModesAndEntryChecks) {
  const std::string id(20, '\x11');
  struct Case {
    std::string mode;
    filemode::FileMode want;
  };
  // The left side is the text in the entry, the right side an octal literal. Regular files end up
  // as 0100644 or, when the owner's execute bit is set, 0100755, so 100100 counts as executable
  // and 100664 loses its group write bit. Modes of no known kind, such as 0 and 170000, are
  // expected as 0160000.
  const std::vector<Case> modes = {
      {"100644", 0100644}, {"100664", 0100644}, {"100755", 0100755}, {"100700", 0100755},
      {"100100", 0100755}, {"40000", 0040000},  {"040000", 0040000}, {"120000", 0120000},
      {"160000", 0160000}, {"0", 0160000},      {"170000", 0160000}, {"100000", 0100644},
  };
  for (const auto& c : modes) {
    auto tree = DecodeTree(nullptr, *Obj(ObjectType::ObjectTree, TreeBytes(c.mode, "f", id)));
    ASSERT_TRUE(tree.ok()) << c.mode << ": " << tree.error().message();
    ASSERT_EQ(tree->Entries.size(), 1u);
    EXPECT_EQ(tree->Entries[0].Mode, c.want) << c.mode;
  }
  struct Bad {
    std::string content, error;
  };
  // Each row breaks one part of an entry. "100648" holds a digit that is not octal, twelve sevens
  // need 36 bits, and an id of 19 bytes is one short. The last row puts a good entry before a
  // broken one: the whole decode must fail instead of returning the entries read so far.
  const std::vector<Bad> bad = {
      {"100644", "malformed tree: missing mode terminator"},
      {TreeBytes("100648", "f", id), "malformed tree: malformed mode"},
      {TreeBytes("", "f", id), "malformed tree: malformed mode"},
      {TreeBytes("777777777777", "f", id), "malformed tree: malformed mode"},
      {"100644 name-without-nul", "malformed tree: missing filename terminator"},
      {TreeBytes("100644", "", id), "malformed tree: empty filename"},
      {TreeBytes("100644", "f", id.substr(0, 19)), "malformed tree: truncated object id"},
      {TreeBytes("100644", "f", id) + "40000 d", "malformed tree: missing filename terminator"},
  };
  for (const auto& c : bad) {
    auto tree = DecodeTree(nullptr, *Obj(ObjectType::ObjectTree, c.content));
    ASSERT_FALSE(tree.ok()) << c.error;
    EXPECT_EQ(tree.error().message(), c.error);
    EXPECT_TRUE(base::Is(tree.error(), ErrTreeMalformed));
  }
  // Names are any bytes but NUL; order and duplicates are not checked; an empty tree has no entries.
  auto odd = DecodeTree(nullptr,
                        *Obj(ObjectType::ObjectTree, TreeBytes("100644", "z\x01 \xff", id) +
                                                         TreeBytes("100644", "a", id) + TreeBytes("100644", "a", id)));
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->Entries.size(), 3u);
  // Only the first space ends the mode, so the space inside this name belongs to the name.
  EXPECT_EQ(odd->Entries[0].Name, "z\x01 \xff");
  auto empty = DecodeTree(nullptr, *Obj(ObjectType::ObjectTree, ""));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->Entries.empty());
}

// A repository with merges, signed and annotated tags, odd headers and every kind of tree entry; git log,
// git for-each-ref, git ls-tree and the raw tag objects are the oracles.
struct DecoderRepo {
  std::string repo;
  // The static pointer is set up once, on the first call, and is not deleted, so the oracle tests
  // in one run share a single repository. They must therefore only read from it.
  static DecoderRepo& Get() {
    static DecoderRepo* r = new DecoderRepo();
    return *r;
  }

 private:
  DecoderRepo() {
    // The repository sits in the subdirectory r; the signing key and the files with saved ids lie
    // beside it, which is why the tests read them as ../odd and the like.
    repo = CachedFixtureDir("decoders", {__FILE__}, [](const std::string& dir) { Build(dir); }) + "/r";
  }
  static void Build(const std::string& dir) {
    const std::string repo = dir + "/r";
    Sh(dir, "git init -q -b main r");
    // The steps are chained with &&, so each runs only if the one before succeeded. Merging the
    // signed tag st gives the merge commit its mergetag header. The stray commit gets no ref, so
    // git log --all does not list it and its id is kept in a file. The repack comes before the
    // last commit, so the reads cover packed as well as loose objects, and gc.auto 0 keeps git
    // from packing the loose ones by itself.
    Sh(repo,
       "git config gc.auto 0 && ssh-keygen -q -t ed25519 -N '' -f ../key && git config gpg.format ssh && "
       "git config user.signingkey ../key.pub && "
       "echo a > a && mkdir d && echo x > d/x && chmod +x d/x && ln -s a l && git add -A && git commit -qm 'first' && "
       "git checkout -qb side && echo b > b && git add b && GIT_COMMITTER_DATE='2021-02-03T04:05:06+0530' "
       "git commit -q -S -m 'side, signed' && git tag -s -m 'signed tag' st && git checkout -q main && "
       "echo c > c && git add c && "
       "GIT_AUTHOR_DATE='2019-05-06T07:08:09-0130' git commit -qm 'third' && git merge -q --no-ff -m merge st && "
       "git tag -a -m 'tag of a tree' tt HEAD^{tree} && "
       // A commit with headers git itself would not write, and a tag signed with a PGP-looking block.
       "printf 'tree %s\\nparent %s\\nauthor O <o@x> 1 -0000\\ncommitter O <o@x> 2 +1400\\nencoding ISO-8859-1\\n"
       "x-note first\\n second\\ngpgsig -----BEGIN PGP SIGNATURE-----\\n \\n abc\\n -----END PGP SIGNATURE-----\\n"
       "\\nodd\\n' $(git rev-parse HEAD^{tree}) $(git rev-parse HEAD) | git hash-object -t commit -w --stdin > ../odd "
       "&& git update-ref refs/heads/odd $(cat ../odd) && "
       "printf 'object %s\\ntype commit\\ntag pgp\\ntagger P <p@x> 3 +0000\\n\\nmsg\\n-----BEGIN PGP SIGNATURE-----\\n"
       "sig\\n-----END PGP SIGNATURE-----\\n' $(git rev-parse HEAD) | git mktag > ../pgp && "
       "git update-ref refs/tags/pgp $(cat ../pgp) && "
       // A commit without an author and with two encodings (git reads the first), and one whose parent comes
       // after a continuation line of its tree header (git then sees no parent).
       "printf 'tree %s\\nparent %s\\ncommitter C <c@x> 5 +0100\\nencoding KOI8-R\\nencoding X\\n\\nno author\\n' "
       "$(git rev-parse HEAD^{tree}) $(git rev-parse HEAD) | git hash-object -t commit -w --stdin > ../noauthor && "
       "git update-ref refs/heads/noauthor $(cat ../noauthor) && "
       "printf 'tree %s\\n stray\\nparent %s\\nauthor A <a@x> 1 +0000\\n\\nstray\\n' $(git rev-parse HEAD^{tree}) "
       "$(git rev-parse HEAD) | git hash-object --literally -t commit -w --stdin > ../stray && "
       "git repack -adq && echo e > e && git add e && git commit -qm loose");
  }
};

// Empty lines in the middle are kept, which matters because git prints an absent field as an empty
// line and the callers find fields by counting lines. A final LF adds no extra line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// "+0530" as seconds east.
int64_t ZoneSeconds(const std::string& zone) {
  // Hours and minutes are read without the sign, which is applied to the sum: "-0130" gives 3600 +
  // 1800 = 5400, then -5400. The decoder signs the two parts separately, so the comparison is not
  // circular.
  int64_t v = std::stoll(zone.substr(1, 2)) * 3600 + std::stoll(zone.substr(3, 2)) * 60;
  return zone[0] == '-' ? -v : v;
}

// Walks all commits that refs reach and compares each record field by field with git log, then
// looks closely at the handmade commits.
TEST(DecoderOracleTest, CommitsMatchGitLog) {
  auto& r = DecoderRepo::Get();
  auto s = filesystem::NewStorageWithOptions(OsFs(r.repo + "/.git"), NewCache(), LaneOptions());
  // One record per commit: id, tree, parents, author and committer fields, zones.
  auto lines =
      SplitLines(Sh(r.repo, "git log --all --format='%H%n%T%n%P%n%an%n%ae%n%at%n%ai%n%cn%n%ce%n%ct%n%ci%n%e'"));
  // The format string prints 12 lines per commit; any other total would shift the fields of every
  // later record.
  ASSERT_EQ(lines.size() % 12, 0u);
  // Keeps the test from passing on a listing that is empty or too short.
  ASSERT_GE(lines.size() / 12, 6u);
  const Oracle objects = CatFileAll(r.repo + "/.git");
  // These record whether the conditional checks in the loop ran at all; without them a decoder
  // that lost every signature would still pass.
  bool saw_mergetag = false, saw_gpgsig = false, saw_ssh = false;
  for (size_t i = 0; i < lines.size(); i += 12) {
    SCOPED_TRACE(lines[i]);
    auto c = GetCommit(*s, NewHash(lines[i]));
    ASSERT_TRUE(c.ok()) << c.error().message();
    EXPECT_EQ(c->Hash.String(), lines[i]);
    EXPECT_EQ(c->TreeHash.String(), lines[i + 1]);
    std::string parents;
    // Joined with single spaces, the way %P prints parents, so their order is checked too.
    for (const auto& p : c->ParentHashes) parents += (parents.empty() ? "" : " ") + p.String();
    EXPECT_EQ(parents, lines[i + 2]);
    EXPECT_EQ(c->Author.Name, lines[i + 3]);
    EXPECT_EQ(c->Author.Email, lines[i + 4]);
    if (lines[i + 5].empty()) {  // no author: git shows nothing, the record keeps its zero time
      EXPECT_EQ(c->Author.When.Unix, Time::kZeroUnix);
    } else {
      EXPECT_EQ(c->Author.When.Unix, std::stoll(lines[i + 5]));
      // The date field ends in the zone, so its last five characters are text such as "-0130".
      EXPECT_EQ(c->Author.When.Offset, ZoneSeconds(lines[i + 6].substr(lines[i + 6].size() - 5)));
    }
    EXPECT_EQ(c->Committer.Name, lines[i + 7]);
    EXPECT_EQ(c->Committer.Email, lines[i + 8]);
    EXPECT_EQ(c->Committer.When.Unix, std::stoll(lines[i + 9]));
    EXPECT_EQ(c->Committer.When.Offset, ZoneSeconds(lines[i + 10].substr(lines[i + 10].size() - 5)));
    // Git prints nothing for a commit without an encoding header, where the record holds its
    // default.
    EXPECT_EQ(c->Encoding, lines[i + 11].empty() ? "UTF-8" : lines[i + 11]);
    const std::string& raw = objects.at(lines[i]).content;
    // The first empty line ends the headers. An empty line inside a signature is stored as a
    // single space in the raw content, so it cannot match earlier.
    EXPECT_EQ(c->Message, raw.substr(raw.find("\n\n") + 2));
    if (!c->MergeTag.empty()) {
      // A merged tag is embedded whole: it is the tag object's own content.
      saw_mergetag = true;
      // For an annotated tag rev-parse prints the id of the tag object, not of the commit it
      // points to; the cut to 40 characters drops the LF. Equality shows that the decoder removed
      // one leading space per continuation line and nothing more.
      EXPECT_EQ(c->MergeTag, objects.at(Sh(r.repo, "git rev-parse st").substr(0, 40)).content);
    }
    if (!c->PGPSignature.empty()) {
      saw_gpgsig = true;
      saw_ssh = saw_ssh || c->PGPSignature.starts_with("-----BEGIN SSH SIGNATURE-----\n");
      EXPECT_TRUE(c->PGPSignature.starts_with("-----BEGIN ")) << c->PGPSignature;
      EXPECT_TRUE(c->PGPSignature.ends_with(" SIGNATURE-----\n")) << c->PGPSignature;
    }
    for (int k = 0; k < static_cast<int>(c->NumParents()); ++k) {
      // Parent goes back through the storer the commit was read from, so s has to stay alive for
      // the whole loop.
      auto parent = c->Parent(k);
      ASSERT_TRUE(parent.ok());
      EXPECT_EQ(parent->Hash, c->ParentHashes[static_cast<size_t>(k)]);
    }
  }
  EXPECT_TRUE(saw_mergetag);
  EXPECT_TRUE(saw_gpgsig);
  EXPECT_TRUE(saw_ssh);  // the signed commit's signature, continuation lines and all
  auto odd = GetCommit(*s, NewHash(Sh(r.repo, "cat ../odd").substr(0, 40)));
  ASSERT_TRUE(odd.ok());
  // The LF between the two lines is kept and the one at the end is trimmed.
  EXPECT_EQ(odd->ExtraHeaders, (std::vector<ExtraHeader>{{"x-note", "first\nsecond"}}));
  // The second line of the raw signature is two spaces short of text: its one leading space marks
  // the continuation and is removed, which leaves an empty line.
  EXPECT_EQ(odd->PGPSignature, "-----BEGIN PGP SIGNATURE-----\n\nabc\n-----END PGP SIGNATURE-----\n");
  auto noauthor = GetCommit(*s, NewHash(Sh(r.repo, "cat ../noauthor").substr(0, 40)));
  ASSERT_TRUE(noauthor.ok());
  // The second encoding header, X, must not replace the first.
  EXPECT_EQ(noauthor->Encoding, "KOI8-R");
  EXPECT_EQ(noauthor->Committer.Name, "C");
  EXPECT_EQ(noauthor->Message, "no author\n");
  // Parents count only right after the tree line, as git reads them; the stray line is a nameless header.
  const std::string stray_id = Sh(r.repo, "cat ../stray").substr(0, 40);
  auto stray = GetCommit(*s, NewHash(stray_id));
  ASSERT_TRUE(stray.ok());
  // The continuation line after the tree header ends the search for parents before it starts, so
  // the parent header further down is ignored.
  EXPECT_EQ(stray->ParentHashes.size(), 0u);
  EXPECT_EQ(Sh(r.repo, "git log -1 --format=%P " + stray_id), "\n");
  EXPECT_EQ(stray->ExtraHeaders, (std::vector<ExtraHeader>{{"", "stray"}}));
  EXPECT_EQ(stray->Message, "stray\n");
  // Asking for a commit by a tree's id is "object not found".
  EXPECT_TRUE(GetCommit(*s, odd->TreeHash).error().SameAs(plumbing::ErrObjectMissing));
}

// Compares each tag with for-each-ref, including the point where its signature is cut off the
// message.
TEST(DecoderOracleTest, TagsMatchForEachRef) {
  auto& r = DecoderRepo::Get();
  auto s = filesystem::NewStorageWithOptions(OsFs(r.repo + "/.git"), NewCache(), LaneOptions());
  auto lines = SplitLines(Sh(r.repo,
                             "git for-each-ref --format='%(objectname)%0a%(object)%0a%(type)%0a%(tag)%0a"
                             "%(taggername)%0a%(taggeremail:trim)%0a%(taggerdate:unix)' refs/tags"));
  // The script creates three tags, pgp, st and tt, and the format prints seven lines for each.
  ASSERT_EQ(lines.size(), 3u * 7u);
  const Oracle objects = CatFileAll(r.repo + "/.git");
  // The signature block git splits off each tag's message, one per tag in the same order.
  std::vector<std::string> signatures;
  // Signatures span several lines, so a NUL ends each one instead of a line break. Git still adds
  // an LF after every record, which then leads the next piece and is trimmed below; an unsigned
  // tag gives an empty piece and so keeps the indexes aligned.
  const std::string listed = Sh(r.repo, "git for-each-ref --format='%(contents:signature)%00' refs/tags");
  for (const auto& piece : base::Split(listed, std::string(1, '\0'))) {
    signatures.emplace_back(base::TrimPrefix(piece, "\n"));
  }
  for (size_t i = 0; i < lines.size(); i += 7) {
    SCOPED_TRACE(lines[i + 3]);
    auto t = GetTag(*s, NewHash(lines[i]));
    ASSERT_TRUE(t.ok()) << t.error().message();
    EXPECT_EQ(t->Target.String(), lines[i + 1]);
    EXPECT_EQ(plumbing::String(t->TargetType), lines[i + 2]);
    EXPECT_EQ(t->Name, lines[i + 3]);
    EXPECT_EQ(t->Tagger.Name, lines[i + 4]);
    EXPECT_EQ(t->Tagger.Email, lines[i + 5]);
    EXPECT_EQ(t->Tagger.When.Unix, std::stoll(lines[i + 6]));
    // Seven lines make one tag, so line index 14 belongs to signature 2.
    EXPECT_EQ(t->PGPSignature, signatures[i / 7]);
    const std::string& raw = objects.at(lines[i]).content;
    // Put together again, the two parts must equal the raw body, so the split may neither lose nor
    // add a byte.
    EXPECT_EQ(t->Message + t->PGPSignature, raw.substr(raw.find("\n\n") + 2));
  }
}

TEST(DecoderOracleTest, TreesMatchLsTree) {
  auto& r = DecoderRepo::Get();
  auto s = filesystem::NewStorageWithOptions(OsFs(r.repo + "/.git"), NewCache(), LaneOptions());
  // Lists every tree in the object store, subtrees included, and puts a "== id" line before the
  // entries of each so that one output can be cut apart again.
  std::string out = Sh(r.repo,
                       "for t in $(git cat-file --batch-all-objects --batch-check='%(objecttype) %(objectname)' "
                       "| sed -n 's/^tree //p'); do echo \"== $t\"; git ls-tree $t; done");
  std::string current;
  std::vector<TreeEntry> want;
  size_t trees = 0;
  // Compares the tree collected so far with the decoded one. A failed ASSERT leaves only this
  // lambda, so the loop goes on to the next tree.
  auto check = [&] {
    if (current.empty()) return;
    ++trees;
    auto t = GetTree(*s, NewHash(current));
    ASSERT_TRUE(t.ok()) << t.error().message();
    EXPECT_EQ(t->Entries, want) << current;
  };
  for (const auto& line : SplitLines(out)) {
    if (line.rfind("== ", 0) == 0) {
      // A new heading means the previous tree is complete. At the first heading current is still
      // empty and the check does nothing.
      check();
      current = line.substr(3);
      want.clear();
      continue;
    }
    // "<mode> <type> <id>\t<name>"
    size_t tab = line.find('\t');
    TreeEntry e;
    // ls-tree pads modes to six octal digits, so a directory reads 040000 and parses to the same
    // number as the decoded 40000.
    e.Mode = static_cast<filemode::FileMode>(std::stoul(line.substr(0, 6), nullptr, 8));
    // The id is the 40 characters just before the tab, whatever the length of the type word.
    e.Hash = NewHash(line.substr(tab - 40, 40));
    e.Name = line.substr(tab + 1);
    want.push_back(e);
  }
  // No heading follows the last tree, so it is checked here.
  check();
  EXPECT_GE(trees, 4u);
  // Blobs: size and content through the stored object.
  auto blob = GetBlob(*s, NewHash(Sh(r.repo, "git rev-parse main:a").substr(0, 40)));
  ASSERT_TRUE(blob.ok());
  // The file was written by echo, so it holds the letter and an LF.
  EXPECT_EQ(blob->Size, 2);
  auto reader = blob->Reader();
  ASSERT_TRUE(reader.ok());
  std::string content;
  EXPECT_FALSE(ioutil::ReadAll(**reader, &content));
  EXPECT_EQ(content, "a\n");
  // The reader belongs to the caller, and closing it must succeed as well.
  EXPECT_FALSE((*reader)->Close());
}

}  // namespace
}  // namespace tovrik::gitvault::object
