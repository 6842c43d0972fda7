#include "input.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#if defined(TOVRA_CLI_ISAL)
#include <isa-l/igzip_lib.h>
#endif

#include "alloc.h"

// Gzip goes through ISA-L's inflate where the build has it: it decompresses
// the hard instances in about a third of zlib's time, and decompression is a
// fifth of their loading. Its state is large (87 KB) and fixed; zlib, which
// allocates less and in steps, reads the input when that state cannot be
// had, and in builds without ISA-L.
struct input_file::decoder {
  z_stream gzip;
  lzma_stream xz;
  bool ended; // the xz stream, or the current gzip member, is complete
#if defined(TOVRA_CLI_ISAL)
  inflate_state *isal; // null when zlib reads the gzip data
#endif
};

namespace {

// The magic numbers are at least this long; the first bytes are read up to
// here before the format is decided.
constexpr size_t MAGIC_MAX = 6;

const unsigned char GZIP_MAGIC[] = {0x1F, 0x8B};
const unsigned char XZ_MAGIC[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
// Formats we do not decompress, recognised so that the user learns what the
// file is, rather than that its first line is no header.
const unsigned char BZIP2_MAGIC[] = {'B', 'Z', 'h'};
const unsigned char ZSTD_MAGIC[] = {0x28, 0xB5, 0x2F, 0xFD};

// The decompressors allocate through the program's one allocation seam.
voidpf gzip_alloc(voidpf, uInt items, uInt size) {
  return cli_malloc(size_t{items} * size_t{size});
}
void gzip_free(voidpf, voidpf block) { std::free(block); }
void *xz_alloc(void *, size_t n, size_t size) {
  if (size != 0 && n > SIZE_MAX / size)
    return nullptr;
  return cli_malloc(n * size);
}
void xz_free(void *, void *block) { std::free(block); }
const lzma_allocator XZ_ALLOCATOR = {xz_alloc, xz_free, nullptr};

} // namespace

input_file::~input_file() {
  if (decoder_ != nullptr) {
    if (gzip_by_isal())
      std::free(isal_state());
    else if (format_ == format::gzip)
      inflateEnd(&decoder_->gzip);
    else
      lzma_end(&decoder_->xz);
    std::free(decoder_);
  }
  if (fd_owned_)
    close(fd_);
}

size_t input_file::failed(const char *reason, const char *detail) {
  std::snprintf(message_, sizeof message_, "%s: %s", reason, detail);
  state_ = status::failed;
  return 0;
}

bool input_file::stop_seen() {
  if (stop_ == nullptr || *stop_ == 0)
    return false;
  state_ = status::stopped;
  return true;
}

bool input_file::open(const char *path) {
  if (path == nullptr || std::strcmp(path, "-") == 0) {
    fd_ = STDIN_FILENO;
  } else {
    // A FIFO's open waits for its writer; a signal ends the wait.
    while ((fd_ = ::open(path, O_RDONLY | O_CLOEXEC)) < 0) {
      if (errno != EINTR) {
        failed("cannot open", std::strerror(errno));
        return false;
      }
      if (stop_seen())
        return false;
    }
    fd_owned_ = true;
  }
  return magic_read() && decoder_start();
}

// Reads what the file gives at once after the bytes not yet handed on, and
// sees a stop request between reads.
bool input_file::raw_fill() {
  if (raw_begin_ == raw_end_)
    raw_begin_ = raw_end_ = 0;
  for (;;) {
    if (stop_seen())
      return false;
    const ssize_t got = read(fd_, raw_ + raw_end_, BUFFER_SIZE - raw_end_);
    if (got > 0) {
      raw_end_ += static_cast<size_t>(got);
      return true;
    }
    if (got == 0) {
      raw_at_end_ = true;
      return true;
    }
    if (errno != EINTR) {
      // A directory opens fine on Linux and fails only here, with EISDIR.
      failed("cannot read", std::strerror(errno));
      return false;
    }
  }
}

// Has at least n bytes not handed on in the buffer, unless the file ends
// first; false when it failed or was stopped.
bool input_file::raw_ensure(size_t n) {
  while (raw_end_ - raw_begin_ < n && !raw_at_end_) {
    std::memmove(raw_, raw_ + raw_begin_, raw_end_ - raw_begin_);
    raw_end_ -= raw_begin_;
    raw_begin_ = 0;
    if (!raw_fill())
      return false;
  }
  return true;
}

bool input_file::magic_read() {
  while (raw_end_ < MAGIC_MAX && !raw_at_end_)
    if (!raw_fill())
      return false;
  const auto starts_with = [this](const unsigned char *magic, size_t n) {
    return raw_end_ >= n && std::memcmp(raw_, magic, n) == 0;
  };
  const char *unread = nullptr;
  if (starts_with(GZIP_MAGIC, sizeof GZIP_MAGIC))
    format_ = format::gzip;
  else if (starts_with(XZ_MAGIC, sizeof XZ_MAGIC))
    format_ = format::xz;
  else if (starts_with(BZIP2_MAGIC, sizeof BZIP2_MAGIC))
    unread = "bzip2 data (gzip and xz are read; decompress it first)";
  else if (starts_with(ZSTD_MAGIC, sizeof ZSTD_MAGIC))
    unread = "zstd data (gzip and xz are read; decompress it first)";
  if (unread != nullptr) {
    failed("cannot read", unread);
    return false;
  }
  return true;
}

bool input_file::decoder_start() {
  if (format_ == format::plain)
    return true;
  decoder_ = static_cast<decoder *>(cli_malloc(sizeof(decoder)));
  if (decoder_ == nullptr) {
    failed("out of memory", "starting the decompressor");
    return false;
  }
  // All null and zero: the initial state of both streams.
  *decoder_ = decoder{};
  if (format_ == format::gzip) {
    z_stream &z = decoder_->gzip;
    z.zalloc = gzip_alloc;
    z.zfree = gzip_free;
    // 16 + the largest window: gzip framing, any window size.
    const int started = inflateInit2(&z, 16 + MAX_WBITS);
    if (started != Z_OK) {
      // Nothing to end: a failed init leaves no state.
      std::free(decoder_);
      decoder_ = nullptr;
      failed(started == Z_MEM_ERROR ? "out of memory" : "cannot read",
             "starting the gzip decompressor");
      return false;
    }
#if defined(TOVRA_CLI_ISAL)
    // zlib is started first, so that a failure to start is the one zlib
    // reports; ISA-L then takes over if its state can be had.
    decoder_->isal =
        static_cast<inflate_state *>(cli_malloc(sizeof(inflate_state)));
    if (decoder_->isal != nullptr) {
      inflateEnd(&z);
      isal_inflate_init(decoder_->isal);
      decoder_->isal->crc_flag = ISAL_GZIP;
    }
#endif
    return true;
  }
  decoder_->xz.allocator = &XZ_ALLOCATOR;
  return xz_stream_start();
}

// One stream at a time: what follows each is looked at here, as for gzip
// members, so that padding and garbage are told apart.
bool input_file::xz_stream_start() {
  // No memory limit of our own: the allocator's failure is the limit.
  const lzma_ret started = lzma_stream_decoder(&decoder_->xz, UINT64_MAX, 0);
  if (started != LZMA_OK) {
    // The destructor ends what the decoder may have set up.
    failed(started == LZMA_MEM_ERROR ? "out of memory" : "cannot read",
           "starting the xz decompressor");
    return false;
  }
  return true;
}

// The stop is polled once per chunk of text, so that a file that
// decompresses to gigabytes from a few compressed bytes stops as promptly
// as a plain one.
size_t input_file::next(const unsigned char **bytes) {
  if (state_ != status::more || stop_seen())
    return 0;
  if (format_ == format::gzip)
    return gzip_next(bytes);
  if (format_ == format::xz)
    return xz_next(bytes);
  return plain_next(bytes);
}

size_t input_file::plain_next(const unsigned char **bytes) {
  while (raw_begin_ == raw_end_) {
    if (raw_at_end_) {
      state_ = status::end;
      return 0;
    }
    if (!raw_fill())
      return 0;
  }
  *bytes = raw_ + raw_begin_;
  const size_t n = raw_end_ - raw_begin_;
  raw_begin_ = raw_end_;
  return n;
}

// What follows a complete gzip member or xz stream, as gunzip and xz take
// it: zero bytes are padding (any number after gzip, a multiple of four
// after xz), the format's magic number starts another member, anything
// else is garbage. Sets the state on end and on failure.
input_file::follow input_file::member_follow(const char *name,
                                             const unsigned char *magic,
                                             size_t magic_n,
                                             size_t padding_unit) {
  char reason[128];
  uint64_t zeros = 0;
  for (;;) {
    if (raw_begin_ == raw_end_ && !raw_at_end_ && !raw_fill())
      return follow::failed;
    if (raw_begin_ == raw_end_ || raw_[raw_begin_] != 0)
      break;
    ++raw_begin_;
    ++zeros;
  }
  if (zeros % padding_unit != 0) {
    std::snprintf(reason, sizeof reason,
                  "corrupt %s data (padding not a multiple of %zu bytes)", name,
                  padding_unit);
    failed("cannot read", reason);
    return follow::failed;
  }
  if (raw_begin_ == raw_end_) {
    state_ = status::end;
    return follow::ended;
  }
  // gunzip ignores what comes after zero padding only with a warning.
  if (padding_unit == 1 && zeros != 0) {
    std::snprintf(reason, sizeof reason, "trailing garbage after the %s data",
                  name);
    failed("cannot read", reason);
    return follow::failed;
  }
  if (!raw_ensure(magic_n))
    return follow::failed;
  const size_t have = raw_end_ - raw_begin_;
  if (std::memcmp(raw_ + raw_begin_, magic, have < magic_n ? have : magic_n) !=
      0) {
    std::snprintf(reason, sizeof reason, "trailing garbage after the %s data",
                  name);
    failed("cannot read", reason);
    return follow::failed;
  }
  if (have < magic_n) {
    std::snprintf(reason, sizeof reason, "the %s data ends too early", name);
    failed("cannot read", reason);
    return follow::failed;
  }
  return follow::another;
}

// A gzip file may hold several members, one after the other (cat a.gz
// b.gz); they decompress to one input, as with gunzip.
size_t input_file::gzip_next(const unsigned char **bytes) {
  if (gzip_by_isal())
    return isal_next(bytes);
  z_stream &z = decoder_->gzip;
  z.next_out = out_;
  z.avail_out = BUFFER_SIZE;
  while (z.avail_out == BUFFER_SIZE) {
    if (decoder_->ended) {
      if (member_follow("gzip", GZIP_MAGIC, sizeof GZIP_MAGIC, 1) !=
          follow::another)
        return 0;
      inflateReset(&z);
      decoder_->ended = false;
    }
    if (raw_begin_ == raw_end_ && !raw_at_end_ && !raw_fill())
      return 0;
    if (raw_begin_ == raw_end_)
      return failed("cannot read", "the gzip data ends too early");
    z.next_in = raw_ + raw_begin_;
    z.avail_in = static_cast<uInt>(raw_end_ - raw_begin_);
    const int result = inflate(&z, Z_NO_FLUSH);
    raw_begin_ = raw_end_ - z.avail_in;
    if (result == Z_STREAM_END)
      decoder_->ended = true;
    else if (result == Z_MEM_ERROR)
      return failed("out of memory", "in the gzip decompressor");
    else if (result != Z_OK && result != Z_BUF_ERROR)
      return failed("cannot read", "corrupt gzip data");
  }
  *bytes = out_;
  return BUFFER_SIZE - z.avail_out;
}

bool input_file::gzip_by_isal() const {
#if defined(TOVRA_CLI_ISAL)
  return format_ == format::gzip && decoder_->isal != nullptr;
#else
  return false;
#endif
}

void *input_file::isal_state() const {
#if defined(TOVRA_CLI_ISAL)
  return decoder_->isal;
#else
  return nullptr;
#endif
}

// gzip_next through ISA-L, with the same members, ends and messages. Its
// gzip framing reads each member's header and checks its trailer, and
// leaves the bytes after the trailer unread.
size_t input_file::isal_next(const unsigned char **bytes) {
#if defined(TOVRA_CLI_ISAL)
  inflate_state &state = *decoder_->isal;
  state.next_out = out_;
  state.avail_out = BUFFER_SIZE;
  while (state.avail_out == BUFFER_SIZE) {
    if (decoder_->ended) {
      if (member_follow("gzip", GZIP_MAGIC, sizeof GZIP_MAGIC, 1) !=
          follow::another)
        return 0;
      isal_inflate_reset(&state);
      state.crc_flag = ISAL_GZIP;
      decoder_->ended = false;
    }
    if (raw_begin_ == raw_end_ && !raw_at_end_ && !raw_fill())
      return 0;
    if (raw_begin_ == raw_end_)
      return failed("cannot read", "the gzip data ends too early");
    state.next_in = raw_ + raw_begin_;
    state.avail_in = static_cast<uint32_t>(raw_end_ - raw_begin_);
    const int result = isal_inflate(&state);
    raw_begin_ = raw_end_ - state.avail_in;
    if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT &&
        result != ISAL_OUT_OVERFLOW)
      return failed("cannot read", "corrupt gzip data");
    if (state.block_state == ISAL_BLOCK_FINISH)
      decoder_->ended = true;
  }
  *bytes = out_;
  return BUFFER_SIZE - state.avail_out;
#else
  (void)bytes;
  return 0;
#endif
}

