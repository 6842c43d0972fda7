// The proof sink: the host's function sees every clause the solver derives
// and every clause it drops, in the order it happens, so that the input
// clauses and this stream form a DRAT proof of an UNSAT answer. The hooks
// sit on the paths that learn, simplify, reduce and add clauses; each is
// called behind one null test of proof_fn, so without a sink the solver
// does no proof work at all.
#include <cstdlib>

#include "internal.h"

// Hosts may hand the literal pointer to memcpy or fwrite even for the empty
// clause; a null pointer would make that undefined.
static const SAT_lit no_literal = 0;

void SAT_proof_set(SAT_proof_fn fn, void *data) {
  solver.proof_fn = fn;
  solver.proof_data = fn != nullptr ? data : nullptr;
}

namespace tovra {

void proof_add_write(uint32_t n, const SAT_lit *lits) {
  solver.proof_fn(solver.proof_data, 0, n, n != 0 ? lits : &no_literal);
}

void proof_delete_write(uint32_t n, const SAT_lit *lits) {
  solver.proof_fn(solver.proof_data, 1, n, n != 0 ? lits : &no_literal);
}

// The shortened form must be announced before the original goes, or a
// checker would lose the clause it needs to justify the shorter one.
void proof_shorten_write(uint32_t n, const SAT_lit *lits) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i)
    kept += SAT_lit_value_undef(lits[i]);
  if (kept == n)
    return;
  SAT_lit *const shortened = static_cast<SAT_lit *>(
      SAT_MALLOC((kept != 0 ? kept : 1) * sizeof(SAT_lit)));
  uint32_t j = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (SAT_lit_value_undef(lits[i]))
      shortened[j++] = lits[i];
  proof_add_write(kept, shortened);
  proof_delete_write(n, lits);
  std::free(shortened);
}

} // namespace tovra
