// The seams of later section readers: when the merging task makes, feeds and finishes each collector.
#include "scanner/collectors.h"

#include <gtest/gtest.h>

#include <new>

#include "base/context.h"
#include "base/strings.h"
#include "json/writer.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"

namespace tovrik::scanner {
namespace {

using Log = std::vector<std::string>;

class NamedSection : public profile::Section {
 public:
  NamedSection(std::string name, std::string status) : name(std::move(name)), status(std::move(status)) {}
  void WriteJson(json::Writer& w) const override {
    json::ObjectWriter o(w);
    o.Field("status", status);
  }
  std::string name;
  std::string status;
};

std::shared_ptr<NamedSection> Make(const std::string& name) { return std::make_shared<NamedSection>(name, "complete"); }

class FakeFormats : public FormatCensus {
 public:
  explicit FakeFormats(Log& log) : log_(log), s_(Make("formats")) {}
  void SetErrorPolicy(profile::ErrorPolicy p) override {
    log_.push_back("formats policy " + std::string(profile::Spell(p)));
  }
  void Add(const Candidate& c) override { log_.push_back("formats add " + c.Path); }
  void Omit(std::string_view r) override {
    log_.push_back("formats omit " + std::string(r));
    s_->status = "partial";
  }
  void Skip(std::string_view r) override {
    log_.push_back("formats skip " + std::string(r));
    s_->status = "skipped";
  }
  base::Result<profile::SectionPtr> Finish(const base::Context&) override {
    log_.push_back("finish formats");
    return profile::SectionPtr(s_);
  }
  profile::SectionPtr Current() const override { return s_; }
  std::vector<std::string> ReadErrors() const override { return read_errors; }
  std::vector<std::string> read_errors;

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

class FakeDiscovery : public DiscoveryCensus {
 public:
  explicit FakeDiscovery(Log& log) : log_(log), s_(Make("discovery")) {}
  void Add(const DiscoveryFile& f) override { log_.push_back("discovery add " + f.Path); }
  void Omit(std::string_view r) override { log_.push_back("discovery omit " + std::string(r)); }
  void Partial(std::string_view r) override { log_.push_back("discovery partial " + std::string(r)); }
  void Skip(std::string_view r) override {
    log_.push_back("discovery skip " + std::string(r));
    s_->status = "skipped";
  }
  profile::SectionPtr Finish() override {
    log_.push_back("finish discovery");
    return s_;
  }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

class FakeDeclarations : public DeclarationsCollector {
 public:
  explicit FakeDeclarations(Log& log) : log_(log), s_(Make("declarations")) {}
  void SetErrorPolicy(profile::ErrorPolicy) override {}
  void EnableProjectRecords() override { log_.push_back("declarations records"); }
  void Add(const std::string& p, const DeclarationCandidate* c) override {
    log_.push_back("declarations add " + p + (c ? " candidate" : ""));
  }
  void RecordSelectedFileSize(const std::string&, int64_t) override {}
  void OmitTree(const std::string& p) override { log_.push_back("declarations omit tree " + p); }
  void OmitPath(const std::string& p) override { log_.push_back("declarations omit path " + p); }
  base::Result<profile::SectionPtr> Finish(const base::Context&) override {
    log_.push_back("finish declarations");
    return profile::SectionPtr(s_);
  }
  void Skip(std::string_view, std::string_view message) override {
    log_.push_back("declarations skip " + std::string(message));
    s_->status = "skipped";
  }
  profile::SectionPtr Current() const override { return s_; }
  std::vector<std::string> ReadErrors() const override { return {"b.json"}; }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

class FakeAssessment : public AssessmentCollector {
 public:
  explicit FakeAssessment(Log& log) : log_(log) {}
  void Add(const DiscoveryFile& f) override { log_.push_back("assessment add " + f.Path); }
  void Partial(std::string_view r) override { log_.push_back("assessment partial " + std::string(r)); }
  void Skip(std::string_view r) override { log_.push_back("assessment skip " + std::string(r)); }
  base::Result<profile::SectionPtr> Finish(const profile::Report& r, const DeclarationsCollector*,
                                           bool complete) override {
    log_.push_back(std::string("finish assessment") + (complete ? "" : " incomplete") +
                   (r.declarations ? " with declarations" : ""));
    return profile::SectionPtr(Make("assessment"));
  }

 private:
  Log& log_;
};

class FakeAccumulator : public Accumulator {
 public:
  FakeAccumulator(Log& log, std::string name, profile::SectionPtr profile::Report::*slot)
      : log_(log), name_(std::move(name)), slot_(slot) {}
  base::Error Add(const result& r) override {
    if (!r.path.empty()) log_.push_back(name_ + " add " + r.path + (r.selectedJob ? " job" : ""));
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish " + name_);
    fc.report->*slot_ = Make(name_);
    return base::Error();
  }
  base::Error Omit(std::string_view r) override {
    log_.push_back(name_ + " omit " + std::string(r));
    return base::Error();
  }
  void Skip(std::string_view code, const SourceIdentity&, profile::Report& report) override {
    log_.push_back(name_ + " skip " + std::string(code));
    report.*slot_ = std::make_shared<NamedSection>(name_, "skipped");
  }

