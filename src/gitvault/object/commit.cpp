// Commit decoding over the shared header reader: tree first, then the parents right after it, an author and a
// committer where they are expected, then lenient headers and the message.
#include <optional>

#include "gitvault/object/header.h"
#include "gitvault/object/object.h"

namespace tovrik::gitvault::object {

namespace {

using internal::HeaderLines;
using Item = HeaderLines::Item;

base::Error BadHash(std::string_view header) {
  return base::WrapWithText(ErrCommitMalformed,
                            ErrCommitMalformed.message() + ": bad " + std::string(header) + " hash");
}

base::Error Malformed(std::string_view what) {
  return base::WrapWithText(ErrCommitMalformed, ErrCommitMalformed.message() + ": " + std::string(what));
}

std::string_view TrimTrailingLF(std::string_view s) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

bool IsHeader(const Item& item, std::string_view key) { return item.kind == Item::kHeader && item.key == key; }

}  // namespace

base::Error Commit::Decode(plumbing::EncodedObject& obj) {
  if (obj.Type() != plumbing::ObjectType::ObjectCommit) return ErrObjectTypeUnsupported;
  storer::EncodedObjectStorer* keep = s;
  *this = Commit();
  s = keep;
  Hash = obj.GetHash();

  std::string content;
  TOVRIK_RETURN_IF_ERROR(internal::ReadContent(obj, &content));
  HeaderLines lines(content);

  Item item = lines.Next();
  if (item.kind == Item::kEnd) return Malformed("missing tree header");
  if (!IsHeader(item, "tree")) return Malformed("tree header must be first");
  if (!internal::ParseObjectIDHex(item.value, &TreeHash)) return BadHash("tree");
  item = lines.Next();
  // Parents count only in one run right after the tree; author and committer only where they are expected.
  for (; IsHeader(item, "parent"); item = lines.Next()) {
    plumbing::Hash parent;
    if (!internal::ParseObjectIDHex(item.value, &parent)) return BadHash("parent");
    ParentHashes.push_back(parent);
  }
  if (IsHeader(item, "author")) {
    Author.Decode(item.value);
    item = lines.Next();
  }
  if (IsHeader(item, "committer")) {
    Committer.Decode(item.value);
    item = lines.Next();
  }

  // Where the continuation lines of the current header go: a signature or merged tag, the open extra header,
  // nowhere (a header that is skipped whole), or, after a header that takes none, a nameless extra header.
  enum class Into { kNone, kSkip, kSignature, kMergeTag, kExtra };
  Into into = Into::kNone;
  std::optional<size_t> open_extra;
  bool saw_encoding = false, saw_mergetag = false;
  auto close_extra = [&] {
    if (open_extra) {
      std::string& v = ExtraHeaders[*open_extra].Value;
      v.resize(TrimTrailingLF(v).size());
    }
    open_extra.reset();
  };
  auto open = [&](std::string key, std::string_view value) {
    ExtraHeaders.push_back(ExtraHeader{std::move(key), std::string(value)});
    open_extra = ExtraHeaders.size() - 1;
    into = Into::kExtra;
  };
  for (; item.kind != Item::kEnd; item = lines.Next()) {
    if (item.kind == Item::kContinuation) {
      switch (into) {
        case Into::kSkip: break;
        case Into::kSignature: PGPSignature.append(item.value); break;
        case Into::kMergeTag: MergeTag.append(item.value); break;
        case Into::kExtra: ExtraHeaders[*open_extra].Value.append(item.value); break;
        case Into::kNone: open("", item.value); break;
      }
      continue;
    }
    close_extra();
    into = Into::kNone;
    const std::string_view key = item.key;
    if (key == "tree" || key == "parent" || key == "author" || key == "committer") {
      // Repeated or misplaced headers are ignored.
    } else if (key == "gpgsig") {
      PGPSignature.append(item.value).push_back('\n');
      into = Into::kSignature;
    } else if (key == "gpgsig-sha256") {
      into = Into::kSkip;
    } else if (key == "mergetag") {
      into = saw_mergetag ? Into::kSkip : Into::kMergeTag;
      if (!saw_mergetag) MergeTag.append(item.value).push_back('\n');
      saw_mergetag = true;
    } else if (key == "encoding") {
      if (!saw_encoding) Encoding = std::string(item.value);
      saw_encoding = true;
    } else if (!item.spaced) {
      ExtraHeaders.push_back(ExtraHeader{std::string(key), ""});
    } else {
      open(std::string(key), item.rest);
    }
  }
  close_extra();
  Message = std::string(lines.Message());
  return base::Error();
}

}  // namespace tovrik::gitvault::object
