#include "base/tabwriter.h"

#include "base/utf8.h"

namespace tovrik::base {
namespace {
constexpr long kMinWidth = 0;
constexpr long kPadding = 2;
constexpr char kEscape = '\xff';
}  // namespace

TabWriter::TabWriter(std::string* out) : out_(out) { Reset(); }

void TabWriter::Reset() {
  buf_.clear();
  pos_ = 0;
  cell_ = Cell{};
  in_escape_ = false;
  lines_.clear();
  widths_.clear();
  AddLine();
}

void TabWriter::AddLine() { lines_.emplace_back(); }

void TabWriter::Append(std::string_view text) {
  buf_.append(text);
  cell_.size += text.size();
}

void TabWriter::UpdateWidth() {
  cell_.width += static_cast<long>(utf8::RuneCount(std::string_view(buf_).substr(pos_)));
  pos_ = buf_.size();
}

std::size_t TabWriter::TerminateCell(bool htab) {
  cell_.htab = htab;
  lines_.back().push_back(cell_);
  cell_ = Cell{};
  return lines_.back().size();
}

void TabWriter::EndEscape() {
  UpdateWidth();
  cell_.width -= 2;  // the two escape bytes take no room
  pos_ = buf_.size();
  in_escape_ = false;
}

void TabWriter::Write(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (!in_escape_) {
      if (ch == '\t' || ch == '\v' || ch == '\n' || ch == '\f') {
        Append(text.substr(n, i - n));
        UpdateWidth();
        n = i + 1;
        std::size_t ncells = TerminateCell(ch == '\t');
        if (ch == '\n' || ch == '\f') {
          AddLine();
          // A line of one cell ends every column block, so what is buffered can be written out.
          if (ch == '\f' || ncells == 1) FlushBuffered();
        }
      } else if (ch == kEscape) {
        Append(text.substr(n, i - n));
        UpdateWidth();
        n = i;  // the escape byte stays in the text
        in_escape_ = true;
      }
    } else if (ch == kEscape) {
      Append(text.substr(n, i + 1 - n));
      n = i + 1;
      EndEscape();
    }
  }
  Append(text.substr(n));
}

void TabWriter::Flush() { FlushBuffered(); }

void TabWriter::FlushBuffered() {
  if (cell_.size > 0) {
    if (in_escape_) EndEscape();  // an open escape ends here
    TerminateCell(false);
  }
  Format(0, 0, lines_.size());
  Reset();
}

std::size_t TabWriter::Format(std::size_t pos, std::size_t line0, std::size_t line1) {
  const std::size_t column = widths_.size();
  for (std::size_t th = line0; th < line1; ++th) {
    if (column + 1 >= lines_[th].size()) continue;  // no cell in this column (the last cell never counts)
    // A block starts here: write the lines before it with the widths known so far.
    pos = WriteLines(pos, line0, th);
    line0 = th;
    long width = kMinWidth;
    for (; th < line1; ++th) {
      const auto& line = lines_[th];
      if (column + 1 >= line.size()) break;
      long w = line[column].width + kPadding;
      if (w > width) width = w;
    }
    // Format the columns to the right of this one, within the block.
    widths_.push_back(width);
    pos = Format(pos, line0, th);
    widths_.pop_back();
    line0 = th;
  }
  return WriteLines(pos, line0, line1);
}

std::size_t TabWriter::WriteLines(std::size_t pos, std::size_t line0, std::size_t line1) {
  for (std::size_t i = line0; i < line1; ++i) {
    const auto& line = lines_[i];
    for (std::size_t j = 0; j < line.size(); ++j) {
      const Cell& c = line[j];
      out_->append(buf_, pos, c.size);
      pos += c.size;
      if (j < widths_.size()) {
        long pad = widths_[j] - c.width;
        if (pad > 0) out_->append(static_cast<std::size_t>(pad), ' ');
      }
    }
    if (i + 1 == lines_.size()) {
      // The last buffered line has no newline yet: write what its open cell holds.
      out_->append(buf_, pos, cell_.size);
      pos += cell_.size;
    } else {
      out_->push_back('\n');
    }
  }
  return pos;
}

}  // namespace tovrik::base
