// One fresh process's tokenizations of a C source: the first (what a run's first classification pays), a second
// of the same text, and, with --eager, every expression compiled up front before the first (what compiling the
// lexers whole would cost). Prints microseconds; bench/vexalang_first_tokens.sh takes medians over processes.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "vexalang/tokenizer/tokenizer.h"

namespace {

double Micros(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::string CSource() {
  std::string text = "#include <stdio.h>\n/* A sample. */\n#define N 0x10\n";
  for (int i = 0; i < 200; ++i) {
    text += "static int f" + std::to_string(i) + "(const char *s) { // call " + std::to_string(i) + "\n";
    text += "  if (s[0] == '#' && n >= 1.5e-3f) return -1; /** doc */ x->y += \"str\\n\";\n}\n";
  }
  return text;
}

std::size_t Count(std::string_view text) {
  std::size_t n = 0;
  tovrik::vexalang::tokenizer::ForEachToken(text, [&n](std::string_view) { ++n; });
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const bool eager = argc == 2 && std::string_view(argv[1]) == "--eager";
  const std::string text = CSource();
  const auto t0 = std::chrono::steady_clock::now();
  if (eager) tovrik::vexalang::tokenizer::Initialize();
  const auto t1 = std::chrono::steady_clock::now();
  const std::size_t first = Count(text);
  const auto t2 = std::chrono::steady_clock::now();
  const std::size_t second = Count(text);
  const auto t3 = std::chrono::steady_clock::now();
  if (first != second) return 1;
  std::printf("%.1f %.1f %.1f\n", Micros(t1 - t0), Micros(t2 - t1), Micros(t3 - t2));
  return 0;
}
