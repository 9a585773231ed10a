// A manual page in the man macros, built from texts written for the help
// output: every text is escaped, so a help text can never turn into a macro.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/cli.h"

namespace docgen {

// Text made safe for roff: backslashes and hyphens escaped, and a line that
// would start with a control character ("." or "'") guarded.
std::string Roff(std::string_view text);
// The lines of a text, without their line ends.
std::vector<std::string_view> Lines(std::string_view text);
// The words of a line, apart at blanks and tabs.
std::vector<std::string_view> Words(std::string_view line);
// Text in bold or italic, escaped.
std::string Bold(std::string_view text);
std::string Italic(std::string_view text);

class ManPage {
 public:
  // The title line: "quorctl", section 1, the source ("quorctl 1.2.0").
  ManPage(std::string_view name, int section, std::string_view source);

  void Section(std::string_view title);
  void Subsection(std::string_view title);
  // Help text: paragraphs apart at blank lines; lines that begin with a space
  // are laid out as typed, as the help shows them (argument lists, sample
  // output); the rest is filled.
  void Text(std::string_view help);
  // A tagged paragraph: `tag` is roff already (see Bold, Italic), `text` one
  // paragraph of plain text.
  void Item(std::string_view tag, std::string_view text);
  // Lines of roff (see Bold, Italic), one under the other, unfilled.
  void Block(const std::vector<std::string>& lines);
  // Lines shown as typed, indented: examples and sample files.
  void Literal(std::string_view lines);
  // One tagged paragraph per flag, in name order: "-o, --output text|json"
  // and its usage with the default. Hidden flags are listed too.
  void Flags(std::vector<std::shared_ptr<support::cli::Flag>> flags);

  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

}  // namespace docgen
