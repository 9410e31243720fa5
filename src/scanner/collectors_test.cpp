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

// The sections of the scan's table as a scan would see them: each logs what it is handed.
class FakeFormats : public Accumulator {
 public:
  explicit FakeFormats(Log& log) : log_(log), s_(Make("formats")) {}
  base::Error Add(const result& r) override {
    if (r.formatFile) {
      log_.push_back("formats add " + r.formatFile->Path);
    } else if (!r.path.empty()) {
      log_.push_back("formats omit " + OmissionReason(r));
      s_->status = "partial";
    }
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish formats");
    fc.report->formats = s_;
    return base::Error();
  }
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back("formats skip tree_size_limit");
    s_->status = "skipped";
    fc.report->formats = s_;
    return base::Error();
  }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

class FakeDiscovery : public Accumulator {
 public:
  explicit FakeDiscovery(Log& log) : log_(log), s_(Make("discovery")) {}
  base::Error Add(const result& r) override {
    if (r.discoveryFile) {
      log_.push_back("discovery add " + r.discoveryFile->Path);
    } else if (!r.path.empty()) {
      log_.push_back((r.omission.empty() ? "discovery omit " : "discovery partial ") + OmissionReason(r));
    }
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish discovery");
    fc.report->discovery = s_;
    return base::Error();
  }
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back("discovery skip tree_size_limit");
    s_->status = "skipped";
    fc.report->discovery = s_;
    return base::Error();
  }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

class FakeDeclarations : public Accumulator {
 public:
  explicit FakeDeclarations(Log& log) : log_(log), s_(Make("declarations")) {}
  base::Error Add(const result& r) override {
    if (r.declarationSelected) {
      log_.push_back("declarations add " + r.path + (r.declarationFile ? " candidate" : ""));
    } else if (!r.path.empty()) {
      log_.push_back("declarations omit path " + r.path);
    }
    return base::Error();
  }
  void AddSummarizedTree(std::string_view p) override { log_.push_back("declarations omit tree " + std::string(p)); }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish declarations");
    fc.report->declarations = s_;
    return base::Error();
  }
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back("declarations skip tree_size_limit");
    s_->status = "skipped";
    fc.report->declarations = s_;
    return base::Error();
  }
  std::vector<std::string> ReadErrors() const override { return {"b.json"}; }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

class FakeAssessment : public Accumulator {
 public:
  explicit FakeAssessment(Log& log) : log_(log) {}
  base::Error Add(const result& r) override {
    if (r.discoveryFile) log_.push_back("assessment add " + r.discoveryFile->Path);
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override { return finish(fc, ""); }
  base::Error FinishTreeLimit(const FinishContext& fc) override { return finish(fc, " incomplete"); }

 private:
  base::Error finish(const FinishContext& fc, std::string_view how) {
    log_.push_back("finish assessment" + std::string(how) + (fc.report->declarations ? " with declarations" : ""));
    fc.report->assessment = Make("assessment");
    return base::Error();
  }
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
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back(name_ + " tree limit");
    fc.report->*slot_ = std::make_shared<NamedSection>(name_, "skipped");
    return base::Error();
  }

 private:
  Log& log_;
  std::string name_;
  profile::SectionPtr profile::Report::*slot_;
};

class FakeReaders : public SectionReaders {
 public:
  mutable Log log;
  bool Reads(profile::SectionId id, std::string_view p) const override {
    return id == profile::SectionId::kDeclarations && base::HasSuffix(p, ".json");
  }
  base::Result<std::unique_ptr<Accumulator>> NewCollector(profile::SectionId id,
                                                          const CollectorSetup& s) const override {
    using S = profile::SectionId;
    switch (id) {
      case S::kFormats:
        log.push_back("new formats " + s.source.mode);
        return std::unique_ptr<Accumulator>(std::make_unique<FakeFormats>(log));
      case S::kDiscovery: return std::unique_ptr<Accumulator>(std::make_unique<FakeDiscovery>(log));
      case S::kDeclarations: return std::unique_ptr<Accumulator>(std::make_unique<FakeDeclarations>(log));
      case S::kAssessment: return std::unique_ptr<Accumulator>(std::make_unique<FakeAssessment>(log));
      case S::kLockfiles:
        return std::unique_ptr<Accumulator>(
            std::make_unique<FakeAccumulator>(log, "lockfiles", &profile::Report::lockfiles));
      case S::kRegistries:
        return std::unique_ptr<Accumulator>(
            std::make_unique<FakeAccumulator>(log, "registries", &profile::Report::registries));
      case S::kAvailability: return base::NewError("availability refused");
      default: return std::unique_ptr<Accumulator>();
    }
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
  o.Sections.Add(SectionId::kAssessment);
  o.Sections.Add(SectionId::kFormats);
  o.Sections.Add(SectionId::kRegistries);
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
  o.Sections.Add(SectionId::kAvailability);
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "availability refused");
}

// A section reader that lets an exception out on a worker ends the run with that error, on any worker count,
// instead of ending the process.
class ThrowingReaders : public FakeReaders {
 public:
  bool Reads(profile::SectionId id, std::string_view p) const override {
    if (base::HasSuffix(p, "b.json")) throw std::bad_alloc();
    return FakeReaders::Reads(id, p);
  }
};

TEST_F(CollectorsTest, ExceptionOnAWorkerIsTheRunsError) {
  for (int i = 0; i < 20; ++i) dir_.Write("a" + std::to_string(i) + ".json", "{}\n");
  dir_.Write("b.json", "{}\n");
  for (int workers : {1, 4}) {
    ThrowingReaders readers;
    Options o;
    o.Sections.Add(SectionId::kAssessment);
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
  o.Sections.Add(SectionId::kAssessment);
  o.Sections.Add(SectionId::kFormats);
  o.Sections.Add(SectionId::kRegistries);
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
  EXPECT_EQ(Matching(readers.log, "registries tree limit"), (std::vector<std::string>{"registries tree limit"}));
  EXPECT_EQ(Matching(readers.log, "finish assessment"),
            (std::vector<std::string>{"finish assessment incomplete with declarations"}));
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0].code, "tree_size_limit");
}

}  // namespace
}  // namespace tovrik::scanner
