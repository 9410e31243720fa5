// Maven coordinates read statically from declared POM requirements: which values count as literal, a project's
// coordinate and declared version, and a dependency's coordinate and version. Nothing is evaluated: a value that
// would need a property interpolated, a parent fetched or a range resolved simply reads as absent.
//
// The component graph and the repository assessment both read coordinates here. They agree on what is literal and
// on a dependency's coordinate; they differ on purpose on how strictly a version is read (the graph links a sibling
// on a looser reading, the assessment then qualifies that link on the strict one), so both readings live side by
// side below, named for their use.
#pragma once

#include <string>
#include <string_view>

#include "declarations/records.h"

namespace tovrik::declarations::maven {

// The value of the project's first requirement of that kind, whatever its state and condition; "" when none.
std::string firstRequirement(const Project& p, std::string_view kind);

// Not empty, no leading or trailing (Unicode) white space, none of "$[](),*?" (properties, ranges, wildcards).
bool validLiteralMavenValue(std::string_view s);
// A literal value holding no ":".
bool validMavenCoordinatePart(std::string_view s);
// "LATEST" or "RELEASE" in any letter case: a version that names no version.
bool latestOrRelease(std::string_view v);

// The one value the project's requirements of that kind agree on; found is false when there is none, or when one
// of them is not a plain literal declaration (not "declared", conditional, not literal) or two differ.
struct Literal {
  std::string value;
  bool found = false;
};
Literal declaredLiteralMavenRequirement(std::string_view kind, const Project& p);

// groupId ":" artifactId from the literal declarations, the groupId inherited from a literal parent when the
// project declares no groupId at all; "" when either part is missing.
std::string mavenProjectCoordinate(const Project& p);
// The literal declared version; "" when none, when it holds a ":", or when it is LATEST or RELEASE.
std::string mavenDeclaredVersion(const Project& p);

// The groupId:artifactId of a "maven-dependency" value (group:artifact[:version[:more]]), kept in its declared
// letter case; "" when the value has no ":" or begins with one.
std::string mavenDependencyGA(std::string_view value);
// The version of a "maven-dependency" value: exactly three parts, coordinate parts first, a literal version that
// is not LATEST or RELEASE in any letter case; "" otherwise.
std::string mavenDependencyVersion(std::string_view value);

// The looser readings the component graph links siblings by. The version of a dependency value: the third of at
// most three ":"-parts (so it keeps further ":"), unless it holds "${" or one of "[](),", or is exactly "LATEST"
// or "RELEASE".
std::string mavenSiblingDependencyVersion(std::string_view value);
// A project's version for sibling links: the first unconditional "maven-version" decides (its value when
// declared, else ""); without one, the third part of the first unconditional declared "maven-parent" of exactly
// three parts whose version holds no "${".
std::string mavenSiblingProjectVersion(const Project& p);

}  // namespace tovrik::declarations::maven
