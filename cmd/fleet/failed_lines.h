// --failed FILE: every failed line of a fleet run exactly as it was read
// (its line end made LF), in input order, each written through to the file as
// its result is written, so that after an interrupt, a stop or a crash FILE
// holds exactly the failures reported so far and `--from FILE` re-runs them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cmd/context.h"
#include "support/error.h"

namespace cmd {

class FailedLines {
 public:
  // Opens FILE for writing, created with mode 0600 when missing; nothing in
  // it is changed yet. Refused when FILE is the list itself (`from`, read
  // through `list_fd`; -1 when unknown), judged by device and inode of the
  // two opened files as well as by name; refused when it cannot be written.
  static support::Result<std::unique_ptr<FailedLines>> Open(const Context& ctx, const std::string& path,
                                                            const std::string& from, int list_fd);
  // Empties FILE, once the run is sure to start (after its question).
  support::Error Start();
  ~FailedLines();
  FailedLines(const FailedLines&) = delete;
  FailedLines& operator=(const FailedLines&) = delete;

  // Appends one line; a carriage return before its end is dropped. The first
  // failure to write is kept and every later line is dropped with it.
  void Add(std::string_view line);
  const support::Error& failure() const { return failure_; }

 private:
  FailedLines(int fd, std::string shown) : fd_(fd), shown_(std::move(shown)) {}

  int fd_;
  std::string shown_;  // as the operator gave it
  support::Error failure_;
};

}  // namespace cmd
