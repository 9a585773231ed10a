// A console table: a header row between rule lines, one line per row, a
// closing rule. Header texts upper-cased and centred; cells left-aligned,
// numbers right-aligned; long texts wrapped onto further lines of their row.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace support {

class Table {
 public:
  // Texts wider than this many columns are wrapped at blanks.
  static constexpr std::size_t kWrapWidth = 30;

  explicit Table(std::ostream& out) : out_(out) {}

  void SetHeader(std::vector<std::string> header) { header_ = std::move(header); }
  void Append(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

  // Writes the table, e.g.
  //   +----+------------+
  //   | ID | OCCURRENCE |
  //   +----+------------+
  //   |  7 | yesterday  |
  //   +----+------------+
  // Texts are written as given: escape control characters before.
  void Render();

 private:
  std::ostream& out_;
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// True for texts the table right-aligns: "1,234", "-5", "3.25", "12.5%".
bool LooksNumeric(const std::string& text);

// The lines `text` is shown on: split at line feeds, and a line wider than
// `width` columns broken greedily at blanks (a longer word keeps a line of
// its own). Widths are what the terminal shows (DisplayWidth): a wide
// character takes two columns, a combining accent none.
std::vector<std::string> WrapText(const std::string& text, std::size_t width);

}  // namespace support
