// An output file written through a buffer of its own with write(2): the
// proof, which may run to gigabytes, and the answer of -w. Nothing here
// allocates. A failed write is remembered and reported when the file is
// closed; what comes after it is dropped. A reader that goes away (a FIFO
// or pipe closed at the other end) is such a failure, not the end of the
// program by SIGPIPE.
#ifndef TOVRA_CLI_FILE_WRITER_H
#define TOVRA_CLI_FILE_WRITER_H

#include <csignal>
#include <cstddef>

class file_writer {
public:
  file_writer(unsigned char *buffer, size_t size)
      : buffer_(buffer), size_(size) {}
  ~file_writer();
  file_writer(const file_writer &) = delete;
  file_writer &operator=(const file_writer &) = delete;

  // Creates or truncates path ("-" is standard output, left open at the
  // end); false with message() when it cannot, or when stopped() came
  // while the open waited (for a FIFO's reader). stop, when not null, is
  // polled whenever a signal interrupts the open or a write: nonzero there
  // gives the file up, keeping what is written.
  bool open(const char *path, const volatile std::sig_atomic_t *stop);
  bool is_open() const { return fd_ >= 0; }

  void write(const void *bytes, size_t n);
  // Makes room for n bytes (at most the buffer's size) and returns where
  // they go; commit says how many were written there.
  unsigned char *room(size_t n) {
    if (size_ - used_ < n)
      flush();
    return buffer_ + used_;
  }
  void commit(size_t n) { used_ += n; }
  // Writes out what is buffered, for a reader that waits for it; a failure
  // is remembered as any other.
  void flush();

  // Writes out what is buffered and closes the file; false with message()
  // when any write or the close failed. A file given up for a stop is no
  // failure.
  bool close();
  const char *message() const { return message_; }
  // A stop gave the file up before all of it was written.
  bool stopped() const { return stopped_; }
  // A write has failed; message() says why.
  bool failed() const { return failed_; }

private:
  bool write_all(size_t n);
  void fail(const char *what, int error);

  unsigned char *buffer_;
  size_t size_;
  size_t used_ = 0;
  int fd_ = -1;
  bool fd_owned_ = false;
  const volatile std::sig_atomic_t *stop_ = nullptr;
  bool failed_ = false;
  bool stopped_ = false;
  char message_[128] = "";
};

#endif
