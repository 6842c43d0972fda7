// Whether two of a run's files are one: an output that is the input would
// destroy the formula while it is read, and two outputs would write over
// each other. Files are told apart by device and inode, so that another
// name for the same file (a link, "./f", /dev/stdin) is no way around the
// check; an output that does not exist yet is told by its folder's device
// and inode and its last name. Character devices (/dev/null, a terminal)
// may be shared: writing there destroys nothing. Nothing here opens a file.
#ifndef TOVRA_CLI_SAME_FILE_H
#define TOVRA_CLI_SAME_FILE_H

#include <sys/types.h>

struct file_identity {
  enum class kind { unknown, existing, missing } what = kind::unknown;
  dev_t dev = 0;              // of the file, or of its folder when missing
  ino_t ino = 0;              // likewise
  bool shareable = false;     // a character device
  const char *name = nullptr; // the last name of a missing file
};

// path as it stands; unknown when even its folder cannot be looked at
// (opening it will say why).
file_identity file_identity_of_path(const char *path);
// An open file: standard input or output.
file_identity file_identity_of_fd(int fd);

// True when writing one would overwrite the other.
bool file_identity_same(const file_identity &a, const file_identity &b);

#endif
