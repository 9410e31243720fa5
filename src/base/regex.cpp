/*
 * Runs RE2 over text that may hold invalid UTF-8 and reports spans in the caller's own bytes.
 * RegexInput swaps each invalid byte for a three-byte U+FFFD in a copy and records where it stood;
 * matching reads that subject, and ToSpan maps the results back. Compile builds one Impl that
 * copies of a Regex share. Each match goes through Search, which turns down starts inside a
 * character when the pattern calls for it, and the FindAll family adds the AllMatches loop on top.
 * The compile counter is the only mutable global.
 */
#include "base/regex.h"

#include <re2/re2.h>

#include <algorithm>
#include <atomic>

#include "base/fatal.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace tovrik::base {

// ---- RegexInput ----

RegexInput::RegexInput(std::string_view text) : original_(text.data() != nullptr ? text : std::string_view("")) {
  // (A null data pointer would make RE2 report an empty group match as no match.)
  text = original_;
  // Valid text leaves bad_ empty, so Subject() is the original view and both offset maps change
  // nothing.
  if (utf8::Valid(text)) return;
  // Each invalid byte adds two bytes to the copy, so the spare 16 cover eight of them before the
  // buffer must grow.
  copy_.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the ASCII test below
    // without this cast.
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      copy_.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    utf8::Decoded d = utf8::DecodeRune(text.substr(i));
    // The width tells an invalid byte from a real encoded U+FFFD, which decodes to the same rune
    // but is three bytes wide and is copied as it is.
    if (d.rune == utf8::kRuneError && d.width == 1) {
      bad_.push_back(i);
      copy_.append("\xEF\xBF\xBD");
    } else {
      copy_.append(text.substr(i, d.width));
    }
    i += d.width;
  }
}

// The tag only selects this overload. With bad_ left empty, the matcher reads the original bytes
// directly.
RegexInput::RegexInput(std::string_view text, Checked)
    : original_(text.data() != nullptr ? text : std::string_view("")) {}

RegexInput RegexInput::KnownValid(std::string_view text) { return RegexInput(text, Checked{}); }

std::size_t RegexInput::ToSubject(std::size_t original_offset) const {
  // k counts the invalid bytes strictly before the offset, each of which pushed later text two
  // bytes on. With bad bytes at 0 and 1, offset 2 becomes 6, while offset 1 becomes 3, the start
  // of its own replacement.
  auto k = static_cast<std::size_t>(std::lower_bound(bad_.begin(), bad_.end(), original_offset) - bad_.begin());
  return original_offset + 2 * k;
}

std::size_t RegexInput::ToOriginal(std::size_t subject_offset) const {
  // Replacement i starts at bad_[i] + 2i in the subject; find how many start before the offset.
  std::size_t lo = 0, hi = bad_.size();
  // bad_ ascends, so bad_[i] + 2i ascends too and can be halved. The strict comparison leaves out
  // a replacement that starts exactly at the offset.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (bad_[mid] + 2 * mid < subject_offset) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  std::size_t m = lo;
  // For "x\xff" "b" the replacement fills subject bytes 1 to 3: offsets 2 and 3 map to 2 here, and
  // offset 4, its end, gives 4 - 2 = 2 below.
  if (m > 0 && subject_offset < bad_[m - 1] + 2 * (m - 1) + 3) {
    // Inside a replacement character: matches never end there, but map it past the bad byte to stay sound.
    return bad_[m - 1] + 1;
  }
  return subject_offset - 2 * m;
}

bool RegexInput::AtCharacterStart(std::size_t at) const {
  if (at == 0 || at >= original_.size()) return true;
  if (utf8::RuneStart(static_cast<unsigned char>(original_[at]))) return true;
  // A continuation byte starts a character only when it stands alone as an invalid byte.
  return std::binary_search(bad_.begin(), bad_.end(), at);
}

// ---- Regex ----

