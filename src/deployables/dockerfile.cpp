// The Dockerfile reader: one "container_build" definition per Dockerfile, read statically one physical line at a
// time. Its references name the base images and stages, the launch instructions (arguments withheld) and the
// sources of COPY; its unserialised fields record where copies and writes land inside the image.
//
// Bounded work: variable values are expanded once when stored and never grow past 8,193 bytes; what expansion
// adds to a file's RUN values has a budget (kGrowthBytes plus the file's size); a RUN value that is opaque is no
// longer extended by its continuation lines; exec-form arrays are decoded with a depth limit of one; here-document
// bodies are skipped, never read as instructions.
#include "deployables/dockerfile.h"

#include <set>

#include "base/credentials.h"
#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "deployables/readers.h"
#include "deployables/report.h"
#include "json/value.h"

namespace tovrik::deployables::internal {
namespace {

// Launch appends "-exec" or "-shell" to this; other evidence carries it unchanged.
constexpr std::string_view kBasis = "dockerfile-instruction";
constexpr std::string_view kRun = "run_instruction";
constexpr std::string_view kRunOpaque = "run_instruction_opaque";
// An operand holding one of these bytes is not taken as a literal path. The array form COPY ["a",
// "b"] is caught this way, since its blank-separated pieces carry brackets and quotes.
constexpr std::string_view kUnsafe = "[]{}\"'\\";
// What variable expansion may add to a file's RUN values, beyond the file's own size. Each value is bounded, but
// a short line can expand to 8 KiB, so without a file-wide budget 16 MiB of "RUN $BIG" lines would hold 20 GB;
// past the budget, RUN values are kept as written and marked opaque.
constexpr size_t kGrowthBytes = 64 * 1024;

const base::LazyRegex kFrom(R"((?i)^\s*FROM(?:\s+--platform=\S+)?\s+(\S+)(?:\s+AS\s+(\S+))?\s*$)");
// The match ends after the blanks behind --from=, so its end offset is where the rest of the
// operands begins. Flags may stand before --from; those after it are dropped in Copy.
const base::LazyRegex kCopyFrom(R"((?i)^\s*COPY\s+(?:--\S+\s+)*--from=(\S+)\s+)");
const base::LazyRegex kCopy(R"((?i)^\s*COPY\s+(.+)$)");
const base::LazyRegex kWorkdir(R"((?i)^\s*WORKDIR\s+(\S+)\s*$)");
const base::LazyRegex kAdd(R"((?i)^\s*ADD\s+(.+)$)");
const base::LazyRegex kArg(R"((?i)^\s*ARG\s+([A-Za-z_][A-Za-z0-9_]*)=(.*)$)");
const base::LazyRegex kEnv(R"((?i)^\s*ENV\s+(.+)$)");
// Needs a blank or a line end on both sides, so "&&" does not match.
const base::LazyRegex kLoneAmpersand(R"((^|\s)&(\s|$))");
// Takes cp with exactly two operands, and -a as its one accepted flag, at the start of a RUN line
// or after "&&". With "cp -r /a /b" the two operand groups would take "-r" and "/a", and the "/b"
// left over prevents the match.
const base::LazyRegex kCopyCommand(R"((?i)(?:^RUN\s+|&&\s+)cp\s+(?:-a\s+)?(\S+)\s+(\S+)(?:\s*(?:\\|&&|;|#|\|\||$)))");

bool IdentStart(char c) { return base::IsAlphaASCII(c) || c == '_'; }
bool IdentChar(char c) { return base::IsAlnumASCII(c) || c == '_'; }
bool Unsafe(std::string_view s) { return s.find_first_of(kUnsafe) != std::string_view::npos; }

// The upper-cased start of a line, enough to test an instruction word of up to eight letters.
std::string UpperStart(std::string_view s) { return base::unicode::ToUpper(s.substr(0, 40)); }

// A here-document a line opens: "<<EOF", "<<-EOF", "<<'EOF'", "2<<\"EOF\"" as a word of its own.
struct Heredoc {
  std::string name;
  bool strip_tabs = false;
};

// Tells whether a word opens a here-document, writing *out only on success. For 2<<-"EOF" the
// digit is skipped, "<<" is found, "-" sets strip_tabs and unquoting leaves EOF.
bool OpenHeredoc(std::string_view word, Heredoc* out) {
  size_t i = 0;
  while (i < word.size() && base::IsDigitASCII(word[i])) ++i;
  if (word.substr(i, 2) != "<<") return false;
  word.remove_prefix(i + 2);
  bool strip = !word.empty() && word[0] == '-';
  if (strip) word.remove_prefix(1);
  // A third "<" makes it a here-string, which has no body to skip.
  if (base::ContainsByte(word, '<')) return false;
  std::string_view name = DockerUnquote(word);
  // A name with a stray quote is refused, because SkipBody would then wait for a terminator line
  // that may not come and swallow the rest of the file.
  if (name.empty() || name.find_first_of("\"'") != std::string_view::npos) return false;
  *out = {std::string(name), strip};
  return true;
}

// Appends the here-documents the words open; true when there was one.
bool OpenHeredocs(const std::vector<std::string_view>& words, std::vector<Heredoc>* pending) {
  bool any = false;
  Heredoc h;
  for (std::string_view w : words) {
    if (OpenHeredoc(w, &h)) {
      // Moving from h inside the loop is fine: the next success in OpenHeredoc assigns both fields
      // afresh.
      pending->push_back(std::move(h));
      any = true;
    }
  }
  return any;
}

// On false, words may already hold the elements before the bad one, so the caller has to test the
// result before using them.
bool DecodeExecForm(std::string_view rest, std::vector<std::string>* words) {
  json::Options options;
  options.max_depth = 1;  // an array of strings; anything nested is not an exec form
  options.max_input_bytes = 1 << 20;
  // Bad text is replaced instead of refused, so one invalid byte does not make the whole launch
  // instruction unreadable.
  options.invalid_utf8 = json::InvalidText::kReplace;
  options.lone_surrogates = json::InvalidText::kReplace;
  base::Result<json::Value> decoded = json::Decode(rest, options);
  if (!decoded.ok() || !decoded.value().is_array()) return false;
  for (const json::Value& v : decoded.value().items()) {
    // A null element decodes to the empty string, as in a decoder that fills a list of strings.
    if (v.is_null()) {
      words->emplace_back();
    } else if (v.is_string()) {
      words->push_back(v.string_value());
    } else {
      return false;
    }
  }
  return true;
}

// Holds the state carried between the lines of one file. Line must be called once per physical
// line, in order, and Finish once at the end, because it moves the definition out.
class Reader {
 public:
  // The budget grows with the file: 1,000 bytes of content allow 65,536 + 1,000 = 66,536 bytes of
  // expansion.
  Reader(std::string_view path, size_t content_bytes) : growth_left_(kGrowthBytes + content_bytes) {
    d_.Kind = kinds::kContainerBuild;
    d_.Provider = providers::kDockerfile;
    d_.Name = Bounded(DockerfileDisplayName(path));
    d_.Coverage = kCoverageComplete;
    // The build context is chosen when the build is started, so for a Dockerfile in a subdirectory
    // it may be that directory or one above it.
    d_.DockerContextUnknown = base::path::Dir(path) != ".";
  }

