/*
 * Checks the structural client in two ways: through real `Client` objects that start the test
 * worker program, and by handing handmade JSON straight to the free functions that encode requests
 * and judge replies. The `TOVRIK_TEST_WORKER*` environment variables choose how the test worker
 * behaves. They belong to the whole process, so a test sets one before the call that starts the
 * worker and unsets it afterwards. Error texts are compared in full, so rewording a message in the
 * client means changing it here too.
 */
#include "structure/client.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "base/context.h"
#include "base/hash.h"
#include "gtest/gtest.h"
#include "json/value.h"
#include "json/writer.h"
#include "structure/test_programs.h"

namespace tovrik::structure {
namespace {

using namespace std::chrono_literals;
using json::Value;

// The 30 s default leaves the worker ample time, so a test that wants a time-out passes its own
// short limit. A `max_bytes` of 0 selects the client's default cap.
std::shared_ptr<Client> NewClient(bool functions, bool hotspots, std::chrono::nanoseconds timeout = 30s,
                                  int64_t max_bytes = 0) {
  // The fields are filled by position, and `Options` holds the size cap before the time limit, the
  // reverse of this function's parameters.
  auto c = Client::New({tovrik::testing::StructureWorker(), functions, hotspots, max_bytes, timeout});
  EXPECT_TRUE(c.ok()) << c.error().message();
  return *c;
}

TEST(ClientNewTest, Checks) {
  // `mkdtemp` writes the generated name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char dir_tmpl[] = "/tmp/tovrik-client-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_tmpl), nullptr);
  const std::string dir = dir_tmpl;
  const std::string plain = dir + "/plain";
  // `fopen` creates files without execute permission, so this one passes the regular-file check
  // and fails only the executable check.
  FILE* f = fopen(plain.c_str(), "w");
  fclose(f);
  struct Case {
    Options o;
    std::string message;
  };
  // Each row breaks one setting and leaves the others acceptable, so the message shows which check
  // fired. The size cap is probed at 8388609, one past the maximum, and at -1, because 0 is not an
  // error but a request for the default.
  const Case cases[] = {
      {{"", false, false, 0, 0s}, "structure requires an explicit worker path"},
      {{tovrik::testing::StructureWorker(), false, false, 8388609, 0s},
       "structure max file bytes must be in 1..8388608"},
      {{tovrik::testing::StructureWorker(), false, false, -1, 0s}, "structure max file bytes must be in 1..8388608"},
      {{tovrik::testing::StructureWorker(), false, false, 0, -1s}, "structure timeout must be positive"},
      {{dir + "/missing", false, false, 0, 0s},
       "structure worker: stat " + dir + "/missing: no such file or directory"},
      {{dir, false, false, 0, 0s}, "structure worker must be a regular executable file"},
      {{plain, false, false, 0, 0s}, "structure worker is not executable: exec: \"" + plain + "\": permission denied"},
  };
  for (const Case& c : cases) {
    auto client = Client::New(c.o);
    ASSERT_FALSE(client.ok()) << c.message;
    EXPECT_EQ(client.error().message(), c.message);
  }
  // Zero for the size cap and the time limit is accepted, and the cap reads back as the resolved
  // 8388608, not as 0.
  auto client = Client::New({tovrik::testing::StructureWorker(), true, false, 0, 0s});
  ASSERT_TRUE(client.ok());
  EXPECT_EQ((*client)->MaxFileBytes(), 8388608);
  EXPECT_TRUE((*client)->FunctionMetricsEnabled());
  EXPECT_FALSE((*client)->HotspotsEnabled());
  // A relative path is made absolute against the working directory.
  const std::string worker = tovrik::testing::StructureWorker();
  // For a worker at /x/w this gives /x; the client is then created with "./w" and must report /x/w
  // again, with the "./" gone.
  const std::string cwd = worker.substr(0, worker.rfind('/'));
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  auto relative = Client::New({"./" + worker.substr(worker.rfind('/') + 1), false, false, 0, 0s});
  // The old directory is restored before the result is checked, since a failed `ASSERT` returns at
  // once and would leave later tests in the wrong directory.
  ASSERT_EQ(::chdir(old), 0);
  ASSERT_TRUE(relative.ok());
  EXPECT_EQ((*relative)->WorkerPath(), worker);
  ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(ClientHandshakeTest, Replies) {
  struct Case {
    const char* caps;
    bool functions, hotspots;
    std::string message;  // empty: accepted
  };
  const std::string refused =
      "structure worker does not advertise requested function or hotspot support; use an updated worker";
  // Support must cover what was asked for, not match it exactly: a worker offering both passes
  // when only functions are wanted, while one offering only hotspots is refused for functions. A
  // worker that fails the handshake gets the same message as one that lacks the feature, but an
  // oversized reply has its own.
  const Case cases[] = {
      {"both", true, true, ""},
      {"both", true, false, ""},
      {"hotspots", true, false, refused},
      {"hotspots", false, true, ""},
      {"none", false, true, refused},
      {"fail", true, true, refused},
      {"big", true, true, "structure worker hotspot capability response exceeds limit"},
      {"fail", false, false, ""},  // no handshake without functions or hotspots
  };
  for (const Case& c : cases) {
    ::setenv("TOVRIK_TEST_WORKER_CAPS", c.caps, 1);
    base::Error err = NewClient(c.functions, c.hotspots)->CheckCapabilities(base::Context());
    EXPECT_EQ(err.message(), c.message) << c.caps;
  }
  ::unsetenv("TOVRIK_TEST_WORKER_CAPS");
}

TEST(ClientHandshakeTest, ReplyTexts) {
  // `features` is pasted in as raw JSON list text, so a row can hold duplicates or empty names;
  // `extra` lands after the list, still inside the object.
  auto caps = [](const std::string& features, const std::string& extra = "") {
    return R"({"protocol":"tovrik-structural-worker","version":1,"parse_count":0,"features":[)" + features + "]" +
           extra + "}";
  };
  std::string many, long_features;
  for (int i = 0; i < 32; ++i) {
    many += std::string(i ? "," : "") + "\"f" + std::to_string(i) + "\"";
    // Each name is 62 x's plus a two-digit number, 64 bytes in all; the padding zero keeps 0 to 9
    // at the same length as the rest.
    long_features +=
        std::string(i ? "," : "") + "\"" + std::string(62, 'x') + (i < 10 ? "0" : "") + std::to_string(i) + "\"";
  }
  struct Case {
    std::string text;
    bool ok;
  };
  // The rows bracket the limits. The 32 long names plus "functions" make 33 entries and are
  // refused; cutting at the last comma leaves 31, so adding "functions" makes 32, which is
  // accepted with names of 64 bytes. A 65-byte name is refused. The version must be written as 1,
  // as 1.0 is refused despite its equal value.
  const Case cases[] = {
      {caps(R"("functions")"), true},
      {caps(long_features + R"(,"functions")"), false},  // 33 features
      {caps(long_features.substr(0, long_features.rfind(',')) + R"(,"functions")"), true},
      {caps(many), false},  // no "functions"
      {caps(R"("functions","")"), false},
      {caps(R"("functions",")" + std::string(65, 'x') + "\""), false},
      {caps(R"("functions","functions")"), false},
      {caps(R"("functions")", R"(,"extra":1)"), false},
      {R"({"protocol":"tovrik-structural-worker","version":1.0,"parse_count":0,"features":["functions"]})", false},
      {R"({"protocol":"tovrik-structural-worker","version":1,"parse_count":1,"features":["functions"]})", false},
      {R"({"protocol":"tovrik-structural-worker","version":1,"parse_count":0,"features":null})", false},
      {caps(R"("functions")") + " x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidCapabilityReply(c.text, true, false), c.ok) << c.text;
}

TEST(ClientAnalyzeTest, SkipReasons) {
  // A cap of 16 bytes lets a 17-byte source stand for a file that is too large.
  auto client = NewClient(false, false, 30s, 16);
  struct Case {
    std::string path, language, source, reason;
  };
  // Strings holding a NUL are built with an explicit length, because the plain constructor would
  // stop at the NUL. The source of bytes ff 00 is both invalid UTF-8 and binary, and fixes the
  // order: the UTF-8 check wins. Language names are case-sensitive, so "go" is not "Go".
  const Case cases[] = {
      {"a.txt", "Text", "x", "unsupported_language"},           {"a.txt", "go", "x", "unsupported_language"},
      {std::string(16385, 'p'), "Go", "x", "invalid_path"},     {"a\xff.go", "Go", "x", "invalid_path"},
      {std::string("a\0.go", 5), "Go", "x", "invalid_path"},    {"a.go", "Go", std::string(17, 'x'), "file_too_large"},
      {"a.go", "Go", std::string("\xff\0", 2), "invalid_utf8"}, {"a.go", "Go", std::string("a\0", 2), "binary_source"},
  };
  for (const Case& c : cases) {
    Client::Result r = client->AnalyzeFile(base::Context(), c.path, c.language, c.source);
    // A skip is a normal outcome: the error stays empty and the record carries the reason,
    // together with the real source size.
    EXPECT_FALSE(r.err) << c.reason;
    EXPECT_EQ(r.file.status, "skipped");
    EXPECT_EQ(r.file.reason, c.reason);
    EXPECT_EQ(r.file.source_bytes, static_cast<int64_t>(c.source.size()));
  }
  // The largest source and the longest path still go to the worker.
  Client::Result sent = client->AnalyzeFile(base::Context(), std::string(16384, 'p'), "Go", std::string(16, 'x'));
  EXPECT_FALSE(sent.err) << sent.err.message();
  // "complete" shows that a path of exactly 16384 bytes and a source of exactly 16 bytes were
  // analysed, so both limits are inclusive.
  EXPECT_EQ(sent.file.status, "complete");
}

TEST(ClientAnalyzeTest, FullRecord) {
  auto client = NewClient(true, true);
  const std::string source = "package a\nfunc one() {}\nfunc two() {}\n";
  Client::Result r = client->AnalyzeFile(base::Context(), "a.go", "Go", source);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.file.status, "complete");
  EXPECT_EQ(r.file.parse_count, 1);
  // The source declares two functions, which gives two function entries here and a hotspot
  // population of 2 below.
  EXPECT_EQ(r.file.functions->entries.size(), 2u);
  EXPECT_EQ(r.file.hotspots->metrics[0].count, 2u);
  // The digest must match the source that was passed in; `ReplyChecks` shows that a digest claimed
  // by the reply is dropped.
  EXPECT_EQ(r.file.source_sha256, base::Hex(base::Sha256Sum(source)));
  // The trailing zero in 1.50 must survive, so metric numbers keep their original text; a round
  // trip through a double would print 1.5.
  EXPECT_EQ(json::Marshal(*r.file.metrics).substr(0, 26), R"({"abc":{"value":1.50},"cog)");
}

TEST(ClientAnalyzeTest, TimeoutAndCancellation) {
  ::setenv("TOVRIK_TEST_WORKER", "sleep", 1);
  auto client = NewClient(false, false, 1500ms);
  Client::Result timed_out = client->AnalyzeFile(base::Context(), "a.go", "Go", "x");
  EXPECT_EQ(timed_out.err.message(), "structure worker: context deadline exceeded");
  // One error must answer to both values: the fixed per-file one, which lets a caller skip the
  // file, and the underlying deadline error.
  EXPECT_TRUE(IsPerFileError(timed_out.err, kErrWorkerTimeout));
  EXPECT_TRUE(base::Is(timed_out.err, base::kErrDeadlineExceeded));
  EXPECT_EQ(client->RecoverableReason(timed_out.err), "structural_timeout");
  EXPECT_EQ(timed_out.file.status, "skipped");
  // The client leaves the reason empty on a time-out; the caller gets "structural_timeout" from
  // `RecoverableReason` instead.
  EXPECT_TRUE(timed_out.file.reason.empty());

  base::Context ctx = base::Context::WithCancel(base::Context());
  // The context is captured by copy, and cancelling the copy must reach the `ctx` used below, so
  // copies share their cancellation state. The 500 ms delay is well under the client's 1500 ms
  // limit, so the cancellation comes first.
  std::thread cancel([ctx] {
    std::this_thread::sleep_for(500ms);  // the worker must be running when the caller gives up
    ctx.Cancel();
  });
  Client::Result cancelled = client->AnalyzeFile(ctx, "a.go", "Go", "x");
  cancel.join();
  EXPECT_TRUE(base::Is(cancelled.err, base::kErrCanceled)) << cancelled.err.message();
  // A cancellation by the caller must not look like a per-file time-out, or a scan told to stop
  // would merely skip this file and carry on.
  EXPECT_FALSE(IsPerFileError(cancelled.err, kErrWorkerTimeout));
  EXPECT_EQ(client->RecoverableReason(cancelled.err), "");

  ::setenv("TOVRIK_TEST_WORKER", "fail", 1);
  Client::Result failed = NewClient(false, false)->AnalyzeFile(base::Context(), "a.go", "Go", "x");
  // The double backslash is deliberate: the worker's escape bytes must appear as the visible text
  // \x1b, so its stderr cannot control the terminal that shows the message.
  EXPECT_EQ(failed.err.message(), "structure worker: exit status 1; stderr: worker failed: \\x1b[31mred\\x1b[0m");
  EXPECT_TRUE(IsPerFileError(failed.err, kErrWorkerProcessFailure));
  ::unsetenv("TOVRIK_TEST_WORKER");
}

TEST(ClientAnalyzeTest, OneWorkerAtATime) {
  char tmpl[] = "/tmp/tovrik-lock-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ::setenv("TOVRIK_TEST_WORKER_LOCK", tmpl, 1);
  // All threads must share this one client, because the admission token is a member of it;
  // separate clients would not hold each other back.
  auto client = NewClient(false, false);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // `t` is copied because the loop changes it while the threads run. The other captures are
    // references, which stay valid because the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        if (client->AnalyzeFile(base::Context(), "f" + std::to_string(t) + ".go", "Go", "x").err) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  ::unsetenv("TOVRIK_TEST_WORKER_LOCK");
  // All 12 calls, 4 threads with 3 each, must succeed; otherwise a missing overlap file could just
  // mean that workers never ran.
  EXPECT_EQ(failures.load(), 0);
  const std::string overlap = std::string(tmpl) + ".overlap";
  // `access` returns 0 when the file exists, so the test passes only if no overlap marker was left
  // beside the lock file.
  EXPECT_NE(::access(overlap.c_str(), F_OK), 0) << "two workers ran at the same time";
  ::unlink(tmpl);
  ::unlink(overlap.c_str());
}

// A reply the client accepts for "a.go" (Go, source "x\n"), to be edited by the cases below.
Value Reply() {
  // Member order matters: the "no provenance" case erases index 8, counting from `path` at 0, so a
  // member added before `provenance` would shift it. The null under `loc` and the nested object
  // under `nom` show metric shapes that are allowed, while `reason` and `source_sha256` hold
  // values that must not reach the record.
  auto v = json::Decode(
      R"({"path":"a.go","language":"Go","status":"complete","source_bytes":2,"parse_count":1,"syntax_errors":false,)"
      R"("observations":{"syntax_nodes":3,"error_nodes":0,"missing_nodes":0},"metrics":{)"
      R"("abc":{"a":1},"cognitive":{"a":1},"cyclomatic":{"a":1},"halstead":{"a":1},"loc":{"b":1,"a":null},)"
      R"("mi":{"a":1},"nargs":{"a":1},"nexits":{"a":1},"nom":{"a":{"z":1,"y":2}},"tokens":{"a":1},)"
      R"("npa":{"a":1},"npm":{"a":1}},)"
      R"("provenance":{"qelt":"tarnline@2.2.0","tree_sitter":"0.26.12","grammar":"tree-sitter-go@0.25.0"},)"
      R"("timings_ns":{"parse":[1,2]},"reason":"kept?","source_sha256":"worker digest"})");
  return std::move(v).value();
}

TEST(ClientAnalyzeTest, ReplyChecks) {
  const std::string invalid = "structure worker response contains invalid JSON, duplicate keys, or unknown fields";
  const std::string identity = "structure worker response violates identity, provenance, or single-parse contract";
  using Edit = std::function<void(Value&)>;
  struct Case {
    const char* name;
    Edit edit;
    std::string message;
  };
  auto obs = [](Value& r, const char* name, uint64_t n) { r.Find("observations")->Set(name, Value::Uint(n)); };
  // Wrong structure and wrong content fail differently. An unknown or absent member gives
  // `invalid`, while a member that is present with an unacceptable value gives `identity`; hence a
  // removed provenance and a null one expect different messages. A value of the wrong JSON type
  // for a count gives a third message that names the field.
  const Case cases[] = {
      {"valid", [](Value&) {}, ""},
      {"undeclared member", [](Value& r) { r.Set("extra", Value::Int(1)); }, invalid},
      {"undeclared provenance member", [](Value& r) { r.Find("provenance")->Set("x", Value::String("")); }, invalid},
      {"no provenance", [](Value& r) { r.members().erase(r.members().begin() + 8); }, invalid},
      {"null provenance", [](Value& r) { r.Set("provenance", Value()); }, identity},
      {"string count", [](Value& r) { r.Set("source_bytes", Value::String("2")); },
       "structure worker invalid JSON: json: cannot unmarshal string into field source_bytes of type int64"},
      {"parse count 2", [](Value& r) { r.Set("parse_count", Value::Int(2)); }, identity},
      {"partial without syntax errors", [](Value& r) { r.Set("status", Value::String("partial")); }, identity},
      {"no syntax nodes", [&](Value& r) { obs(r, "syntax_nodes", 0); }, identity},
      {"error node without syntax errors", [&](Value& r) { obs(r, "error_nodes", 1); }, identity},
      {"error node with syntax errors",
       [&](Value& r) {
         // These three must agree: an error node requires `syntax_errors` to be true, and that in
         // turn goes with the status "partial". Changing only one of them is refused, as the
         // neighbouring rows show.
         obs(r, "error_nodes", 1);
         r.Set("syntax_errors", Value::Bool(true));
         r.Set("status", Value::String("partial"));
       },
       ""},
      {"missing observation", [](Value& r) { r.Find("observations")->members().pop_back(); }, identity},
      {"grammar of another language",
       [](Value& r) { r.Find("provenance")->Set("grammar", Value::String("tree-sitter-c@0.24.2")); }, identity},
      {"empty metric group", [](Value& r) { r.Find("metrics")->Set("abc", Value::Object()); }, identity},
      {"metric string", [](Value& r) { r.Find("metrics")->Find("abc")->Set("a", Value::String("1")); }, identity},
      {"metric list", [](Value& r) { r.Find("metrics")->Find("abc")->Set("a", Value::Array()); }, identity},
      {"file metrics past 65536 bytes",
       [](Value& r) { r.Find("metrics")->Find("abc")->Set("a", Value::Number("0." + std::string(65536, '1'))); },
       identity},
      {"unrequested functions, null", [](Value& r) { r.Set("functions", Value()); }, identity},
      {"unrequested hotspots", [](Value& r) { r.Set("hotspots", Value::Object()); }, identity},
      {"wrong path", [](Value& r) { r.Set("path", Value::String("b.go")); }, identity},
  };
  for (const Case& c : cases) {
    // A fresh reply for each case keeps one edit from leaking into the next.
    Value reply = Reply();
    c.edit(reply);
    FileRecord tmpl;
    tmpl.path = "a.go";
    tmpl.language = "Go";
    tmpl.status = "skipped";
    // Two bytes, matching both the source "x\n" passed below and the size stated in the reply.
    tmpl.source_bytes = 2;
    Client::Result r = DecodeEnrichedResponse(json::Marshal(reply), "x\n", false, false, tmpl);
    EXPECT_EQ(r.err.message(), c.message) << c.name;
    if (c.message.empty()) {
      EXPECT_NE(r.file.status, "skipped") << c.name;
      // The reason is derived from the syntax flag, so the reply's own "kept?" must be gone even
      // in the valid case.
      EXPECT_EQ(r.file.reason, r.file.syntax_errors ? "syntax_errors" : "") << c.name;
      EXPECT_EQ(r.file.source_sha256, "") << c.name;
      EXPECT_EQ(json::Marshal(*r.file.metrics).substr(0, 60),
                R"({"abc":{"a":1},"cognitive":{"a":1},"cyclomatic":{"a":1},"hal)")
          << c.name;
    } else {
      // On any refusal the template comes back, so no part of a rejected reply can be taken for a
      // result.
      EXPECT_EQ(r.file.status, "skipped") << c.name;
    }
  }
  FileRecord tmpl;
  tmpl.path = "a.go";
  tmpl.language = "Go";
  // The same reply that is valid when nothing extra is requested fails once functions or hotspots
  // are asked for, each with its own message.
  EXPECT_EQ(DecodeEnrichedResponse(json::Marshal(Reply()), "x\n", true, false, tmpl).err.message(),
            "structure worker did not return requested function-space metrics; use a worker with function support");
  EXPECT_EQ(DecodeEnrichedResponse(json::Marshal(Reply()), "x\n", false, true, tmpl).err.message(),
            "structure worker did not return requested hotspots; use a worker with hotspot support");
  Value with_bad_functions = Reply();
  // An empty object counts as present, so this gets past the "did not return" check and fails on
  // its content instead.
  with_bad_functions.Set("functions", Value::Object());
  EXPECT_EQ(DecodeEnrichedResponse(json::Marshal(with_bad_functions), "x\n", true, false, tmpl).err.message(),
            "structure worker function-space response violates its metrics, bounds, or coverage contract");
}

TEST(ClientAnalyzeTest, UnsupportedMemberReplies) {
  // Accepted despite the capitals in `STATUS` and `Code`, the extra member and the text after the
  // field name, so this reading is looser than the one for successful replies.
  const std::string reply =
      R"({"STATUS":"error","parse_count":0,"other":1,"error":{"Code":"invalid_request","message":"unknown field `hotspots`, expected `path`"}})";
  EXPECT_TRUE(UnsupportedMemberReply(reply, "hotspots"));
  EXPECT_FALSE(UnsupportedMemberReply(reply, "functions"));
  // The remaining two cases pin `parse_count`: it must be present and must be 0, so a worker that
  // says it parsed something is not taken for one that rejected the request.
  EXPECT_FALSE(UnsupportedMemberReply(
      R"({"status":"error","error":{"code":"invalid_request","message":"unknown field `hotspots`"}})", "hotspots"));
  EXPECT_FALSE(UnsupportedMemberReply(
      R"({"status":"error","parse_count":1,"error":{"code":"invalid_request","message":"unknown field `hotspots`"}})",
      "hotspots"));
}

TEST(ClientAnalyzeTest, RequestEncoding) {
  EXPECT_EQ(EncodeRequest("a<b>.go", "Go", "x&\"y\"\n", true, true),
            R"({"path":"a\u003cb\u003e.go","language":"Go","source":"x\u0026\"y\"\n","mode":"combined",)"
            R"("functions":true,"hotspots":true})");
  // Features that are not requested are left out rather than sent as false, so a worker that does
  // not know these members can still take the request. An empty source is still sent.
  EXPECT_EQ(EncodeRequest("a.go", "Go", "", false, false),
            R"({"path":"a.go","language":"Go","source":"","mode":"combined"})");
}

}  // namespace
}  // namespace tovrik::structure
