// The input file as a byte source: a path or standard input, plain, gzip or
// xz, told apart by the first bytes rather than the name (a pipe has none).
// It reads with read(2) into buffers of its own, so opening and reading
// allocate nothing but the decompressor's state.
#ifndef TOVRA_CLI_INPUT_H
#define TOVRA_CLI_INPUT_H

#include <csignal>
#include <cstddef>

#include "dimacs_reader.h"

class input_file final : public byte_source {
public:
  // stop, when not null, is polled once per chunk and whenever a signal
  // interrupts the open or a read: nonzero ends the input with status
  // stopped.
  explicit input_file(const volatile std::sig_atomic_t *stop) : stop_(stop) {}
  ~input_file();
  input_file(const input_file &) = delete;
  input_file &operator=(const input_file &) = delete;

  // Opens path ("-" or null for standard input) and looks at its first
  // bytes; false with message() when it cannot be read or decompressed, or
  // with state() stopped.
  bool open(const char *path);

  size_t next(const unsigned char **bytes) override;
  status state() const override { return state_; }
  const char *message() const override { return message_; }

private:
  enum class format { plain, gzip, xz };
  enum class follow { another, ended, failed };

  bool stop_seen();
  bool raw_fill();
  bool raw_ensure(size_t n);
  bool magic_read();
  bool decoder_start();
  bool xz_stream_start();
  follow member_follow(const char *name, const unsigned char *magic,
                       size_t magic_n, size_t padding_unit);
  size_t plain_next(const unsigned char **bytes);
  size_t gzip_next(const unsigned char **bytes);
  bool gzip_by_isal() const;
  void *isal_state() const;
  size_t isal_next(const unsigned char **bytes);
  size_t xz_next(const unsigned char **bytes);
  size_t failed(const char *reason, const char *detail);

  const volatile std::sig_atomic_t *stop_;
  int fd_ = -1;
  bool fd_owned_ = false;
  bool raw_at_end_ = false; // read(2) has returned 0
  format format_ = format::plain;
  status state_ = status::more;
  char message_[DIMACS_MESSAGE_SIZE] = "";

  struct decoder; // the ISA-L, zlib or liblzma stream, allocated when needed
  decoder *decoder_ = nullptr;

  // File bytes [raw_begin_, raw_end_) not handed on yet; decompressed bytes
  // go to out_.
  static constexpr size_t BUFFER_SIZE = 1 << 18;
  unsigned char raw_[BUFFER_SIZE];
  size_t raw_begin_ = 0;
  size_t raw_end_ = 0;
  unsigned char out_[BUFFER_SIZE];
};

#endif
