// The plan of a fleet run: which lines of --from run, read as they are
// consumed, so a run over a large file or a pipe keeps little in memory.
//
// One rule decides which lines run, for the run and for the count that gives
// the progress line its total alike (LineInput::Next): after the first --skip
// lines, every line with a field, and every line too long to take (it fails
// alone). A line ends at LF; a CR before it is part of the line end; the last
// line needs no line end. Fields are separated by blanks and tabs; a line whose
// first field starts with '#' is a comment.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/context.h"
#include "support/error.h"

namespace cmd {

// A longer input line fails alone instead of growing without bound.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// How long reading from a descriptor waits before it looks at the stop flag.
inline constexpr std::chrono::milliseconds kInputStopCheckInterval{100};

// One line that runs.
struct InputLine {
  std::int64_t number = 0;        // in the input, counted from 1 (skipped lines too)
  std::string text;               // as read, without its line end; cut at kMaxLineBytes
  bool too_long = false;          // the line was longer than kMaxLineBytes
  std::vector<std::string> args;  // the fields of `text`
};

// The fields of a line; none for a blank line or a comment.
std::vector<std::string> SplitFields(std::string_view text);

class LineInput {
 public:
  // "-" is standard input: the context's descriptor when it has one (polled,
  // so that a stop is noticed while a pipe waits), else its stream.
  static support::Result<std::unique_ptr<LineInput>> Open(const Context& ctx, const std::string& from,
                                                          std::int64_t skip);
  ~LineInput();
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // The next line that runs; nullopt at the end, on a read failure, or once
  // `stop` is set.
  std::optional<InputLine> Next(const std::atomic<bool>& stop);

  // The descriptor read; -1 for a stream.
  int fd() const { return fd_; }
  // The lines of a regular file that will run, counted over the descriptor
  // the run reads (whatever its path names by now), without moving it.
  std::optional<std::int64_t> CountRunningLines() const;
  // Why reading ended early, if it did.
  const support::Error& failure() const { return failure_; }

 private:
  struct Raw {
    std::string text;
    bool too_long = false;
  };

  LineInput() = default;
  std::optional<Raw> NextRaw(const std::atomic<bool>& stop);
  bool Fill(const std::atomic<bool>& stop);

  int fd_ = -1;
  bool owned_ = false;
  // Read with pread from `offset_`, leaving the descriptor's own offset alone.
  bool positioned_ = false;
  off_t offset_ = 0;
  bool regular_ = false;
  std::istream* stream_ = nullptr;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  std::int64_t skip_ = 0;
  std::int64_t number_ = 0;  // of the last line read
  support::Error failure_;
};


}  // namespace cmd