  // Takes one line through here-document skipping, instruction matching and the RUN step, then
  // updates the continuation state the next line depends on.
  void Line(std::string_view raw) {
    // Counted before any early return, so evidence names physical lines even after skipped bodies.
    ++line_;
    std::string_view trimmed = base::unicode::TrimSpace(raw);
    if (!heredocs_.empty()) {
      SkipBody(raw);
      return;
    }
    bool ends_continued = base::HasSuffix(trimmed, "\\");
    bool launch = false;
    // While a RUN or launch instruction is still open, its further lines must not be matched as
    // new instructions.
    if (!run_continued_ && !launch_continued_) {
      launch = Instruction(raw, trimmed);
    } else if (launch_continued_) {
      // Keeps the chain alive: a launch spread over three lines stays open until a line without a
      // trailing backslash.
      launch = true;  // a skipped launch-continuation line
    }
    Continued run = RunStep(trimmed);
    launch_continued_ = launch && ends_continued;
    // A blank or comment line inside a continued RUN leaves run_continued_ untouched. With "RUN a
    // \", "# note", "b", the last line still extends the first.
    if (run == Continued::kSkipped) return;
    run_continued_ = run == Continued::kYes && ends_continued;
    // Bodies start only after the whole instruction, so names opened on continued lines collect in
    // pending_ until a line without a backslash.
    if (!ends_continued && !pending_.empty()) {
      // The instruction that opened them has ended: their bodies follow, one after the other.
      heredocs_ = std::move(pending_);
      // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
      // instruction.
      pending_.clear();
      body_ = 0;
    }
  }

