/* IPASIR, the common interface of incremental SAT solvers, implemented by
 * Tovra-SAT (library tovra-sat-ipasir, pkg-config module of the same name,
 * CMake target TovraSAT::ipasir).
 *
 * A solver is a handle from ipasir_init. Literals are DIMACS integers: v is
 * variable v, -v its negation, never 0 and never INT32_MIN. A solver is in
 * one of three states:
 *
 *   INPUT  after ipasir_init, ipasir_add, ipasir_assume, and a solve that
 *          the terminate function stopped;
 *   SAT    after ipasir_solve returned 10;
 *   UNSAT  after ipasir_solve returned 20.
 *
 * Every function but ipasir_signature and ipasir_init takes the handle
 * first. One solver is used by one thread at a time; different solvers may
 * be used by different threads at the same time, each solver being a
 * Tovra-SAT instance of its own. A thread's own use of the SAT_ interface
 * (sat.h) is not disturbed: each call selects its solver's instance and
 * selects the thread's previous one again before it returns.
 *
 * Calls in the wrong state do no harm and are answered as below: ipasir_val
 * outside SAT gives 0, ipasir_failed outside UNSAT gives 0; neither changes
 * anything.
 *
 * Errors. Where the solver library would end the process (memory
 * exhausted, more than 1073741823 variables, a literal beyond them, the
 * clause limits), this library takes the error instead: the solver's
 * formula is released, a line "tovra-sat-ipasir: error : MESSAGE" goes to
 * standard error, and the solver is OUT OF ORDER from then on. An out of
 * order solver ignores ipasir_add and ipasir_assume, answers ipasir_solve
 * with 0, ipasir_val and ipasir_failed with 0, and can still be released;
 * tovra_ipasir_error gives the message. The process goes on, and so do the
 * other solvers. */
#ifndef TOVRA_IPASIR_H
#define TOVRA_IPASIR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The name and version of the solver, "Tovra-SAT" and the release; a
 * static string. */
const char *ipasir_signature(void);

/* A new solver in state INPUT with the empty formula; NULL when memory is
 * exhausted. */
void *ipasir_init(void);

/* Releases the solver and everything it holds, in any state (out of order
 * too). The handle is invalid afterwards; NULL is ignored. */
void ipasir_release(void *solver);

/* Adds lit to the clause being built, or with 0 ends that clause and adds
 * it to the formula for good. A variable exists from the first literal
 * that names it. A clause ended without literals (0 alone) is the empty
 * clause: the formula is unsatisfiable from then on. Clauses cannot be
 * removed; a removable clause is one with an activation literal a (C or
 * -a), enabled by assuming a, removed by adding the unit -a. State after:
 * INPUT. A clause still being built when ipasir_solve is called is not part
 * of that solve; the literals added afterwards continue it. */
void ipasir_add(void *solver, int32_t lit_or_zero);

/* Assumes lit (not 0) for the next ipasir_solve only. Repeats and both
 * polarities of one variable are allowed (the latter make the solve
 * unsatisfiable). An assumption of 0 is ignored. State after: INPUT. */
void ipasir_assume(void *solver, int32_t lit);

/* Decides the formula under the assumptions, then forgets the assumptions.
 * Returns 10 (satisfiable: state SAT, the model satisfies every
 * assumption), 20 (unsatisfiable under the assumptions, or the formula
 * itself: state UNSAT) or 0 (stopped by the terminate function, or the
 * solver is out of order: state INPUT). A formula unsatisfiable in itself
 * answers 20 for every later solve; one unsatisfiable only under the
 * assumptions stays usable, and clauses learnt meanwhile are kept. */
int ipasir_solve(void *solver);

/* In state SAT: lit when lit is true in the model, -lit when it is false.
 * Every variable of the formula and of the assumptions has a value; 0 for
 * a variable the solver has never seen (either value satisfies) and in
 * any other state. */
int32_t ipasir_val(void *solver, int32_t lit);

/* In state UNSAT: 1 when lit was one of the assumptions of the last solve
 * and lies in its failed set, a subset of the assumptions that the formula
 * refutes; 0 otherwise. The set is empty when the formula is unsatisfiable
 * in itself. 0 in any other state. */
int ipasir_failed(void *solver, int32_t lit);

/* Installs terminate(data), called during ipasir_solve once per conflict
 * and every 4096 decisions; a nonzero answer stops the solve, which
 * returns 0. A NULL terminate removes it. Callable in any state; the state
 * does not change. The function must not call this solver; it may call
 * other solvers. */
void ipasir_set_terminate(void *solver, void *data,
                          int (*terminate)(void *data));

/* Installs learn(data, clause), called during ipasir_solve for each clause
 * the search derives with 1 to max_length literals (learnt clauses, learnt
 * units, and clauses of the formula shortened by literals false at the
 * root), each a consequence of the formula alone, whatever the
 * assumptions. clause is a zero-terminated array of DIMACS literals, valid
 * during the call only. A NULL learn or a max_length below 1 removes it.
 * Callable in any state; the state does not change. The function must not
 * call this solver; it may call other solvers (for instance to share the
 * clause). */
void ipasir_set_learn(void *solver, void *data, int max_length,
                      void (*learn)(void *data, int32_t *clause));

/* Tovra-SAT's addition, not part of IPASIR: the message of the error that
 * put the solver out of order, or NULL while it works. */
const char *tovra_ipasir_error(void *solver);

#ifdef __cplusplus
}
#endif

#endif
