#include "support/table.h"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <sstream>

#include "support/termsafe.h"

namespace support {

namespace {

struct Cell {
  std::vector<std::string> lines;
  bool right = false;
};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// `text` padded with blanks to `width` columns: left-aligned, right-aligned
// or centred (the odd blank goes to the right).
enum class Align { kLeft, kRight, kCenter };
std::string Pad(const std::string& text, std::size_t width, Align align) {
  const std::size_t len = DisplayWidth(text);
  const std::size_t gap = width > len ? width - len : 0;
  const std::size_t left = align == Align::kRight ? gap : align == Align::kCenter ? gap / 2 : 0;
  return std::string(left, ' ') + text + std::string(gap - left, ' ');
}

}  // namespace

// -?(\d{1,3}(,\d{3})*|\d+)(\.\d+)?%? by hand: a regex engine that backtracks
// recursively would overflow the stack on a long text from the service.
bool LooksNumeric(const std::string& text) {
  std::string_view s = text;
  const auto digits = [](std::string_view d) {
    return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (s.starts_with('-')) s.remove_prefix(1);
  if (s.ends_with('%')) s.remove_suffix(1);
  if (const std::size_t dot = s.find('.'); dot != std::string_view::npos) {
    if (!digits(s.substr(dot + 1))) return false;
    s = s.substr(0, dot);
  }
  if (s.find(',') == std::string_view::npos) return digits(s);
  const std::size_t first = s.find(',');
  if (first == 0 || first > 3 || !digits(s.substr(0, first))) return false;
  for (std::size_t i = first; i < s.size(); i += 4) {
    if (s[i] != ',' || !digits(s.substr(i + 1, 3)) || s.substr(i + 1, 3).size() != 3) return false;
  }
  return true;
}

std::vector<std::string> WrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    if (DisplayWidth(paragraph) <= width) {
      lines.push_back(paragraph);
      continue;
    }
    std::istringstream words(paragraph);
    std::string line;
    for (std::string word; words >> word;) {
      if (!line.empty() && DisplayWidth(line) + 1 + DisplayWidth(word) > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void Table::Render() {
  std::size_t columns = header_.size();
  for (const auto& row : rows_) columns = std::max(columns, row.size());

  const auto cells = [&](const std::vector<std::string>& texts, bool header) {
    std::vector<Cell> out(columns);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      out[i].lines = WrapText(header ? Upper(texts[i]) : texts[i], kWrapWidth);
      out[i].right = !header && LooksNumeric(texts[i]);
    }
    return out;
  };
  const std::vector<Cell> head = cells(header_, true);
  std::vector<std::vector<Cell>> body;
  for (const auto& row : rows_) body.push_back(cells(row, false));

  std::vector<std::size_t> widths(columns, 0);
  const auto measure = [&](const std::vector<Cell>& row) {
    for (std::size_t i = 0; i < columns; ++i) {
      for (const std::string& line : row[i].lines) widths[i] = std::max(widths[i], DisplayWidth(line));
    }
  };
  measure(head);
  for (const auto& row : body) measure(row);

  std::string rule = "+";
  for (std::size_t w : widths) rule += std::string(w + 2, '-') + "+";
  rule += "\n";

  const auto print = [&](const std::vector<Cell>& row, bool header) {
    std::size_t height = 1;
    for (const Cell& c : row) height = std::max(height, c.lines.size());
    for (std::size_t l = 0; l < height; ++l) {
      out_ << "|";
      for (std::size_t i = 0; i < columns; ++i) {
        const std::string& text = l < row[i].lines.size() ? row[i].lines[l] : std::string();
        const Align align = header ? Align::kCenter : row[i].right ? Align::kRight : Align::kLeft;
        out_ << " " << Pad(text, widths[i], align) << " |";
      }
      out_ << "\n";
    }
  };
  out_ << rule;
  print(head, true);
  out_ << rule;
  for (const auto& row : body) print(row, false);
  out_ << rule;
}

}  // namespace support