  // The last FROM decides the final stage, which is empty when there was none.
  Definition Finish() {
    d_.DockerFinalStage = stage_;
    return std::move(d_);
  }

 private:
  enum class Continued { kNo, kYes, kSkipped };

  // Stamps the current line_, so evidence has to be built while its line is being read.
  Evidence At(std::string_view field, std::string_view value, std::string_view basis = kBasis) const {
    return {std::string(field), Bounded(value), line_, std::string(basis)};
  }
  // The returned reference points into the list and is valid until the next append to it; callers
  // fill in further fields at once or keep an index instead.
  Reference& Add(std::vector<Reference>& list, std::string_view kind, std::string_view value,
                 std::string_view qualification, Evidence evidence) {
    Reference& r = list.emplace_back(
        NewReference(std::string(kind), Bounded(value), std::string(qualification), std::move(evidence)));
    r.Stage = stage_;
    return r;
  }
  // Qualifies an image or stage reference and notes a templated one.
  std::string Qualify(std::string_view value) {
    // Tested before the stage lookup, since a templated name cannot be compared with known stages.
    if (Dynamic(value)) {
      d_.Coverage = kCoverageQualified;
      return "unresolved";
    }
    return known_.count(base::unicode::ToLower(value)) > 0 ? "local" : "external";
  }
  // Notes the here-documents the words open; true when there was one.
  bool Opened(const std::vector<std::string_view>& words) { return OpenHeredocs(words, &pending_); }

  // Returns true only for CMD and ENTRYPOINT, whose continuation lines Line then skips. The
  // patterns are tried in order and the first match ends the search.
  bool Instruction(std::string_view raw, std::string_view trimmed) {
    base::RegexInput input(raw);
    std::vector<base::Span> g;
    if (kFrom->FindSubmatch(input, &g)) {
      From(g[1].In(raw), g[2].In(raw));
      return false;
    }
    if (std::string word = DockerLaunchInstruction(trimmed); !word.empty()) {
      Launch(word, trimmed);
      return true;
    }
    if (kArg->FindSubmatch(input, &g)) {
      std::string_view value = DockerUnquote(base::unicode::TrimSpace(g[2].In(raw)));
      // Expanded on storing, so values hold finished text and later lookups need no recursion:
      // after ARG A=1, ARG B=$A-x stores "1-x".
      vars_[std::string(g[1].In(raw))] = ExpandDockerVars(value, vars_);
      return false;
    }
    if (kEnv->FindSubmatch(input, &g)) {
      // All pairs are expanded before one is stored, so names on the same line see the earlier
      // values: with A=0 set before, ENV A=1 B=$A gives B the value 0.
      std::vector<std::pair<std::string, DockerText>> stored;
      for (auto& [name, value] : DockerEnvPairs(g[1].In(raw)))
        stored.emplace_back(name, ExpandDockerVars(value, vars_));
      for (auto& [name, value] : stored) vars_[name] = std::move(value);
      return false;
    }
    if (kWorkdir->FindSubmatch(input, &g)) {
      // A separate string is required: ResolveDockerDestination clears its output first, while its
      // workdir argument is a view of workdir_.
      std::string dir;
      workdir_known_ = ResolveDockerDestination(workdir_, workdir_known_, g[1].In(raw), &dir);
      workdir_ = std::move(dir);
      return false;
    }
    // Reached when the operand is not a single word. The directory becomes unknown, and relative
    // destinations stay unresolved until an absolute WORKDIR follows.
    if (base::HasPrefix(UpperStart(trimmed), "WORKDIR ")) {
      workdir_.clear();
      workdir_known_ = false;
      return false;
    }
    // Must be tried before kCopy, which also matches COPY lines that carry --from.
    if (kCopyFrom->FindSubmatch(input, &g)) {
      Copy(g[1].In(raw), raw.substr(static_cast<size_t>(g[0].end)), true);
      return false;
    }
    if (kCopy->FindSubmatch(input, &g)) {
      Copy({}, g[1].In(raw), false);
      return false;
    }
    if (kAdd->FindSubmatch(input, &g)) AddInstruction(g[1].In(raw));
    return false;
  }

