/* Tovra-SAT: a conflict-driven clause-learning SAT solver with one
 * module-wide instance behind a procedural interface.
 *
 * Calling order: SAT_init first; then any mixture of variable creation,
 * clause addition, solving and queries; SAT_done last. Every operation but
 * SAT_init, SAT_initialised and SAT_done needs an initialised solver and does
 * not check for one. Nothing is re-entrant and nothing may run on two threads,
 * except SAT_interrupt, which a signal handler or another thread may call at
 * any time.
 *
 * Failures end the process: exhausted memory, the clause limits, and misuse
 * that the solver detects print "error : " and a message on standard error
 * and exit with status 1. Broken invariants and misuse of the interface fail
 * an assertion, which stays active in every build.
 *
 * The header is plain C so that C hosts (the MEX gateway, a C program) can
 * link the library. */
#ifndef TOVRA_SAT_H
#define TOVRA_SAT_H

#include <stdint.h>

/* The release: the one place the version is written. */
#define TOVRA_SAT_VERSION "0.2.0"

#ifdef __cplusplus
extern "C" {
#endif

/* A variable id, 1 to the number of variables; 0 is VAR_UNDEF. */
typedef uint32_t SAT_var;
/* 2 * variable + polarity; polarity 1 is the positive literal. Literals 0
 * and 1 belong to VAR_UNDEF and never occur in a clause. */
typedef uint32_t SAT_lit;
/* Index of a clause record; 0 is CLAUSE_UNDEF, 0xFFFFFFFF is CLAUSE_LAZY. */
typedef uint32_t SAT_clause_id;

#define VAR_UNDEF ((SAT_var)0)
#define CLAUSE_UNDEF ((SAT_clause_id)0)
#define CLAUSE_LAZY ((SAT_clause_id)0xFFFFFFFFu)
#define ROOT_LEVEL ((uint32_t)0)

/* Value codes of the byte array assign. The negative literal of an
 * unassigned variable reads 3 through SAT_lit_value, not VAL_UNDEF: test for
 * false with == VAL_FALSE, for unassigned with SAT_lit_value_undef. */
#define VAL_FALSE ((uint8_t)0)
#define VAL_TRUE ((uint8_t)1)
#define VAL_UNDEF ((uint8_t)2)

#define SAT_STATUS_UNSAT 0
#define SAT_STATUS_SAT 1
#define SAT_STATUS_UNDEF 2

/* The largest variable id: 2 * capacity and the literals must fit 32 bits.
 * Creating a variable beyond it ends the process with "too many
 * variables\n". */
#define SAT_VAR_MAX ((SAT_var)0x3FFFFFFFu)
/* The largest clause id, learnt clauses included, and the most literals a
 * clause with a fresh id may have. Beyond either the process ends with "too
 * many clauses\n" or "too many literals in clause\n". */
#define SAT_CLAUSE_MAX ((SAT_clause_id)0x3FFFFFFFu)
#define SAT_CLAUSE_LIT_MAX ((uint32_t)0x7FFFFFFu)

/* Lifecycle ------------------------------------------------------------- */

/* Sets up the empty problem: no variables, no clauses, status SAT, root
 * level. On an initialised solver it first releases the problem, exactly as
 * SAT_reset. The search schedule and the clause-activity increment keep
 * their values; the variable-activity increment starts again at 1.0. */
void SAT_init(void);
/* Frees all problem storage. Harmless on a solver that is released or was
 * never initialised. Status and search schedule keep their values. */
void SAT_done(void);
/* SAT_done followed by SAT_init. */
void SAT_reset(void);
/* 1 between SAT_init and SAT_done, else 0. */
int SAT_initialised(void);

/* Variables ------------------------------------------------------------- */

/* Creates variable SAT_stack_var_n + 1, unassigned and decidable, and makes
 * a SAT status UNDEF. */
SAT_var SAT_var_new(void);
/* Creates variables until there are at least id of them. */
void SAT_var_new_id(SAT_var id);
/* Exclude a variable from decisions and admit it again. Only at the root
 * level; elsewhere the process ends with "SAT_var_block_decide call not at
 * root level" (or the unblock message). A SAT answer may leave blocked
 * variables open; unblocking such a variable makes the status UNDEF, so that
 * the next solve decides it. */
void SAT_var_block_decide(SAT_var var);
void SAT_var_unblock_decide(SAT_var var);

/* Accessors: the variable must exist or be VAR_UNDEF ("var <=
 * SAT_stack_var_n"); a reason may only be asked of an assigned variable
 * ("assign[var] != VAL_UNDEF"). */
uint8_t SAT_var_value(SAT_var var);
uint32_t SAT_var_level(SAT_var var);
SAT_clause_id SAT_var_reason(SAT_var var);
uint8_t SAT_var_decide(SAT_var var);
uint8_t SAT_var_phase(SAT_var var);
uint8_t SAT_var_seen(SAT_var var);
void SAT_var_set_seen(SAT_var var);
void SAT_var_clear_seen(SAT_var var);
uint8_t SAT_lit_value(SAT_lit lit);
uint8_t SAT_lit_true(SAT_lit lit);
uint8_t SAT_lit_value_undef(SAT_lit lit);
uint32_t SAT_lit_level(SAT_lit lit);
SAT_clause_id SAT_lit_reason(SAT_lit lit);
uint8_t SAT_lit_seen(SAT_lit lit);
void SAT_lit_set_seen(SAT_lit lit);
void SAT_lit_clear_seen(SAT_lit lit);
SAT_lit SAT_lit_neg(SAT_lit lit);

/* Whole-solver queries. */
int32_t SAT_status_get(void);     /* SAT_STATUS_UNSAT, _SAT or _UNDEF */
uint32_t SAT_var_n_get(void);     /* number of variables */
uint32_t SAT_level_get(void);     /* current decision level */
uint32_t SAT_trail_n_get(void);   /* trail length (SAT_literal_stack_n) */
uint32_t SAT_learnts_n_get(void); /* number of learnt clauses */

/* Clauses --------------------------------------------------------------- */

/* Adds a clause of n literals. The array must come from malloc; ownership
 * passes with the call whatever the outcome: it becomes the clause's literal
 * array (reordered and shrunk) or is freed. Every literal must belong to an
 * existing variable. Duplicates, tautologies and root-level values are dealt
 * with; the clause may be added at any decision level. Returns the new id,
 * or 0 when nothing was stored. An empty (or root-falsified) clause makes the
 * status UNSAT; on an UNSAT solver the array is freed and 0 returned. */
SAT_clause_id SAT_clause_new(uint32_t n, SAT_lit *lits);
/* Adds clause_n clauses exactly as clause_n calls of SAT_clause_new would,
 * one after the other: the same stored literals, ids, watch lists, root-level
 * facts, status and proof steps, and the same fatal messages at the clause
 * limits. Clause i has lit_n[i] literals, which follow those of clause i - 1
 * in lits. Both arrays stay the caller's and are only read; clause_n 0 does
 * nothing. When ids is not null, ids[i] receives what SAT_clause_new would
 * have returned for clause i. Each clause obeys the rules of SAT_clause_new
 * (literals of existing variables, any decision level). At the root level
 * the call needs no buffer per clause and leaves the clauses' watch lists
 * to be filled in one pass, for the clauses of this call and of the calls
 * before it, by the next operation that needs them (or SAT_clauses_finish,
 * or this call once the clauses waiting span many megabytes); so there
 * exhausted memory may be found at another clause, or in that operation.
 * Whichever it is, the state is then exactly what one call per clause
 * leaves. */
void SAT_clauses_new(uint32_t clause_n, const uint32_t *lit_n,
                     const SAT_lit *lits, SAT_clause_id *ids);
/* Fills the watch lists that SAT_clauses_new left waiting; nothing when
 * none wait. Every operation that needs them does so first, so a host calls
 * this only to choose when the work is done: at the end of a transfer it
 * times, or whose exhausted memory it reports. Fatal message on exhausted
 * memory. */
void SAT_clauses_finish(void);
/* Before clause_n clauses of at most lit_n literals in all arrive through
 * SAT_clauses_new: grows the clause store at once as far as they would grow
 * it, and maps its fresh memory in on several threads of the process, where
 * the clauses would meet its page faults one at a time. A hint: the clauses
 * then give exactly what they give without it. Does nothing for less than a
 * few megabytes, or where they would pass the limits of the clause store,
 * whose messages come at their own clause. Fatal message on exhausted
 * memory. */
void SAT_clauses_reserve(uint64_t clause_n, uint64_t lit_n);
/* As SAT_clause_new, the clause carrying the lemma flag. */
SAT_clause_id SAT_clause_new_lemma(uint32_t n, SAT_lit *lits);
/* Supplies the explanation clause of a literal assigned with reason
 * CLAUSE_LAZY: the explained literal (true) and the negations of its causes
 * (false). At least one literal. */
SAT_clause_id SAT_clause_new_lazy(uint32_t n, SAT_lit *lits);

/* Search ---------------------------------------------------------------- */

/* Decides the problem; returns SAT_STATUS_SAT or SAT_STATUS_UNSAT, or
 * SAT_STATUS_UNDEF when a stop request, a limit or the progress function
 * stopped it (see below). After SAT the trail holds the model
 * (SAT_var_value). */
int SAT_solve(void);
/* Goes back to the root level; with an undecided status also propagates and
 * simplifies there. A SAT status whose model leaves the trail becomes
 * UNDEF. */
void SAT_restart(void);

/* Reduces a complete assignment to a subset of its literals that satisfies
 * every clause that is not learnt. *n == 0 takes the trail into *lits (a
 * malloc block or null, resized); otherwise *lits holds the whole trail in
 * the order of consideration. Flag 1: also drop literals implied by lemma
 * clauses. Flag 2: drop decision literals only. *n receives the count kept. */
void SAT_model_reduce(SAT_lit **lits, uint32_t *n, uint32_t flags);

/* Stopping, limits and progress ------------------------------------------
 *
 * Without a stop request, a limit or a progress function the search is
 * exactly the same as without these operations. A solve that stops returns
 * SAT_STATUS_UNDEF and leaves a consistent problem: the root level, every
 * clause and learnt clause kept, status UNDEF. A later SAT_solve goes on from
 * there (it does not retrace the search that was stopped); clauses may be
 * added and SAT_done or SAT_reset called as always. The search looks at the
 * stop conditions once per conflict, after learning from it, and at a stop
 * request (and a polling progress function) also every few thousand
 * decisions, so that a long stretch without conflicts stops too. A solve
 * of fewer decisions than that and no conflict is never stopped. */

/* Asks the running solve, or else the next one, to stop at its next
 * conflict or after its next 4096 decisions. Async-signal-safe and callable
 * from any thread (it sets an atomic flag and does nothing else). The request
 * is used up by a solve that stops, whatever stopped it; a solve that reaches
 * its answer first leaves it for the next solve. */
void SAT_interrupt(void);
/* Withdraws a stop request that no solve has used yet. */
void SAT_interrupt_clear(void);

/* Limits for the next SAT_solve only, counted from its start: it stops at
 * the first conflict at which at least this many conflicts have been
 * analysed, or literals propagated. 0 sets no limit. SAT_solve clears both
 * when it returns, whatever the answer. */
void SAT_limit_conflicts_set(uint64_t conflicts);
void SAT_limit_propagations_set(uint64_t propagations);

/* Why a progress function is called. */
#define SAT_PROGRESS_CONFLICTS 0 /* another interval of conflicts */
#define SAT_PROGRESS_RESTART 1   /* right after a restart */
#define SAT_PROGRESS_REDUCTION 2 /* right after a halving of learnt clauses */
#define SAT_PROGRESS_POLL 3      /* another stretch of decisions (opt-in) */
/* A host's progress function: it may read statistics and the queries above
 * (no operation that changes the problem; SAT_interrupt is allowed) and
 * returns nonzero to stop the solve at the conflict it was called at
 * (CONFLICTS, RESTART) or the next one (REDUCTION). The request ends with
 * that solve. Returning 0 leaves the search exactly as without the function.
 */
typedef int (*SAT_progress_fn)(void *data, int event);
/* Installs fn, called with data every interval conflicts counted from the
 * start of each solve (interval 0: only at restarts and reductions) and at
 * each restart and reduction of every following solve; never outside
 * SAT_solve. A null fn removes it. Kept across SAT_init and SAT_done. */
void SAT_progress_set(SAT_progress_fn fn, void *data, uint32_t interval);
/* Also calls the progress function with SAT_PROGRESS_POLL every this many
 * decisions of a solve, conflicts or not, for hosts that must see a clock or
 * a Ctrl-C in a long stretch without conflicts; a nonzero return stops the
 * solve there. 0, the default, sends no such event. Kept like the progress
 * function. */
void SAT_progress_poll_set(uint32_t decisions);

/* Figures for progress reports. */
uint32_t SAT_learnts_max_get(void);  /* the current learnt-clause limit */
uint32_t SAT_root_trail_n_get(void); /* literals assigned at the root level */

/* Proofs ---------------------------------------------------------------- */

/* A proof sink: called with deleted == 0 for every clause the solver derives
 * (each learnt clause as it is stored, learnt units included, each clause
 * shortened by root-level simplification, an added clause stored without its
 * root-false literals, and the empty clause when the status becomes UNSAT,
 * also through clause addition), and with deleted == 1 for every clause it
 * drops (reduction, clauses that simplification finds satisfied, and the
 * original of a shortened clause), a shortened form always before its
 * original. Together with the input clauses this is a DRAT proof of an
 * UNSAT answer, provided that no lemma or lazy clause was added; every
 * derived clause follows by unit propagation. The literals are in the
 * solver's encoding (DIMACS v is 2v + 1, -v is 2v) and valid only during the
 * call; the function must not call back into the solver. */
typedef void (*SAT_proof_fn)(void *data, int deleted, uint32_t n,
                             const SAT_lit *lits);
/* Installs fn for everything from now on; a null fn removes it. Kept across
 * SAT_init and SAT_done. */
void SAT_proof_set(SAT_proof_fn fn, void *data);

/* Assumptions ------------------------------------------------------------
 *
 * An assumption holds for the next SAT_solve only; the solve clears them,
 * whatever its answer. The solve takes them as its first decisions, one
 * level each, in the order given. After SAT_STATUS_SAT the model satisfies
 * every assumption. When an assumption is false where it would be taken,
 * the solve returns SAT_STATUS_UNSAT *under the assumptions*: the failed
 * set is then a subset of the assumptions whose conjunction with the
 * formula is unsatisfiable, and the problem stays usable (SAT_status_get
 * gives SAT_STATUS_UNDEF; a later solve without those assumptions may be
 * satisfiable). Only a formula that is unsatisfiable in itself makes the
 * status UNSAT for good; its failed set is empty. Clauses learnt under
 * assumptions follow from the formula alone, so the proof sink sees no
 * empty clause for an answer under assumptions. */

/* Assumes lit (of an existing variable) for the next SAT_solve. Repeats and
 * both polarities of one variable are allowed (the latter fail at once). */
void SAT_assume(SAT_lit lit);
/* 1 when the last SAT_solve answered UNSAT under assumptions and lit was
 * one of the assumptions in its failed set; 0 otherwise. */
int SAT_failed(SAT_lit lit);
/* The failed set of the last SAT_solve, in the order the assumptions were
 * given, without repeats; empty after any other answer. The array is valid
 * until the next operation that changes the problem. */
uint32_t SAT_failed_n_get(void);
const SAT_lit *SAT_failed_get(void);

/* Instances --------------------------------------------------------------
 *
 * Every SAT_ operation acts on the calling thread's current instance. Each
 * thread starts with the module's own instance as its current one, so a
 * host that never creates an instance works exactly as with one solver per
 * process. Different threads may drive different instances at the same
 * time; one instance is driven by one thread at a time. */
typedef struct SAT_instance SAT_instance;
/* A new, independent instance, not initialised (select it, then SAT_init).
 * Null when memory is exhausted. */
SAT_instance *SAT_instance_new(void);
/* Makes inst the calling thread's current instance; null selects the
 * module's own instance again. */
void SAT_instance_select(SAT_instance *inst);
/* The calling thread's current instance; null for the module's own. */
SAT_instance *SAT_instance_current(void);
/* Releases the problem and the instance. A thread that still has it as its
 * current instance must select another before its next SAT_ call. */
void SAT_instance_release(SAT_instance *inst);
/* SAT_interrupt for a given instance (null: the module's own), from any
 * thread or a signal handler. */
void SAT_instance_interrupt(SAT_instance *inst);

/* Search profiles --------------------------------------------------------
 *
 * "default" is the search described above, and every instance starts with
 * it. "modern" is an opt-in search of the same engine: clause management by
 * glue, restarts by moving averages alternating with stable phases, target
 * phases and inprocessing. It is deterministic too, keeps every contract of
 * this header (limits, stops, progress, proofs, assumptions and failed sets)
 * and gives its own models and counters. */

/* Chooses the profile of the current instance by name for the solves from
 * now on; kept across SAT_init and SAT_done. Returns 1, or 0 for an unknown
 * name, which leaves the profile as it was. */
int SAT_profile_set(const char *name);
/* The name of the current instance's profile. */
const char *SAT_profile_get(void);

/* Errors -----------------------------------------------------------------
 *
 * By default an error the solver detects (exhausted memory, the clause and
 * variable limits) prints "error : " and its message on standard error and
 * ends the process with status 1. A host that must survive installs a
 * handler: the solver then first releases the current instance's problem
 * (as SAT_done; the instance stays usable for a new SAT_init), clears the
 * limits of a solve it interrupted or of the next one, and calls the
 * handler with the message, without the "error : " prefix. The handler must
 * not return: it throws (C++) or jumps out (longjmp); one that returns gets
 * the default exit. Kept per thread. */
typedef void (*SAT_error_fn)(void *data, const char *message);
void SAT_error_handler_set(SAT_error_fn fn, void *data);

/* Memory: the bytes a declared variable costs at the peak of declaring
 * many (while the per-variable arrays double), for hosts that must refuse
 * a request that cannot fit before they make it. */
uint32_t SAT_var_bytes_peak(void);

/* Statistics: observed, never read by the search; cleared by SAT_init. See
 * stats.h for the fields. */
struct solver_stats;
const struct solver_stats *SAT_stats_get(void);

#ifdef __cplusplus
}
#endif

#endif