struct Regex::Impl {
  std::unique_ptr<RE2> re;
  std::string pattern;
  bool longest = false;
  // RE2 tries every byte offset as a match start; only a \B can hold inside a UTF-8 character, so only patterns
  // holding one need their match starts checked against character boundaries.
  bool check_starts = false;
  std::vector<std::string> names;
  int ngroups = 0;
};

Regex::~Regex() = default;

namespace {
// Constant initialisation means a pattern compiled while other globals are being constructed is
// counted correctly.
constinit std::atomic<std::uint64_t> g_compilations{0};
}  // namespace

// Relaxed order is enough, as the number guards no other data.
std::uint64_t Regex::CompileCount() { return g_compilations.load(std::memory_order_relaxed); }

Result<Regex> Regex::Compile(std::string_view pattern, RegexOptions options) {
  g_compilations.fetch_add(1, std::memory_order_relaxed);
  RE2::Options opt;
  opt.set_log_errors(false);
  opt.set_longest_match(options.longest);
  opt.set_encoding(RE2::Options::EncodingUTF8);
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  impl->longest = options.longest;
  impl->re = std::make_unique<RE2>(re2::StringPiece(impl->pattern.data(), impl->pattern.size()), opt);
  if (!impl->re->ok()) return NewError(impl->re->error());
  impl->ngroups = impl->re->NumberOfCapturingGroups();
  // The extra slot for group 0 makes the index equal the group number. RE2 lists only named
  // groups, so the others keep "".
  impl->names.assign(static_cast<std::size_t>(impl->ngroups) + 1, std::string());
  for (const auto& [index, name] : impl->re->CapturingGroupNames()) impl->names[static_cast<std::size_t>(index)] = name;
  // Stepping over the character after each backslash keeps pairs aligned: in \\B the two
  // backslashes form one pair and the B is a plain letter. Stopping one short of the end keeps i +
  // 1 in range.
  for (std::size_t i = 0; i + 1 < impl->pattern.size(); ++i) {
    if (impl->pattern[i] == '\\') {
      if (impl->pattern[i + 1] == 'B') impl->check_starts = true;
      ++i;  // skip the escaped character
    }
  }
  return Regex(std::move(impl));
}

Result<Regex> Regex::CompileMultiline(std::string_view pattern, RegexOptions options) {
  // A leading flag holds for all that follows, alternatives included, so no extra group is needed
  // and group numbers stay the same.
  std::string p = "(?m)";
  p.append(pattern);
  return Compile(p, options);
}

Regex Regex::MustCompile(std::string_view pattern, RegexOptions options) {
  Result<Regex> r = Compile(pattern, options);
  if (!r.ok()) FatalPattern(pattern, r.error().message());
  return std::move(r).value();
}

void FatalPattern(std::string_view pattern, std::string_view error) {
  Fatal("panic: regexp: Compile(" + QuotePattern(pattern) + "): " + std::string(error));
}

Regex Regex::MustCompileMultiline(std::string_view pattern, RegexOptions options) {
  std::string p = "(?m)";
  p.append(pattern);
  return MustCompile(p, options);
}

const std::string& Regex::pattern() const { return impl_->pattern; }
bool Regex::longest() const { return impl_->longest; }
int Regex::NumSubexp() const { return impl_->ngroups; }
const std::vector<std::string>& Regex::SubexpNames() const { return impl_->names; }

