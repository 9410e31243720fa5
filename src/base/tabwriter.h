// An elastic-tab writer: Go's text/tabwriter configured with minimum cell width 0, tab width 4, padding 2, the
// space as padding character and no flags.
//
// Text is split into cells, each ended by a tab ('\t'; '\v' also ends a cell). The cells in one column position
// of consecutive lines form a column block; every tab-terminated cell of a block is padded with spaces to the
// width of the block's widest cell plus 2 (widths in UTF-8 characters, each invalid byte counting as one). The last
// cell of a line is not part of a column and is never padded. A line without any tab ends all blocks; a form feed
// ('\f') ends the line and flushes. Text between two 0xFF bytes is kept as one piece whose width excludes them.
//
//   std::string out;
//   TabWriter tw(&out);
//   tw.Write("Language\tFiles\n");
//   tw.Write("Go\t12\n");
//   tw.Flush();   // out == "Language  Files\nGo        12\n"
//
// Output is appended to `out` as soon as it is final; call Flush after the last Write. Not thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::base {

class TabWriter {
 public:
  explicit TabWriter(std::string* out);
  void Write(std::string_view text);
  // Formats and writes everything buffered, a final unterminated line included.
  void Flush();

 private:
  struct Cell {
    std::size_t size = 0;  // bytes
    long width = 0;        // characters
    bool htab = false;     // ended by '\t'
  };

  void Append(std::string_view text);
  void UpdateWidth();
  std::size_t TerminateCell(bool htab);
  void AddLine();
  void EndEscape();
  void FlushBuffered();
  std::size_t Format(std::size_t pos, std::size_t line0, std::size_t line1);
  std::size_t WriteLines(std::size_t pos, std::size_t line0, std::size_t line1);
  void Reset();

  std::string* out_;
  std::string buf_;      // text of the buffered cells
  std::size_t pos_ = 0;  // end of the text whose width is counted
  Cell cell_;            // the cell being filled
  bool in_escape_ = false;
  std::vector<std::vector<Cell>> lines_;
  std::vector<long> widths_;  // column widths of the enclosing blocks while formatting
};

}  // namespace tovrik::base