  // Opens a new stage. It is known by its position, counted from 0, and by its lower-cased name if
  // it has one.
  void From(std::string_view image, std::string_view name) {
    std::string position = std::to_string(froms_);
    known_.insert(position);
    std::string stage = position;
    if (!name.empty()) {
      stage = base::unicode::ToLower(name);
      // Lets COPY --from=0 be reported under the name given to stage 0.
      stage_names_[position] = stage;
    }
    // Qualified before the stage's own name joins known_, so in FROM node AS node the image counts
    // as external.
    std::string qualification = Qualify(image);
    // Set before Add, which copies stage_ into the reference.
    stage_ = stage;
    const std::string shown = base::WithoutCredentials(image);
    Add(d_.References, "base_image_or_stage", shown, qualification, At("FROM", shown));
    d_.Evidence.push_back(At("FROM", shown));
    if (!name.empty()) {
      d_.Evidence.push_back(At("stage", name));
      known_.insert(stage);
    }
    // The base image may bring its own working directory, so nothing is known until this stage
    // sets one.
    workdir_.clear();
    workdir_known_ = false;
    ++froms_;
  }

  // Records two references per launch instruction: the program, if it may be shown, and a marker
  // that arguments were withheld. The evidence value is left empty in both, so argument text does
  // not reach the definition.
  void Launch(const std::string& word, std::string_view trimmed) {
    std::vector<std::string_view> fields = base::unicode::Fields(trimmed);
    std::string_view rest = base::unicode::TrimSpace(trimmed.substr(fields[0].size()));
    std::string kind = "docker_" + base::ToLowerASCII(word);
    std::string form = "shell";
    std::vector<std::string> words;
    bool read = false;
    if (base::HasPrefix(rest, "[")) {
      form = "exec";
      // An empty array or an empty first element names no program and counts as unread.
      read = DecodeExecForm(rest, &words) && !words.empty() && !words[0].empty();
    } else {
      words.assign(fields.begin() + 1, fields.end());
      read = !words.empty();
    }
    std::string value, qualification;
    // A templated line, or one continued on the next, cannot be judged from this line alone, so
    // coverage drops as well.
    if (!read || Dynamic(trimmed) || base::HasSuffix(trimmed, "\\")) {
      qualification = "unresolved";
      d_.Coverage = kCoverageQualified;
    } else {
      value = DockerLaunchAllowlistedValue(words);
      // python -m uvicorn app:x gives "python -m uvicorn" and "declared"; ./run.sh gives an empty
      // value and "withheld_arguments".
      qualification = value.empty() ? "withheld_arguments" : "declared";
    }
    std::string basis = std::string(kBasis) + "-" + form;
    Add(d_.References, kind, value, qualification, At(word, "", basis));
    Add(d_.References, kind + "_arguments", "", "withheld_arguments",
        At(word + " arguments withheld (" + form + " form)", "", basis));
  }

