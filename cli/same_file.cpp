/*
 * Turns a path or an open descriptor into a device and inode through stat or fstat, then compares
 * two such results. A failed lookup yields the default identity of kind unknown, which matches
 * nothing, not even another unknown.
 */
#include "same_file.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>

namespace {

file_identity identity_of_stat(const struct stat &status) {
  file_identity id;
  id.what = file_identity::kind::existing;
  id.dev = status.st_dev;
  id.ino = status.st_ino;
  id.shareable = S_ISCHR(status.st_mode);
  return id;
}

} // namespace

file_identity file_identity_of_path(const char *path) {
  struct stat status {};
  if (stat(path, &status) == 0)
    return identity_of_stat(status);
  if (errno != ENOENT)
    return {};
  const char *const slash = std::strrchr(path, '/');
  const char *const name = slash == nullptr ? path : slash + 1;
  // For "out/" the last name is empty, so no file name is left to compare within the folder.
  if (*name == '\0' || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0)
    return {};
  char folder[PATH_MAX] = ".";
  if (slash != nullptr) {
    // "/f" lives in "/".
    const size_t folder_n = slash == path ? 1 : size_t(slash - path);
    // One byte stays free for the terminator: "a/b" copies 1 byte and ends the string at index 1.
    if (folder_n >= sizeof folder)
      return {};
    std::memcpy(folder, path, folder_n);
    folder[folder_n] = '\0';
  }
  if (stat(folder, &status) != 0)
    return {};
  file_identity id = identity_of_stat(status);
  id.what = file_identity::kind::missing;
  id.shareable = false;
  // Points into the caller's path, which must outlive the identity.
  id.name = name;
  return id;
}

file_identity file_identity_of_fd(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0)
    return {};
  return identity_of_stat(status);
}

bool file_identity_same(const file_identity &a, const file_identity &b) {
  if (a.what == file_identity::kind::unknown || a.what != b.what ||
      a.dev != b.dev || a.ino != b.ino || a.shareable)
    return false;
  return a.what == file_identity::kind::existing ||
         std::strcmp(a.name, b.name) == 0;
}
