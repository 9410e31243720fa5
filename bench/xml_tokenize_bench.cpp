// XML tokenizer throughput and token streams.
//
//   bench_xml_tokenize FILE...          tokenizes each file (strict, the readers' charset hook) 20 times and prints
//                                       bytes, tokens and the median MB/s over all files
//   bench_xml_tokenize --dump FILE...   prints, per file, every token (kind, names, attributes, text, offsets) or
//                                       the error text and offset, for comparing two builds token for token
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "xml/tokenizer.h"

namespace {

using namespace tovrik;

std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The charset hook accepts the labels utf-8 and utf-16 in either letter case and returns the
// remaining bytes as they are, with no transcoding. Any other label yields kErrEncoding. Both the
// dump and the timing loop use these options, so they treat encoding labels alike.
xml::Options Opts() {
  xml::Options o;
  o.charset = [](std::string_view label, std::string_view rest) -> base::Result<std::string> {
    if (base::EqualFoldASCII(label, "utf-8") || base::EqualFoldASCII(label, "utf-16")) return std::string(rest);
    return base::Error(xml::kErrEncoding);
  };
  return o;
}

// Writes a value as its byte length, a colon, the bytes and a space: "abc" becomes "3:abc " and an
// empty value "0: ". The length keeps field borders unambiguous in a diff even when the value
// holds spaces, brackets or line breaks.
void Put(std::string* out, std::string_view s) {
  out->append(std::to_string(s.size())).push_back(':');
  out->append(s);
  out->push_back(' ');
}

void PutName(std::string* out, const xml::Name& n) {
  Put(out, n.space);
  Put(out, n.local);
  Put(out, n.prefix);
  Put(out, n.qname);
}

// One file's token stream as text; `tokens` counts them.
std::string Dump(const std::string& data, bool directives, size_t* tokens) {
  xml::Options o = Opts();
  o.allow_directives = directives;
  xml::Tokenizer tok(data, o);
  std::string out;
  for (;;) {
    // Taken before Next moves the tokenizer, so an error line can give the offset at which the
    // failing call started, and a token line can show the offsets on both sides of the call.
    const size_t before = tok.offset();
    auto t = tok.Next();
    if (!t.ok()) {
      out += "error " + t.error().message() + " at " + std::to_string(before) + "\n";
      break;
    }
    ++*tokens;
    out += std::string(xml::TokenKindName(t->kind)) + " " + std::to_string(t->begin) + "-" + std::to_string(t->end) +
           " @" + std::to_string(before) + "-" + std::to_string(tok.offset()) + " d" + std::to_string(tok.depth()) +
           (t->self_closing ? " sc " : " ");
    PutName(&out, t->name);
    for (const auto& a : t->attrs) {
      out += "[";
      PutName(&out, a.name);
      Put(&out, a.value);
      out += "]";
    }
    Put(&out, t->text);
    out += "\n";
    // The end token is written and counted before the loop stops, whereas the timing loop in main
    // stops without counting it.
    if (t->kind == xml::TokenKind::kEnd) break;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool dump = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--dump") == 0) {
    dump = true;
    first = 2;
  }
  if (dump) {
    for (int i = first; i < argc; ++i) {
      const std::string data = Slurp(argv[i]);
      size_t tokens = 0;
      std::string a = Dump(data, false, &tokens);
      std::string b = Dump(data, true, &tokens);
      std::printf("== %s\n%s-- directives\n%s", argv[i], a.c_str(), b.c_str());
    }
    return 0;
  }
  std::vector<std::string> docs;
  size_t bytes = 0;
  for (int i = first; i < argc; ++i) {
    docs.push_back(Slurp(argv[i]));
    bytes += docs.back().size();
  }
  const xml::Options opts = Opts();
  std::vector<double> rounds;
  size_t tokens = 0;
  for (int round = 0; round < 20; ++round) {
    // Reset in each round, so the printed count is that of one pass and not of twenty.
    tokens = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& d : docs) {
      xml::Tokenizer tok(d, opts);
      for (;;) {
        auto t = tok.Next();
        // An error ends only this document. Its tokens up to that point stay in the count, and the
        // round goes on with the next document.
        if (!t.ok() || t->kind == xml::TokenKind::kEnd) break;
        ++tokens;
      }
    }
    rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // After sorting, index 10 of the 20 rounds is the upper of the two middle values. The rate uses
  // decimal megabytes: 50,000,000 bytes in 0.5 s print as 100.0 MB/s.
  std::sort(rounds.begin(), rounds.end());
  std::printf("%zu files, %zu bytes, %zu tokens, median of 20: %.2f ms, %.1f MB/s\n", docs.size(), bytes, tokens,
              rounds[10] * 1000, static_cast<double>(bytes) / rounds[10] / 1e6);
  return 0;
}
