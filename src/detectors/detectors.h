// The built-in detectors of a scan: `manifests` (ecosystem manifests and lockfiles by file name, their directory
// as a project root, framework dependencies of package.json, composer.json and pip requirement files) and
// `layout` (CI workflow, CI pipeline, container and compose files by path).
//
//   scanner::Options o;
//   o.Detectors = detectors::Default();   // manifests, then layout
//
// Both decide from the path and the bounded content handed to them, never open files and keep no state, so any
// number of worker threads may call them at once. Findings are hints drawn from names and declared
// dependencies, not proof that anything is installed or builds.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/detector.h"

namespace tovrik::detectors {

class Manifests : public profile::Detector {
 public:
  // The ecosystem and project-root findings of a manifest, then one framework finding per framework its
  // dependencies name. A truncated or invalid JSON manifest keeps the first two and returns an error naming the
  // path; a cancelled context is returned at the start and, with the findings, at the end.
  base::Error Detect(const base::Context& ctx, const profile::File& file,
                     std::vector<profile::Finding>& findings) override;
  std::string Name() const override { return "manifests"; }
};

class Layout : public profile::Detector {
 public:
  // At most one finding; an error only for a cancelled context.
  base::Error Detect(const base::Context& ctx, const profile::File& file,
                     std::vector<profile::Finding>& findings) override;
  std::string Name() const override { return "layout"; }
};

// A new list holding `manifests` then `layout`.
std::vector<std::shared_ptr<profile::Detector>> Default();

// The ecosystem of a manifest or lockfile base name, empty when it is none.
std::string_view manifestEcosystem(std::string_view name);
// The frameworks that the dependency sections of a package.json or composer.json name, sorted by bytes.
base::Result<std::vector<std::string>> jsonFrameworks(std::string_view content, std::string_view name);
// The frameworks that the requirement lines of a pip requirements text name, sorted by bytes.
std::vector<std::string> requirementsFrameworks(std::string_view text);

}  // namespace tovrik::detectors
