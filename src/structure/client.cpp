/*
 * Runs an external worker program to analyse source files and accepts its reply only after
 * checking it in full. `Client::New` validates the options and pins the executable,
 * `CheckCapabilities` asks the worker what it supports, and `AnalyzeFile` sends one file per
 * worker process. `Decide` then sorts the run into a reply to decode or an error, and
 * `DecodeEnrichedResponse` turns a valid reply into a record. Files the client will not send come
 * back as skipped records without an error. Timeouts and worker crashes limited to one file carry
 * a mark that `RecoverableReason` turns into a reason string.
 */
#include "structure/client.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "base/context.h"
#include "base/hash.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/scope_exit.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "json/value.h"
#include "json/writer.h"
#include "jsontext/jsontext.h"
#include "profile/section.h"
#include "structure/capabilities.h"
#include "structure/checks.h"
#include "structure/strict.h"

namespace tovrik::structure {

// This value and the next are recognised by identity through `SameAs`, not by their text, so each
// must stay a single shared object.
const base::Error kErrWorkerTimeout = base::NewSentinel("structure worker per-file timeout");
const base::Error kErrWorkerProcessFailure = base::NewSentinel("structure worker process failure");

namespace {

// Used when the options leave the timeout at zero.
constexpr std::chrono::seconds kDefaultTimeout{10};
const char kIdentityMessage[] = "structure worker response violates identity, provenance, or single-parse contract";

// The per-file form of an error: its message and chain, plus the fixed value it stands for.
struct PerFileWorkerError : base::ErrorDetail {
  explicit PerFileWorkerError(base::Error s) : sentinel(std::move(s)) {}
  base::Error sentinel;
};

// Keeps the message and the error itself as the cause, so callers read the same text and can still
// find what lies beneath; only the detail is new.
base::Error PerFile(const base::Error& err, const base::Error& sentinel) {
  return base::WithDetail(err.message(), std::make_shared<PerFileWorkerError>(sentinel), err);
}

// Starts out as skipped, so a record returned beside an error cannot pass for an analysed one.
// Only a fully checked reply replaces the status.
FileRecord Template(const std::string& path, const std::string& language, int64_t size) {
  FileRecord f;
  f.path = path;
  f.language = language;
  f.source_bytes = size;
  f.status = profile::Spell(profile::Status::kSkipped);
  return f;
}

bool Among(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// The typed members of an analysis reply; absent (or null) members stay unset.
struct Reply {
  // Optional, so that a missing member differs from an empty string or a zero. Comparing an unset
  // one with an expected value is unequal, which refuses the reply without a separate test.
  std::optional<std::string> path, language, status;
  std::optional<int64_t> source_bytes, parse_count;
  std::optional<bool> syntax_errors;
  std::optional<std::map<std::string, uint64_t>> observations;
  std::string_view metrics;
  bool provenance_present = false;
  Provenance provenance;
  // This and `hotspots` point into the member list given to `DecodeReply`, which must outlive
  // them.
  const RawMember* functions = nullptr;
  const RawMember* hotspots = nullptr;
};

// Decodes one member into `out`. A null is no error and leaves `out` unset, so whether the member
// is required is decided later by the caller.
template <typename T>
base::Error Set(const RawMember& m, base::Result<T> (*decode)(std::string_view, std::string_view),
                std::optional<T>* out) {
  if (IsNull(m.text)) return base::Error();
  auto v = decode(m.text, m.name);
  if (!v.ok()) return v.error();
  *out = std::move(v).value();
  return base::Error();
}

// Checks types only, stopping at the first wrong one in the order of the reply. Names without a
// branch, such as `timings_ns`, pass through unread.
base::Error DecodeReply(const std::vector<RawMember>& members, Reply* r) {
  for (const RawMember& m : members) {
    const std::string& n = m.name;
    if (n == "path") TOVRIK_RETURN_IF_ERROR(Set(m, DecodeString, &r->path));
    if (n == "language") TOVRIK_RETURN_IF_ERROR(Set(m, DecodeString, &r->language));
    if (n == "status") TOVRIK_RETURN_IF_ERROR(Set(m, DecodeString, &r->status));
    if (n == "reason" || n == "source_sha256") {
      // These two must be strings if present, but their values are dropped: the record gets its
      // reason from the syntax error flag and its hash from the source.
      std::optional<std::string> ignored;
      TOVRIK_RETURN_IF_ERROR(Set(m, DecodeString, &ignored));
    }
    if (n == "source_bytes") TOVRIK_RETURN_IF_ERROR(Set(m, DecodeInt64, &r->source_bytes));
    if (n == "parse_count") TOVRIK_RETURN_IF_ERROR(Set(m, DecodeInt64, &r->parse_count));
    if (n == "syntax_errors") TOVRIK_RETURN_IF_ERROR(Set(m, DecodeBool, &r->syntax_errors));
    if (n == "observations" && !IsNull(m.text)) {
      auto obs = RawMembers(m.text);
      // For a value that is not an object, the message quotes its first character: an array gives
      // "cannot unmarshal [ into field observations".
      if (!obs)
        return base::NewError("json: cannot unmarshal " + std::string(m.text.substr(0, 1)) +
                              " into field observations of type map[string]uint64");
      std::map<std::string, uint64_t> counts;
      for (const RawMember& o : *obs) {
        auto v = DecodeUint64(o.text, "observations." + o.name);
        if (!v.ok()) return v.error();
        counts[o.name] = *v;
      }
      r->observations = std::move(counts);
    }
    if (n == "metrics") r->metrics = m.text;
    if (n == "provenance" && !IsNull(m.text)) {
      r->provenance_present = true;
      const auto fields = RawMembers(m.text);  // an object: the strict reading checked it
      for (const RawMember& p : fields.value_or(std::vector<RawMember>())) {
        std::optional<std::string> v;
        TOVRIK_RETURN_IF_ERROR(Set(p, DecodeString, &v));
        // The last branch stands for `grammar` alone, because the caller has already refused other
        // names. A null value becomes an empty string, which is then compared like any other.
        std::string* field = p.name == "qelt"          ? &r->provenance.qelt
                             : p.name == "tree_sitter" ? &r->provenance.tree_sitter
                                                       : &r->provenance.grammar;
        *field = v.value_or("");
      }
    }
    if (n == "functions") r->functions = &m;
    if (n == "hotspots") r->hotspots = &m;
  }
  return base::Error();
}

Client::Result Fail(FileRecord tmpl, base::Error err) { return Client::Result{std::move(tmpl), std::move(err)}; }

}  // namespace

// Follows the causes down the chain, since the marked error may have been wrapped again on its way
// to the caller.
bool IsPerFileError(const base::Error& err, const base::Error& sentinel) {
  for (base::Error e = err; e; e = e.cause()) {
    if (const auto* d = dynamic_cast<const PerFileWorkerError*>(e.detail()); d && d->sentinel.SameAs(sentinel)) {
      return true;
    }
  }
  return false;
}

// The two flags are written only when set, so a worker that does not know these fields still gets
// a request it can read. The inner block ends the object writer before the text is taken. If
// writing fails, the result is an empty string.
std::string EncodeRequest(const std::string& path, const std::string& language, std::string_view source, bool functions,
                          bool hotspots) {
  json::Writer w(json::Style::kCompact);
  {
    json::ObjectWriter o(w);
    o.Field("path", path).Field("language", language).Field("source", source).Field("mode", "combined");
    if (functions) o.Field("functions", true);
    if (hotspots) o.Field("hotspots", true);
  }
  auto text = w.Text();
  return text.ok() ? std::move(text).value() : std::string();
}

// Accepts the handshake only with exactly the four expected members, the known protocol and
// version 1. Feature names not asked for are allowed, as long as they are well formed.
bool ValidCapabilityReply(std::string_view out, bool functions, bool hotspots) {
  if (!jsontext::ValidUnicode(out) || !StrictWalk(out, true)) return false;
  auto members = RawMembers(out);
  // Must come before the `Find` calls below, which dereference their result without a test: it
  // ensures that the four members are there.
  if (!members || !ExactKeys(*members, {"protocol", "version", "parse_count", "features"})) return false;
  auto protocol = DecodeString(Find(*members, "protocol")->text, "protocol");
  auto version = DecodeInt64(Find(*members, "version")->text, "version");
  auto parses = DecodeInt64(Find(*members, "parse_count")->text, "parse_count");
  // The handshake analyses no source, so a parse count other than 0 is refused.
  if (!protocol.ok() || *protocol != "tovrik-structural-worker" || !version.ok() || *version != 1 || !parses.ok() ||
      *parses != 0) {
    return false;
  }
  auto features = RawElements(Find(*members, "features")->text, 32);
  if (!features) return false;
  std::set<std::string> seen;
  for (std::string_view raw : *features) {
    auto f = DecodeString(raw, "features");
    // Each name must have 1 to 64 bytes and appear once; `insert` reports a repeat through
    // `second`.
    if (!f.ok() || f->empty() || f->size() > 64 || !seen.insert(*f).second) return false;
  }
  // A feature is demanded only if it was requested: with `functions` false, the first half holds
  // whatever the worker lists.
  return (!functions || seen.count("functions") != 0) && (!hotspots || seen.count("hotspots") != 0);
}

// Recognises a worker that rejected the request because it does not know `member`. Used on failed
// runs only, to choose a clearer message, so it reads more loosely than the reply check: repeated
// keys are tolerated and further members are ignored.
bool UnsupportedMemberReply(std::string_view out, std::string_view member) {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  auto v = json::Decode(out, o);
  if (!v.ok() || !v->is_object()) return false;
  const json::Value* status = v->FindFold("status");
  const json::Value* parses = v->FindFold("parse_count");
  const json::Value* error = v->FindFold("error");
  if (status == nullptr || !status->is_string() || status->string_value() != "error") return false;
  // Compares optionals, so a number without an `int64_t` value differs from 0 and is refused as
  // well.
  if (parses == nullptr || !parses->is_number() || parses->AsInt64() != std::optional<int64_t>(0)) return false;
  if (error == nullptr || !error->is_object()) return false;
  const json::Value* code = error->FindFold("code");
  const json::Value* message = error->FindFold("message");
  if (code == nullptr || !code->is_string() || code->string_value() != "invalid_request") return false;
  // The closing backtick is part of the prefix, so "hotspots" does not match a longer field name
  // that begins with it. Whatever follows in the message may vary.
  const std::string prefix = "unknown field `" + std::string(member) + "`";
  return message != nullptr && message->is_string() && message->string_value().compare(0, prefix.size(), prefix) == 0;
}

// Checks in stages: JSON form and names, then types, then identity and counts, and last the
// requested members. Later stages rely on earlier ones, and the first failing stage decides the
// message. Each failure returns `tmpl`, still marked as skipped, and not a partly filled record.
Client::Result DecodeEnrichedResponse(std::string_view out, std::string_view source, bool functions, bool hotspots,
                                      FileRecord tmpl) {
  // The strict reading and the member names.
  auto bad_json = [&] {
    return Fail(tmpl, base::NewError("structure worker response contains invalid JSON, duplicate keys, or unknown "
                                     "fields"));
  };
  if (!jsontext::ValidUnicode(out) || !StrictWalk(out, true)) return bad_json();
  auto members = RawMembers(out);
  if (!members) return bad_json();
  const RawMember* provenance = nullptr;
  for (const RawMember& m : *members) {
    if (!Among(m.name,
               {"path", "language", "status", "reason", "source_bytes", "parse_count", "syntax_errors", "observations",
                "metrics", "provenance", "timings_ns", "functions", "hotspots", "source_sha256"})) {
      return bad_json();
    }
    if (m.name == "provenance") provenance = &m;
  }
  // The key must be present even if its value is null. A null passes here and is refused by the
  // identity check, with that check's message.
  if (provenance == nullptr) return bad_json();
  if (!IsNull(provenance->text)) {
    auto p = RawMembers(provenance->text);
    if (!p) return bad_json();
    for (const RawMember& m : *p) {
      if (!Among(m.name, {"qelt", "tree_sitter", "grammar"})) return bad_json();
    }
  }
  // The member types.
  Reply r;
  if (base::Error err = DecodeReply(*members, &r)) {
    return Fail(tmpl, base::WrapWithText(err, "structure worker invalid JSON: " + err.message()));
  }
  // Identity, provenance and the single parse.
  auto identity = [&] { return Fail(tmpl, base::NewError(kIdentityMessage)); };
  if (r.path != tmpl.path || r.language != tmpl.language) return identity();
  // The size is compared in bytes with the source that was sent, so a reply about different or
  // shortened text is refused.
  if (r.source_bytes != static_cast<int64_t>(source.size())) return identity();
  // Tests that `syntax_errors` is present, not that it is true; the lines below may then
  // dereference it.
  if (r.parse_count != 1 || !r.syntax_errors) return identity();
  // The status must follow from the flag: "partial" with syntax errors, "complete" without.
  if (r.status != (*r.syntax_errors ? "partial" : "complete")) return identity();
  const Capability* cap = FindCapability(tmpl.language);
  if (cap == nullptr || !r.provenance_present) return identity();
  if (r.provenance.qelt != kEngineIdentity || r.provenance.tree_sitter != kTreeSitterVersion ||
      r.provenance.grammar != cap->grammar) {
    return identity();
  }
  // Equal sizes plus each expected name present mean equal sets. For C, a fourth observation fails
  // here, while three with one renamed fail in the loop.
  if (!r.observations || r.observations->size() != cap->observations.size()) return identity();
  for (const std::string& name : cap->observations) {
    if (r.observations->count(name) == 0) return identity();
  }
  // Cannot throw: the check above found all names of the row, and each row lists `syntax_nodes`,
  // `error_nodes` and `missing_nodes`.
  const uint64_t syntax_nodes = r.observations->at("syntax_nodes");
  if (syntax_nodes == 0) return identity();
  // A reply that claims no syntax errors must not count error or missing nodes.
  if (!*r.syntax_errors && (r.observations->at("error_nodes") != 0 || r.observations->at("missing_nodes") != 0)) {
    return identity();
  }
  auto metrics = DecodeMetrics(r.metrics, cap->metric_groups);
  // The file's metric groups are copied into per-file rows; they get the bound per-function groups have.
  if (!metrics || json::CompactSize(*metrics) > kMaxMetricsBytes) return identity();

  // The record, from the reply.
  FileRecord f = tmpl;
  f.source_bytes = *r.source_bytes;
  f.parse_count = *r.parse_count;
  f.syntax_errors = *r.syntax_errors;
  f.status = *r.status;
  f.reason = f.syntax_errors ? "syntax_errors" : "";
  // Moves the map out of the reply, so later steps use the `syntax_nodes` copy taken earlier.
  f.observations = std::move(*r.observations);
  f.provenance = r.provenance;
  // Function spaces and hotspots, exactly when requested.
  if (functions) {
    // A member that was requested but is missing gets its own message, since it suggests a worker
    // without the feature and not a malformed reply.
    if (r.functions == nullptr) {
      return Fail(tmpl, base::NewError("structure worker did not return requested function-space metrics; use a "
                                       "worker with function support"));
    }
    auto spaces = DecodeValidatedFunctions(r.functions->text, source, f.syntax_errors, syntax_nodes);
    if (!spaces) {
      return Fail(tmpl, base::NewError("structure worker function-space response violates its metrics, bounds, or "
                                       "coverage contract"));
    }
    f.functions = std::move(*spaces);
  } else if (r.functions != nullptr) {
    // An answer to something not asked for breaks the contract too, so it is refused and not
    // ignored.
    return identity();
  }
  if (hotspots) {
    if (r.hotspots == nullptr) {
      return Fail(tmpl, base::NewError("structure worker did not return requested hotspots; use a worker with "
                                       "hotspot support"));
    }
    auto h = DecodeHotspots(r.hotspots->text, source, f.syntax_errors, syntax_nodes);
    if (!h) {
      return Fail(tmpl, base::NewError("structure worker hotspot response violates its population, metrics, "
                                       "bounds, or coverage contract"));
    }
    f.hotspots = std::move(*h);
  } else if (r.hotspots != nullptr) {
    return identity();
  }
  // Hashes the source that was sent, not a value from the worker, and only when the record holds
  // function spaces or hotspots.
  if (f.functions || f.hotspots) f.source_sha256 = base::Hex(base::Sha256Sum(source));
  // The canonical metric groups.
  f.metrics = std::move(*metrics);
  return Client::Result{std::move(f), base::Error()};
}

// Fills in defaults, then checks the worker before any run, so a bad path or option fails at
// construction and not at the first file.
base::Result<std::shared_ptr<Client>> Client::New(Options o) {
  if (o.Worker.empty()) return base::NewError("structure requires an explicit worker path");
  // Zero selects the default. A negative size is left as it is and fails the range check below,
  // which also makes the default the largest value allowed.
  if (o.MaxFileBytes == 0) o.MaxFileBytes = kDefaultMaxFileBytes;
  if (o.MaxFileBytes < 1 || o.MaxFileBytes > kDefaultMaxFileBytes) {
    return base::NewError("structure max file bytes must be in 1.." + std::to_string(kDefaultMaxFileBytes));
  }
  if (o.Timeout.count() == 0) o.Timeout = kDefaultTimeout;
  if (o.Timeout.count() < 0) return base::NewError("structure timeout must be positive");
  std::string path = o.Worker;
  // A relative path is resolved once, here, so a later change of the working directory does not
  // alter the stored path.
  if (!base::path::IsAbs(path)) {
    auto cwd = platform::WorkingDirectory();
    if (!cwd.ok()) return base::WrapWithText(cwd.error(), "structure worker path: " + cwd.error().message());
    path = *cwd + "/" + path;
  }
  path = base::path::Clean(path);
  auto info = platform::StatPath(path);
  if (!info.ok()) return base::WrapWithText(info.error(), "structure worker: " + info.error().message());
  if (!info->regular) return base::NewError("structure worker must be a regular executable file");
  // One execute bit for owner, group or others is enough: mode 0744 passes and 0644 does not.
  if ((info->mode & 0111) == 0) {
    return base::NewError("structure worker is not executable: exec: " + base::Quote(path) + ": permission denied");
  }
  // The runs below use this pinned handle and do not look the path up again.
  auto exe = platform::PinExecutable(path);
  if (!exe.ok()) return base::WrapWithText(exe.error(), "structure worker is not executable: " + exe.error().message());
  o.Worker = path;
  return std::shared_ptr<Client>(new Client(std::move(o), std::move(exe).value()));
}

// Runs the worker once with `--capabilities`, and only if functions or hotspots were requested;
// otherwise it succeeds without starting a process.
base::Error Client::CheckCapabilities(const base::Context& ctx) {
  if (!options_.Functions && !options_.Hotspots) return base::Error();
  base::Context call = base::Context::WithTimeout(ctx, options_.Timeout);
  platform::RunRequest req;
  req.args = {"--capabilities"};
  req.stdout_limit = kHandshakeLimit;
  req.stderr_limit = kHandshakeLimit;
  const platform::RunResult run = platform::Run(call, *exe_, req);
  call.Cancel();
  // Comes first, because output cut off at the limit cannot be judged as a reply.
  if (run.out_overflow || run.err_overflow) {
    return base::NewError("structure worker hotspot capability response exceeds limit");
  }
  if (run.context_ended) {
    const base::Error cause = call.Err();
    return base::WrapWithText(cause, "structure worker hotspot capability check: " + cause.message());
  }
  if (!run.Success() || !ValidCapabilityReply(run.out, options_.Functions, options_.Hotspots)) {
    return base::NewError(
        "structure worker does not advertise requested function or hotspot support; use an updated worker");
  }
  return base::Error();
}

// The qualified name reaches the table lookup; without it the method would call itself.
bool Client::Supports(std::string_view language) const { return structure::Supports(language); }

// Makes a record for a file the caller has decided not to analyse; the worker is not involved.
std::shared_ptr<const FileRecord> Client::Skipped(const std::string& path, const std::string& language, int64_t size,
                                                  std::string_view reason) const {
  FileRecord f = Template(path, language, size);
  f.reason = std::string(reason);
  return std::make_shared<const FileRecord>(std::move(f));
}

// Returns one of three results: a skipped record with a reason and no error, a failure with an
// error beside the template, or the decoded record. The tests on language, path and source come
// before the wait for the worker, so a skipped file holds up no other.
Client::Result Client::AnalyzeFile(const base::Context& ctx, const std::string& path, const std::string& language,
                                   std::string_view source) {
  FileRecord tmpl = Template(path, language, static_cast<int64_t>(source.size()));
  if (ctx.Done()) return Fail(std::move(tmpl), ctx.Err());
  // Moves `tmpl` away, so it must be the last use of the record; each call is returned at once.
  auto skip = [&tmpl](const char* reason) {
    tmpl.reason = reason;
    return Result{std::move(tmpl), base::Error()};
  };
  if (!Supports(language)) return skip("unsupported_language");
  // The path goes into the request as JSON text and is compared with the reply's, so it must be
  // valid UTF-8, hold no zero byte and keep within the length limit.
  if (path.size() > kMaxPathBytes || !base::utf8::Valid(path) || path.find('\0') != std::string::npos) {
    return skip("invalid_path");
  }
  // A file of exactly `MaxFileBytes` is still analysed.
  if (static_cast<int64_t>(source.size()) > options_.MaxFileBytes) return skip("file_too_large");
  if (!base::utf8::Valid(source)) return skip("invalid_utf8");
  if (source.find('\0') != std::string_view::npos) return skip("binary_source");

  // One worker process at a time: the token is held until the reply has been checked.
  if (base::Error err = admission_.Push(ctx, 0)) return Fail(std::move(tmpl), err);
  // Gives the token back on each later return, including the early one on the next line.
  base::ScopeExit release([this] { (void)admission_.TryPop(); });
  // The context may have ended during the wait; this avoids starting a worker for a caller that
  // has given up.
  if (ctx.Done()) return Fail(std::move(tmpl), ctx.Err());

  const std::string request = EncodeRequest(path, language, source, options_.Functions, options_.Hotspots);
  // Created after the token is held, so time spent waiting for other files does not count against
  // this file's timeout.
  base::Context call = base::Context::WithTimeout(ctx, options_.Timeout);
  platform::RunRequest req;
  req.input = request;
  req.stdout_limit = kReplyLimit;
  req.stderr_limit = kStderrLimit;
  const platform::RunResult run = platform::Run(call, *exe_, req);
  // `Decide` reads the reason for an ended run from `call`, so `call` is cancelled only
  // afterwards.
  Result result = Decide(ctx, call, run, source, std::move(tmpl));
  call.Cancel();
  return result;
}

// The order matters: overflow and an ended context are handled before success, so a truncated or
// interrupted reply is not decoded even if the worker exited normally.
Client::Result Client::Decide(const base::Context& ctx, const base::Context& call, const platform::RunResult& run,
                              std::string_view source, FileRecord tmpl) const {
  if (run.out_overflow || run.err_overflow)
    return Fail(std::move(tmpl), base::NewError("structure worker output limit exceeded"));
  if (run.context_ended) {
    const base::Error cause = call.Err();
    base::Error err = base::WrapWithText(cause, "structure worker: " + cause.message());
    // The deadline counts as this file's own only while the caller's context is still live. If
    // `ctx` has ended too, the error stays unmarked and `RecoverableReason` returns an empty
    // reason.
    if (base::Is(cause, base::kErrDeadlineExceeded) && !ctx.Done()) err = PerFile(err, kErrWorkerTimeout);
    return Fail(std::move(tmpl), err);
  }
  if (run.Success()) {
    return DecodeEnrichedResponse(run.out, source, options_.Functions, options_.Hotspots, std::move(tmpl));
  }
  // Describes why the run failed: it did not start, its output stayed open after exit, or it ended
  // with a bad status. The messages below build on this text.
  base::Error process;
  if (!run.started) {
    process = run.start_error;
  } else if (run.streams_held) {
    process = base::NewError("worker output stayed open after the worker exited");
  } else {
    process = base::NewError(run.Status());
  }
  // A failed run may still have printed a structured refusal. If it names the requested field, the
  // error tells the user to update the worker and carries no per-file mark, so it is not
  // recoverable.
  if (options_.Hotspots && run.started && UnsupportedMemberReply(run.out, "hotspots")) {
    return Fail(std::move(tmpl), base::WrapWithText(process,
                                                    "structure worker does not support hotspots; use an "
                                                    "updated worker: " +
                                                        process.message()));
  }
  if (options_.Functions && run.started && UnsupportedMemberReply(run.out, "functions")) {
    return Fail(std::move(tmpl), base::WrapWithText(process,
                                                    "structure worker does not support function-space metrics; use an "
                                                    "updated worker: " +
                                                        process.message()));
  }
  // The worker's standard error is shown on a terminal: it goes through the terminal-safe form.
  base::Error err = base::WrapWithText(process, "structure worker: " + process.message() + "; stderr: " +
                                                    base::TerminalValue(base::unicode::TrimSpace(run.err)));
  // Marks only a worker that started and closed its output while the caller was still waiting. A
  // start failure or held streams stay unmarked and so are not recoverable for the file.
  if (run.started && !run.streams_held && !ctx.Done()) err = PerFile(err, kErrWorkerProcessFailure);
  return Fail(std::move(tmpl), err);
}

scanner::StructureClient::Outcome Client::Analyze(const base::Context& ctx, const std::string& path,
                                                  const std::string& language, std::string_view source) {
  // Hands over the record together with the error, so on failure the caller still gets the path,
  // language and size.
  Result r = AnalyzeFile(ctx, path, language, source);
  return Outcome{std::make_shared<const FileRecord>(std::move(r.file)), std::move(r.err)};
}

// Gives a reason string for the two failures limited to one file. An empty result means the error
// is not one of these.
std::string_view Client::RecoverableReason(const base::Error& err) const {
  if (IsPerFileError(err, kErrWorkerTimeout)) return "structural_timeout";
  if (IsPerFileError(err, kErrWorkerProcessFailure)) return "structural_worker_failure";
  return {};
}

}  // namespace tovrik::structure
