/*
 * Derives the name and error text of a typed answer from its route and status, so endpoints need
 * not spell them out.
 */
#include "quorsvc/client/operations/endpoint.h"

#include <cctype>

namespace quorsvc::client::operations {

std::string ResponseName(std::string_view method, std::string_view path, int code) {
  std::string name;
  for (char c : method) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Every run of letters and digits in the path is a word; "/", "{", "}" and
  // "-" only separate them.
  bool word_start = true;
  for (char c : path) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      word_start = true;
      continue;
    }
    // Only a word's first character changes: "{guid}" adds "Guid", and later capitals stay as
    // written.
    name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    word_start = false;
  }
  name += OutcomeName(code);
  return name;
}

std::string ResponseText(std::string_view method, std::string_view path, int code, std::string_view name,
                         std::string_view payload_text) {
  std::string text = "[";
  text.append(method).append(" ").append(path).append("][").append(std::to_string(code)).append("] ");
  // The payload text of an answer with a payload brings its own leading blank, so two blanks then
  // follow the name.
  text.append(name).append(" ").append(payload_text);
  return text;
}

}  // namespace quorsvc::client::operations
