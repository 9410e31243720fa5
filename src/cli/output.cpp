#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <streambuf>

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
    const char* p = pbase();
    const char* end = pptr();
    while (p < end) {
      ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EPIPE) std::_Exit(kClosedPipeStatus);
        return false;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof(buf_));
    return true;
  }

  int fd_;
  char buf_[1 << 16];
};

}  // namespace

std::ostream& StdoutStream() {
  static FdBuf buf(STDOUT_FILENO);
  static std::ostream stream(&buf);
  return stream;
}

}  // namespace tovrik::cli
