// Application entry declarations: where an application names its own starting point, each one "interface"
// observation: a Spring Boot application class (Java or Kotlin), the main class of a Maven pom.xml or of a Gradle
// build file, and a Flask application object of a Python module. Pattern matches over the whole file; sources
// under test directories are passed over where the readers say so.
//
// The Spring Boot and Flask readers run beside the JVM and Python import readers on the same files (declared in
// observer.h); the Maven and Gradle readers are one observer of their own.
//
// Thread-safety: pure functions; the patterns compile once on first use and are shared read-only.
#pragma once

#include <string_view>
#include <vector>

#include "intentmap/observation.h"
#include "intentmap/observer.h"

namespace tovrik::intentmap {

std::vector<Observation> ParseMavenMainClass(std::string_view path, std::string_view content);
std::vector<Observation> ParseGradleMainClass(std::string_view path, std::string_view content);

// The observer of "pom.xml", "build.gradle" and "build.gradle.kts".
const Observer& BuildMainClassReader();

}  // namespace tovrik::intentmap
