// What the program prints about a solve: the statistics as "c" lines, the
// "s" line and the model as "v" lines; for a query of incremental input
// the same per query, and the failed assumptions of an UNSAT answer.
#ifndef TOVRA_CLI_REPORT_H
#define TOVRA_CLI_REPORT_H

#include <cstddef>
#include <cstdint>

#include "sat.h"
#include "stats.h"

// Where text goes: standard output or a file. Returns nothing; a writer
// remembers its own failure.
struct text_out {
  void (*write)(void *data, const char *text, size_t n);
  void *data;
};

// Standard output through stdio.
text_out stdout_out();

// "c name: N" lines, the form benchmark scripts read (as from cadical): the
// size of the formula, the load time, every solver counter with its figure
// and the time. seconds is the time the rates are based on.
void stats_print(uint32_t var_n, uint64_t clause_n, double load_seconds,
                 double seconds);

// "s SATISFIABLE", "s UNSATISFIABLE" or "s UNKNOWN" for a status of sat.h.
void status_line_write(text_out out, int status);

// The values of variables 1 to var_n as "v" lines, ending in " 0".
void model_write(text_out out, uint32_t var_n);

// A query's "c" lines: its number (from 1), the variables and clauses so
// far, its assumptions, then the counters of its solve alone and the
// solve's time, on which the rates are based.
void query_stats_write(text_out out, uint64_t query, uint32_t var_n,
                       uint64_t clause_n, uint32_t assumption_n,
                       const solver_stats &counters, double seconds);

// A query's answer after "s SATISFIABLE": the values of variables 1 to
// var_n as "v" lines, then "v 0" on a line of its own.
void query_model_write(text_out out, uint32_t var_n);

// A query's answer after "s UNSATISFIABLE": the failed assumptions (n
// literals in the solver's encoding) on one "v" line, then "v 0"; only
// "v 0" when the set is empty.
void failed_write(text_out out, uint32_t n, const SAT_lit *lits);

#endif
