// The reference operations of DotGit: one reference by name, and the list of all.
#include <set>

#include "base/quote.h"
#include "base/unicode.h"
#include "gitvault/dotgit/dotgit.h"
#include "gitvault/pathutil/pathutil.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::dotgit {

using plumbing::ReferencePtr;

namespace {

constexpr std::string_view kPackedRefsPath = "packed-refs";
constexpr std::string_view kRefsPath = "refs";

// Puts the quoted name and `suffix` into the text while the error still matches
// ErrReferenceNameEscapes under `base::Is`.
base::Error Escapes(std::string_view name, std::string_view suffix) {
  return base::WrapWithText(ErrReferenceNameEscapes,
                            ErrReferenceNameEscapes.message() + ": " + base::Quote(name) + std::string(suffix));
}

// One packed-refs line: nothing (blank, comment or peeled line), a reference, or the malformed-line error.
base::Result<ReferencePtr> ProcessLine(std::string_view line) {
  // A "^" line holds the id an annotated tag peels to. The tag's own id is on the line before, so
  // nothing is lost by skipping it. The null pointer means "no reference here", not a failure.
  if (line.empty() || line[0] == '#' || line[0] == '^') return ReferencePtr();
  size_t sp = line.find(' ');
  // Exactly one space is allowed, so a trailing space or a tab as separator makes the line
  // malformed.
  if (sp == std::string_view::npos || line.find(' ', sp + 1) != std::string_view::npos) {
    return ErrPackedRefsBadFormat;
  }
  return plumbing::NewReferenceFromStrings(line.substr(sp + 1), line.substr(0, sp));
}

}  // namespace

base::Error ValidReferenceName(const plumbing::ReferenceName& name) {
  const std::string& n = name.String();
  if (!name.IsSafe()) return Escapes(n, " is not under refs/ nor a valid pseudo-ref");
  // The bytes must be unsigned: where char is signed, the bytes of a UTF-8 name would be negative
  // and fall below 0x20.
  for (unsigned char c : n) {
    if (c < 0x20 || c == 0x7F) return Escapes(n, "");
  }
  size_t start = 0;
  while (start <= n.size()) {
    size_t end = n.find_first_of("/\\", start);
    if (end == std::string::npos) end = n.size();
    std::string_view piece = std::string_view(n).substr(start, end - start);
    // Besides plain dots this refuses pieces that HFS+ or NTFS would treat as "..", such as ".. "
    // or two dots with a zero-width character between them. Splitting at backslashes too covers
    // Windows paths.
    if (!piece.empty() && (piece == "." || pathutil::IsHFSDot(piece, ".") || pathutil::IsNTFSDot(piece, ".", ""))) {
      return Escapes(n, "");
    }
    start = end + 1;
  }
  return base::Error();
}

base::Result<ReferencePtr> DotGit::ReadReferenceFile(const std::string& name) {
  TOVRIK_ASSIGN_OR_RETURN(platform::FileInfo info, fs_->Stat(name));
  if (info.IsDirectory()) return ErrRefPathIsDirectory;
  TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, fs_->Open(name));
  TOVRIK_ASSIGN_OR_RETURN(std::string content, platform::ReadAllBounded(*file, kMaxRefFileBytes));
  // Tested before trimming, so a file of white space alone does not count as empty.
  if (content.empty()) return ErrEmptyRefFile;
  return plumbing::NewReferenceFromStrings(name, base::unicode::TrimSpace(content));
}

base::Error DotGit::ForEachPackedRef(const std::function<bool(const ReferencePtr&)>& receive) {
  auto file = fs_->Open(kPackedRefsPath);
  if (!file.ok()) {
    if (base::Is(file.error(), platform::ErrNotExist)) return base::Error();
    return file.error();
  }
  // The callback can only answer stop or go on, so a parse error is carried out through this
  // variable. `ForEachLine` sees just a normal stop, which is why `line_err` is looked at first.
  base::Error line_err;
  base::Error read_err = internal::ForEachLine(**file, [&](std::string_view line) {
    auto ref = ProcessLine(line);
    if (!ref.ok()) {
      line_err = ref.error();
      return true;
    }
    return *ref && receive(*ref);
  });
  return line_err ? line_err : read_err;
}

base::Result<ReferencePtr> DotGit::Ref(const plumbing::ReferenceName& name) {
  TOVRIK_RETURN_IF_ERROR(ValidReferenceName(name));
  auto loose = ReadReferenceFile(name.String());
  // Any loose failure leads on to packed-refs, so an empty file or a directory of that name does
  // not hide a packed line. `Refs` is stricter and returns such errors.
  if (loose.ok()) return loose;
  ReferencePtr found;
  TOVRIK_RETURN_IF_ERROR(ForEachPackedRef([&](const ReferencePtr& ref) {
    // The first match ends the read, so later lines are not even parsed.
    if (ref->Name() != name) return false;
    found = ref;
    return true;
  }));
  if (!found) return plumbing::ErrReferenceMissing;
  return found;
}

base::Result<std::vector<ReferencePtr>> DotGit::Refs() {
  std::vector<ReferencePtr> out;
  std::set<std::string, std::less<>> seen;
  auto head = ReadReferenceFile("HEAD");
  if (head.ok()) {
    out.push_back(*head);
  } else if (!base::Is(head.error(), platform::ErrNotExist)) {
    return head.error();
  }
  // Depth first in listing order, without recursion: a frame per directory being listed.
  struct Frame {
    std::string path;
    std::vector<platform::DirEntry> entries;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  auto top = fs_->ReadDir(kRefsPath);
  if (!top.ok()) {
    if (!base::Is(top.error(), platform::ErrNotExist)) return top.error();
  } else {
    stack.push_back(Frame{std::string(kRefsPath), std::move(*top), 0});
  }
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.entries.size()) {
      stack.pop_back();
      continue;
    }
    // `next` moves on before any descent, so the listing resumes at the following entry once the
    // subdirectory's frame is popped.
    const platform::DirEntry& e = f.entries[f.next++];
    std::string path = f.path + "/" + e.name;
    if (e.type == platform::FileType::kDirectory) {
      auto entries = fs_->ReadDir(path);
      if (!entries.ok()) return entries.error();
      // This may move the frames in memory, so `f` and `e` must not be used after it.
      stack.push_back(Frame{std::move(path), std::move(*entries), 0});
      continue;
    }
    auto ref = ReadReferenceFile(path);
    if (!ref.ok()) {
      // The file may vanish after the listing, for instance when git packs it. Reading packed-refs
      // last lets the reference still be found there.
      if (base::Is(ref.error(), platform::ErrNotExist)) continue;
      return ref.error();
    }
    if (seen.insert(path).second) out.push_back(*ref);
  }
  TOVRIK_RETURN_IF_ERROR(ForEachPackedRef([&](const ReferencePtr& ref) {
    // A loose reference hides the packed one of the same name. Answering false reads the file to
    // its end, so a malformed line anywhere fails the list.
    if (seen.insert(ref->Name().String()).second) out.push_back(ref);
    return false;
  }));
  return out;
}

}  // namespace tovrik::gitvault::dotgit
