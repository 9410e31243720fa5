/*
 * Offers standard output as one process-wide buffered stream that remembers its first write
 * failure. Stream insertions gather in FdBuf and leave through Drain and Put, while WriteWhole
 * drains the buffer and then hands its text to Put directly. Both paths share one failure, so once
 * a write has failed no later one is tried.
 */
#include "cli/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

#include "base/stream.h"
#include "platform/output_fd.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace tovrik::cli {
namespace {

class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : writer_(fd) { setp(buf_, buf_ + sizeof(buf_)); }

  void Bind(const base::Context& ctx) { ctx_ = ctx; }

  // Writes `text` after what is buffered; the first failure is kept and returned again by every later write.
  base::Error WriteThrough(std::string_view text) {
    if (!Drain()) return failure_;
    return Put(text) ? base::Error() : failure_;
  }

  base::Error Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    // An end-of-file argument asks for a flush alone. Otherwise the drained buffer has room again,
    // so the character can be stored at once.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (!Put(std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())))) return false;
    // Reached after a successful Put, so a failed drain leaves the buffered bytes where they are.
    setp(buf_, buf_ + sizeof(buf_));
    return true;
  }

  bool Put(std::string_view text) {
    if (failure_) return false;
    const platform::FdWrite w = writer_.Write(text, ctx_);
    // _Exit runs no destructors or exit handlers, so nothing tries to write to the closed pipe
    // again.
    if (w.err == EPIPE) std::_Exit(kClosedPipeStatus);
    if (w.cancelled) {
      failure_ = ctx_.Err();
    } else if (w.err != 0) {
      failure_ = base::NewError(std::string("write output: ") + std::strerror(w.err));
    }
    return !failure_;
  }

  platform::FdWriter writer_;
  base::Context ctx_;
  base::Error failure_;
  char buf_[1 << 16];
};

FdBuf& StdoutBuf() {
  static FdBuf buf(platform::kStdoutFd);
  return buf;
}

}  // namespace

std::ostream& StdoutStream() {
  static std::ostream stream(&StdoutBuf());
  return stream;
}

void BindStdoutContext(const base::Context& ctx) { StdoutBuf().Bind(ctx); }

base::Error WriteWhole(std::ostream& out, std::string_view text) {
  // The stream is recognised by its address, so another stream over the same descriptor takes the
  // plain insertion.
  if (&out != &StdoutStream()) return base::Put(out, text);
  base::Error err = StdoutBuf().WriteThrough(text);
  // WriteThrough goes round the ostream, which would otherwise still report a good state.
  if (err) out.setstate(std::ios::badbit);
  return err;
}

base::Error OutputFailure(const std::ostream& out) {
  if (&out == &StdoutStream()) {
    if (base::Error err = StdoutWriteFailure()) return err;
  }
  return base::NewError("write standard output: failed");
}

base::Error StdoutWriteFailure() { return StdoutBuf().Failure(); }

bool TerminalOutput(const std::ostream& out) {
  return &out == &StdoutStream() && platform::IsTerminalFd(platform::kStdoutFd);
}

}  // namespace tovrik::cli
