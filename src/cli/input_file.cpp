#include "cli/input_file.h"

#include <utility>

#include "base/context.h"
#include "json/fold.h"
#include "json/tokenizer.h"
#include "platform/named_file.h"

namespace tovrik::cli {

base::Result<platform::FileHandle> openInputFile(const std::string& path, const std::string& label,
                                                 platform::Directories& dirs) {
  return platform::OpenNamedFile(dirs, path, label);
}

base::Result<savedreport::Evidence> readSavedEvidence(platform::File& file) {
  TOVRIK_ASSIGN_OR_RETURN(std::string bytes, platform::ReadNamedFile(base::Context::Background(), file,
                                                                     savedreport::kMaxInputBytes, "saved report"));
  TOVRIK_ASSIGN_OR_RETURN(savedreport::Snapshot snapshot, savedreport::LoadBytes(std::move(bytes)));
  std::string digest = snapshot.sha256;
  return savedreport::Evidence{std::move(snapshot), std::move(digest)};
}

std::optional<std::vector<std::string>> lenientTextMembers(std::string_view bytes,
                                                           std::span<const std::string_view> fields) {
  json::Options opts;
  opts.duplicates = json::Duplicates::kLastWins;
  opts.invalid_utf8 = json::InvalidText::kReplace;
  opts.lone_surrogates = json::InvalidText::kReplace;
  json::Tokenizer tok(bytes, opts);
  auto first = tok.Next();
  if (!first.ok() || first->kind != json::TokenKind::kBeginObject) {
    // A top-level null decodes to nothing and any other value does not fit the record: either way, none.
    return std::nullopt;
  }
  std::vector<std::string> values(fields.size());
  for (;;) {
    auto t = tok.Next();
    if (!t.ok()) return std::nullopt;
    if (t->kind == json::TokenKind::kEndObject) break;
    const size_t field = json::BindName(t->text, fields);
    if (field == json::kNoField) {
      if (!tok.SkipValue().ok()) return std::nullopt;
      continue;
    }
    auto v = tok.Next();
    if (!v.ok()) return std::nullopt;
    if (v->kind == json::TokenKind::kString) {
      values[field] = std::string(v->text);
    } else if (v->kind != json::TokenKind::kNull) {
      return std::nullopt;
    }
  }
  auto end = tok.Next();
  if (!end.ok() || end->kind != json::TokenKind::kEnd) return std::nullopt;
  return values;
}

bool isProfileDocument(std::string_view bytes) {
  static constexpr std::string_view kFields[] = {"schema_version", "root"};
  const auto members = lenientTextMembers(bytes, kFields);
  return members && !(*members)[0].empty() && !(*members)[1].empty();
}

}  // namespace tovrik::cli
