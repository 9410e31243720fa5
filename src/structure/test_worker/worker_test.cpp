// A stand-in structural worker for tests and benchmarks. TOVRIK_TEST_WORKER selects what it does for a file
// ("ok" by default; "bypath" takes the mode from the file name's first "_"-separated word, e.g. "fail_a.go");
// TOVRIK_TEST_WORKER_CAPS selects its capability reply ("both" by default). With TOVRIK_TEST_WORKER_LOCK set it
// takes an exclusive lock on that file for its whole life, and records a second worker running at the same time
// by creating "<lock>.overlap". With TOVRIK_TEST_WORKER_DETACH set it first leaves a detached sleeper behind, as
// `setsid sleep 4242 </dev/null >/dev/null 2>&1 &` would (its own session, none of the worker's streams), and
// then does what its mode says.
//
// Its analysis is a toy: every line that starts with "func " is one function space spanning that line, named by
// the word that follows; metric groups hold fixed numbers.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "json/value.h"
#include "json/writer.h"
#include "structure/capabilities.h"
#include "structure/records.h"

namespace {

using tovrik::json::ObjectWriter;
using tovrik::json::Writer;

// A variable set to the empty string counts as unset and gives the fallback.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

void Out(const std::string& s) {
  size_t at = 0;
  while (at < s.size()) {
    // One write may take just part of a large reply, so the loop goes on from where it stopped. A
    // result of 0 or less ends the output without a report.
    const ssize_t n = ::write(1, s.data() + at, s.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

void Err(const std::string& s) {
  ssize_t n = ::write(2, s.data(), s.size());
  (void)n;
}

void Lock() {
  const std::string path = Env("TOVRIK_TEST_WORKER_LOCK", "");
  if (path.empty()) return;
  // A flock belongs to the open file description, which forked processes share, so the lock lasts
  // until the last copy of this descriptor is closed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);  // kept open (and locked) until exit
  if (fd < 0) return;
  // LOCK_NB makes a held lock fail at once instead of waiting, which is what lets the overlap be
  // recorded. The worker then carries on without the lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int mark = ::open((path + ".overlap").c_str(), O_WRONLY | O_CREAT, 0644);
    if (mark >= 0) ::close(mark);
  }
  usleep(2000);  // a short stay, so that a second worker started meanwhile would meet the lock
}

// Starts the detached sleeper and returns once it runs `sleep` (its exec closes the pipe waited on), so that it
// has left the worker's session and streams before the worker goes on.
void Detach() {
  if (Env("TOVRIK_TEST_WORKER_DETACH", "").empty()) return;
  int ready[2];
  // Close-on-exec makes the pipe a signal: when the child's exec succeeds, its write end closes
  // and the parent reads end of file. If the exec fails, _exit closes it just the same.
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    // Without this the sleeper would hold the worker's output pipes open, and a reader waiting for
    // end of file would wait for the sleeper too.
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    ::execlp("sleep", "sleep", "4242", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  char byte;
  // The parent has closed its own write end first; otherwise this read could never see end of
  // file. A failed read is tried again, and a failed fork skips the wait.
  while (pid > 0 && ::read(ready[0], &byte, 1) < 0) {
  }
  ::close(ready[0]);
}

// One function space. `index` and `line` count from 1, and `line` serves as both start and end.
struct Space {
  uint64_t index, line, cyclomatic;
  std::string name;
};

// Takes the list by value because it sorts it. The largest value comes first and ties go to the
// lower index, so the front is the maximum and the back the minimum: values 1, 2, 3, 1, 2 for
// spaces 1 to 5 give the order 3, 2, 5, 1, 4.
void Metric(Writer& w, const char* name, std::vector<std::pair<uint64_t, const Space*>> values) {
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second->index < b.second->index;
  });
  std::vector<uint64_t> histogram(tovrik::structure::kHistogramBuckets, 0);
  for (const auto& v : values) ++histogram[tovrik::structure::BucketOf(v.first)];
  ObjectWriter o(w);
  o.Field("metric", name).Field("count", values.size());
  // An empty list has no front or back to read, so both limits are written as null.
  if (values.empty()) {
    o.Key("min").Null();
    o.Key("max").Null();
  } else {
    o.Field("min", values.back().first).Field("max", values.front().first);
  }
  o.Field("histogram", histogram);
  Writer& t = o.Key("top");
  t.BeginArray();
  // The list stops at ten entries, while the count, the limits and the histogram cover all values.
  for (size_t i = 0; i < values.size() && i < 10; ++i) {
    const Space& s = *values[i].second;
    ObjectWriter e(t);
    e.Field("index", s.index).Field("name", s.name).Field("name_status", "present");
    e.Field("start_line", s.line).Field("end_line", s.line).Field("value", values[i].first);
  }
  t.EndArray();
}

// Scans the source, writes a full reply, and departs from it as the mode asks. Some modes change
// what the writer is given, such as wrong_path, wrong_size and parse2; others splice text into the
// finished reply at the end. The language must be one that FindCapability knows, since the result
// is used without a check; main makes sure of that first.
std::string Reply(const std::string& mode, const std::string& path, const std::string& language,
                  const std::string& source, bool functions, bool hotspots) {
  const tovrik::structure::Capability* cap = tovrik::structure::FindCapability(language);
  std::vector<Space> spaces;
  uint64_t line = 0;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    ++line;
    const std::string text = source.substr(at, end - at);
    if (text.rfind("func ", 0) == 0) {
      // The name ends at the first space or parenthesis: "func main() {" gives main. With neither,
      // the length becomes huge and substr takes the rest of the line. "func (r T) Get()" gives an
      // empty name, which becomes "anonymous".
      std::string name = text.substr(5, text.find_first_of("( ", 5) - 5);
      if (name.empty()) name = "anonymous";
      // The values are taken before the push, so the first four spaces get index 1, 2, 3, 4 and
      // cyclomatic 1, 2, 3, 1.
      spaces.push_back({spaces.size() + 1, line, spaces.size() % 3 + 1, name});
    }
    // Steps over the line feed. After a final line feed `at` equals the size and the loop ends, so
    // no empty last line is counted.
    at = end + 1;
  }
  Writer w(tovrik::json::Style::kCompact);
  {
    // This object has no closing call: it ends with its scope, so the text is taken from `w` after
    // the block. The smaller blocks inside end their objects in the same way.
    ObjectWriter o(w);
    o.Field("path", mode == "wrong_path" ? path + "x" : path).Field("language", language);
    o.Field("status", "complete");
    o.Field("source_bytes", source.size() + (mode == "wrong_size" ? 1 : 0));
    o.Field("parse_count", mode == "parse2" ? 2 : 1).Field("syntax_errors", false);
    Writer& obs = o.Key("observations");
    obs.BeginObject();
    // The names come from the language's capability, so the set of members fits the language.
    for (const std::string& n : cap->observations) {
      obs.Name(n);
      obs.Uint(n == "syntax_nodes" ? spaces.size() + 1 : 0);
    }
    obs.EndObject();
    Writer& m = o.Key("metrics");
    m.BeginObject();
    for (auto g = cap->metric_groups.rbegin(); g != cap->metric_groups.rend(); ++g) {  // canonical order is ours
      m.Name(*g);
      ObjectWriter group(m);
      if (*g == "loc") {
        group.Field("sloc", line).Field("blank", 0);
      } else {
        // The number is passed as text, which keeps its trailing zero in the reply.
        group.Key("value").Number("1.50");
      }
    }
    m.EndObject();
    {
      Writer& p = o.Key("provenance");
      ObjectWriter prov(p);
      prov.Field("qelt", "tarnline@2.2.0").Field("tree_sitter", "0.26.12").Field("grammar", cap->grammar);
    }
    // The "unrequested" mode writes this member whether or not the request asked for it.
    if (functions || mode == "unrequested") {
      Writer& f = o.Key("functions");
      ObjectWriter fs(f);
      // With 130 spaces, 128 are listed, 2 are reported as omitted and the status becomes
      // "partial".
      const size_t listed = std::min<size_t>(spaces.size(), 128);
      fs.Field("provider", "tarnline@2.2.0").Field("rule", "space-kind-function").Field("rule_version", "1.0.0");
      fs.Field("scope", "file").Field("status", spaces.size() > 128 ? "partial" : "complete");
      fs.Field("syntax_errors", false).Field("metric_scope", "includes_nested_spaces");
      fs.Field("order", "provider_preorder").Field("limit", 128).Field("name_max_bytes", 256);
      fs.Field("total_spaces", spaces.size()).Field("omitted_spaces", spaces.size() - listed);
      fs.Field("invalid_span_spaces", 0);
      Writer& e = fs.Key("entries");
      e.BeginArray();
      for (size_t i = 0; i < listed; ++i) {
        ObjectWriter entry(e);
        entry.Field("index", spaces[i].index).Field("name", spaces[i].name).Field("name_status", "present");
        entry.Field("start_line", spaces[i].line).Field("end_line", spaces[i].line);
        Writer& mm = entry.Key("metrics");
        mm.BeginObject();
        for (const std::string& g : tovrik::structure::FunctionMetricGroups()) {
          mm.Name(g);
          ObjectWriter group(mm);
          group.Field("value", spaces[i].cyclomatic);
        }
        mm.EndObject();
      }
      e.EndArray();
    }
    if (hotspots) {
      Writer& h = o.Key("hotspots");
      ObjectWriter hs(h);
      hs.Field("provider", "tarnline@2.2.0").Field("rule", "function-population").Field("rule_version", "1.0.0");
      hs.Field("syntax_errors", false).Field("total_spaces", spaces.size()).Field("invalid_span_spaces", 0);
      Writer& ms = hs.Key("metrics");
      ms.BeginArray();
      // The populations take in all spaces, including those past the 128 listed above. The
      // pointers into `spaces` hold because it no longer grows.
      std::vector<std::pair<uint64_t, const Space*>> cyclomatic, span;
      for (const Space& s : spaces) {
        cyclomatic.emplace_back(s.cyclomatic, &s);
        span.emplace_back(1, &s);
      }
      Metric(ms, "cyclomatic_sum", cyclomatic);
      Metric(ms, "span_lines", span);
      ms.EndArray();
    }
  }
  std::string reply = w.Text().value();
  // Position 1 is just behind the opening brace, so the new member comes first and its comma joins
  // it to the rest.
  auto inject = [&reply](const std::string& member) { reply.insert(1, member + ","); };
  if (mode == "bad_utf8") inject("\"reason\":\"\xff\"");
  if (mode == "lone_surrogate") inject("\"reason\":\"\\udc00\"");
  if (mode == "dup_key") inject("\"timings_ns\":{\"parse\":1,\"parse\":2}");
  // The reply object is at depth 0, so the 40 lists take depths 1 to 40 and the 0 lies at 41. The
  // depth40 mode leaves the 0 out and stays one level shallower.
  if (mode == "depth41") inject("\"timings_ns\":" + std::string(40, '[') + "0" + std::string(40, ']'));
  if (mode == "depth40") inject("\"timings_ns\":" + std::string(40, '[') + std::string(40, ']'));
  if (mode == "trailing") reply += " {}";
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before everything else, so a capability query takes the lock as well.
  Lock();
  if (argc > 1 && std::string(argv[1]) == "--capabilities") {
    const std::string caps = Env("TOVRIK_TEST_WORKER_CAPS", "both");
    // A value other than "both" or "none" becomes the one feature listed: "hotspots" gives
    // ["hotspots"].
    std::string features = caps == "both" ? "\"functions\",\"hotspots\"" : caps == "none" ? "" : "\"" + caps + "\"";
    std::string reply =
        "{\"protocol\":\"tovrik-structural-worker\",\"version\":1,\"parse_count\":0,\"features\":[" + features + "]}";
    // Pads with spaces to exactly 4097 bytes, so the reply stays valid JSON and differs in length.
    if (caps == "big") reply += std::string(4097 - reply.size(), ' ');
    if (caps == "fail") {
      Err("no handshake\n");
      return 1;
    }
    Out(reply);
    return 0;
  }
  std::string mode = Env("TOVRIK_TEST_WORKER", "ok");
  Detach();
  // Leaves before touching standard input, so the sender may find the pipe closed while still
  // writing.
  if (mode == "noread") {
    Err("worker stopped before reading its request\n");
    return 3;
  }
  if (mode == "big_stdout") {
    // One byte more than 16 MiB; the big_stderr mode below writes one byte more than 64 KiB.
    Out(std::string(16777217, ' '));
    return 0;
  }
  if (mode == "big_stderr") {
    Err(std::string(65537, 'e'));
    return 1;
  }
  // "--request FILE" reads the request from a file instead of standard input (the benchmark's peer loop).
  std::string input;
  if (argc > 2 && std::string(argv[1]) == "--request") {
    std::ifstream in(argv[2], std::ios::binary);
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    // Reads to end of file, so the sender must close its end before the worker goes on.
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  auto request = tovrik::json::Decode(input);
  if (!request.ok() || !request->is_object()) {
    Err("bad request\n");
    return 2;
  }
  // A member that is missing or not a string reads as an empty string.
  const auto str = [&](const char* name) {
    const tovrik::json::Value* v = request->Find(name);
    return v != nullptr && v->is_string() ? v->string_value() : std::string();
  };
  const std::string path = str("path"), language = str("language"), source = str("source");
  // Presence alone decides: "functions":false would ask for them too.
  const bool functions = request->Find("functions") != nullptr;
  const bool hotspots = request->Find("hotspots") != nullptr;
  // Takes "fail" from "src/fail_a.go"; a name without an underscore is used whole. The modes
  // tested above this point cannot be chosen by path, nor can those with an underscore in their
  // own name.
  if (mode == "bypath") {
    const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    mode = base.substr(0, base.find('_'));
  }
  // Delays the reply; afterwards the worker answers as usual.
  if (mode == "sleep") sleep(30);
  if (mode == "fail") {
    Err("  worker failed: \x1b[31mred\x1b[0m\n  ");
    return 1;
  }
  if (mode == "unsupported") {
    // Names one field even when both were requested, and then it is hotspots.
    const char* member = hotspots ? "hotspots" : "functions";
    Out(std::string("{\"Status\":\"error\",\"parse_count\":0,\"error\":{\"code\":\"invalid_request\",\"message\":"
                    "\"unknown field `") +
        member + "`, expected one of `path`, `language`, `source`\"}}");
    return 1;
  }
  if (mode == "grandchild" || mode == "setsid_sleep" || mode == "setsid_exit") {
    // The child inherits the worker's output streams and holds them open for 30 seconds, even
    // after the worker has exited. With setsid it also leaves the worker's session and process
    // group, so a signal sent to that group misses it.
    if (fork() == 0) {
      if (mode != "grandchild") setsid();
      sleep(30);
      _exit(0);
    }
    // Here the worker stays as long as its child; in the other two modes it replies and exits at
    // once.
    if (mode == "setsid_sleep") sleep(30);
  }
  const tovrik::structure::Capability* cap = tovrik::structure::FindCapability(language);
  if (cap == nullptr) {
    Err("unsupported language\n");
    return 2;
  }
  Out(Reply(mode, path, language, source, functions, hotspots));
  return 0;
}
