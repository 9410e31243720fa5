// Reference names and references.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "gitvault/plumbing/hash.h"

namespace tovrik::gitvault::plumbing {

inline const base::Error ErrReferenceNameInvalid = base::NewSentinel("invalid reference name");

class ReferenceName {
 public:
  ReferenceName() = default;
  ReferenceName(std::string name) : name_(std::move(name)) {}  // NOLINT: names are texts
  ReferenceName(const char* name) : name_(name) {}             // NOLINT
  const std::string& String() const { return name_; }
  bool IsBranch() const { return name_.starts_with("refs/heads/"); }
  bool IsTag() const { return name_.starts_with("refs/tags/"); }
  // May this name be turned into a path under the Git directory?
  bool IsSafe() const;
  // The reference-name format rules; ErrReferenceNameInvalid for any broken one.
  base::Error Validate() const;
  friend bool operator==(const ReferenceName&, const ReferenceName&) = default;
  friend auto operator<=>(const ReferenceName&, const ReferenceName&) = default;

 private:
  std::string name_;
};

inline const ReferenceName HEAD("HEAD");

ReferenceName NewBranchReferenceName(std::string_view name);
ReferenceName NewTagReferenceName(std::string_view name);

enum class ReferenceType : int8_t { ReferenceInvalid = 0, ReferenceHash = 1, ReferenceSymbolic = 2 };

// An immutable reference, shared by pointer.
class Reference {
 public:
  Reference(ReferenceType t, ReferenceName name, Hash id, ReferenceName target)
      : type_(t), name_(std::move(name)), hash_(id), target_(std::move(target)) {}
  ReferenceType Type() const { return type_; }
  const ReferenceName& Name() const { return name_; }
  const Hash& GetHash() const { return hash_; }
  const ReferenceName& Target() const { return target_; }

 private:
  ReferenceType type_;
  ReferenceName name_;
  Hash hash_;
  ReferenceName target_;
};

using ReferencePtr = std::shared_ptr<const Reference>;

ReferencePtr NewHashReference(ReferenceName name, Hash id);
ReferencePtr NewSymbolicReference(ReferenceName name, ReferenceName target);
// "ref: " + target gives a symbolic reference; any other text a hash reference of NewHash(text).
ReferencePtr NewReferenceFromStrings(std::string_view name, std::string_view text);

}  // namespace tovrik::gitvault::plumbing
