#include "file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// One write(2) with SIGPIPE held back: a reader that went away makes it
// (or the next one, after a part was written) fail with EPIPE, and the
// signal it raised is taken before it could end the program. Standard
// output through stdio keeps the default action.
ssize_t write_without_sigpipe(int fd, const void *bytes, size_t n) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  const ssize_t written = ::write(fd, bytes, n);
  const int error = errno;
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGPIPE) == 1) {
    const timespec no_wait{};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

} // namespace

file_writer::~file_writer() {
  if (fd_owned_)
    ::close(fd_);
}

void file_writer::fail(const char *what, int error) {
  if (!failed_)
    std::snprintf(message_, sizeof message_, "%s: %s", what,
                  std::strerror(error));
  failed_ = true;
}

bool file_writer::open(const char *path,
                       const volatile std::sig_atomic_t *stop) {
  stop_ = stop;
  if (std::strcmp(path, "-") == 0) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  for (;;) {
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      fd_owned_ = true;
      return true;
    }
    if (errno != EINTR) {
      fail("cannot open", errno);
      return false;
    }
    if (stop_ != nullptr && *stop_ != 0) {
      stopped_ = true;
      return false;
    }
  }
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

// Writes out the first n bytes of the buffer; false when the file failed
// or was given up.
bool file_writer::write_all(size_t n) {
  // What stdio holds for standard output comes first.
  if (fd_ == STDOUT_FILENO)
    std::fflush(stdout);
  size_t done = 0;
  while (done < n) {
    const ssize_t written =
        write_without_sigpipe(fd_, buffer_ + done, n - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      fail("cannot write", errno);
      return false;
    } else if (written < 0 && stop_ != nullptr && *stop_ != 0) {
      stopped_ = true;
      return false;
    }
  }
  return true;
}

void file_writer::flush() {
  if (!failed_ && !stopped_)
    write_all(used_);
  used_ = 0;
}

bool file_writer::close() {
  if (fd_ < 0)
    return !failed_;
  flush();
  if (fd_owned_ && ::close(fd_) != 0)
    fail("cannot write", errno);
  fd_ = -1;
  fd_owned_ = false;
  return !failed_;
}
