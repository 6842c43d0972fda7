/*
 * Formats text into a stack buffer, flushes stdio so that earlier output comes first, then loops
 * over write until every byte is out. The first write error is kept and silences later calls.
 */
#include "stdout_direct.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include <unistd.h>

namespace {

int first_error = 0;

} // namespace

void stdout_direct_print(const char *format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length <= 0 || first_error != 0)
    return;
  // vsnprintf returns the untruncated length: 1500 is cut to the 1023 characters text holds.
  const size_t n = static_cast<size_t>(length) < sizeof text
                       ? static_cast<size_t>(length)
                       : sizeof text - 1;
  std::fflush(stdout);
  size_t done = 0;
  while (done < n) {
    const ssize_t written = write(STDOUT_FILENO, text + done, n - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      first_error = errno;
      return;
    }
  }
}

int stdout_direct_error() { return first_error; }
