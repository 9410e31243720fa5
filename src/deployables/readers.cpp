#include "deployables/readers.h"

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::deployables::internal {
namespace {

// A reader whose work is bounded by its file's size: it runs to its end.
template <ReadResult (*Read)(std::string_view, std::string_view)>
ReadResult Whole(std::string_view path, std::string_view content, const base::Context&) {
  return Read(path, content);
}

}  // namespace

const std::vector<ReaderRow>& Readers() {
  // One row per reader, in dispatch order.
  static const std::vector<ReaderRow> rows = {
      {"procfile", [](const ReaderName& n) { return n.path == "Procfile"; }, Whole<ReadProcfile>},
      {"makefile", [](const ReaderName& n) { return n.lower_base == "makefile"; }, Whole<ReadMakefile>},
      {"dockerfile",
       [](const ReaderName& n) { return n.lower_base == "dockerfile" || base::HasPrefix(n.lower_base, "dockerfile."); },
       Whole<ReadDockerfile>},
      {"aspire", [](const ReaderName& n) { return n.lower_base == "program.cs" && IsAppHostDir(n.dir); },
       Whole<ReadAspireAppHost>},
      {"terraform", [](const ReaderName& n) { return base::path::Ext(n.lower_base) == ".tf"; }, Whole<ReadTerraform>},
      {"jenkins",
       [](const ReaderName& n) {
         return n.lower_base == "jenkinsfile" || base::HasPrefix(n.lower_base, "jenkinsfile.");
       },
       Whole<ReadJenkins>},
      {"maven", [](const ReaderName& n) { return n.lower_base == "pom.xml"; }, Whole<ReadPomXML>},
      // The YAML frame reads what no row above takes; the candidate test leaves only YAML names for it. Keep it
      // last.
      {"yaml",
       [](const ReaderName& n) {
         std::string_view ext = base::path::Ext(n.lower_base);
         return ext == ".yml" || ext == ".yaml";
       },
       ReadYAML},
  };
  return rows;
}

ReadResult Parse(std::string_view path, std::string_view content, const base::Context& ctx) {
  std::string lower = base::ToLowerASCII(base::path::Base(path));
  std::string dir = base::path::Dir(path);
  ReaderName name{path, lower, dir};
  for (const ReaderRow& row : Readers()) {
    if (row.matches(name)) return row.read(path, content, ctx);
  }
  return {};
}

}  // namespace tovrik::deployables::internal
