// The DRAT proof of a solve, as the solver reports it: every clause it
// derives and every clause it deletes, in the text form ("1 -2 0",
// "d 1 -2 0") or the binary one ('a' or 'd', each literal as a variable-
// length number, then 0). With the input clauses it lets an independent
// checker confirm an UNSAT answer.
#ifndef TOVRA_CLI_PROOF_H
#define TOVRA_CLI_PROOF_H

#include <csignal>
#include <cstdint>

#include "file_writer.h"
#include "sat.h"

class proof_writer {
public:
  proof_writer();

  // Creates the file ("-": standard output); false with message() when it
  // cannot, or when stopped() came first. stop is as for file_writer.
  bool open(const char *path, bool binary,
            const volatile std::sig_atomic_t *stop);
  // The function to install with SAT_proof_set, its data this writer.
  static void clause(void *writer, int deleted, uint32_t n,
                     const SAT_lit *lits);
  // Writes out the rest; false with message() when any write failed.
  bool close() { return out_.close(); }
  const char *message() const { return out_.message(); }
  // A stop gave the proof up before it was complete.
  bool stopped() const { return out_.stopped(); }

private:
  void text_clause(int deleted, uint32_t n, const SAT_lit *lits);
  void binary_clause(int deleted, uint32_t n, const SAT_lit *lits);

  file_writer out_;
  bool binary_ = false;
};

#endif
