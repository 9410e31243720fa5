#include "scanner/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/context.h"

namespace tovrik::scanner {
namespace {

class NullDetector : public profile::Detector {
 public:
  base::Error Detect(const base::Context&, const profile::File&, std::vector<profile::Finding>&) override {
    return base::Error();
  }
  std::string Name() const override { return "null"; }
};

class FakeStructure : public StructureClient {
 public:
  explicit FakeStructure(base::Error err = base::Error()) : err_(std::move(err)) {}
  base::Error CheckCapabilities(const base::Context&) override {
    ++calls;
    return err_;
  }
  bool Supports(std::string_view) const override { return false; }
  int64_t MaxFileBytes() const override { return 1; }
  bool FunctionMetricsEnabled() const override { return false; }
  bool HotspotsEnabled() const override { return false; }
  std::shared_ptr<const structure::FileRecord> Skipped(const std::string&, const std::string&, int64_t,
                                                       std::string_view) const override {
    return nullptr;
  }
  Outcome Analyze(const base::Context&, const std::string&, const std::string&, std::string_view) override {
    return {};
  }
  std::string_view RecoverableReason(const base::Error&) const override { return {}; }
  int calls = 0;

 private:
  base::Error err_;
};

// The checks only look at whether a request is present: a non-null handle to an opaque object stands in for one.
template <typename T>
std::shared_ptr<const T> Present() {
  static int marker = 0;
  return std::shared_ptr<const T>(std::shared_ptr<int>(), reinterpret_cast<const T*>(&marker));
}
std::shared_ptr<const focus::Request> AFocus() { return Present<focus::Request>(); }
std::shared_ptr<const rules::Program> ARules() { return Present<rules::Program>(); }
std::shared_ptr<profile::Detector> ADetector() { return std::make_shared<NullDetector>(); }

struct CheckCase {
  const char* name;
  std::function<void(Options&)> set;
  const char* error;  // "" when the options pass
};

TEST(OptionsTest, ChecksInOrder) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::vector<CheckCase> cases = {
      {"empty", [](Options&) {}, ""},
      // Targeted checks, on the flags as given.
      {"environments with focus",
       [](Options& o) {
         o.Environments = true;
         o.Focus = AFocus();
       },
       "environments and lockfiles cannot run in another targeted or module-only scan"},
      {"lockfiles with explain",
       [](Options& o) {
         o.Lockfiles = true;
         o.ExplainPath = "a";
       },
       "environments and lockfiles cannot run in another targeted or module-only scan"},
      {"focus with discovery",
       [](Options& o) {
         o.Focus = AFocus();
         o.Discovery = true;
       },
       "focus runs only its declaration prepass and explicitly requested metrics"},
      {"focus with a detector",
       [](Options& o) {
         o.Focus = AFocus();
         o.Detectors = {ADetector()};
       },
       "focus runs only its declaration prepass and explicitly requested metrics"},
      {"focus with assessment passes the targeted checks",
       [](Options& o) {
         o.Focus = AFocus();
         o.Assessment = true;
       },
       ""},
      {"focus with metrics",
       [](Options& o) {
         o.Focus = AFocus();
         o.Metrics = MetricsOptions{};
       },
       ""},
      {"availability-only without availability", [](Options& o) { o.Exclusive = Only::kAvailability; },
       "availability-only requires availability and cannot run other profilers"},
      {"availability-only with metrics",
       [](Options& o) {
         o.Availability = true;
         o.Exclusive = Only::kAvailability;
         o.Metrics = MetricsOptions{};
       },
       "availability-only requires availability and cannot run other profilers"},
      {"availability-only alone",
       [](Options& o) {
         o.Availability = true;
         o.Exclusive = Only::kAvailability;
       },
       ""},
      {"availability with formats-only",
       [](Options& o) {
         o.Availability = o.Formats = true;
         o.Exclusive = Only::kFormats;
       },
       "availability cannot run in another module-only scan"},
      {"explain with projects",
       [](Options& o) {
         o.ExplainPath = "a.go";
         o.Projects = true;
       },
       "a targeted language explanation cannot run other profilers"},
      {"explain of a dot", [](Options& o) { o.ExplainPath = "."; },
       "explanation path must be a clean root-relative file path"},
      // Exclusive forms, after the implications.
      {"formats-only with discovery",
       [](Options& o) {
         o.Formats = o.Discovery = true;
         o.Exclusive = Only::kFormats;
       },
       "formats-only requires formats and cannot run other profilers"},
      {"formats-only without formats", [](Options& o) { o.Exclusive = Only::kFormats; },
       "formats-only requires formats and cannot run other profilers"},
      {"formats with declarations-only",
       [](Options& o) {
         o.Formats = true;
         o.Declarations = true;
         o.Exclusive = Only::kDeclarations;
       },
       "formats cannot run in another module-only scan"},
      {"declarations-only with a detector",
       [](Options& o) {
         o.Declarations = true;
         o.Exclusive = Only::kDeclarations;
         o.Detectors = {ADetector()};
       },
       "declarations-only requires declarations and cannot run other profilers"},
      {"assessment with discovery-only",
       [](Options& o) {
         o.Assessment = true;
         o.Exclusive = Only::kDiscovery;
       },
       "declarations cannot run in a metadata-only or other module-only scan"},
      {"environments with registries-only",
       [](Options& o) {
         o.Environments = true;
         o.Registries = true;
         o.Exclusive = Only::kRegistries;
       },
       "environments and lockfiles cannot run in another targeted or module-only scan"},
      {"discovery-only with registries",
       [](Options& o) {
         o.Discovery = o.Registries = true;
         o.Exclusive = Only::kDiscovery;
       },
       "discovery-only cannot run registries"},
      {"rules-only with registries",
       [](Options& o) {
         o.Rules = ARules();
         o.Registries = true;
         o.Exclusive = Only::kRules;
       },
       "rules-only cannot run registries"},
      {"registries-only with projects",
       [](Options& o) {
         o.Registries = o.Projects = true;
         o.Exclusive = Only::kRegistries;
       },
       "registries-only requires registries and cannot run rules, discovery-only, detectors, projects, metrics, or "
       "structure"},
      {"registries-only with discovery",
       [](Options& o) {
         o.Registries = o.Discovery = true;
         o.Exclusive = Only::kRegistries;
       },
       ""},
      {"registries-only with formats",
       [](Options& o) {
         o.Registries = o.Formats = true;
         o.Exclusive = Only::kRegistries;
       },
       "formats cannot run in another module-only scan"},
      {"discovery-only with rules",
       [](Options& o) {
         o.Discovery = true;
         o.Exclusive = Only::kDiscovery;
         o.Rules = ARules();
       },
       "discovery-only cannot run rules"},
      {"discovery-only with metrics",
       [](Options& o) {
         o.Discovery = true;
         o.Exclusive = Only::kDiscovery;
         o.Metrics = MetricsOptions{};
       },
       "discovery-only requires discovery and cannot run detectors, projects, metrics, or structure"},
      {"discovery-only without discovery", [](Options& o) { o.Exclusive = Only::kDiscovery; },
       "discovery-only requires discovery and cannot run detectors, projects, metrics, or structure"},
      {"rules-only without rules", [](Options& o) { o.Exclusive = Only::kRules; },
       "rules-only requires rules and cannot run detectors, projects, metrics, structure, or discovery-only"},
      // Structure handshake, then metrics.
      {"structure handshake fails",
       [](Options& o) {
         o.Structure = std::make_shared<FakeStructure>(base::NewError("no handshake"));
         o.Metrics = MetricsOptions{"Source", 0, false};
       },
       "no handshake"},
      {"metrics scope",
       [](Options& o) {
         o.Metrics = MetricsOptions{"Source", 0, false};
       },
       "metrics scope must be source or text"},
      {"metrics limit too big",
       [](Options& o) {
         o.Metrics = MetricsOptions{"", 268435457, false};
       },
       "metrics max file bytes must be between 1 and 268435456"},
      {"metrics limit negative",
       [](Options& o) {
         o.Metrics = MetricsOptions{"text", -1, false};
       },
       "metrics max file bytes must be between 1 and 268435456"},
      {"metrics limit at the top",
       [](Options& o) {
         o.Metrics = MetricsOptions{"", 268435456, false};
       },
       ""},
      // Limits.
      {"negative workers before a bad tree size",
       [](Options& o) {
         o.Workers = -1;
         o.MaxTreeSize = -5;
       },
       "workers, max file bytes, and max tree size must not be negative"},
      {"negative max file bytes", [](Options& o) { o.MaxFileBytes = -1; },
       "workers, max file bytes, and max tree size must not be negative"},
      {"1024 workers", [](Options& o) { o.Workers = 1024; }, ""},
      {"1025 workers", [](Options& o) { o.Workers = 1025; }, "workers must not exceed 1024"},
      {"capital source", [](Options& o) { o.Source = "Git"; }, "unknown source \"Git\""},
      {"revision and tree",
       [](Options& o) {
         o.Revision = "HEAD:src";
         o.Tree = "abc";
       },
       "revision and tree are mutually exclusive"},
      {"rev:path", [](Options& o) { o.Revision = "HEAD:src"; },
       "revision must select a commit, not a rev:path expression"},
      {"HEAD~2", [](Options& o) { o.Revision = "HEAD~2"; }, ""},
      {"directory with tree",
       [](Options& o) {
         o.Source = "directory";
         o.Tree = "abc";
       },
       "revision and tree require Git source"},
      {"auto with revision", [](Options& o) { o.Revision = "main"; }, ""},
      {"largest file limit", [](Options& o) { o.MaxFileBytes = kMax; }, "max file bytes must be less than MaxInt64"},
      {"one below the largest", [](Options& o) { o.MaxFileBytes = kMax - 1; }, ""},
      {"absent detector",
       [](Options& o) {
         o.Detectors = {ADetector(), nullptr};
       },
       "detectors must not be nil"},
  };
  const base::Context ctx;
  for (const CheckCase& c : cases) {
    Options o;
    c.set(o);
    auto got = CheckOptions(ctx, o, 8);
    if (*c.error == '\0') {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().message();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().message(), c.error) << c.name;
    }
  }
}

