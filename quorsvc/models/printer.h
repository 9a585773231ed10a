// The record form of documents: {Name:value ...}, nested records alike.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/field_table.h"

namespace quorsvc::models {

// ---- Printing (the record form) ------------------------------------

struct Printer {
  std::string out;
};

void PrintValue(Printer& p, const std::string& v);  // raw, unquoted
void PrintValue(Printer& p, std::int64_t v);
void PrintValue(Printer& p, const Any& v);  // its JSON text, or <nil>
template <class T>
void PrintValue(Printer& p, const std::shared_ptr<T>& v);
template <class E>
void PrintValue(Printer& p, const std::optional<std::vector<E>>& v);
template <class V>
void PrintValue(Printer& p, const std::map<std::string, V>& v);
template <Record T>
void PrintValue(Printer& p, const T& doc);

template <class T>
void PrintValue(Printer& p, const std::shared_ptr<T>& v) {
  if (!v) {
    p.out += "<nil>";
    return;
  }
  p.out += '&';
  PrintValue(p, *v);
}

// A missing list prints like an empty one.
template <class E>
void PrintValue(Printer& p, const std::optional<std::vector<E>>& v) {
  p.out += '[';
  if (v) {
    for (std::size_t i = 0; i < v->size(); ++i) {
      if (i > 0) p.out += ' ';
      PrintValue(p, (*v)[i]);
    }
  }
  p.out += ']';
}

template <class V>
void PrintValue(Printer& p, const std::map<std::string, V>& v) {
  p.out += "map[";
  bool first = true;
  for (const auto& [key, value] : v) {
    if (!first) p.out += ' ';
    first = false;
    p.out += key;
    p.out += ':';
    PrintValue(p, value);
  }
  p.out += ']';
}

template <Record T>
void PrintValue(Printer& p, const T& doc) {
  p.out += '{';
  bool first = true;
  ForEachField<T>([&](const auto& f) {
    if (!first) p.out += ' ';
    first = false;
    p.out += f.name;
    p.out += ':';
    PrintValue(p, doc.*f.member);
  });
  p.out += '}';
}

// The record form: {Name:value ...}, a reference as &{...} or <nil>, lists as
// [a b], maps as map[k:v] (sorted), texts raw, free-form values as JSON.
template <class T>
std::string Print(const T& value) {
  Printer p;
  PrintValue(p, value);
  return std::move(p.out);
}

}  // namespace quorsvc::models