  // Records each readable source of a COPY with its destination, and one opaque write for all
  // those that cannot be read.
  void Copy(std::string_view from, std::string_view operands_text, bool has_from) {
    std::string qualification = "local", source_stage;
    // An index, not a reference, because later appends to References may move its elements.
    size_t from_ref = 0;
    if (has_from) {
      qualification = Qualify(from);
      // An image reference names no stage; it is shown, and names its source stage, without credentials.
      const std::string shown = base::WithoutCredentials(from);
      std::string lower = base::unicode::ToLower(from);
      auto it = stage_names_.find(lower);
      source_stage = it != stage_names_.end() ? it->second : base::unicode::ToLower(shown);
      from_ref = d_.References.size();
      Add(d_.References, "copy_from", shown, qualification, At("COPY --from", shown)).SourceStage = source_stage;
    }
    std::vector<std::string_view> operands;
    for (std::string_view w : base::unicode::Fields(operands_text)) {
      // Flags count only ahead of the first operand; a later word starting with "--" is kept as a
      // path.
      if (operands.empty() && base::HasPrefix(w, "--")) continue;
      operands.push_back(w);
    }
    // Done before the operand count is checked, so the body is skipped even when the instruction
    // itself is too short to read.
    Opened(operands);
    if (operands.size() < 2) {
      Add(d_.DockerPathWrites, "copy_opaque", "", "local", At("COPY", ""));
      return;
    }
    std::string destination;
    // An unresolved destination becomes empty, and the sources are still recorded.
    if (!ResolveDockerDestination(workdir_, workdir_known_, operands.back(), &destination)) destination.clear();
    destination = Bounded(destination);
    if (has_from) {
      d_.References[from_ref].SourcePath = Bounded(base::WithoutCredentials(operands[0]));
      d_.References[from_ref].TargetPath = destination;
    }
    bool opaque = false;
    Heredoc heredoc;
    for (size_t i = 0; i + 1 < operands.size(); ++i) {
      const std::string_view raw_source = operands[i];
      // A here-document is no file of the context; a remote address is never a local path.
      if (Dynamic(raw_source) || Unsafe(raw_source) || OpenHeredoc(raw_source, &heredoc) ||
          base::path::IsExternal(raw_source)) {
        opaque = true;
        continue;
      }
      const std::string source = base::WithoutCredentials(raw_source);
      Reference& r =
          has_from ? Add(d_.References, "copy_source_stage", source, qualification, At("COPY --from source", source))
                   : Add(d_.References, "copy_source", source, "local", At("COPY source", source));
      if (has_from) {
        r.SourceStage = source_stage;
        r.SourcePath = Bounded(source);
      }
      r.TargetPath = destination;
    }
    // COPY a.txt "b c" /app/ yields a copy_source for a.txt and a single copy_opaque, although the
    // quoted name falls apart into two unreadable words.
    if (opaque) Add(d_.DockerPathWrites, "copy_opaque", "", "local", At("COPY", "")).TargetPath = destination;
  }

  // ADD can fetch remote files and unpack archives, so its sources are kept as one external write
  // and appear only in the evidence. The destination is stored as written, without applying
  // WORKDIR.
  void AddInstruction(std::string_view operands_text) {
    std::vector<std::string_view> words = base::unicode::Fields(operands_text);
    Opened(words);
    if (words.size() < 2) return;
    std::string sources;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (i > 0) sources += ' ';
      sources += base::WithoutCredentials(words[i]);
    }
    Add(d_.DockerPathWrites, "add_source", "", "external", At("ADD", sources)).TargetPath = Bounded(words.back());
  }

  // The RUN step of one line: whether the line was a RUN line or a continuation line, or a skipped one.
  Continued RunStep(std::string_view trimmed) {
    // A RUN line or a continued line starting with "&&" opens a new entry, while other
    // continuation lines extend the current one. So "RUN a \" followed by "&& b" gives two
    // entries.
    bool run_line = base::HasPrefix(UpperStart(trimmed), "RUN ");
    bool and_line = run_continued_ && base::HasPrefix(trimmed, "&&");
    if (run_continued_ && !run_line && !and_line) {
      if (trimmed.empty() || trimmed[0] == '#') return Continued::kSkipped;
      bool shell = trimmed.find_first_of(";|`<>") != std::string_view::npos || base::Contains(trimmed, "$(") ||
                   kLoneAmpersand->Match(trimmed);
      // Shell syntax gets an opaque entry of its own. run_entry_ stays where it was, so plain
      // lines after it still extend the earlier entry.
      if (shell) {
        Add(d_.DockerPathWrites, kRunOpaque, trimmed, "local", At("RUN", trimmed));
      } else {
        Extend(d_.DockerPathWrites[run_entry_], trimmed);
      }
      // Splitting with quotes respected keeps a quoted "<<" from opening a body. The call also
      // fills pending_, so it has to run whatever the entry's kind is.
      if (Opened(DockerSplitWords(trimmed))) d_.DockerPathWrites[run_entry_].Kind = std::string(kRunOpaque);
      return Continued::kYes;
    }
    if (!run_line && !and_line) return Continued::kNo;
    DockerText expanded = ExpandDockerVars(trimmed, vars_);
    // The size before the append is the index of the entry about to be added; an index survives
    // the list's growth.
    run_entry_ = d_.DockerPathWrites.size();
    bool opaque = expanded.over;
    if (!Grow(trimmed.size(), expanded.text.size())) {
      expanded.text = std::string(trimmed);  // past the file's budget: the raw text
      opaque = true;
    }
    // The value holds the expanded text, while the evidence keeps the line as written.
    Reference& r = Add(d_.DockerPathWrites, opaque ? kRunOpaque : kRun, expanded.text, "local", At("RUN", trimmed));
    if (Opened(DockerSplitWords(trimmed))) r.Kind = std::string(kRunOpaque);
    CopyCommand(trimmed);
    return Continued::kYes;
  }

