/*
 * Collects stream output in a fixed buffer and passes it to write(2) when the buffer is full, on a
 * flush, or after a line end if line-buffered; the first failure sticks and later output is
 * refused.
 */
#include "support/fd_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace support {

FdOutputBuf::FdOutputBuf(int fd, bool line_buffered) : fd_(fd), line_buffered_(line_buffered) {
  setp(buffer_, buffer_ + kSize);
}

// A failure here can no longer be read through error(), so flush and check before destruction; the
// descriptor stays open.
FdOutputBuf::~FdOutputBuf() { Drain(); }

bool FdOutputBuf::Drain() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  // Resetting the pointers leaves the bytes in place for the loop below; after a failure the
  // unsent rest is dropped.
  setp(buffer_, buffer_ + kSize);
  while (left > 0 && error_ == 0) {
    const ssize_t n = write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so EIO keeps error_ nonzero.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return error_ == 0;
}

FdOutputBuf::int_type FdOutputBuf::overflow(int_type c) {
  if (error_ != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return Drain() ? traits_type::not_eof(c) : traits_type::eof();
  if (pptr() == epptr() && !Drain()) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (line_buffered_ && traits_type::to_char_type(c) == '\n' && !Drain()) return traits_type::eof();
  return c;
}

std::streamsize FdOutputBuf::xsputn(const char* s, std::streamsize n) {
  if (error_ != 0) return 0;
  const bool has_line_end = line_buffered_ && std::memchr(s, '\n', static_cast<std::size_t>(n)) != nullptr;
  std::streamsize done = 0;
  // From an empty buffer, 10000 bytes without a line end go as 8192, a drain, then 1808 left
  // buffered.
  while (done < n) {
    if (pptr() == epptr() && !Drain()) return done;
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    const std::streamsize piece = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(piece));
    pbump(static_cast<int>(piece));
    done += piece;
  }
  if (has_line_end && !Drain()) return 0;
  return done;
}

int FdOutputBuf::sync() { return Drain() ? 0 : -1; }

}  // namespace support
