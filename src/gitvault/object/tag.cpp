// Tag decoding over the shared header reader: the object, type and tag lines first and in that order, an optional
// tagger right after them, then lenient headers and the message, from whose end a signature block is split off.
#include <array>

#include "gitvault/object/header.h"
#include "gitvault/object/object.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::object {

namespace {

using internal::HeaderLines;
using Item = HeaderLines::Item;

base::Error Malformed(std::string_view what) {
  return base::WrapWithText(ErrTagMalformed, ErrTagMalformed.message() + ": " + std::string(what));
}

// The opening lines of the signature blocks: OpenPGP, X.509 and SSH.
constexpr std::array<std::string_view, 5> kSignatureStarts = {
    "-----BEGIN PGP SIGNATURE-----",  "-----BEGIN PGP MESSAGE-----",   "-----BEGIN CERTIFICATE-----",
    "-----BEGIN SIGNED MESSAGE-----", "-----BEGIN SSH SIGNATURE-----",
};

bool StartsSignature(std::string_view text) {
  for (std::string_view start : kSignatureStarts) {
    if (text.starts_with(start)) return true;
  }
  return false;
}

// The start of the last line that opens a signature block, or npos.
size_t SignatureStart(std::string_view message) {
  size_t found = std::string_view::npos;
  size_t pos = 0;
  for (;;) {
    if (StartsSignature(message.substr(pos))) found = pos;
    size_t nl = message.find('\n', pos);
    if (nl == std::string_view::npos) return found;
    pos = nl + 1;
  }
}

// The required header `key`: its value, or the error naming what is missing or out of place.
base::Result<std::string_view> Required(HeaderLines& lines, std::string_view key, std::string_view missing,
                                        std::string_view misplaced) {
  const Item item = lines.Next();
  if (item.kind == Item::kEnd) return Malformed(missing);
  if (item.kind != Item::kHeader || item.key != key) return Malformed(misplaced);
  return item.value;
}

}  // namespace

base::Error Tag::Decode(plumbing::EncodedObject& obj) {
  if (obj.Type() != plumbing::ObjectType::ObjectTag) return ErrObjectTypeUnsupported;
  storer::EncodedObjectStorer* keep = s;
  *this = Tag();
  s = keep;
  Hash = obj.GetHash();

  std::string content;
  TOVRIK_RETURN_IF_ERROR(internal::ReadContent(obj, &content));
  HeaderLines lines(content);
  TOVRIK_ASSIGN_OR_RETURN(std::string_view object,
                          Required(lines, "object", "missing object header", "object header must be first"));
  if (!internal::ParseObjectIDHex(object, &Target)) return Malformed("bad object hash");
  TOVRIK_ASSIGN_OR_RETURN(std::string_view type,
                          Required(lines, "type", "missing type header", "type header must follow object"));
  TOVRIK_ASSIGN_OR_RETURN(TargetType, plumbing::ParseObjectType(type));
  TOVRIK_ASSIGN_OR_RETURN(std::string_view name,
                          Required(lines, "tag", "missing tag header", "tag header must follow type"));
  Name = std::string(name);
  Item item = lines.Next();
  if (item.kind == Item::kHeader && item.key == "tagger") Tagger.Decode(item.value);
  // Every further header, and every continuation line, is passed over.
  while (item.kind != Item::kEnd) item = lines.Next();
  std::string_view message = lines.Message();
  const size_t sig = SignatureStart(message);
  if (sig == std::string_view::npos) {
    Message = std::string(message);
  } else {
    PGPSignature = std::string(message.substr(sig));
    Message = std::string(message.substr(0, sig));
  }
  return base::Error();
}

}  // namespace tovrik::gitvault::object