  void Extend(Reference& entry, std::string_view trimmed) {
    // An opaque value has been cut already; extending it again would only rebuild the same 8 KiB.
    if (entry.Kind == kRunOpaque) return;
    std::string_view kept = base::unicode::TrimSpace(entry.Value);
    // Drops the backslash that joined the lines: "RUN apt install \" and "curl" become "RUN apt
    // install curl".
    kept = base::unicode::TrimSpace(base::TrimSuffix(kept, "\\"));
    DockerText more = ExpandDockerVars(trimmed, vars_);
    if (!Grow(trimmed.size(), more.text.size())) {
      entry.Kind = std::string(kRunOpaque);
      return;
    }
    // Built separately because kept is a view into entry.Value, which is replaced at the end.
    std::string value;
    value.reserve(kept.size() + 1 + more.text.size());
    value.append(kept).append(" ").append(more.text);
    if (more.over || value.size() > kStringBound) {
      entry.Kind = std::string(kRunOpaque);
      value.resize(kStringBound);
    }
    entry.Value = std::move(value);
  }

  // Counts what expanding a line of `raw` bytes into `expanded` bytes adds to the file's RUN values; false once
  // that would pass the budget.
  bool Grow(size_t raw, size_t expanded) {
    if (expanded <= raw) return true;
    // Compared before subtracting, so the unsigned budget cannot wrap. A refused line costs
    // nothing, and a shrinking expansion earns nothing back.
    if (expanded - raw > growth_left_) return false;
    growth_left_ -= expanded - raw;
    return true;
  }

  // Records a RUN cp when it copies one literal absolute path to another and no other command
  // follows on the line.
  void CopyCommand(std::string_view trimmed) {
    std::vector<base::Span> g;
    if (!kCopyCommand->FindSubmatch(trimmed, &g)) return;
    // Removing backslashes keeps a line continuation from counting as a leftover command: "RUN cp
    // /a /b && \" is recorded, "RUN cp /a /b && rm /c" is not.
    std::string rest =
        base::ReplaceAll(base::unicode::TrimSpace(trimmed.substr(static_cast<size_t>(g[0].end))), "\\", "");
    if (size_t at = rest.find("&&"); at != std::string::npos) {
      rest = std::string(base::unicode::TrimSpace(std::string_view(rest).substr(0, at)));
    }
    std::string_view source = g[1].In(trimmed), target = g[2].In(trimmed);
    if (!rest.empty() || !base::HasPrefix(source, "/") || !base::HasPrefix(target, "/")) return;
    if (Dynamic(source) || Dynamic(target) || Unsafe(source) || Unsafe(target)) return;
    Reference& r = Add(d_.DockerPathCopies, "run_copy", source, "local", At("RUN cp source", source));
    r.SourcePath = Bounded(source);
    r.TargetPath = Bounded(target);
  }