TEST(OptionsTest, DefaultsAndImplications) {
  const base::Context ctx;
  auto got = CheckOptions(ctx, Options{}, 40);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->Source, "auto");
  EXPECT_EQ(got->ErrorPolicy, profile::ErrorPolicy::kFail);
  EXPECT_EQ(got->MaxTreeSize, 100000);
  EXPECT_EQ(got->Workers, 16);
  EXPECT_EQ(got->MaxFileBytes, 0);
  EXPECT_EQ(CheckOptions(ctx, Options{}, 3)->Workers, 3);

  Options assess;
  assess.Assessment = true;
  auto a = CheckOptions(ctx, assess, 2);
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a->Discovery && a->Declarations && a->Lockfiles);
  Options npm;
  npm.NPMWorkspaceLocks = true;
  auto n = CheckOptions(ctx, npm, 2);
  EXPECT_TRUE(n->Lockfiles && n->Declarations);
}

TEST(OptionsTest, CallersRecordIsUnchanged) {
  Options o;
  o.Metrics = MetricsOptions{"", 0, true};
  o.Assessment = true;
  auto got = CheckOptions(base::Context(), o, 4);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->Metrics->Scope, "source");
  EXPECT_EQ(got->Metrics->MaxFileBytes, 16777216);
  EXPECT_EQ(o.Metrics->Scope, "");
  EXPECT_EQ(o.Metrics->MaxFileBytes, 0);
  EXPECT_FALSE(o.Discovery);
  EXPECT_EQ(o.Workers, 0);
}

TEST(OptionsTest, StructureHandshakeRunsOnce) {
  auto client = std::make_shared<FakeStructure>();
  Options o;
  o.Structure = client;
  ASSERT_TRUE(CheckOptions(base::Context(), o, 4).ok());
  EXPECT_EQ(client->calls, 1);
}

TEST(OptionsTest, DoneContextRefuses) {
  base::Context ctx = base::Context::WithCancel(base::Context());
  ctx.Cancel();
  auto got = CheckOptions(ctx, Options{}, 4);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "context canceled");
}

TEST(OptionsTest, TargetPaths) {
  for (const char* ok : {"src/main.go", "a/b", "a", ".x/y"}) EXPECT_TRUE(validTargetPath(ok)) << ok;
  for (const char* bad : {"", ".", "/etc/passwd", "../x", "a//b", "a/./b", "a/", "..", "a\\b", "a\nb", "./a"}) {
    EXPECT_FALSE(validTargetPath(bad)) << bad;
  }
  std::string nul("a\0b", 3);
  EXPECT_FALSE(validTargetPath(nul));
}

TEST(OptionsTest, ProcessorLimitIsPositive) { EXPECT_GE(ProcessorLimit(), 1); }

}  // namespace
}  // namespace tovrik::scanner
