#include "file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

file_writer::~file_writer() {
  if (fd_ >= 0)
    ::close(fd_);
}

void file_writer::fail(const char *what, int error) {
  if (!failed_)
    std::snprintf(message_, sizeof message_, "%s: %s", what,
                  std::strerror(error));
  failed_ = true;
}

bool file_writer::open(const char *path) {
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0)
    fail("cannot open", errno);
  return fd_ >= 0;
}

void file_writer::write(const void *bytes, size_t n) {
  const auto *from = static_cast<const unsigned char *>(bytes);
  while (n > 0) {
    if (used_ == size_)
      flush();
    const size_t taken = n < size_ - used_ ? n : size_ - used_;
    std::memcpy(buffer_ + used_, from, taken);
    used_ += taken;
    from += taken;
    n -= taken;
  }
}

void file_writer::flush() {
  size_t done = 0;
  while (done < used_ && !failed_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      fail("cannot write", errno);
  }
  used_ = 0;
}

bool file_writer::close() {
  if (fd_ < 0)
    return !failed_;
  flush();
  if (::close(fd_) != 0)
    fail("cannot write", errno);
  fd_ = -1;
  return !failed_;
}