 private:
  Log& log_;
  std::string name_;
  profile::SectionPtr profile::Report::*slot_;
};

class FakeReaders : public SectionReaders {
 public:
  mutable Log log;
  bool IsDeclarationManifest(std::string_view p) const override { return base::HasSuffix(p, ".json"); }
  std::unique_ptr<FormatCensus> NewFormatCensus(const CollectorSetup& s) const override {
    log.push_back("new formats " + s.source.mode);
    return std::make_unique<FakeFormats>(log);
  }
  std::unique_ptr<DiscoveryCensus> NewDiscoveryCensus(const CollectorSetup&) const override {
    return std::make_unique<FakeDiscovery>(log);
  }
  std::unique_ptr<DeclarationsCollector> NewDeclarations(const CollectorSetup&) const override {
    return std::make_unique<FakeDeclarations>(log);
  }
  std::unique_ptr<AssessmentCollector> NewAssessment(const CollectorSetup&) const override {
    return std::make_unique<FakeAssessment>(log);
  }
  base::Result<std::unique_ptr<Accumulator>> NewLockfiles(const CollectorSetup&) const override {
    return std::unique_ptr<Accumulator>(
        std::make_unique<FakeAccumulator>(log, "lockfiles", &profile::Report::lockfiles));
  }
  base::Result<std::unique_ptr<Accumulator>> NewRegistries(const CollectorSetup&) const override {
    return std::unique_ptr<Accumulator>(
        std::make_unique<FakeAccumulator>(log, "registries", &profile::Report::registries));
  }
  base::Result<std::unique_ptr<Accumulator>> NewAvailability(const CollectorSetup&) const override {
    return base::NewError("availability refused");
  }
};

std::vector<std::string> Matching(const Log& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : log) {
    if (base::HasPrefix(l, prefix)) out.push_back(l);
  }
  return out;
}

class CollectorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::InitLanguages(); }
  testing::TempDir dir_;
};

TEST_F(CollectorsTest, MergeAndFinishOrder) {
  dir_.Write("a.json", "{}\n");
  dir_.Write("b.json", "{}\n");
  dir_.Write("c.py", "x = 1\n");
  dir_.Symlink("c.py", "link");
  FakeReaders readers;
  Options o;
  o.Assessment = true;
  o.Formats = true;
  o.Registries = true;
  o.ErrorPolicy = profile::ErrorPolicy::kContinue;
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->schema_version, "1.10.0");

  // Each file reaches every collector; the link counts as an omission where a census counts them.
  EXPECT_EQ(Matching(readers.log, "formats omit"), (std::vector<std::string>{"formats omit non_regular_file"}));
  EXPECT_EQ(Matching(readers.log, "discovery omit"), (std::vector<std::string>{"discovery omit non_regular_file"}));
  EXPECT_EQ(Matching(readers.log, "declarations omit"), (std::vector<std::string>{"declarations omit path link"}));
  EXPECT_EQ(Matching(readers.log, "declarations add").size(), 3u);
  EXPECT_EQ(Matching(readers.log, "declarations add a.json"),
            (std::vector<std::string>{"declarations add a.json candidate"}));
  EXPECT_EQ(Matching(readers.log, "lockfiles add").size(), 4u);  // every result with a path, the link too
  EXPECT_EQ(Matching(readers.log, "lockfiles add c.py"), (std::vector<std::string>{"lockfiles add c.py job"}));
  EXPECT_EQ(Matching(readers.log, "declarations records").size(), 1u);

  EXPECT_EQ(Matching(readers.log, "finish"),
            (std::vector<std::string>{"finish registries", "finish discovery", "finish declarations", "finish formats",
                                      "finish lockfiles", "finish assessment with declarations"}));
  // A path a section reader could not read is warned about once.
  int read_errors = 0;
  for (const auto& w : r->warnings) read_errors += w.code == "file_read_error" ? 1 : 0;
  EXPECT_EQ(read_errors, 1);
}

TEST_F(CollectorsTest, AccumulatorConstructionRefusesTheRun) {
  FakeReaders readers;
  Options o;
  o.Availability = true;
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "availability refused");
}

// A section reader that lets an exception out on a worker ends the run with that error, on any worker count,
// instead of ending the process.
class ThrowingReaders : public FakeReaders {
 public:
  bool IsDeclarationManifest(std::string_view p) const override {
    if (base::HasSuffix(p, "b.json")) throw std::bad_alloc();
    return FakeReaders::IsDeclarationManifest(p);
  }
};

TEST_F(CollectorsTest, ExceptionOnAWorkerIsTheRunsError) {
  for (int i = 0; i < 20; ++i) dir_.Write("a" + std::to_string(i) + ".json", "{}\n");
  dir_.Write("b.json", "{}\n");
  for (int workers : {1, 4}) {
    ThrowingReaders readers;
    Options o;
    o.Assessment = true;
    o.Workers = workers;
    auto r = Scan(base::Context(), dir_.path(), o, readers);
    ASSERT_FALSE(r.ok()) << workers;
    EXPECT_EQ(r.error().message(), "out of memory") << workers;
  }
}

TEST_F(CollectorsTest, TreeLimitReportMarksEverySection) {
  for (int i = 0; i < 3; ++i) dir_.Write("f" + std::to_string(i), "x");
  FakeReaders readers;
  Options o;
  o.Assessment = true;
  o.Formats = true;
  o.Registries = true;
  o.MaxTreeSize = 3;
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->schema_version, "1.10.0");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->lockfiles)->status, "skipped");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->formats)->status, "skipped");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->discovery)->status, "skipped");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->declarations)->status, "skipped");
  EXPECT_NE(r->assessment, nullptr);
  EXPECT_NE(r->registries, nullptr);
  EXPECT_EQ(Matching(readers.log, "registries omit"), (std::vector<std::string>{"registries omit tree_size_limit"}));
  EXPECT_EQ(Matching(readers.log, "finish assessment"),
            (std::vector<std::string>{"finish assessment incomplete with declarations"}));
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0].code, "tree_size_limit");
}

}  // namespace
}  // namespace tovrik::scanner