  // The terminator must fill the whole line, so only a carriage return and, for "<<-", leading
  // tabs are removed. If it does not appear, the rest of the file is skipped.
  void SkipBody(std::string_view raw) {
    const Heredoc& h = heredocs_[body_];
    std::string_view text = base::TrimSuffix(raw, "\r");
    if (h.strip_tabs) text = base::TrimLeft(text, "\t");
    // body_ advances on a match only. After COPY <<A <<B /x, the line "A" moves on to the second
    // body and "B" ends the skipping.
    if (text == h.name && ++body_ == heredocs_.size()) {
      heredocs_.clear();
      body_ = 0;
    }
  }

  Definition d_;
  int64_t line_ = 0;
  std::string stage_;
  int froms_ = 0;
  // Holds positions such as "0" and lower-cased stage names, so lookups need lower-cased text.
  std::set<std::string, std::less<>> known_;
  std::map<std::string, std::string, std::less<>> stage_names_;
  DockerVars vars_;
  std::string workdir_;
  bool workdir_known_ = false;
  bool run_continued_ = false;
  // Index into DockerPathWrites, meaningful while run_continued_ is set.
  size_t run_entry_ = 0;
  bool launch_continued_ = false;
  std::vector<Heredoc> pending_;   // opened by the instruction being read
  std::vector<Heredoc> heredocs_;  // whose bodies are being skipped
  size_t body_ = 0;
  size_t growth_left_;
};

}  // namespace

std::string DockerLaunchInstruction(std::string_view trimmed) {
  // The first word of a launch instruction is at most 40 bytes long (ten letters), so its head decides.
  std::vector<std::string_view> words = base::unicode::Fields(trimmed.substr(0, 64));
  if (words.empty()) return "";
  std::string word = base::unicode::ToUpper(words[0]);
  return word == "CMD" || word == "ENTRYPOINT" ? word : "";
}

// The first word must equal a listed name exactly, so a full path such as /usr/bin/python gives an
// empty result. Arguments are dropped, except -m with one of three known modules.
std::string DockerLaunchAllowlistedValue(const std::vector<std::string>& words) {
  static constexpr std::string_view kPrograms[] = {"python", "python3", "node",     "java",    "dotnet", "nginx",
                                                   "httpd",  "apache2", "gunicorn", "uvicorn", "flask"};
  if (words.empty()) return "";
  const std::string& first = words[0];
  bool listed = false;
  for (std::string_view p : kPrograms) listed = listed || first == p;
  if (!listed) return "";
  if ((first == "python" || first == "python3") && words.size() >= 3 && words[1] == "-m" &&
      (words[2] == "http.server" || words[2] == "uvicorn" || words[2] == "gunicorn")) {
    return first + " -m " + words[2];
  }
  return first;
}

// Splits on blanks and tabs outside quotes and leaves the quotes in place: A="x y" B=1 gives two
// words. An unclosed quote runs to the end. The words are views, so the text must outlive them.
std::vector<std::string_view> DockerSplitWords(std::string_view text) {
  text = base::unicode::TrimSpace(text);
  std::vector<std::string_view> words;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ' ' || c == '\t') {
      if (i > start) words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (text.size() > start) words.push_back(text.substr(start));
  return words;
}

// Removes one matching outer pair and interprets nothing inside. The size check keeps a lone quote
// from being taken as both ends.
std::string_view DockerUnquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\'')) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

std::vector<std::pair<std::string, std::string>> DockerEnvPairs(std::string_view text) {
  text = base::unicode::TrimSpace(text);
  std::vector<std::string_view> words = DockerSplitWords(text);
  std::vector<std::pair<std::string, std::string>> pairs;
  if (words.empty()) return pairs;
  // The first word decides the form: with "=" the words are separate pairs, otherwise the whole
  // rest of the line is one value, so ENV NAME a b stores "a b".
  if (base::ContainsByte(words[0], '=')) {
    for (std::string_view w : words) {
      size_t eq = w.find('=');
      // Words without "=" or with an empty name are skipped, and the other pairs are kept.
      if (eq == std::string_view::npos || eq == 0) continue;
      pairs.emplace_back(std::string(w.substr(0, eq)), std::string(DockerUnquote(w.substr(eq + 1))));
    }
    return pairs;
  }
  if (words.size() < 2) return pairs;
  std::string_view value = base::unicode::TrimSpace(text.substr(words[0].size()));
  pairs.emplace_back(std::string(words[0]), std::string(DockerUnquote(value)));
  return pairs;
}

