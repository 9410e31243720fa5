// The scan engine's entry: one call scans one directory (or the Git tree it holds) and returns the profile report.
//
//   scanner::Options o;
//   o.Workers = 4;
//   auto report = scanner::Scan(ctx, "/path/to/repo", o);
//
// `Scan` checks and completes its own copy of the options, selects the content source, runs one producer task,
// `Workers` worker tasks and the merging (calling) task, and returns the report or the first fatal error, never
// both. The same input gives a byte-identical report whatever the worker count. A cancelled context ends the run
// with an error that wraps the cancellation.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "profile/report.h"
#include "scanner/collectors.h"
#include "scanner/options.h"

namespace tovrik::platform {
class FileSystem;
}

namespace tovrik::scanner {

base::Result<profile::Report> Scan(const base::Context& ctx, const std::string& root, Options options);
// The same with the section readers given explicitly (tests and callers that bring their own collectors).
base::Result<profile::Report> Scan(const base::Context& ctx, const std::string& root, Options options,
                                   const SectionReaders& readers);

namespace internal {
// A directory scan over a given file system (tests: faults and fakes). `root_name` is the report's root.
base::Result<profile::Report> ScanFileSystem(const base::Context& ctx, const std::string& root_name,
                                             std::shared_ptr<platform::FileSystem> fs, Options options,
                                             const SectionReaders& readers);
}  // namespace internal

}  // namespace tovrik::scanner
