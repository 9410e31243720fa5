// Tag decoding: the object, type and tag lines first and in that order, then lenient headers and the message,
// from whose end a signature block is split off.
#include <array>

#include "gitvault/object/lines.h"
#include "gitvault/object/object.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::object {

namespace {

using internal::Lines;

enum class State { kObject, kType, kName, kTagger, kHeaders, kSkipCont, kMessage, kDone };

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

}  // namespace

base::Error Tag::Decode(plumbing::EncodedObject& obj) {
  if (obj.Type() != plumbing::ObjectType::ObjectTag) return ErrObjectTypeUnsupported;
  storer::EncodedObjectStorer* keep = s;
  *this = Tag();
  s = keep;
  Hash = obj.GetHash();

  std::string content;
  TOVRIK_RETURN_IF_ERROR(internal::ReadContent(obj, &content));
  Lines lines(content);
  std::string message;
  State state = State::kObject;
  while (state != State::kDone) {
    Lines::Line line = lines.Read();
    bool pushed = false;
    switch (state) {
      case State::kObject: {
        if (line.nothing() || line.blank()) return Malformed("missing object header");
        auto [key, value] = internal::SplitHeader(line.text);
        if (key != "object") return Malformed("object header must be first");
        if (!internal::ParseObjectIDHex(value, &Target)) return Malformed("bad object hash");
        state = State::kType;
        break;
      }
      case State::kType: {
        if (line.nothing() || line.blank()) return Malformed("missing type header");
        auto [key, value] = internal::SplitHeader(line.text);
        if (key != "type") return Malformed("type header must follow object");
        TOVRIK_ASSIGN_OR_RETURN(TargetType, plumbing::ParseObjectType(value));
        state = State::kName;
        break;
      }
      case State::kName: {
        if (line.nothing() || line.blank()) return Malformed("missing tag header");
        auto [key, value] = internal::SplitHeader(line.text);
        if (key != "tag") return Malformed("tag header must follow type");
        Name = std::string(value);
        state = State::kTagger;
        break;
      }
      case State::kTagger: {
        if (line.nothing()) {
          state = State::kDone;
          break;
        }
        if (line.blank()) {
          state = State::kMessage;
          break;
        }
        auto [key, value] = internal::SplitHeader(line.text);
        if (key == "tagger") {
          Tagger.Decode(value);
        } else {
          lines.Push(line);
          pushed = true;
        }
        state = State::kHeaders;
        break;
      }
      case State::kHeaders: {
        if (line.nothing()) {
          state = State::kDone;
          break;
        }
        if (line.blank()) {
          state = State::kMessage;
          break;
        }
        if (internal::SplitHeader(line.text).first == "gpgsig-sha256") state = State::kSkipCont;
        break;
      }
      case State::kSkipCont: {
        if (!line.nothing() && line.text[0] == ' ') break;
        if (!line.nothing()) {
          lines.Push(line);
          pushed = true;
        }
        state = State::kHeaders;
        break;
      }
      case State::kMessage: {
        message.append(line.text);
        if (line.nothing()) state = State::kDone;
        break;
      }
      case State::kDone: break;
    }
    // The object, type and tag lines are required: the end of the input before them is an error above.
    if (!pushed && line.at_end && state != State::kType && state != State::kName) state = State::kDone;
  }
  size_t sig = SignatureStart(message);
  if (sig == std::string::npos) {
    Message = std::move(message);
  } else {
    PGPSignature = message.substr(sig);
    Message = message.substr(0, sig);
  }
  return base::Error();
}

}  // namespace tovrik::gitvault::object