int Regex::SubexpIndex(std::string_view name) const {
  // Unnamed groups are stored as "", so an empty name would otherwise find the first of them.
  if (name.empty()) return -1;
  for (std::size_t i = 1; i < impl_->names.size(); ++i) {
    if (impl_->names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Leftmost match in subject at or after `pos`, starting on a character boundary; `sp` gets nsub spans (nsub may be
// 0 when no position is wanted).
bool Search(const RE2& re, bool check_starts, std::string_view subject, std::size_t pos, re2::StringPiece* sp,
            int nsub) {
  re2::StringPiece text(subject.data(), subject.size());
  // The whole text goes in with a start position, rather than a cut view, so ^ and \b still see
  // what stands before pos.
  if (!check_starts) return re.Match(text, pos, subject.size(), RE2::UNANCHORED, sp, nsub);
  re2::StringPiece whole;
  // Even when the caller wants no spans, group 0 is fetched here, because its start has to be
  // checked.
  re2::StringPiece* out = nsub > 0 ? sp : &whole;
  int n = nsub > 0 ? nsub : 1;
  // For \B on "a\xc3\xa9" RE2 first reports offset 2, inside the character. That is refused, pos
  // moves to 3, and the empty match at the end is accepted.
  while (pos <= subject.size()) {
    if (!re.Match(text, pos, subject.size(), RE2::UNANCHORED, out, n)) return false;
    auto start = static_cast<std::size_t>(out[0].data() - subject.data());
    if (start >= subject.size() || utf8::RuneStart(static_cast<unsigned char>(subject[start]))) return true;
    // Started inside a character: look again from the next character start.
    pos = start + 1;
    while (pos < subject.size() && !utf8::RuneStart(static_cast<unsigned char>(subject[pos]))) ++pos;
  }
  return false;
}

Span ToSpan(const RegexInput& in, std::string_view subject, const re2::StringPiece& sp, std::size_t shift) {
  // Null data marks a group that took no part. An empty group has a real pointer and so keeps its
  // position.
  if (sp.data() == nullptr) return Span{};
  auto b = static_cast<std::size_t>(sp.data() - subject.data());
  auto e = b + sp.size();
  return Span{static_cast<std::ptrdiff_t>(in.ToOriginal(b) + shift),
              static_cast<std::ptrdiff_t>(in.ToOriginal(e) + shift)};
}

}  // namespace

bool Regex::Match(const RegexInput& input) const {
  return Search(*impl_->re, impl_->check_starts, input.Subject(), 0, nullptr, 0);
}

bool Regex::Match(std::string_view text) const {
  // This road can bypass the RegexInput constructor, so it needs the same replacement for null.
  if (text.data() == nullptr) text = std::string_view("");
  if (utf8::Valid(text)) return Search(*impl_->re, impl_->check_starts, text, 0, nullptr, 0);
  return Match(RegexInput(text));
}

std::optional<Span> Regex::Find(const RegexInput& input) const {
  re2::StringPiece sp;
  std::string_view subject = input.Subject();
  if (!Search(*impl_->re, impl_->check_starts, subject, 0, &sp, 1)) return std::nullopt;
  return ToSpan(input, subject, sp, 0);
}

// The temporary input lives until the call returns, and the result holds offsets, not views into
// it.
std::optional<Span> Regex::Find(std::string_view text) const { return Find(RegexInput(text)); }

bool Regex::FindSubmatch(const RegexInput& input, std::vector<Span>* groups) const {
  return FindSubmatchFrom(input, 0, groups);
}

bool Regex::FindSubmatch(std::string_view text, std::vector<Span>* groups) const {
  return FindSubmatchFrom(RegexInput(text), 0, groups);
}

bool Regex::FindSubmatchFrom(const RegexInput& input, std::size_t from, std::vector<Span>* groups) const {
  // A start equal to the size is allowed, since ^$ can match there; beyond it substr would throw.
  if (from > input.text().size()) return false;
  if (!input.AtCharacterStart(from)) {
    // The rest of the text decodes differently from here (its first bytes are invalid on their own).
    RegexInput rest(input.text().substr(from));
    // This recurses only once, because offset 0 is always a character start.
    if (!FindSubmatchFrom(rest, 0, groups)) return false;
    for (Span& s : *groups) {
      if (s.matched()) {
        s.begin += static_cast<std::ptrdiff_t>(from);
        s.end += static_cast<std::ptrdiff_t>(from);
      }
    }
    return true;
  }
  const int n = impl_->ngroups + 1;
  std::vector<re2::StringPiece> sp(static_cast<std::size_t>(n));
  std::string_view subject = input.Subject().substr(input.ToSubject(from));
  if (!Search(*impl_->re, impl_->check_starts, subject, 0, sp.data(), n)) return false;
  // Resized only after a match, so a failed search leaves the caller's vector as it was.
  groups->resize(static_cast<std::size_t>(n));
  // Offsets within the suffix map like offsets of the whole subject shifted by its start.
  std::string_view whole = input.Subject();
  for (int i = 0; i < n; ++i)
    (*groups)[static_cast<std::size_t>(i)] = ToSpan(input, whole, sp[static_cast<std::size_t>(i)], 0);
  return true;
}

namespace {

// Hands each accepted match to deliver, reusing one sp vector, so deliver must copy what it keeps.
// For a* on "baaab": [0,0] is taken, then [1,4]; the empty match at 4 touches the previous end and
// is dropped; [5,5] is taken, and pos becomes 6, which ends the loop.
template <typename Deliver>
void AllMatches(const RE2& re, bool check_starts, const RegexInput& input, int n, int nsub, Deliver deliver) {
  std::string_view subject = input.Subject();
  const std::size_t end = subject.size();
  std::vector<re2::StringPiece> sp(static_cast<std::size_t>(nsub));
  std::size_t pos = 0;
  std::ptrdiff_t prev_end = -1;
  for (int count = 0; (n < 0 || count < n) && pos <= end;) {
    if (!Search(re, check_starts, subject, pos, sp.data(), nsub)) break;
    auto b = static_cast<std::size_t>(sp[0].data() - subject.data());
    auto e = b + sp[0].size();
    bool accept = true;
    // An empty match found further on goes to the else branch and sets pos to its own place. The
    // next search finds it again, it equals prev_end, and it is dropped while pos steps on.
    if (e == pos) {
      // An empty match here; none is allowed right after the previous match.
      if (static_cast<std::ptrdiff_t>(b) == prev_end) accept = false;
      if (pos < end) {
        // Steps over a whole character, so that the next search does not begin inside one.
        pos += static_cast<std::size_t>(utf8::DecodeRune(subject.substr(pos)).width);
      } else {
        pos = end + 1;
      }
    } else {
      pos = e;
    }
    prev_end = static_cast<std::ptrdiff_t>(e);
    if (accept) {
      deliver(sp);
      ++count;
    }
  }
}

}  // namespace

std::vector<Span> Regex::FindAll(const RegexInput& input, int n) const {
  std::vector<Span> out;
  if (n == 0) return out;
  std::string_view subject = input.Subject();
  AllMatches(*impl_->re, impl_->check_starts, input, n, 1,
             [&](const std::vector<re2::StringPiece>& sp) { out.push_back(ToSpan(input, subject, sp[0], 0)); });
  return out;
}

std::vector<Span> Regex::FindAll(std::string_view text, int n) const { return FindAll(RegexInput(text), n); }

std::vector<std::vector<Span>> Regex::FindAllSubmatch(const RegexInput& input, int n) const {
  std::vector<std::vector<Span>> out;
  if (n == 0) return out;
  std::string_view subject = input.Subject();
  const int nsub = impl_->ngroups + 1;
  AllMatches(*impl_->re, impl_->check_starts, input, n, nsub, [&](const std::vector<re2::StringPiece>& sp) {
    std::vector<Span> groups(static_cast<std::size_t>(nsub));
    for (int i = 0; i < nsub; ++i)
      groups[static_cast<std::size_t>(i)] = ToSpan(input, subject, sp[static_cast<std::size_t>(i)], 0);
    out.push_back(std::move(groups));
  });
  return out;
}

std::vector<std::vector<Span>> Regex::FindAllSubmatch(std::string_view text, int n) const {
  return FindAllSubmatch(RegexInput(text), n);
}

}  // namespace tovrik::base
