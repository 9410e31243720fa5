#include "cli/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

#include "base/stream.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace tovrik::cli {
namespace {

class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof(buf_)); }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const int err = platform::WriteAllFd(fd_, pbase(), static_cast<size_t>(pptr() - pbase()));
    if (err == EPIPE) std::_Exit(kClosedPipeStatus);
    if (err != 0) return false;
    setp(buf_, buf_ + sizeof(buf_));
    return true;
  }

  int fd_;
  char buf_[1 << 16];
};

}  // namespace

std::ostream& StdoutStream() {
  static FdBuf buf(platform::kStdoutFd);
  static std::ostream stream(&buf);
  return stream;
}

base::Error WriteWhole(std::ostream& out, std::string_view text) {
  if (&out != &StdoutStream()) return base::Put(out, text);
  if (!out.flush()) return base::NewError("write output: the output stream failed");
  const int err = platform::WriteAllFd(platform::kStdoutFd, text.data(), text.size());
  if (err == EPIPE) std::_Exit(kClosedPipeStatus);
  if (err != 0) return base::NewError(std::string("write output: ") + std::strerror(err));
  return base::Error();
}

bool TerminalOutput(const std::ostream& out) {
  return &out == &StdoutStream() && platform::IsTerminalFd(platform::kStdoutFd);
}

}  // namespace tovrik::cli
