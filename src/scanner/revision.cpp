/*
 * Resolves a revision text against the object store in stages, each relying on the one before. The
 * text is split into a base and parent steps, the base becomes an object id, annotated tags are
 * peeled until a commit is reached, and the steps then walk from that commit through parent ids.
 * The first failure ends the resolution and is returned. The unborn test stands apart and reads
 * references alone.
 */
#include "scanner/revision.h"

#include <algorithm>

#include "base/quote.h"
#include "base/strings.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::scanner {

namespace {

base::Error InvalidRevision(std::string_view revision) {
  return base::NewError("invalid Git revision " + base::Quote(revision));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Unsigned decimal of at most 31 bits, with the number parser's messages.
base::Result<uint32_t> ParseDepth(std::string_view digits) {
  // "HEAD^" arrives here with no digits and gets 1; the "0" of "HEAD^0" is parsed below and stays
  // 0.
  if (digits.empty()) return uint32_t{1};
  uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is:
    // 2147483647 passes, 2147483648 is refused at its last digit. Leading zeros add nothing, so
    // "003" is 3.
    if (v > 0x7fffffffu) {
      return base::NewError("strconv.ParseUint: parsing " + base::Quote(digits) + ": value out of range");
    }
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

base::Result<parsedRevision> parseRevisionOperations(std::string_view revision) {
  if (revision.empty()) return plumbing::ErrReferenceMissing;
  const size_t first = revision.find_first_of("^~");
  parsedRevision out;
  if (first == std::string_view::npos) {
    out.base = std::string(revision);
    return out;
  }
  if (first == 0) return InvalidRevision(revision);
  out.base = std::string(revision.substr(0, first));
  size_t i = first;
  while (i < revision.size()) {
    revisionOperation op;
    op.kind = revision[i++];
    const size_t start = i;
    while (i < revision.size() && base::IsDigitASCII(revision[i])) ++i;
    auto depth = ParseDepth(revision.substr(start, i - start));
    if (!depth.ok()) {
      return base::WrapWithText(depth.error(),
                                "invalid Git revision " + base::Quote(revision) + ": " + depth.error().message());
    }
    op.depth = *depth;
    // Digits may be followed by another step or the end. In "HEAD~x" no digit is read, the depth
    // becomes 1, and the "x" is refused here.
    if (i < revision.size() && revision[i] != '^' && revision[i] != '~') return InvalidRevision(revision);
    out.operations.push_back(op);
  }
  return out;
}

base::Result<plumbing::Hash> resolveRevisionBase(GitObjects& store, std::string_view base) {
  // Three digits or fewer, or more than 40, are looked up as a reference name alone.
  const bool hex = base.size() >= 4 && base.size() <= 40 &&
                   std::all_of(base.begin(), base.end(), [](char c) { return IsHexDigit(c); });
  if (hex) {
    // Existence is not checked here; an id the store lacks fails later, in peelCommit.
    if (base.size() == 40) return plumbing::NewHash(base);
    const std::string prefix = base::ToLowerASCII(base);
    std::optional<plumbing::Hash> found;
    // Marks a second match inside the walk, so that it can be told from a failure of the store,
    // which is returned unchanged.
    static const base::Error kAmbiguous = base::NewSentinel("ambiguous");
    base::Error err = store.ForEachObjectId([&](const plumbing::Hash& id) -> base::Error {
      if (id.String().compare(0, prefix.size(), prefix) != 0) return base::Error();
      // Meeting the same id again is no ambiguity; a different id with the same prefix is.
      if (found && *found != id) return kAmbiguous;
      found = id;
      return base::Error();
    });
    if (base::Is(err, kAmbiguous)) {
      return base::NewError("ambiguous abbreviated object ID " + base::Quote(base));
    }
    if (err) return err;
    if (found) return *found;
  }
  std::vector<std::string> candidates;
  const bool full = base::HasPrefix(base, "refs/");
  // "origin/main" yields refs/heads/origin/main, refs/tags/origin/main and
  // refs/remotes/origin/main, in that order, so a branch wins over a tag of the same name.
  if (full || base == "HEAD" || base::HasPrefix(base, "MERGE_HEAD")) candidates.emplace_back(base);
  if (!full && base != "HEAD") {
    for (const char* prefix : {"refs/heads/", "refs/tags/", "refs/remotes/"}) {
      candidates.push_back(prefix + std::string(base));
    }
  }
  for (const std::string& name : candidates) {
    auto ref = store.ResolveReference(plumbing::ReferenceName(name));
    if (ref.ok()) return (*ref)->GetHash();
    // A missing name moves on to the next candidate; another failure stops here, so that it cannot
    // pass for a missing reference.
    if (!base::Is(ref.error(), plumbing::ErrReferenceMissing)) return ref.error();
  }
  return plumbing::ErrReferenceMissing;
}

base::Result<GitCommit> peelCommit(GitObjects& store, const plumbing::Hash& id) {
  plumbing::Hash current = id;
  // Each round reads one object of the chain: after 1023 tags the commit is read in the last
  // round, after 1024 no round is left for it.
  for (int round = 0; round < kTagPeelLimit; ++round) {
    // An object that is neither a commit nor a tag is missing to the peeling; a store that could not read it
    // (a damaged pack or index, a corrupt object) says so instead.
    auto commit = store.GetCommit(current);
    if (commit.ok()) return std::move(commit).value();
    if (!base::Is(commit.error(), plumbing::ErrObjectMissing)) return commit.error();
    auto tag = store.GetTag(current);
    if (!tag.ok()) return base::Is(tag.error(), plumbing::ErrObjectMissing) ? plumbing::ErrObjectMissing : tag.error();
    current = tag->Target;
  }
  return base::NewError("Git tag chain exceeds 1024 objects");
}

base::Result<plumbing::Hash> resolveLocalRevision(GitObjects& store, std::string_view revision) {
  TOVRIK_ASSIGN_OR_RETURN(parsedRevision parsed, parseRevisionOperations(revision));
  TOVRIK_ASSIGN_OR_RETURN(plumbing::Hash id, resolveRevisionBase(store, parsed.base));
  TOVRIK_ASSIGN_OR_RETURN(GitCommit commit, peelCommit(store, id));
  for (const revisionOperation& op : parsed.operations) {
    if (op.kind == '^') {
      // Must come before the index below, where a depth of 0 minus 1 would wrap around to
      // 4294967295.
      if (op.depth == 0) continue;
      if (op.depth > commit.ParentHashes.size()) return gitvault::object::ErrParentMissing;
      TOVRIK_ASSIGN_OR_RETURN(commit, store.GetCommit(commit.ParentHashes[op.depth - 1]));
      continue;
    }
    for (uint32_t k = 0; k < op.depth; ++k) {
      // The history may end before the steps do: from a root commit even "~1" stops here, while
      // "~0" never enters the loop.
      if (commit.ParentHashes.empty()) return gitvault::object::ErrParentMissing;
      TOVRIK_ASSIGN_OR_RETURN(commit, store.GetCommit(commit.ParentHashes[0]));
    }
  }
  // The commit's own hash, since id may still be that of a tag.
  return commit.Hash;
}

bool isUnbornRepository(GitObjects& store) {
  auto head = store.Ref(plumbing::HEAD);
  // A detached HEAD holds an id instead of a branch name, so it is not unborn even when no branch
  // exists.
  if (!head.ok() || (*head)->Type() != plumbing::ReferenceType::ReferenceSymbolic) return false;
  if (!base::HasPrefix((*head)->Target().String(), "refs/heads/")) return false;
  bool branch = false;
  base::Error err = store.ForEachReference([&](const plumbing::ReferencePtr& ref) {
    branch = base::HasPrefix(ref->Name().String(), "refs/heads/");
    return branch;
  });
  // A failed walk proves nothing about branches and counts as not unborn.
  return !err && !branch;
}

}  // namespace tovrik::scanner
