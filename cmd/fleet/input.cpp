#include "cmd/fleet/input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/quote.h"

namespace cmd {

namespace {

support::Error CannotRead(const std::string& from, const char* why) {
  return support::NewError("cannot read --from file " + support::Quote(from) + ": " + why);
}

// A line as read may hold one byte more than the limit: the CR of its line end.
constexpr std::size_t kRawLineBytes = kMaxLineBytes + 1;

support::Error ReadFailed(const char* why) {
  return support::NewError(std::string("reading the --from input: ") + why);
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) fields.emplace_back(text.substr(start, i - start));
  }
  if (!fields.empty() && fields[0][0] == '#') fields.clear();
  return fields;
}

support::Result<std::unique_ptr<LineInput>> LineInput::Open(const Context& ctx, const std::string& from,
                                                            std::int64_t skip) {
  auto input = std::unique_ptr<LineInput>(new LineInput());
  input->skip_ = skip;
  if (from == "-") {
    if (ctx.stdin_fd < 0) {
      input->stream_ = ctx.in;
      return input;
    }
    input->fd_ = ctx.stdin_fd;
    return input;
  }
  const int fd = open(InWorkingDir(ctx, from).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return CannotRead(from, std::strerror(errno));
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    close(fd);
    return CannotRead(from, std::strerror(EISDIR));
  }
  input->fd_ = fd;
  input->owned_ = true;
  input->regular_ = known && S_ISREG(st.st_mode);
  return input;
}

LineInput::~LineInput() {
  if (owned_) close(fd_);
}

std::optional<InputLine> LineInput::Next(const std::atomic<bool>& stop) {
  while (auto raw = NextRaw(stop)) {
    ++number_;
    if (number_ <= skip_) continue;
    // The CR of a CRLF line end is no part of the line, nor of its length:
    // the raw line holds one byte more than the limit for it.
    if (!raw->too_long && !raw->text.empty() && raw->text.back() == '\r') raw->text.pop_back();
    if (raw->text.size() > kMaxLineBytes) {
      raw->too_long = true;
      raw->text.resize(kMaxLineBytes);
    }
    InputLine line{number_, std::move(raw->text), raw->too_long, {}};
    line.args = SplitFields(line.text);
    if (line.args.empty() && !line.too_long) continue;
    return line;
  }
  return std::nullopt;
}

std::optional<LineInput::Raw> LineInput::NextRaw(const std::atomic<bool>& stop) {
  if (stream_) {
    std::string text;
    if (stop.load()) return std::nullopt;
    if (!std::getline(*stream_, text)) {
      if (stream_->bad()) failure_ = ReadFailed("the stream failed");
      return std::nullopt;
    }
    const bool too_long = text.size() > kRawLineBytes;
    if (too_long) text.resize(kRawLineBytes);
    return Raw{std::move(text), too_long};
  }
  Raw line;
  const auto append_capped = [&line](std::string_view piece) {
    const std::size_t room = kRawLineBytes - std::min(kRawLineBytes, line.text.size());
    if (piece.size() > room) line.too_long = true;
    line.text.append(piece.substr(0, room));
  };
  for (;;) {
    const std::size_t end = buffer_.find('\n', pos_);
    if (end != std::string::npos) {
      append_capped(std::string_view(buffer_).substr(pos_, end - pos_));
      pos_ = end + 1;
      return line;
    }
    append_capped(std::string_view(buffer_).substr(pos_));
    buffer_.clear();
    pos_ = 0;
    if (eof_) {
      if (line.text.empty() && !line.too_long) return std::nullopt;
      return line;  // the last line, without a line end
    }
    if (!Fill(stop)) return std::nullopt;
  }
}

// Reads more; false when stopped or failed.
bool LineInput::Fill(const std::atomic<bool>& stop) {
  char chunk[64 * 1024];
  for (;;) {
    if (stop.load()) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(kInputStopCheckInterval.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    const ssize_t n = positioned_ ? pread(fd_, chunk, sizeof chunk, offset_) : read(fd_, chunk, sizeof chunk);
    if (n > 0 && positioned_) offset_ += n;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      failure_ = ReadFailed(std::strerror(errno));
      return false;
    }
    if (n == 0) eof_ = true;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<std::int64_t> LineInput::CountRunningLines() const {
  if (!regular_ || fd_ < 0) return std::nullopt;
  LineInput count;
  count.fd_ = fd_;
  count.skip_ = skip_;
  count.positioned_ = true;
  count.offset_ = 0;
  const std::atomic<bool> never{false};
  std::int64_t lines = 0;
  while (count.Next(never)) ++lines;
  if (count.failure_) return std::nullopt;
  return lines;
}

}  // namespace cmd
