// Tree decoding: entries of "<octal mode> <name>\0<20-byte id>", each checked, modes normalised.
#include <cstring>

#include "gitvault/object/object.h"

namespace tovrik::gitvault::object {

namespace {

base::Error Malformed(std::string_view what) {
  return base::WrapWithText(ErrTreeMalformed, ErrTreeMalformed.message() + ": " + std::string(what));
}

}  // namespace

namespace internal {

filemode::FileMode NormalizeMode(filemode::FileMode m) {
  switch (m & 0170000) {
    case 0040000: return filemode::ModeDirectory;
    case 0100000: return (m & 0111) != 0 ? filemode::ModeExecutable : filemode::ModeRegular;
    case 0120000: return filemode::ModeSymlink;
    default: return filemode::ModeGitlink;
  }
}

}  // namespace internal

base::Error Tree::Decode(plumbing::EncodedObject& obj) {
  if (obj.Type() != plumbing::ObjectType::ObjectTree) return ErrObjectTypeUnsupported;
  storer::EncodedObjectStorer* keep = s;
  *this = Tree();
  s = keep;
  Hash = obj.GetHash();
  if (obj.Size() == 0) return base::Error();

  // A tree held whole in memory is parsed where it lies; any other is read through its stream first.
  std::string content;
  std::string_view rest;
  auto* mem = dynamic_cast<plumbing::MemoryObject*>(&obj);
  if (mem != nullptr && mem->HoldsWhole()) {
    rest = mem->Content();
  } else {
    TOVRIK_RETURN_IF_ERROR(internal::ReadContent(obj, &content));
    rest = content;
  }
  // An entry takes at least 23 bytes (mode, space, one-byte name, NUL, id); most take about twice that.
  Entries.reserve(rest.size() / 40 + 1);
  while (!rest.empty()) {
    size_t sp = rest.find(' ');
    if (sp == std::string_view::npos) return Malformed("missing mode terminator");
    auto mode = filemode::New(rest.substr(0, sp));
    if (!mode.ok()) return Malformed("malformed mode");
    rest.remove_prefix(sp + 1);
    size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) return Malformed("missing filename terminator");
    if (nul == 0) return Malformed("empty filename");
    TreeEntry e;
    e.Name = std::string(rest.substr(0, nul));
    e.Mode = internal::NormalizeMode(*mode);
    rest.remove_prefix(nul + 1);
    if (rest.size() < plumbing::kHashSize) return Malformed("truncated object id");
    std::memcpy(e.Hash.bytes.data(), rest.data(), plumbing::kHashSize);
    rest.remove_prefix(plumbing::kHashSize);
    Entries.push_back(std::move(e));
  }
  return base::Error();
}

}  // namespace tovrik::gitvault::object
