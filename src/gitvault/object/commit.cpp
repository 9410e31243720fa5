// Commit decoding: a state machine over the content's lines.
#include "gitvault/object/lines.h"
#include "gitvault/object/object.h"

namespace tovrik::gitvault::object {

namespace {

using internal::Lines;

enum class State {
  kTree,
  kParents,
  kAuthor,
  kCommitter,
  kHeaders,
  kPgpCont,
  kMergetagCont,
  kExtraCont,
  kSkipCont,
  kMessage,
  kDone,
};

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

}  // namespace

base::Error Commit::Decode(plumbing::EncodedObject& obj) {
  if (obj.Type() != plumbing::ObjectType::ObjectCommit) return ErrObjectTypeUnsupported;
  storer::EncodedObjectStorer* keep = s;
  *this = Commit();
  s = keep;
  Hash = obj.GetHash();

  std::string content;
  TOVRIK_RETURN_IF_ERROR(internal::ReadContent(obj, &content));
  Lines lines(content);
  std::string message;
  bool saw_encoding = false, saw_mergetag = false;
  bool extra_pending = false;
  ExtraHeader extra;
  auto finalise_extra = [&] {
    if (!extra_pending) return;
    extra.Value = std::string(TrimTrailingLF(extra.Value));
    ExtraHeaders.push_back(std::move(extra));
    extra = ExtraHeader();
    extra_pending = false;
  };

  State state = State::kTree;
  while (state != State::kDone) {
    Lines::Line line = lines.Read();
    bool pushed = false;
    switch (state) {
      case State::kTree: {
        if (line.nothing() || line.blank()) return Malformed("missing tree header");
        auto [key, value] = internal::SplitHeader(line.text);
        if (key != "tree") return Malformed("tree header must be first");
        if (!internal::ParseObjectIDHex(value, &TreeHash)) return BadHash("tree");
        state = State::kParents;
        break;
      }
      case State::kParents: {
        if (line.nothing()) {
          state = State::kDone;
          break;
        }
        if (line.blank()) {
          state = State::kMessage;
          break;
        }
        auto [key, value] = internal::SplitHeader(line.text);
        if (key == "parent") {
          plumbing::Hash parent;
          if (!internal::ParseObjectIDHex(value, &parent)) return BadHash("parent");
          ParentHashes.push_back(parent);
        } else {
          lines.Push(line);
          pushed = true;
          state = State::kAuthor;
        }
        break;
      }
      case State::kAuthor:
      case State::kCommitter: {
        if (line.nothing()) {
          state = State::kDone;
          break;
        }
        if (line.blank()) {
          state = State::kMessage;
          break;
        }
        const bool author = state == State::kAuthor;
        auto [key, value] = internal::SplitHeader(line.text);
        if (key == (author ? "author" : "committer")) {
          (author ? Author : Committer).Decode(value);
        } else {
          lines.Push(line);
          pushed = true;
        }
        state = author ? State::kCommitter : State::kHeaders;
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
        auto [key, value] = internal::SplitHeader(line.text);
        if (key == "tree" || key == "parent" || key == "author" || key == "committer") {
          // Repeated or misplaced headers are ignored.
        } else if (key == "gpgsig") {
          PGPSignature.append(value).push_back('\n');
          state = State::kPgpCont;
        } else if (key == "gpgsig-sha256") {
          state = State::kSkipCont;
        } else if (key == "mergetag") {
          if (saw_mergetag) {
            state = State::kSkipCont;
          } else {
            saw_mergetag = true;
            MergeTag.append(value).push_back('\n');
            state = State::kMergetagCont;
          }
        } else if (key == "encoding") {
          if (!saw_encoding) {
            saw_encoding = true;
            Encoding = std::string(value);
          }
        } else {
          std::string_view text = line.text;
          size_t sp = text.find(' ');
          extra = ExtraHeader();
          extra.Key = std::string(TrimTrailingLF(text.substr(0, sp)));
          if (sp == std::string_view::npos) {
            ExtraHeaders.push_back(std::move(extra));
            extra = ExtraHeader();
          } else {
            extra.Value = std::string(text.substr(sp + 1));
            extra_pending = true;
            state = State::kExtraCont;
          }
        }
        break;
      }
      case State::kPgpCont:
      case State::kMergetagCont: {
        if (!line.nothing() && line.text[0] == ' ') {
          (state == State::kPgpCont ? PGPSignature : MergeTag).append(line.text.substr(1));
          break;
        }
        if (!line.nothing()) {
          lines.Push(line);
          pushed = true;
        }
        state = State::kHeaders;
        break;
      }
      case State::kExtraCont: {
        if (!line.nothing() && line.text[0] == ' ') {
          extra.Value.append(line.text.substr(1));
          break;
        }
        finalise_extra();
        if (!line.nothing()) {
          lines.Push(line);
          pushed = true;
        }
        state = State::kHeaders;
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
    // A line that came with the end of the input ends decoding once it has been handled.
    if (!pushed && line.at_end) state = State::kDone;
  }
  finalise_extra();
  Message = std::move(message);
  return base::Error();
}

}  // namespace tovrik::gitvault::object
