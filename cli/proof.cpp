#include "proof.h"

namespace {

// Large writes: a proof grows by millions of clauses, and each write(2) is
// a system call.
constexpr size_t PROOF_BUFFER_SIZE = 1 << 20;
unsigned char proof_buffer[PROOF_BUFFER_SIZE];

// The most bytes one literal takes: "-1073741823 " in text, five 7-bit
// groups in binary.
constexpr size_t LITERAL_BYTES_MAX = 16;

// Writes the decimal digits of value backwards from end; returns the start.
unsigned char *digits_write(unsigned char *end, uint32_t value) {
  do {
    *--end = static_cast<unsigned char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

} // namespace

proof_writer::proof_writer() : out_(proof_buffer, PROOF_BUFFER_SIZE) {}

bool proof_writer::open(const char *path, bool binary,
                        const volatile std::sig_atomic_t *stop) {
  binary_ = binary;
  return out_.open(path, stop);
}

void proof_writer::clause(void *writer, int deleted, uint32_t n,
                          const SAT_lit *lits) {
  auto *const self = static_cast<proof_writer *>(writer);
  if (self->binary_)
    self->binary_clause(deleted, n, lits);
  else
    self->text_clause(deleted, n, lits);
}

void proof_writer::text_clause(int deleted, uint32_t n, const SAT_lit *lits) {
  if (deleted != 0)
    out_.write("d ", 2);
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char *const at = out_.room(LITERAL_BYTES_MAX);
    unsigned char digits[LITERAL_BYTES_MAX];
    unsigned char *const end = digits + sizeof digits;
    const unsigned char *start = digits_write(end, lits[i] >> 1);
    size_t k = 0;
    if ((lits[i] & 1u) == 0)
      at[k++] = '-';
    while (start != end)
      at[k++] = *start++;
    at[k++] = ' ';
    out_.commit(k);
  }
  out_.write("0\n", 2);
}

// Binary DRAT numbers a literal 2 * var for the positive and 2 * var + 1 for
// the negative one: the solver's encoding with the polarity bit flipped.
void proof_writer::binary_clause(int deleted, uint32_t n, const SAT_lit *lits) {
  const unsigned char kind = deleted != 0 ? 'd' : 'a';
  out_.write(&kind, 1);
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char *const at = out_.room(LITERAL_BYTES_MAX);
    uint32_t value = lits[i] ^ 1u;
    size_t k = 0;
    while (value > 0x7F) {
      at[k++] = static_cast<unsigned char>(0x80 | (value & 0x7F));
      value >>= 7;
    }
    at[k++] = static_cast<unsigned char>(value);
    out_.commit(k);
  }
  const unsigned char end = 0;
  out_.write(&end, 1);
}
