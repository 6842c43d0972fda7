/* A DIMACS CNF file being written: the header, then one clause a line, its
 * literals in variable order and ending in 0. Text is formatted into a
 * buffer of its own and written a megabyte at a time; the first failure of
 * a write, a flush or the close is kept, and close reports it, so that a
 * full disk is an error and never a silently short file. */
#ifndef TOVRA_MEX_DIMACS_TEXT_H
#define TOVRA_MEX_DIMACS_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sat.h"

class dimacs_text {
public:
  dimacs_text() = default;
  ~dimacs_text();
  dimacs_text(const dimacs_text &) = delete;
  dimacs_text &operator=(const dimacs_text &) = delete;

  // Creates or truncates path; false with message() when it cannot.
  bool open(const char *path);
  void header_write(uint64_t var_n, uint64_t clause_n);
  // The literals in the solver's encoding (2 * var + 1 when positive);
  // sorts them by variable in place, equal variables keeping their order.
  void clause_write(uint32_t n, SAT_lit *lits);
  // Writes what is buffered and closes the file: false with message() when
  // any write since open, or the close itself, failed.
  bool close();
  const char *message() const { return message_; }

private:
  void room_make(size_t n);
  void number_put(uint64_t value);
  void buffer_flush();
  void failed(int error);

  static constexpr size_t BUFFER_SIZE = 1 << 20;
  std::FILE *file_ = nullptr;
  char *buffer_ = nullptr;
  size_t buffer_n_ = 0;
  int error_ = 0; // errno of the first failure, 0 while all went well
  char message_[128] = "";
};

#endif
