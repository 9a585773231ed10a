// Standard output as the tool writes it: buffered, written with write(2), and
// the first failed write kept with its errno, so that a command can say why
// its output was lost (a closed pipe, a full disk) instead of ending as if all
// was well. Line-buffered on a terminal, as stdio is.
#pragma once

#include <cstddef>
#include <streambuf>

namespace support {

class FdOutputBuf : public std::streambuf {
 public:
  FdOutputBuf(int fd, bool line_buffered);
  ~FdOutputBuf() override;
  FdOutputBuf(const FdOutputBuf&) = delete;
  FdOutputBuf& operator=(const FdOutputBuf&) = delete;

  // The errno of the first failed write; 0 while none failed. Once one has,
  // nothing more is written and the stream using this is bad.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();

  static constexpr std::size_t kSize = 8192;
  const int fd_;
  const bool line_buffered_;
  int error_ = 0;
  char buffer_[kSize];
};

}  // namespace support
