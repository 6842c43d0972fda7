/*
 * Writes clauses as DIMACS CNF text through one heap buffer, flushed to the file when the next
 * piece might not fit. Calls run open, header_write, clause_write per clause, then close. The
 * first error is kept, later output is discarded, and close returns false.
 */
#include "dimacs_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The longest text one number takes: 20 digits and a sign.
constexpr size_t NUMBER_MAX = 21;

// Stable, so that a variable listed twice (as a cell array may) keeps the
// order of its literals, as it was given.
void lits_order(SAT_lit *lits, uint32_t n) {
  // The low bit is the sign, so variable 3 is 7 plain and 6 negated; the shift makes them compare
  // equal.
  const auto by_var = [](SAT_lit a, SAT_lit b) { return (a >> 1) < (b >> 1); };
  if (std::is_sorted(lits, lits + n, by_var))
    return;
  std::stable_sort(lits, lits + n, by_var);
}

} // namespace

dimacs_text::~dimacs_text() {
  if (file_ != nullptr)
    std::fclose(file_);
  std::free(buffer_);
}

bool dimacs_text::open(const char *path) {
  buffer_ = static_cast<char *>(std::malloc(BUFFER_SIZE));
  if (buffer_ == nullptr) {
    failed(ENOMEM);
    return false;
  }
  file_ = std::fopen(path, "wb");
  if (file_ == nullptr) {
    failed(errno);
    return false;
  }
  return true;
}

void dimacs_text::failed(int error) {
  if (error_ != 0)
    return;
  // A zero here would read as no error, so EIO stands in.
  error_ = error != 0 ? error : EIO;
  std::snprintf(message_, sizeof message_, "%s", std::strerror(error_));
}

void dimacs_text::buffer_flush() {
  if (buffer_n_ != 0 && error_ == 0 &&
      std::fwrite(buffer_, 1, buffer_n_, file_) != buffer_n_)
    failed(errno);
  // Reset even after a failure, so that writers still find room.
  buffer_n_ = 0;
}

void dimacs_text::room_make(size_t n) {
  if (BUFFER_SIZE - buffer_n_ < n)
    buffer_flush();
}

// Digits emerge lowest first (120 as 0, 2, 1) and are copied out backwards; the caller makes the
// room.
void dimacs_text::number_put(uint64_t value) {
  char digits[NUMBER_MAX];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n != 0)
    buffer_[buffer_n_++] = digits[--n];
}

void dimacs_text::header_write(uint64_t var_n, uint64_t clause_n) {
  room_make(3 * NUMBER_MAX);
  std::memcpy(buffer_ + buffer_n_, "p cnf ", 6);
  buffer_n_ += 6;
  number_put(var_n);
  buffer_[buffer_n_++] = ' ';
  number_put(clause_n);
  buffer_[buffer_n_++] = '\n';
}

void dimacs_text::clause_write(uint32_t n, SAT_lit *lits) {
  // A failed file takes nothing more; close reports why.
  if (error_ != 0)
    return;
  // Sorts the caller's array in place.
  lits_order(lits, n);
  for (uint32_t i = 0; i < n; ++i) {
    room_make(NUMBER_MAX + 1);
    if ((lits[i] & 1) == 0)
      buffer_[buffer_n_++] = '-';
    number_put(lits[i] >> 1);
    buffer_[buffer_n_++] = ' ';
  }
  room_make(2);
  buffer_[buffer_n_++] = '0';
  buffer_[buffer_n_++] = '\n';
}

bool dimacs_text::close() {
  buffer_flush();
  if (std::fflush(file_) != 0)
    failed(errno);
  if (std::fclose(file_) != 0)
    failed(errno);
  // fclose ends the stream even when it fails; null keeps the destructor from closing it again.
  file_ = nullptr;
  return error_ == 0;
}
