// The map of a hand-made scan for the deployment observers' tests: a complete Git discovery, the declared
// projects (one component each) and the deployment report.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "deployables/report.h"
#include "discovery/census.h"
#include "mapbuild/mapbuild.h"
#include "profile/report.h"

namespace tovrik::mapbuild::testing {

inline mapdoc::Document BuildDeployMap(std::vector<declarations::Project> projects, const deployables::Report& deployed,
                                       const intentmap::Report* intent = nullptr) {
  profile::Report report = profile::newReport(".");
  auto disc = std::make_shared<discovery::Report>();
  disc->status = "complete";
  disc->source = {"git", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "", "selected_git_tree"};
  report.discovery = disc;
  report.declarations = std::make_shared<declarations::Report>(componentmap::testing::Rep(std::move(projects)));
  Inputs in;
  in.Deployables = &deployed;
  in.Intent = intent;
  auto out = Build(&report, in);
  EXPECT_TRUE(out.ok()) << out.error().message();
  return out.ok() ? out.value() : mapdoc::Document{};
}

inline deployables::Report ReportOf(std::vector<deployables::Definition> defs) {
  deployables::Report r;
  r.Definitions = std::move(defs);
  return r;
}

}  // namespace tovrik::mapbuild::testing
