/*
 * Adds map ownership to the result locations of a SARIF log, or reports how those locations
 * resolved. NewMapLocateCommand builds the command and binds its flags to fields of the command
 * object; its run callback passes them to runMapLocate. That function loads the map, reads the log
 * under a byte bound, turns the digest and base flags into values, and hands the lot to
 * providerjoin::Annotate. Output is written as the last step, so a failure before it leaves stdout
 * empty.
 */
#include "cli/map_locate.h"

#include <memory>
#include <string>
#include <vector>

#include "base/quote.h"
#include "base/stream.h"
#include "base/strings.h"
#include "cli/analyze_json.h"
#include "cli/input_file.h"
#include "cli/output.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/saved_map.h"
#include "cli/tree.h"
#include "platform/named_file.h"
#include "providerjoin/annotate.h"

namespace tovrik::cli {
namespace {

// The command owns its flags, which live as long as the tree.
class MapLocateCommand : public command::Command {
 public:
  using Command::Command;
  std::string source_uri;
  std::vector<std::string> uri_bases;
  std::string source_digest;
  bool summary = false;
};

// The order of the steps decides which error is reported: unsuitable flags first, then the map,
// the log, and the values of --source-digest and --uri-base. A missing map is therefore named even
// when the digest is malformed too.
base::Error runMapLocate(command::Command& cmd, const command::Args& args, const MapLocateCommand& flags) {
  TOVRIK_RETURN_IF_ERROR(RejectMapSavedInputFlags(cmd));
  const base::Context& ctx = cmd.Context();
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document map, loadMapDocument(ctx, args[0], "map document", CommandName(cmd)));
  TOVRIK_ASSIGN_OR_RETURN(std::string log, readRegularFileBounded(ctx, args[1], kSarifInputBytes, "SARIF report"));
  TOVRIK_ASSIGN_OR_RETURN(std::optional<mapdoc::Digest> digest, parseMapDigest(flags.source_digest));
  TOVRIK_ASSIGN_OR_RETURN(auto bases, parseURIBases(flags.uri_bases));

  providerjoin::AnnotateOptions opts;
  // Annotate gets a pointer to the local map, which has to stay alive and in place until that call
  // returns.
  opts.Map = &map;
  opts.SourceURI = flags.source_uri;
  if (bases) opts.URIBases = std::move(*bases);
  opts.SourceDigest = std::move(digest);
  opts.SummaryOnly = flags.summary;
  opts.Ctx = ctx;
  TOVRIK_ASSIGN_OR_RETURN(providerjoin::Annotated annotated, providerjoin::Annotate(log, opts));
  if (flags.summary) return WriteJSON(cmd.OutOrDiscard(), annotated.summary);
  return WriteWhole(cmd.OutOrDiscard(), annotated.log);
}

}  // namespace

base::Result<std::string> readRegularFileBounded(const base::Context& ctx, const std::string& path, int64_t limit,
                                                 const std::string& label) {
  auto file = openInputFile(path, label);
  // The label is added here for failures to open. ReadNamedFile receives the label itself, so its
  // errors are passed on without a second prefix.
  if (!file.ok()) return base::Wrap(file.error(), label);
  return platform::ReadNamedFile(ctx, **file, limit, label);
}

base::Result<std::optional<mapdoc::Digest>> parseMapDigest(const std::string& text) {
  if (text.empty()) return std::optional<mapdoc::Digest>();
  const size_t first = text.find(':');
  const size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  // The tests catch, in order, fewer than two colons, an empty algorithm, an empty scope and an
  // empty value. For a:b:c:d:: the colons used are at 1 and 3, so the value is c:d::.
  if (second == std::string::npos || first == 0 || second == first + 1 || second + 1 == text.size()) {
    return base::NewError("--source-digest requires ALGORITHM:SCOPE:VALUE");
  }
  mapdoc::Digest d;
  d.algorithm = text.substr(0, first);
  d.scope = text.substr(first + 1, second - first - 1);
  d.value = text.substr(second + 1);
  return std::optional<mapdoc::Digest>(std::move(d));
}

base::Result<std::optional<std::map<std::string, std::string>>> parseURIBases(const std::vector<std::string>& values) {
  using Table = std::map<std::string, std::string>;
  if (values.empty()) return std::optional<Table>();
  Table table;
  for (const std::string& v : values) {
    const size_t eq = v.find('=');
    const std::string name =
        eq == std::string::npos ? "" : std::string(base::Trim(std::string_view(v).substr(0, eq), "%"));
    // A value without = has an empty name and fails on the first test, before eq + 1 could wrap
    // round to 0.
    if (name.empty() || eq + 1 == v.size()) {
      return base::NewError("--uri-base must be NAME=URI, for example SRCROOT=.; got " + base::Quote(v));
    }
    table[name] = v.substr(eq + 1);
  }
  return std::optional<Table>(std::move(table));
}

std::unique_ptr<command::Command> NewMapLocateCommand(Options& options) {
  auto cmd = std::make_unique<MapLocateCommand>("locate <map.json> <results.sarif>");
  const std::string& name = options.displayName;
  cmd->short_help = "Annotate SARIF locations with map ownership";
  cmd->long_help = "Read a saved " + name +
                   " map and SARIF 2.1.0 log, then add tovrik.map ownership properties to result locations. The "
                   "inputs are treated as data and are never executed. The annotated SARIF is written to stdout; "
                   "--summary emits bounded resolution counts instead.";
  cmd->example = "  " + name + " map locate map.json results.sarif > located.sarif\n  " + name +
                 " map locate --summary map.json results.sarif\n  " + name +
                 " map locate --source-uri /checkout map.json results.sarif";
  cmd->args = [](command::Command& c, const command::Args& args) -> base::Error {
    if (args.size() == 2) return base::Error();
    return base::NewError("map locate requires a saved map and SARIF report; see: " + CommandName(c) +
                          " map locate --help");
  };
  auto& f = cmd->Flags();
  f.String(&cmd->source_uri, "source-uri", "", "", "Selected source root used only to relativize absolute SARIF URIs");
  f.StringArray(&cmd->uri_bases, "uri-base", "", {},
                "Define a uriBaseId the report uses but does not declare, as NAME=URI; use NAME=. for the map root "
                "(repeatable)");
  f.String(&cmd->source_digest, "source-digest", "", "", "Directory snapshot identity as ALGORITHM:SCOPE:VALUE");
  f.Bool(&cmd->summary, "summary", "", false, "Emit JSON resolution and per-node counts instead of annotated SARIF");
  // The callback refers to the heap object, not to the local pointer, so it stays valid when the
  // pointer is handed to the caller. The flag bindings above rely on the same fixed address.
  const MapLocateCommand& flags = *cmd;
  cmd->run = [&flags](command::Command& c, const command::Args& args) { return runMapLocate(c, args, flags); };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli
