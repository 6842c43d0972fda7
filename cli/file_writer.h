// An output file written through a buffer of its own with write(2): the
// proof, which may run to gigabytes, and the answer of -w. Nothing here
// allocates. A failed write is remembered and reported when the file is
// closed; what comes after it is dropped.
#ifndef TOVRA_CLI_FILE_WRITER_H
#define TOVRA_CLI_FILE_WRITER_H

#include <cstddef>

class file_writer {
public:
  file_writer(unsigned char *buffer, size_t size)
      : buffer_(buffer), size_(size) {}
  ~file_writer();
  file_writer(const file_writer &) = delete;
  file_writer &operator=(const file_writer &) = delete;

  // Creates or truncates path; false with message() when it cannot.
  bool open(const char *path);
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

  // Writes out what is buffered and closes the file; false with message()
  // when any write or the close failed.
  bool close();
  const char *message() const { return message_; }

private:
  void flush();
  void fail(const char *what, int error);

  unsigned char *buffer_;
  size_t size_;
  size_t used_ = 0;
  int fd_ = -1;
  bool failed_ = false;
  char message_[128] = "";
};

#endif