// Cleaning drops a trailing slash, but in a destination it marks a directory, so it is put back:
// "/app//x/" becomes "/app/x/", and "/" stays as it is.
std::string DockerDestinationPath(std::string_view path) {
  std::string clean = base::path::Clean(path);
  if (base::HasSuffix(path, "/") && clean != "/") clean += '/';
  return clean;
}

// Resolves an operand against the working directory; on false *out is empty. "src/" under "/app"
// gives "/app/src/", and an absolute operand needs no known directory.
bool ResolveDockerDestination(std::string_view workdir, bool known, std::string_view operand, std::string* out) {
  out->clear();
  if (operand.empty() || Dynamic(operand) || base::ContainsByte(operand, '$') || Unsafe(operand)) return false;
  if (base::HasPrefix(operand, "/")) {
    *out = DockerDestinationPath(operand);
    return true;
  }
  if (!known) return false;
  std::string joined = base::path::Clean(std::string(workdir) + "/" + std::string(operand));
  // Restores the slash that Clean removed. At the root this can give "//", which
  // DockerDestinationPath reduces to "/".
  if (base::HasSuffix(operand, "/")) joined += '/';
  *out = DockerDestinationPath(joined);
  return true;
}

// Replaces $NAME and ${NAME} where the name is known and leaves everything else as written,
// including forms such as ${X:-y}. Inserted values are not scanned again, so a value containing
// "$" cannot cause a loop.
DockerText ExpandDockerVars(std::string_view text, const DockerVars& vars) {
  DockerText out;
  auto put = [&out](std::string_view s) {
    // Leaves room for one byte past the bound, and that extra byte is what marks the result as
    // over. The text cannot exceed this size, so the subtraction does not wrap.
    size_t room = kStringBound + 1 - out.text.size();
    out.text.append(s.substr(0, room));
    out.over = out.text.size() > kStringBound;
  };
  // literal marks the start of the text not yet copied; it moves only when a variable is
  // substituted, so unknown names are copied along with the text around them.
  size_t literal = 0, i = 0;
  while (!out.over && (i = text.find('$', i)) != std::string_view::npos) {
    size_t name = 0, end = 0;
    if (i + 2 < text.size() && text[i + 1] == '{' && IdentStart(text[i + 2])) {
      size_t j = i + 3;
      while (j < text.size() && IdentChar(text[j])) ++j;
      if (j < text.size() && text[j] == '}') name = i + 2, end = j + 1;
    }
    if (end == 0 && i + 1 < text.size() && IdentStart(text[i + 1])) {
      size_t j = i + 2;
      while (j < text.size() && IdentChar(text[j])) ++j;
      name = i + 1, end = j;
    }
    if (end == 0) {
      ++i;
      continue;
    }
    // A bare name ends in an identifier byte, so a closing brace here can only come from the
    // ${NAME} form.
    size_t name_end = text[end - 1] == '}' ? end - 1 : end;
    auto it = vars.find(text.substr(name, name_end - name));
    if (it != vars.end()) {
      put(text.substr(literal, i - literal));
      if (!out.over) put(it->second.text);
      out.over = out.over || it->second.over;
      literal = end;
    }
    i = end;
  }
  if (!out.over) put(text.substr(literal));
  return out;
}

// Splits the content at line feeds and returns at most one definition. Content with a NUL byte is
// an error.
ReadResult ReadDockerfile(std::string_view path, std::string_view content) {
  ReadResult result;
  if (base::ContainsByte(content, '\0')) {
    result.error = base::NewError("Dockerfile contains binary data");
    return result;
  }
  Reader reader(path, content.size());
  size_t start = 0;
  while (true) {
    size_t nl = content.find('\n', start);
    // Text after the last line feed is passed on too, even when empty. Carriage returns stay in
    // the line.
    reader.Line(content.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  Definition d = reader.Finish();
  // Without a reference there is nothing to report: a file holding only RUN lines comes back
  // unrecognised, with no error.
  if (d.References.empty()) return result;
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
