/*
 * Builds a manual page by appending man macros and escaped text to one string, so the order of
 * calls is the order on the page and the title line from the constructor comes first. Plain text
 * passes through Roff exactly once on its way in. Bold and Italic return finished roff, which Item
 * takes as its tag and Block as its lines without escaping again; a second pass would print their
 * font codes as text.
 */
#include "tools/man_page.h"

#include <algorithm>

#include "support/text.h"

namespace docgen {
namespace {

bool Blank(std::string_view line) { return support::StripWhitespace(line).empty(); }
bool Indented(std::string_view line) { return !line.empty() && line[0] == ' '; }

// A title or other macro argument: in quotes, which may not hold a quote.
std::string Argument(std::string_view text) {
  std::string escaped = Roff(text);
  std::string out = "\"";
  // Quotes are replaced after Roff has run, since Roff would escape the backslash of \(dq: a"b
  // becomes "a\(dqb".
  for (char c : escaped) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string Roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    // The guard \& prints nothing but keeps the control character from being first on its line, so
    // ".x" comes out as "\&.x".
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    switch (c) {
      case '\\': out += "\\e"; break;
      // A hyphen would be typeset as one; options must copy as the minus sign they are.
      case '-': out += "\\-"; break;
      default: out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

std::vector<std::string_view> Lines(std::string_view text) { return support::Split(text, '\n'); }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return words;
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    words.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return words;
    line.remove_prefix(end);
  }
}

std::string Bold(std::string_view text) { return "\\fB" + Roff(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + Roff(text) + "\\fR"; }

ManPage::ManPage(std::string_view name, int section, std::string_view source) {
  out_ = ".TH " + Argument(support::AsciiUpper(name)) + " " + std::to_string(section) + " \"\" " +
         Argument(source) + " \"User Commands\"\n"
         // Ragged right, no hyphenation: options and names copy as typed.
         ".ad l\n.nh\n";
}

void ManPage::Section(std::string_view title) { out_ += ".SH " + Argument(title) + "\n"; }
void ManPage::Subsection(std::string_view title) { out_ += ".SS " + Argument(title) + "\n"; }

void ManPage::Text(std::string_view help) {
  // Only the end is stripped, because leading spaces on the first line decide whether it is
  // literal.
  const auto lines = Lines(support::StripTrailingWhitespace(help));
  bool paragraph_start = true;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (Blank(lines[i])) {
      paragraph_start = true;
      ++i;
      continue;
    }
    if (paragraph_start) out_ += ".PP\n";
    paragraph_start = false;
    const bool literal = Indented(lines[i]);
    std::vector<std::string> run;
    // A run ends at a blank line or where indentation changes; the latter starts no new .PP, so a
    // sample stays in the paragraph that introduces it. The first line always matches, so the
    // outer loop advances.
    for (; i < lines.size() && !Blank(lines[i]) && Indented(lines[i]) == literal; ++i) {
      run.push_back(Roff(literal ? lines[i] : support::StripWhitespace(lines[i])));
    }
    out_ += literal ? ".nf\n" + support::Join(run, "\n") + "\n.fi\n" : support::Join(run, " ") + "\n";
  }
}

void ManPage::Item(std::string_view tag, std::string_view text) {
  out_ += ".TP\n" + std::string(tag) + "\n" + Roff(support::StripWhitespace(text)) + "\n";
}

void ManPage::Block(const std::vector<std::string>& lines) {
  out_ += ".PP\n" + support::Join(lines, "\n.br\n") + "\n";
}

void ManPage::Literal(std::string_view lines) {
  out_ += ".PP\n.RS 4\n.nf\n" + Roff(support::StripTrailingWhitespace(lines)) + "\n.fi\n.RE\n";
}

// The vector is a copy, so sorting leaves the caller's order alone; its pointers must not be null.
void ManPage::Flags(std::vector<std::shared_ptr<support::cli::Flag>> flags) {
  std::sort(flags.begin(), flags.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  for (const auto& f : flags) {
    std::string tag = f->shorthand ? Bold(std::string("-") + f->shorthand) + ", " : "";
    tag += Bold("--" + f->name);
    // Choices win over is_bool: output with shorthand o and choices text, json gives "-o, --output
    // text|json", while a plain bool flag shows no value.
    if (!f->choices.empty()) {
      std::vector<std::string> values;
      for (const std::string& choice : f->choices) values.push_back(Italic(choice));
      tag.append(" ").append(support::Join(values, "|"));
    } else if (!f->is_bool) {
      tag.append(" ").append(Italic("string"));
    }
    Item(tag, f->UsageWithDefault());
  }
}

}  // namespace docgen
