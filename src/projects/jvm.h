// The JVM readers behind ParseJVM: the bounded XML tree, the same-POM property resolver, the record builders and
// observation budget they share, the Maven POM reader, and the toolchains, properties and Gradle readers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "projects/records.h"

namespace tovrik::projects {

inline constexpr std::string_view kPOM400Namespace = "http://maven.apache.org/POM/4.0.0";
inline constexpr std::string_view kPOM410Namespace = "http://maven.apache.org/POM/4.1.0";
inline constexpr std::string_view kToolchains100Namespace = "http://maven.apache.org/TOOLCHAINS/1.0.0";
inline constexpr std::string_view kToolchains110Namespace = "http://maven.apache.org/TOOLCHAINS/1.1.0";

inline constexpr size_t kJVMMaxContent = 1048576;
inline constexpr size_t kJVMMaxDepth = 64;
inline constexpr size_t kJVMMaxElements = 200000;
inline constexpr size_t kJVMMaxText = 1048576;
inline constexpr size_t kJVMMaxResolve = 65536;
inline constexpr int kJVMResolvePasses = 16;
inline constexpr int64_t kJVMMaxRecords = 4096;
inline constexpr int64_t kJVMMaxRecordText = 1048576;
inline constexpr int64_t kJVMMaxPropertyCopies = 100000;

struct jvmNode {
  std::string space;
  std::string local;
  std::string text;
  std::vector<std::unique_ptr<jvmNode>> children;
};

// The element tree, or nullptr when the bytes fail any rule of the bounded reader.
std::unique_ptr<jvmNode> jvmXML(std::string_view content);

using jvmProperties = std::map<std::string, std::string, std::less<>>;

// The first POM child of `node` named `local` (same namespace as the parent, empty or a POM namespace).
const jvmNode* jvmChild(const jvmNode* node, std::string_view local);
std::vector<const jvmNode*> jvmChildren(const jvmNode* node, std::string_view local);
// The trimmed text of the first POM child named `local`, or empty text.
std::string value(const jvmNode* node, std::string_view local);

struct jvmResolved {
  std::string text;
  bool ok = false;
};
jvmResolved jvmResolve(std::string_view text, const jvmProperties* props);

Requirement jvmRequirement(std::string_view kind, std::string_view value, std::string_view evidence,
                           std::string_view condition, const jvmProperties* props);
Reference jvmReference(std::string_view evidence, std::string_view kind, std::string_view value,
                       std::string_view condition, const jvmProperties* props);
Reference jvmArtifactReference(std::string_view evidence, std::string_view system_path, std::string_view condition,
                               const jvmProperties* props);

struct jvmObservationBudget {
  Project* project = nullptr;
  Document* document = nullptr;
  std::string path;
  int64_t textBytes = 0;
  int64_t observations = 0;
  bool exhausted = false;

  void requirement(Requirement r);
  void reference(Reference r);
  void Exceeded();  // the diagnostic (once) and the exhausted mark

 private:
  bool Admit(int64_t cost);
};

void jvmParseMaven(std::string_view path, std::string_view content, Document& doc);
void jvmParseToolchains(std::string_view path, std::string_view content, Document& doc);
void jvmParseProperties(std::string_view path, std::string_view content, Document& doc);
void jvmParseGradle(std::string_view path, std::string_view content, Document& doc);

struct jvmToken {
  std::string value;
  bool literal = false;
  int64_t line = 0;
};
// The tokens of a Gradle script, or false when it holds syntax the passive reader cannot follow.
bool jvmTokens(std::string_view content, std::vector<jvmToken>* out);

}  // namespace tovrik::projects
