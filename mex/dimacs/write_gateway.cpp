/* sat_write_dimacs: sat_write_dimacs(file, M) writes the clauses of M, taken
 * exactly as sat takes them (clause_input.h: the same checks, the same
 * errors), as a DIMACS CNF file. Errors: sat_write_dimacs:usage, the
 * sat_solver errors of a clause matrix sat refuses, sat_write_dimacs:file
 * (cannot be opened, written or closed) and :memory. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../../sort/tovra_qsort.h" // TOVRA_EXPORT, for mexFunction
#include "../clause_input.h"
#include "dimacs_text.h"
#include "mex.h"
#include "sat.h"

namespace {

// The file of the call in progress, for SAT_clauses_new below.
dimacs_text *output = nullptr;

} // namespace

// This module holds no solver: clauses_add (clause_input.cpp) hands its
// batches of clauses here, in the solver's encoding, and the clauses go to
// the file instead. What sat would add is what is written. A batch is
// clauses_add's own buffer, filled afresh after each call, so the writer
// may sort each clause in it in place.
void SAT_clauses_new(uint32_t clause_n, const uint32_t *lit_n,
                     const SAT_lit *lits, SAT_clause_id *ids) {
  SAT_lit *clause = const_cast<SAT_lit *>(lits);
  for (uint32_t i = 0; i < clause_n; ++i) {
    output->clause_write(lit_n[i], clause);
    clause += lit_n[i];
    if (ids != nullptr)
      ids[i] = 0;
  }
}

// A file needs no room prepared ahead.
void SAT_clauses_reserve(uint64_t, uint64_t) {}

extern "C" TOVRA_EXPORT void mexFunction(int nlhs, mxArray *[], int nrhs,
                                         const mxArray *prhs[]) {
  if (nrhs != 2 || !mxIsChar(prhs[0]) || nlhs > 0)
    mexErrMsgIdAndTxt("sat_write_dimacs:usage",
                      "usage: sat_write_dimacs(file, M)");
  clause_input input;
  if (!clause_input_accepted(prhs[1], &input))
    return;
  char *const path = mxArrayToString(prhs[0]);
  if (path == nullptr)
    mexErrMsgIdAndTxt("sat_write_dimacs:memory", "out of memory");
  dimacs_text text;
  char message[512] = "";
  const char *id = nullptr;
  if (!text.open(path)) {
    id = "sat_write_dimacs:file";
    std::snprintf(message, sizeof message, "%s: %s", path, text.message());
  } else {
    text.header_write(input.var_n, input.clause_n);
    output = &text;
    const bool added = clauses_add(input) == clause_pass::done;
    output = nullptr;
    const bool closed = text.close();
    if (!added) {
      id = "sat_write_dimacs:memory";
      std::snprintf(message, sizeof message, "%s: out of memory", path);
    } else if (!closed) {
      id = "sat_write_dimacs:file";
      std::snprintf(message, sizeof message, "%s: %s", path, text.message());
    }
  }
  mxFree(path);
  if (id != nullptr)
    mexErrMsgIdAndTxt(id, "%s", message);
}