// Streams one after the other (xz's default) decompress to one input.
size_t input_file::xz_next(const unsigned char **bytes) {
  lzma_stream &xz = decoder_->xz;
  xz.next_out = out_;
  xz.avail_out = BUFFER_SIZE;
  while (xz.avail_out == BUFFER_SIZE) {
    if (decoder_->ended) {
      if (member_follow("xz", XZ_MAGIC, sizeof XZ_MAGIC, 4) !=
              follow::another ||
          !xz_stream_start())
        return 0;
      decoder_->ended = false;
    }
    if (raw_begin_ == raw_end_ && !raw_at_end_ && !raw_fill())
      return 0;
    xz.next_in = raw_ + raw_begin_;
    xz.avail_in = raw_end_ - raw_begin_;
    const lzma_ret result =
        lzma_code(&xz, raw_at_end_ ? LZMA_FINISH : LZMA_RUN);
    raw_begin_ = raw_end_ - xz.avail_in;
    if (result == LZMA_STREAM_END)
      decoder_->ended = true;
    else if (result == LZMA_MEM_ERROR)
      return failed("out of memory", "in the xz decompressor");
    else if (result == LZMA_BUF_ERROR)
      return failed("cannot read", "the xz data ends too early");
    else if (result != LZMA_OK)
      return failed("cannot read", "corrupt xz data");
  }
  *bytes = out_;
  return BUFFER_SIZE - xz.avail_out;
}
